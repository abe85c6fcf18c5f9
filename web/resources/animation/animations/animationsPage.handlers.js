// The animations page's handlers: the catalog page handlers of the
// machinery, and what is the page's own: the add dialog (the item is made at
// once and the editor opens on it), the edit dialog, opening the editor,
// duplicating, deleting with the usage check, and the detail panel's looping
// live preview (prime, play, hold, prime again) on the graphics service.
import { appendTagIdToFormValues, createCatalogPageHandlers, passesUsageCheck, runWithErrorAlert } from '../../pageKit/index.js';
import { buildAnimationEditorPayload } from '../editorPayload.js';
import { generateId } from '../../../project/model/ids.js';
import { toParentFolderId } from '../../views/shared/mediaHelpers.js';
import { createPagePreviews } from '../../shared/rendererPreview.js';
import {
  animationPreviewDuration, buildAnimationPreviewRenderState, buildAnimationPreviewResetState, collectPreviewAssets, previewInputOfItem,
} from '../preview/previewStates.js';
import { EMPTY_STATE, frameThenTimer } from '../preview/previewPlayback.js';
import { ANIMATION_TAG_SCOPE_KEY, MESSAGES, initialAnimation, loopTime } from './animationCards.js';
import { detailOf } from '../../../framework/index.js';

const EDITOR_ROUTE = '/project/animation-editor';
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasId = (id) => typeof id === 'string' && id !== '';
const alert = (deps, message, title) => Promise.resolve(deps.appService?.showAlert?.({ message, ...(title ? { title } : {}) })).catch(() => {});
const raf = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(() => fn(Date.now()), 16));
const caf = (id) => (typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id));
const trimmed = (v) => (typeof v === 'string' ? v.trim() : '');
const tagList = (v) => (Array.isArray(v) ? v.filter(hasId) : []);

const core = createCatalogPageHandlers({
  resourceType: 'animations',
  // the explorer's actions and the duplicate refresh through this page's refresh, which renders the preview again
  refresh: (deps, o) => handleDataChanged(deps, o),
  tagging: {
    scopeKey: ANIMATION_TAG_SCOPE_KEY,
    updateItemTagIds: (deps, animationId, tagIds) => deps.projectService.updateAnimation({ animationId, data: { tagIds } }),
    updateItemTagFallbackMessage: MESSAGES.updateTags,
    appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
      if (mode === 'add-form') appendTagIdToFormValues(deps.refs?.addForm, tagId);
      if (mode === 'edit-form') appendTagIdToFormValues(deps.refs?.editForm, tagId);
    },
  },
  onProjectStateChanged: (deps, repositoryState) => {
    deps.store.setImagesData({ images: repositoryState?.images });
    deps.store.setProjectResolution({ resolution: repositoryState?.project?.resolution });
  },
  duplicating: { duplicate: (deps, animationId) => deps.projectService.duplicateAnimation({ animationId }), message: MESSAGES.duplicate },
});

// ------------------------------------------------------------ the detail preview

// one preview helper per mounted page; leaving destroys the graphics service whether or not a runtime is there then
const previews = createPagePreviews({ label: 'animations', always: true });
let lastRequest = 0;

function cancelLoop(deps) {
  const frameId = deps.store.getState().animationPreviewFrameId;
  if (frameId !== undefined) caf(frameId);
  deps.store.setPreviewFrame({ frameId: undefined });
}

/**
 * Manual mode at 0 with the render state just drawn over the reset state; a
 * transition is primed twice. An empty state goes first, as the editor's
 * preview does: the subject may change type between the two states.
 */
async function prime(deps, { reset, render, transition }, current) {
  const gs = deps.graphicsService;
  const drawReset = () => {
    gs.render(EMPTY_STATE);
    gs.render(reset);
  };
  gs.setAnimationPlaybackMode('manual');
  gs.setAnimationTime(0);
  if (transition) {
    drawReset();
    await frameThenTimer();
    if (!current()) return false;
    gs.render(render);
    gs.setAnimationTime(0);
    await frameThenTimer();
    if (!current()) return false;
  }
  drawReset();
  await frameThenTimer();
  if (!current()) return false;
  gs.render(render);
  gs.setAnimationTime(0);
  return true;
}

function startLoop(deps, states, duration, current) {
  let startedAt;
  let cycle = 0;
  const tick = async (ts) => {
    if (!current()) return;
    if (startedAt === undefined) {
      startedAt = ts;
      deps.store.setPreviewFrame({ frameId: undefined, startedAtMs: ts });
    }
    const at = loopTime(ts - startedAt, duration);
    if (at.cycle !== cycle) {
      cycle = at.cycle;
      if (!(await prime(deps, { ...states, transition: false }, current))) return;
    }
    deps.graphicsService.setAnimationTime(at.time);
    deps.store.setPreviewFrame({ frameId: raf(tick) });
  };
  deps.store.setPreviewFrame({ frameId: raf(tick) });
}

/** Renders the selected animation in the detail panel and loops it; a newer request or another selection stops it. */
export async function renderAnimationPreview(deps, { fresh = false } = {}) {
  if (!deps.graphicsService) return;
  const preview = previews.of(deps);
  const selected = deps.store.selectSelectedItem();
  cancelLoop(deps);
  if (!selected) {
    deps.store.setPreviewRequest({ requestId: undefined });
    deps.store.setPreviewVisible({ visible: false });
    preview.forget();
    deps.render();
    return;
  }
  deps.store.setPreviewVisible({ visible: false });
  deps.render();
  lastRequest += 1;
  const requestId = lastRequest;
  deps.store.setPreviewRequest({ requestId });
  const current = () => !preview.released() && deps.store.getState().animationPreviewRequestId === requestId && deps.store.getState().selectedItemId === selected.id;
  try {
    const state = deps.store.getState();
    const { width, height } = state.projectResolution;
    if (!deps.refs?.detailCanvas) await frameThenTimer();
    const container = deps.refs?.detailCanvas;
    if (!container || !current()) return;
    if (fresh) preview.forget();
    await preview.prepare({ target: selected.id, container, width, height });
    deps.store.setPreviewRuntime({ target: selected.id, width, height });
    if (!current()) return;
    if (container.isConnected) await frameThenTimer();
    if (!current()) return;
    const input = previewInputOfItem(selected, state.imagesData.items, state.projectResolution);
    const states = { reset: buildAnimationPreviewResetState(input), render: buildAnimationPreviewRenderState(input) };
    await preview.loadFiles(collectPreviewAssets([states.reset, states.render], input.images));
    if (!current()) return;
    const transition = states.render.animations.some((a) => a.type === 'transition');
    if (!(await prime(deps, { ...states, transition }, current))) return;
    deps.store.setPreviewVisible({ visible: true });
    deps.render();
    const duration = animationPreviewDuration(input);
    if (duration > 0) startLoop(deps, states, duration, current);
  } catch (error) {
    console.error('[animations] Failed to render animation preview', error);
    Promise.resolve(deps.appService?.showToast?.({ message: MESSAGES.preview, status: 'error' })).catch(() => {});
  }
}

const logged = (promise) => Promise.resolve(promise).catch((error) => console.error('[animations] Failed to render animation preview', error));

// ------------------------------------------------------------ lifecycle and refresh

function handleBeforeMount(deps) {
  const cleanup = core.handleBeforeMount(deps);
  return () => {
    cleanup?.();
    cancelLoop(deps);
    deps.store.setPreviewRequest({ requestId: undefined });
    previews.leave(deps);
  };
}

function handleAfterMount(deps) {
  core.handleAfterMount(deps);
  return logged(renderAnimationPreview(deps, { fresh: true }));
}

/** The refresh: data reloaded, a vanished selection dropped, the preview rendered afresh. */
async function handleDataChanged(deps, options = {}) {
  cancelLoop(deps);
  deps.store.setPreviewVisible({ visible: false });
  await core.refreshData(deps, isRecord(options) ? options : {});
  const current = deps.store.getState().selectedItemId;
  if (hasId(current) && !deps.store.selectItemById({ itemId: current })) deps.store.setSelectedItemId({ itemId: undefined });
  deps.render();
  await logged(renderAnimationPreview(deps, { fresh: true }));
}

function handleAnimationItemClick(deps, payload) {
  const before = deps.store.getState().selectedItemId;
  core.handleItemClick(deps, payload);
  if (deps.store.getState().selectedItemId !== before) logged(renderAnimationPreview(deps));
}

function handleFileExplorerSelectionChanged(deps, payload) {
  const before = deps.store.getState().selectedItemId;
  core.handleFileExplorerSelectionChanged(deps, payload);
  if (deps.store.getState().selectedItemId !== before) logged(renderAnimationPreview(deps));
}

// ------------------------------------------------------------ the editor, add and edit

function openEditor(deps, animationId) {
  deps.appService.navigate(EDITOR_ROUTE, buildAnimationEditorPayload(deps.appService.getPayload?.() ?? {}, { animationId }));
}

function handleAnimationItemDoubleClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (isFolder || !deps.store.selectItemById({ itemId })) return;
  openEditor(deps, itemId);
}

function handleAddAnimationClick(deps, payload) {
  const { groupId } = detailOf(payload);
  deps.store.openAddDialog({ groupId: hasId(groupId) ? groupId : '_root' });
  deps.render();
  deps.refs?.addForm?.reset?.();
}

function handleAddDialogClose(deps) {
  deps.store.closeAddDialog();
  deps.render();
}

/** The name, description and tags of a submitted add or edit form; undefined for another action or a blank name (warned of). */
async function submittedFields(deps, { actionId, values }) {
  if (actionId !== 'submit') return undefined;
  const name = trimmed(values?.name);
  if (name === '') {
    await alert(deps, MESSAGES.nameRequired, 'Warning');
    return undefined;
  }
  return { name, description: typeof values?.description === 'string' ? values.description : '', tagIds: tagList(values?.tagIds) };
}

async function handleAddFormAction(deps, payload) {
  const detail = detailOf(payload);
  const fields = await submittedFields(deps, detail);
  if (!fields) return;
  const animationId = generateId();
  const type = detail.values?.type === 'transition' ? 'transition' : 'update';
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.createAnimation({
    animationId,
    data: { type: 'animation', ...fields, animation: initialAnimation(type) },
    parentId: toParentFolderId(deps.store.getState().targetGroupId),
    position: 'last',
  }), MESSAGES.create);
  if (!outcome.ok) return;
  deps.store.closeAddDialog();
  deps.render();
  openEditor(deps, hasId(outcome.result) ? outcome.result : animationId);
}

function handleAddFormAddOptionClick(deps) {
  core.openCreateTagDialogForMode(deps, 'add-form');
}

function openEditDialog(deps, itemId) {
  const item = deps.store.selectItemById({ itemId });
  if (!item) return;
  if (deps.store.getState().selectedItemId !== itemId) {
    deps.store.setSelectedItemId({ itemId });
    logged(renderAnimationPreview(deps));
  }
  deps.refs?.fileExplorer?.selectItem?.({ itemId });
  const values = { name: item.name ?? '', description: item.description ?? '', tagIds: tagList(item.tagIds) };
  deps.store.openEditDialog({ itemId, values });
  deps.render();
  const form = deps.refs?.editForm;
  form?.reset?.();
  form?.setValues?.({ values });
}

const handleAnimationItemEdit = (deps, payload) => openEditDialog(deps, detailOf(payload).itemId);

function handleEditDialogClose(deps) {
  deps.store.closeEditDialog();
  deps.render();
}

async function handleEditFormAction(deps, payload) {
  const fields = await submittedFields(deps, detailOf(payload));
  if (!fields) return;
  const itemId = deps.store.getState().editItemId;
  if (!hasId(itemId)) return;
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.updateAnimation({ animationId: itemId, data: fields }), MESSAGES.update);
  if (!outcome.ok) return;
  deps.store.closeEditDialog();
  deps.render();
  await handleDataChanged(deps, { selectedItemId: itemId });
}

function handleEditFormAddOptionClick(deps) {
  core.openCreateTagDialogForMode(deps, 'edit-form', deps.store.getState().editItemId);
}

function handleDetailHeaderClick(deps) {
  const { selectedItemId, selectedFolderId } = deps.store.getState();
  if (hasId(selectedItemId) && deps.store.selectItemById({ itemId: selectedItemId })) return openEditDialog(deps, selectedItemId);
  if (hasId(selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: selectedFolderId });
  return undefined;
}

async function handleFileExplorerAction(deps, payload) {
  const d = detailOf(payload);
  if (d.value === 'edit-item' || d.item?.value === 'edit-item') {
    openEditDialog(deps, d.itemId ?? d.item?.id);
    return;
  }
  await core.handleFileExplorerAction(deps, payload);
}

// ------------------------------------------------------------ card menu

async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  if (!deps.store.selectItemById({ itemId })) return;
  if (!(await passesUsageCheck({
    projectService: deps.projectService, showAlert: (message) => alert(deps, message), itemId, logTag: 'animations', checkTargets: ['scenes', 'layouts'],
  }))) return;
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.deleteAnimations({ animationIds: [itemId] }), 'Failed to delete resource.');
  if (outcome.ok) await handleDataChanged(deps);
}

export const handlers = Object.freeze({
  ...core,
  handleBeforeMount,
  handleAfterMount,
  handleDataChanged,
  handleFileExplorerAction,
  handleFileExplorerSelectionChanged,
  handleFileExplorerDoubleClick: handleAnimationItemDoubleClick,
  handleAnimationItemClick,
  handleAnimationItemEdit,
  handleAnimationItemDoubleClick,
  handleAddAnimationClick,
  handleAddDialogClose,
  handleAddFormAction,
  handleAddFormAddOptionClick,
  handleEditDialogClose,
  handleEditFormAction,
  handleEditFormAddOptionClick,
  handleDetailHeaderClick,
  handleItemDelete,
  renderAnimationPreview,
});
