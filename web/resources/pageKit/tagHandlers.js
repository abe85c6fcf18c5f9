// Tag handlers of a resource page: the grid's tag filter, the detail panel's
// tag select and the create-tag dialog. The page's store holds every bit of
// state; `updateItemTagIds` (given by the page) saves an item's tags, and an
// empty list is passed on unchanged for the page to settle.
import { generateId } from '../../project/model/ids.js';
import { runWithErrorAlert } from './errorAlerts.js';
import { TAG_NAME_REQUIRED, asCollection, detailOf } from './serviceMethods.js';
import { selectTagsCollectionByScope } from './tags.js';
import { submitOnce } from '../../framework/component/submitOnce.js';

const TAG_WAIT_MS = 250;
const nextFrame = () => new Promise((resolve) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => resolve()) : setTimeout(resolve, 0)));
const treeHolds = (nodes, id) => (Array.isArray(nodes) ? nodes : []).some((n) => n?.id === id || treeHolds(n?.children, id));
const idList = (v) => (Array.isArray(v) ? v.filter((id) => typeof id === 'string') : []);

/** Resolves once every tag id is in the scope's collection, or after `timeoutMs` anyway. */
export function waitForTags(projectService, scopeKey, tagIds, timeoutMs = TAG_WAIT_MS) {
  const holdsAll = (repositoryState) => {
    const { items } = selectTagsCollectionByScope(repositoryState, scopeKey);
    return tagIds.every((id) => Object.hasOwn(items, id));
  };
  if (holdsAll(projectService.getRepositoryState())) return Promise.resolve(true);
  return new Promise((resolve) => {
    let unsubscribe;
    let done = false;
    const finish = (value) => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (typeof unsubscribe === 'function') unsubscribe();
      resolve(value);
    };
    const timer = setTimeout(() => finish(false), timeoutMs);
    try {
      unsubscribe = projectService.subscribeProjectState(({ repositoryState }) => {
        if (holdsAll(repositoryState)) finish(true);
      }, { emitCurrent: false });
      if (done && typeof unsubscribe === 'function') unsubscribe();
    } catch {
      finish(false);
    }
  });
}

/**
 * @param {object} tagging the page's tagging options
 * @param {{ refreshData: (deps: any, options: object) => any }} page
 */
export function createTagHandlers(tagging, { refreshData }) {
  const {
    scopeKey, resolveScopeKey, updateItemTagIds, appendCreatedTagByMode,
    getSelectedItemId = (deps) => deps.store.selectSelectedItemId(),
    getSelectedItemTagIds = (deps) => idList(deps.store.selectSelectedItem()?.tagIds),
    createTagFallbackMessage = 'Failed to create tag.', updateItemTagFallbackMessage = 'Failed to update tags.',
  } = tagging;
  const scopeFor = (deps, itemId, mode) => (typeof resolveScopeKey === 'function' ? resolveScopeKey(deps, itemId, mode) : scopeKey);
  const message = (m, ...args) => (typeof m === 'function' ? m(...args) : m);

  function openCreateTagDialogForMode(deps, mode, itemId, draftTagIds) {
    deps.store.openCreateTagDialog({ mode, itemId, draftTagIds: idList(draftTagIds) });
    deps.render();
    const form = deps.refs?.createTagForm;
    form?.reset?.();
    form?.setValues?.({ values: { name: '' } });
  }

  function reopenDetailTagSelect(deps) {
    nextFrame().then(() => {
      deps.store.setDetailTagPopoverOpen({ open: true });
      deps.render();
    });
  }

  function handleTagFilterChange(deps, payload) {
    const detail = detailOf(payload);
    deps.store.setActiveTagIds({ tagIds: idList(detail.tagIds ?? detail.value) });
    deps.render();
  }

  function handleTagFilterAddOptionClick(deps) {
    openCreateTagDialogForMode(deps, 'filter');
  }

  function handleDetailTagDraftValueChange(deps, payload) {
    const detail = detailOf(payload);
    deps.store.setDetailTagIds({ tagIds: idList(detail.value ?? detail.tagIds) });
    deps.render();
  }

  function handleDetailTagOpenChange(deps, payload) {
    const detail = detailOf(payload);
    const open = (detail.open ?? detail.value) === true;
    deps.store.setDetailTagPopoverOpen({ open, item: { tagIds: getSelectedItemTagIds(deps) } });
    deps.render();
  }

  async function handleDetailTagAddOptionClick(deps) {
    const itemId = getSelectedItemId(deps);
    if (itemId === undefined || itemId === null) return;
    const draft = [...deps.store.getState().detailTagIds];
    deps.store.setDetailTagPopoverOpen({ open: false, item: { tagIds: getSelectedItemTagIds(deps) } });
    deps.render();
    await nextFrame();
    openCreateTagDialogForMode(deps, 'item', itemId, draft);
  }

  async function handleDetailTagValueChange(deps, payload) {
    const detail = detailOf(payload);
    const itemId = getSelectedItemId(deps);
    if (itemId === undefined || itemId === null) return { ok: false };
    const tagIds = idList(detail.value ?? detail.tagIds);
    await waitForTags(deps.projectService, scopeFor(deps, itemId, 'item'), tagIds);
    const outcome = await runWithErrorAlert(
      deps.appService,
      () => updateItemTagIds(deps, itemId, tagIds),
      message(updateItemTagFallbackMessage, deps, itemId, tagIds),
    );
    if (!outcome.ok) {
      // the item keeps its saved tags
      deps.store.commitDetailTagIds({ tagIds: getSelectedItemTagIds(deps) });
      deps.render();
      return outcome;
    }
    deps.store.commitDetailTagIds({ tagIds });
    await refreshData(deps, { selectedItemId: itemId });
    return outcome;
  }

  function handleCreateTagFormAction(deps, payload) {
    const detail = detailOf(payload);
    if (detail.actionId !== 'submit') return undefined;
    return submitOnce(deps, 'createTagDialog', () => createTag(deps, detail));
  }

  async function createTag(deps, detail) {
    const name = typeof detail.values?.name === 'string' ? detail.values.name.trim() : '';
    if (name === '') {
      await deps.appService?.showAlert?.({ message: TAG_NAME_REQUIRED, title: 'Warning' });
      return undefined;
    }
    const context = { ...deps.store.getState().createTagContext };
    const scope = scopeFor(deps, context.itemId, context.mode);
    const tagId = generateId();
    const outcome = await runWithErrorAlert(
      deps.appService,
      () => deps.projectService.createTag({ scopeKey: scope, tagId, data: { type: 'tag', name } }),
      message(createTagFallbackMessage, deps, context.itemId, context.mode),
    );
    if (!outcome.ok) return outcome;
    const createdId = typeof outcome.result === 'string' && outcome.result !== '' ? outcome.result : tagId;
    deps.store.closeCreateTagDialog({});
    const tags = asCollection(deps.store.getState().tagsData);
    const inTree = treeHolds(tags.tree, createdId);
    deps.store.setTagsData({
      tagsData: {
        items: { ...tags.items, [createdId]: { id: createdId, type: 'tag', name } },
        tree: inTree ? tags.tree : [...tags.tree, { id: createdId }],
      },
    });
    if (context.mode === 'filter') deps.store.setActiveTagIds({ tagIds: [...deps.store.getState().activeTagIds, createdId] });
    if (context.mode === 'item') deps.store.setDetailTagIds({ tagIds: [...idList(context.draftTagIds), createdId] });
    deps.render();
    if (context.mode === 'item') reopenDetailTagSelect(deps);
    await appendCreatedTagByMode?.(deps, context.itemId, context.mode, createdId);
    return { ...outcome, tagId: createdId };
  }

  function handleCreateTagDialogClose(deps) {
    const context = { ...deps.store.getState().createTagContext };
    deps.store.closeCreateTagDialog({});
    if (context.mode === 'item') deps.store.setDetailTagIds({ tagIds: idList(context.draftTagIds) });
    deps.render();
    if (context.mode === 'item') reopenDetailTagSelect(deps);
  }

  return {
    openCreateTagDialogForMode,
    handleCreateTagDialogClose,
    handleTagFilterChange,
    handleTagFilterAddOptionClick,
    handleDetailTagAddOptionClick,
    handleDetailTagDraftValueChange,
    handleDetailTagOpenChange,
    handleDetailTagValueChange,
    handleCreateTagFormAction,
  };
}
