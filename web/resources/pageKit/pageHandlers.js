// The two page factories: from a resource type and a few options they give a
// catalog page or a media page all of its shared handlers (mounting and the
// project subscription, explorer actions and selection, keyboard, search,
// folder and edit dialogs, touch layout and, with tagging, the tag handlers;
// a catalog page that names its create, update or duplicate command gets the
// add form, edit form and duplicate handlers).
// They hold no state: everything is in the page's store, and every handler
// reads its services from the deps it is called with.
import { syncCollectionFileMetadata } from '../../project/model/fileMetadata.js';
import { createFileExplorerActionHandlers } from './explorerActions.js';
import { createAddFormAction, createEditFormAction, createItemDuplicate } from './itemCommands.js';
import { createFileExplorerKeyboardHandlers, handleZoomShortcut } from './keyboard.js';
import { observeProjectState } from './observeProjectState.js';
import { FOLDER_NAME_REQUIRED, asCollection, detailOf, isPlainObject, ownItem } from './serviceMethods.js';
import { createTagHandlers } from './tagHandlers.js';
import { selectTagsCollectionByScope } from './tags.js';
import {
  applyUiConfig, closeMobileFileExplorerIfOpen, handleMobileDetailSheetClose, handleMobileFileExplorerClose, handleMobileFileExplorerOpen,
} from './touch.js';
import { submitOnce } from '../../framework/component/submitOnce.js';

const noop = () => {};
const MEDIA_WAIT_MS = 250;
const MEDIA_TYPES = Object.freeze({ images: 'image', sounds: 'sound', videos: 'video', fonts: 'font' });
const hasId = (id) => typeof id === 'string' && id !== '';
const explorerOf = (deps) => deps.refs?.fileExplorer;

/** The collection of a media type with its items' file metadata joined. */
export function selectMediaCollection(repositoryState, resourceType) {
  const collection = asCollection(repositoryState?.[resourceType]);
  if (!Object.hasOwn(MEDIA_TYPES, resourceType)) return collection;
  return syncCollectionFileMetadata({ collection, files: repositoryState?.files, resourceTypes: [MEDIA_TYPES[resourceType]] }) ?? collection;
}

/** Default media sync: the store shows the type's collection with file metadata. */
export function syncMediaItems(store, repositoryState, resourceType) {
  store.setItems({ data: selectMediaCollection(repositoryState, resourceType) });
}

function staticScope(tagging) {
  return tagging && typeof tagging.resolveScopeKey !== 'function' ? tagging.scopeKey : undefined;
}

function syncTags(deps, tagging, repositoryState) {
  const scope = staticScope(tagging) ?? (tagging?.resolveScopeKey ? tagging.resolveScopeKey(deps, deps.store.selectSelectedItemId(), 'filter') : undefined);
  if (tagging && scope !== undefined) deps.store.setTagsData({ tagsData: selectTagsCollectionByScope(repositoryState, scope) });
}

function applySelection(deps, selectedItemId) {
  if (!hasId(selectedItemId)) return false;
  if (deps.store.selectFolderById({ folderId: selectedItemId })) deps.store.setSelectedFolderId({ folderId: selectedItemId });
  else if (deps.store.selectItemById({ itemId: selectedItemId })) deps.store.setSelectedItemId({ itemId: selectedItemId });
  else {
    deps.store.setSelectedItemId({ itemId: undefined });
    return false;
  }
  return true;
}

function createPageCore(kind, options) {
  const media = kind === 'media';
  const {
    resourceType, tagging, onProjectStateChanged = noop,
    selectData = (repositoryState) => asCollection(repositoryState?.[resourceType]),
    syncData = syncMediaItems,
    subscriptions,
  } = options;
  const selectItem = options.selectItemById ?? ((store, itemId) => store.selectItemById({ itemId }));
  const keyboard = createFileExplorerKeyboardHandlers();
  const focus = (deps) => keyboard.focusKeyboardScope(deps);

  const load = (deps, repositoryState) => {
    if (media) syncData(deps.store, repositoryState, resourceType);
    else deps.store.setItems({ data: selectData(repositoryState) });
    syncTags(deps, tagging, repositoryState);
  };

  // A media page waits (up to 250 ms) for the repository to show the change.
  function settledState(deps, { selectedItemId, deletedItemId }) {
    const qualifies = (repositoryState) => {
      const collection = repositoryState?.[resourceType];
      if (hasId(selectedItemId) && !ownItem(collection, selectedItemId)) return false;
      if (hasId(deletedItemId) && ownItem(collection, deletedItemId)) return false;
      return true;
    };
    const current = deps.projectService.getRepositoryState();
    if (!media || qualifies(current)) return Promise.resolve(current);
    return new Promise((resolve) => {
      let unsubscribe;
      let done = false;
      const finish = (repositoryState) => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        if (typeof unsubscribe === 'function') unsubscribe();
        resolve(repositoryState);
      };
      const timer = setTimeout(() => finish(deps.projectService.getRepositoryState()), MEDIA_WAIT_MS);
      try {
        unsubscribe = deps.projectService.subscribeProjectState(({ repositoryState }) => {
          if (qualifies(repositoryState)) finish(repositoryState);
        }, { emitCurrent: false });
        if (done && typeof unsubscribe === 'function') unsubscribe();
      } catch {
        finish(deps.projectService.getRepositoryState());
      }
    });
  }

  async function refreshData(deps, refreshOptions = {}) {
    const { selectedItemId, deletedItemId } = isPlainObject(refreshOptions) ? refreshOptions : {};
    const repositoryState = await settledState(deps, { selectedItemId, deletedItemId });
    load(deps, repositoryState);
    const selected = applySelection(deps, selectedItemId);
    onProjectStateChanged(deps, repositoryState);
    deps.render();
    if (selected) explorerOf(deps)?.selectItem?.({ itemId: selectedItemId });
  }

  // a page with its own refresh (one that redraws a preview after the data) gives it as `refresh`
  const pageRefresh = (deps, o) => (options.refresh ?? refreshData)(deps, o);
  const explorerFactory = options.createExplorerHandlers ?? ((o) => createFileExplorerActionHandlers({ resourceType, ...o }));
  const explorer = explorerFactory({ refresh: pageRefresh });

  function handleBeforeMount(deps) {
    applyUiConfig(deps);
    const subs = [];
    subs.push(observeProjectState(deps.projectService).subscribe({
      next: ({ repositoryState }) => {
        load(deps, repositoryState);
        onProjectStateChanged(deps, repositoryState);
        deps.render();
      },
      error: (err) => console.error('Project state subscription failed:', err),
    }));
    if (media && typeof subscriptions === 'function') {
      for (const stream of subscriptions(deps) ?? []) if (stream?.subscribe) subs.push(stream.subscribe({ error: (err) => console.error(err) }));
    }
    return () => {
      for (const sub of subs) sub.unsubscribe();
    };
  }

  function handleAfterMount(deps) {
    focus(deps);
  }

  function handleFileExplorerSelectionChanged(deps, payload) {
    const { itemId, isFolder } = detailOf(payload);
    if (!hasId(itemId)) return;
    if (isFolder) {
      deps.store.setSelectedFolderId({ folderId: itemId });
      deps.render();
      if (!media) focus(deps);
      return;
    }
    if (!media && deps.store.selectSelectedItemId() === itemId) {
      focus(deps);
      return;
    }
    deps.store.setSelectedItemId({ itemId });
    closeMobileFileExplorerIfOpen(deps);
    deps.render();
    if (media) deps.refs?.groupview?.scrollItemIntoView?.({ itemId });
    else focus(deps);
  }

  function handleItemClick(deps, payload) {
    const { itemId } = detailOf(payload);
    if (!hasId(itemId)) return;
    if (!media && deps.store.selectSelectedItemId() === itemId) return;
    deps.store.setSelectedItemId({ itemId });
    explorerOf(deps)?.selectItem?.({ itemId });
    deps.render();
  }

  function handleSearchInput(deps, payload) {
    const { value } = detailOf(payload);
    deps.store.setSearchQuery({ value: typeof value === 'string' ? value : '' });
    deps.render();
  }

  function openFolderNameDialogWithValues(deps, { folderId } = {}) {
    const folder = deps.store.selectFolderById({ folderId });
    if (!folder) return;
    deps.store.setSelectedFolderId({ folderId });
    explorerOf(deps)?.selectItem?.({ itemId: folderId });
    deps.store.openFolderNameDialog({ folderId, defaultValues: { name: folder.name ?? '' } });
    deps.render();
    const form = deps.refs?.folderNameForm;
    form?.reset?.();
    form?.setValues?.({ values: { name: folder.name ?? '' } });
  }

  function handleFolderNameFormAction(deps, payload) {
    const { actionId, values } = detailOf(payload);
    if (actionId !== 'submit') return undefined;
    return submitOnce(deps, 'folderNameDialog', () => renameFolder(deps, values));
  }

  async function renameFolder(deps, values) {
    const name = typeof values?.name === 'string' ? values.name.trim() : '';
    if (name === '') {
      await deps.appService?.showAlert?.({ message: FOLDER_NAME_REQUIRED, title: 'Warning' });
      return;
    }
    const itemId = deps.store.getState().folderNameDialogItemId;
    if (hasId(itemId)) await explorer.handleFileExplorerAction(deps, { detail: { value: 'rename-item-confirmed', itemId, newName: name } });
    deps.store.closeFolderNameDialog({});
    deps.render();
  }

  function handleFolderNameDialogClose(deps) {
    deps.store.closeFolderNameDialog({});
    deps.render();
  }

  function handleFileExplorerKeyboardScopeKeyDown(deps, payload) {
    if (handleZoomShortcut(deps, payload)) return true;
    return keyboard.handleKeyboardScopeKeyDown(deps, payload);
  }

  const handlers = {
    refreshData,
    openFolderNameDialogWithValues,
    handleBeforeMount,
    handleAfterMount,
    handleFileExplorerSelectionChanged,
    handleFileExplorerAction: explorer.handleFileExplorerAction,
    handleFileExplorerTargetChanged: explorer.handleFileExplorerTargetChanged,
    handleFileExplorerKeyboardScopeClick: keyboard.handleKeyboardScopeClick,
    handleFileExplorerKeyboardScopeKeyDown,
    handleItemClick,
    handleSearchInput,
    handleMobileFileExplorerOpen: (deps, payload) => handleMobileFileExplorerOpen(deps, payload),
    handleMobileFileExplorerClose: (deps, payload) => handleMobileFileExplorerClose(deps, payload),
    handleMobileDetailSheetClose: (deps) => handleMobileDetailSheetClose(deps),
    handleFolderNameDialogClose,
    handleFolderNameFormAction,
    ...(tagging ? createTagHandlers(tagging, { refreshData }) : {}),
    ...(options.adding ? { handleAddFormAction: createAddFormAction(options.adding, pageRefresh) } : {}),
    ...(options.editing ? { handleEditFormAction: createEditFormAction(options.editing, pageRefresh) } : {}),
    ...(options.duplicating ? { handleItemDuplicate: createItemDuplicate(options.duplicating, pageRefresh) } : {}),
  };

  if (media) {
    const getEditValues = options.getEditValues ?? ((item) => ({ name: item?.name ?? '', description: item?.description ?? '' }));
    const getEditPreviewFileId = options.getEditPreviewFileId ?? (() => undefined);
    function openEditDialogWithValues(deps, { itemId } = {}) {
      const item = hasId(itemId) ? selectItem(deps.store, itemId) : undefined;
      if (!item) return;
      const values = getEditValues(item);
      deps.store.setSelectedItemId({ itemId });
      explorerOf(deps)?.selectItem?.({ itemId });
      deps.store.openEditDialog({ itemId, defaultValues: values, previewFileId: getEditPreviewFileId(item) });
      deps.render();
      const form = deps.refs?.editForm;
      form?.reset?.();
      form?.setValues?.({ values });
    }
    Object.assign(handlers, {
      openEditDialogWithValues,
      handleFileExplorerDoubleClick(deps, payload) {
        const { itemId, isFolder } = detailOf(payload);
        if (isFolder) return;
        openEditDialogWithValues(deps, { itemId });
      },
      handleItemDoubleClick: (deps, payload) => openEditDialogWithValues(deps, { itemId: detailOf(payload).itemId }),
      handleItemEdit: (deps, payload) => openEditDialogWithValues(deps, { itemId: detailOf(payload).itemId }),
    });
  }
  return Object.freeze(handlers);
}

/** Every shared handler of a catalog page. */
export const createCatalogPageHandlers = (options) => createPageCore('catalog', options);
/** Every shared handler of a media page. */
export const createMediaPageHandlers = (options) => createPageCore('media', options);
