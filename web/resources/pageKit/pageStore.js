// The stores of catalog pages and media pages: plain state, actions that
// change a draft of it, and the view data the page's view renders (explorer
// rows, grid groups filtered by search and tags, the detail panel, dialogs
// and the touch layout flags). A catalog page with `itemDialogs` gets the add
// and edit dialogs of itemDialogs.js.
import { flattenFolderTree, flattenTreeCollection } from '../../project/model/treeDisplay.js';
import {
  asCollection, catalogCenterItemContextMenuItems, emptyContextMenuItems, folderContextMenuItems, folderNameForm, isPlainObject,
  itemContextMenuItems, mediaCenterItemContextMenuItems, ownItem,
} from './serviceMethods.js';
import { createItemDialogs } from './itemDialogs.js';
import { buildCreateTagForm, createEmptyTagsCollection, filterGroupsByActiveTags, keepKnownTagIds, matchesActiveTags, toTagFilterOptions, withResolvedTags } from './tags.js';

const lower = (v) => (typeof v === 'string' ? v.toLowerCase() : '');
const idArg = (arg, key) => (isPlainObject(arg) ? arg[key] : arg);
const ROOT_GROUP_ID = '_root';

/** Touch mode is on for a "touch" configuration or input mode. */
export const isTouchConfig = (uiConfig) => uiConfig?.id === 'touch' || uiConfig?.inputMode === 'touch';

/** The layout flags of a resource page. */
export function selectTouchLayout({ isTouchMode = false, isMobileFileExplorerOpen = false, hasSelectedItem = false, detailFields = [], hiddenMobileDetailSlots = [] } = {}) {
  const touch = isTouchMode === true;
  const hidden = new Set(Array.isArray(hiddenMobileDetailSlots) ? hiddenMobileDetailSlots : []);
  return {
    isTouchMode: touch,
    showExplorerPanel: !touch,
    showDetailPanel: !touch,
    showMobileTopTabs: touch,
    mobileLayout: touch,
    showMobileDetailSheet: touch && hasSelectedItem,
    showMobileFileExplorer: touch && isMobileFileExplorerOpen === true,
    mobileDetailFillHeight: false,
    mobileDetailFields: (Array.isArray(detailFields) ? detailFields : []).filter((f) => !hidden.has(f?.slot)),
    contentLeftPadding: touch ? '0' : 'sm',
  };
}

function tagInitialState(tagging) {
  return {
    tagsData: tagging.createEmptyTagsCollection ? tagging.createEmptyTagsCollection() : createEmptyTagsCollection(),
    activeTagIds: [],
    detailTagIds: [],
    detailTagIdsDirty: false,
    isDetailTagSelectOpen: false,
    isCreateTagDialogOpen: false,
    createTagDefaultValues: { name: '' },
    createTagContext: { mode: undefined, itemId: undefined, draftTagIds: [] },
  };
}

/**
 * The store module shared by both page kinds.
 * @param {'catalog' | 'media'} kind
 */
function createResourcePageStore(kind, options = {}) {
  const media = kind === 'media';
  const {
    itemType, resourceType, title, selectedResourceId = resourceType, resourceCategory = media ? 'assets' : 'userInterface',
    addText = 'Add', searchPlaceholder = 'Search...', emptyMessage, matchesSearch, buildDetailFields = () => [],
    hiddenMobileDetailSlots = [], extendViewData, tagging, itemDialogs,
    // media only
    uploadText, acceptedFileTypes, imageHeight = 150, maxWidth = 400, showZoomControls = false, previewMenuLabel = 'Preview',
    buildPendingMediaItem, createEditForm, getSelectedPreviewFileId,
  } = options;
  const buildItem = (media ? options.buildMediaItem : options.buildCatalogItem) ?? ((item) => item);
  const centerItemContextMenuItems = options.centerItemContextMenuItems ?? (media ? mediaCenterItemContextMenuItems(previewMenuLabel) : catalogCenterItemContextMenuItems);
  const matches = matchesSearch ?? (media
    ? (item, q) => lower(item?.name).includes(q) || lower(item?.description).includes(q)
    : (item, q) => lower(item?.name).includes(q));
  const tagForm = tagging ? (tagging.createTagForm ?? buildCreateTagForm()) : undefined;
  const dialogs = !media && itemDialogs ? createItemDialogs(itemDialogs) : undefined;

  const itemOf = (state, id) => {
    const item = ownItem(state.data, id);
    return item && item.type === itemType ? { ...item, id } : undefined;
  };
  const folderOf = (state, id) => {
    const item = ownItem(state.data, id);
    return item && item.type === 'folder' ? { ...item, id } : undefined;
  };
  const selectedTagIdsOf = (state) => keepKnownTagIds(itemOf(state, state.selectedItemId)?.tagIds, state.tagsData);
  const resetDetailTags = (state) => {
    if (!tagging) return;
    state.isDetailTagSelectOpen = false;
    state.detailTagIds = selectedTagIdsOf(state);
    state.detailTagIdsDirty = false;
  };

  const module = {
    createInitialState: () => ({
      data: { items: {}, tree: [] },
      selectedItemId: undefined,
      selectedFolderId: undefined,
      searchQuery: '',
      isFolderNameDialogOpen: false,
      folderNameDialogItemId: undefined,
      folderNameDialogDefaultValues: { name: '' },
      uiConfig: undefined,
      isTouchMode: false,
      isMobileFileExplorerOpen: false,
      ...(tagging ? tagInitialState(tagging) : {}),
      ...(dialogs ? dialogs.initialState() : {}),
      ...(media ? {
        pendingUploads: [],
        isEditDialogOpen: false,
        editItemId: undefined,
        editDefaultValues: { name: '', description: '' },
        editPreviewFileId: undefined,
        editUploadResult: undefined,
      } : {}),
    }),

    setItems({ state }, { data } = {}) {
      state.data = asCollection(data);
      if (state.selectedFolderId !== undefined && !folderOf(state, state.selectedFolderId)) state.selectedFolderId = undefined;
      if (tagging && !state.detailTagIdsDirty) state.detailTagIds = selectedTagIdsOf(state);
    },
    setSelectedItemId({ state }, { itemId } = {}) {
      state.selectedItemId = itemId;
      if (itemId !== undefined || media) state.selectedFolderId = undefined;
      resetDetailTags(state);
    },
    setSelectedFolderId({ state }, { folderId } = {}) {
      state.selectedFolderId = folderId;
      if (folderId !== undefined || media) state.selectedItemId = undefined;
      resetDetailTags(state);
    },
    setUiConfig({ state }, { uiConfig } = {}) {
      const wasTouch = state.isTouchMode;
      state.uiConfig = uiConfig;
      state.isTouchMode = isTouchConfig(uiConfig);
      if (state.isTouchMode && !wasTouch) state.searchQuery = '';
    },
    openMobileFileExplorer({ state }) {
      state.isMobileFileExplorerOpen = true;
    },
    closeMobileFileExplorer({ state }) {
      state.isMobileFileExplorerOpen = false;
    },
    setSearchQuery({ state }, { value } = {}) {
      state.searchQuery = typeof value === 'string' ? value : '';
    },
    openFolderNameDialog({ state }, { folderId, defaultValues } = {}) {
      state.isFolderNameDialogOpen = true;
      state.folderNameDialogItemId = folderId;
      state.folderNameDialogDefaultValues = { name: '', ...(isPlainObject(defaultValues) ? defaultValues : {}) };
    },
    closeFolderNameDialog({ state }) {
      state.isFolderNameDialogOpen = false;
      state.folderNameDialogItemId = undefined;
      state.folderNameDialogDefaultValues = { name: '' };
    },

    // tags
    setTagsData({ state }, { tagsData } = {}) {
      if (!tagging) return;
      state.tagsData = asCollection(tagsData);
      state.activeTagIds = keepKnownTagIds(state.activeTagIds, state.tagsData);
      state.detailTagIds = keepKnownTagIds(state.detailTagIds, state.tagsData);
    },
    setActiveTagIds({ state }, { tagIds } = {}) {
      if (tagging) state.activeTagIds = keepKnownTagIds(tagIds, state.tagsData);
    },
    setDetailTagIds({ state }, { tagIds } = {}) {
      if (!tagging) return;
      state.detailTagIds = keepKnownTagIds(tagIds, state.tagsData);
      state.detailTagIdsDirty = true;
    },
    commitDetailTagIds({ state }, { tagIds } = {}) {
      if (!tagging) return;
      state.detailTagIds = keepKnownTagIds(tagIds, state.tagsData);
      state.detailTagIdsDirty = false;
    },
    setDetailTagPopoverOpen({ state }, { open, item } = {}) {
      if (!tagging) return;
      state.isDetailTagSelectOpen = open === true;
      if (open !== true && state.detailTagIdsDirty) {
        state.detailTagIds = keepKnownTagIds(item?.tagIds ?? itemOf(state, state.selectedItemId)?.tagIds, state.tagsData);
        state.detailTagIdsDirty = false;
      }
    },
    openCreateTagDialog({ state }, { mode, itemId, draftTagIds } = {}) {
      if (!tagging) return;
      state.isCreateTagDialogOpen = true;
      state.createTagDefaultValues = { name: '' };
      state.createTagContext = { mode, itemId, draftTagIds: Array.isArray(draftTagIds) ? [...draftTagIds] : [] };
    },
    closeCreateTagDialog({ state }) {
      if (!tagging) return;
      state.isCreateTagDialogOpen = false;
      state.createTagDefaultValues = { name: '' };
      state.createTagContext = { mode: undefined, itemId: undefined, draftTagIds: [] };
    },

    selectSelectedItem: ({ state }) => itemOf(state, state.selectedItemId),
    selectItemById: ({ state }, arg) => itemOf(state, idArg(arg, 'itemId')),
    selectFolderById: ({ state }, arg) => folderOf(state, idArg(arg, 'folderId')),
    selectSelectedItemId: ({ state }) => state.selectedItemId,
    selectSelectedFolderId: ({ state }) => state.selectedFolderId,

    selectViewData({ state }) {
      const data = tagging ? withResolvedTags(state.data, state.tagsData, itemType) : asCollection(state.data);
      const flatItems = flattenTreeCollection(data);
      const q = lower(state.searchQuery).trim();
      const rootItems = flatItems.filter((e) => e.parentId === null && e.type !== 'folder');
      const groups = [
        ...(rootItems.length > 0 ? [{ id: ROOT_GROUP_ID, name: title ?? 'Root', fullLabel: title ?? 'Root', type: 'folder', _level: 0, parentId: null, hasChildren: true, children: rootItems }] : []),
        ...flattenFolderTree(data),
      ];
      const pending = media ? (Array.isArray(state.pendingUploads) ? state.pendingUploads : []) : [];
      let shown = groups.map((group) => {
        const folderId = group.id === ROOT_GROUP_ID ? null : group.id;
        // uploads dropped on the Root group carry its id and show there
        const mine = pending.filter((p) => (p.parentId === ROOT_GROUP_ID ? null : p.parentId ?? null) === folderId);
        const hiddenIds = new Set(mine.map((p) => p.resolvedItemId).filter((id) => typeof id === 'string'));
        const real = group.children.filter((c) => !hiddenIds.has(c.id) && (q === '' || matches(c, q)));
        const waiting = buildPendingMediaItem ? mine.filter((p) => q === '' || matches(p, q)) : [];
        return { group, real, waiting };
      });
      shown = shown.filter(({ group, real, waiting }) => q === '' || real.length + waiting.length > 0 || (!media && lower(group.name).includes(q)));
      let built = shown.map(({ group, real, waiting }) => ({ ...group, children: real, waiting }));
      // while tags are selected, placeholders (which carry none) are hidden as well, unless the page keeps them and their folders
      if (tagging && state.activeTagIds.length > 0) {
        built = tagging.tagFilterKeepsFolders === true
          ? built.map((g) => ({ ...g, children: g.children.filter((c) => matchesActiveTags(c, state.activeTagIds)) }))
          : filterGroupsByActiveTags(built.map((g) => ({ ...g, waiting: [] })), state.activeTagIds);
      }
      const finalGroups = built.map(({ waiting, ...group }) => ({
        ...group,
        children: [...group.children.map((c) => buildItem(c)), ...(waiting ?? []).map((p) => buildPendingMediaItem(p))],
      }));

      const selectedItem = itemOf(state, state.selectedItemId);
      const selectedFolder = selectedItem ? undefined : folderOf(state, state.selectedFolderId);
      const detailFields = selectedItem ? (buildDetailFields(selectedItem) ?? []) : selectedFolder ? [{ type: 'text', label: 'Type', value: 'folder' }] : [];
      const layout = (fields) => selectTouchLayout({
        isTouchMode: state.isTouchMode, isMobileFileExplorerOpen: state.isMobileFileExplorerOpen, hasSelectedItem: selectedItem !== undefined,
        detailFields: fields, hiddenMobileDetailSlots,
      });
      const selectedName = selectedItem?.name ?? selectedFolder?.name;
      const base = {
        flatItems,
        [media ? 'mediaGroups' : 'catalogGroups']: finalGroups,
        resourceCategory,
        selectedResourceId,
        selectedItemId: state.selectedItemId,
        selectedFolderId: state.selectedFolderId,
        selectedDetailId: selectedItem?.id ?? selectedFolder?.id,
        selectedDetailName: selectedName,
        selectedItemName: selectedName,
        detailFields,
        searchQuery: state.searchQuery,
        searchPlaceholder,
        title,
        ...(media ? {} : { addText, emptyMessage }),
        folderContextMenuItems,
        itemContextMenuItems,
        emptyContextMenuItems,
        centerItemContextMenuItems,
        isFolderNameDialogOpen: state.isFolderNameDialogOpen,
        folderNameDialogItemId: state.folderNameDialogItemId,
        folderNameForm,
        folderNameDialogDefaultValues: state.folderNameDialogDefaultValues,
        ...layout(detailFields),
        ...(tagging ? {
          tagFilterOptions: toTagFilterOptions(state.tagsData),
          selectedTagFilterValues: state.activeTagIds,
          tagFilterPlaceholder: tagging.tagFilterPlaceholder ?? 'Filter tags',
          selectedItemTagIds: selectedTagIdsOf(state),
          detailTagDraftValues: state.detailTagIds,
          isDetailTagSelectOpen: state.isDetailTagSelectOpen,
          detailTagAddOption: { label: tagging.detailTagAddOptionLabel ?? 'Add tag' },
          isCreateTagDialogOpen: state.isCreateTagDialogOpen,
          createTagDefaultValues: state.createTagDefaultValues,
          createTagForm: tagForm,
        } : {}),
        ...(media ? {
          resourceType,
          uploadText,
          acceptedFileTypes,
          imageHeight,
          maxWidth,
          showZoomControls,
          selectedPreviewFileId: selectedItem && getSelectedPreviewFileId ? getSelectedPreviewFileId(selectedItem) : undefined,
          isEditDialogOpen: state.isEditDialogOpen,
          editItemId: state.editItemId,
          editForm: createEditForm ? createEditForm() : undefined,
          editDefaultValues: state.editDefaultValues,
          editPreviewFileId: state.editPreviewFileId,
        } : {}),
      };
      if (!extendViewData) return base;
      const extended = extendViewData({ state, flatItems, selectedItem, catalogGroups: finalGroups, mediaGroups: media ? finalGroups : undefined, baseViewData: base });
      if (!isPlainObject(extended)) return base;
      return extended.detailFields !== base.detailFields ? { ...extended, ...layout(extended.detailFields) } : extended;
    },
  };

  if (dialogs) Object.assign(module, dialogs.actions);
  if (media) {
    Object.assign(module, {
      addPendingUploads({ state }, { items } = {}) {
        state.pendingUploads.push(...(Array.isArray(items) ? items : []));
      },
      removePendingUploads({ state }, { itemIds } = {}) {
        const drop = new Set(Array.isArray(itemIds) ? itemIds : []);
        state.pendingUploads = state.pendingUploads.filter((p) => !drop.has(p.id));
      },
      updatePendingUpload({ state }, { itemId, updates } = {}) {
        const target = state.pendingUploads.find((p) => p.id === itemId);
        if (!target || !isPlainObject(updates)) return;
        for (const [k, v] of Object.entries(updates)) if (k !== '__proto__') target[k] = v;
      },
      openEditDialog({ state }, { itemId, defaultValues, previewFileId } = {}) {
        state.isEditDialogOpen = true;
        state.editItemId = itemId;
        state.editDefaultValues = { name: '', description: '', ...(isPlainObject(defaultValues) ? defaultValues : {}) };
        state.editPreviewFileId = previewFileId;
        state.editUploadResult = undefined;
      },
      closeEditDialog({ state }) {
        state.isEditDialogOpen = false;
        state.editItemId = undefined;
        state.editDefaultValues = { name: '', description: '' };
        state.editPreviewFileId = undefined;
        state.editUploadResult = undefined;
      },
      setEditUpload({ state }, { uploadResult, previewFileId } = {}) {
        state.editUploadResult = uploadResult;
        state.editPreviewFileId = previewFileId;
      },
    });
  }
  return Object.freeze(module);
}

/** The store module of a catalog page (colours, text styles, variables, ...). */
export const createCatalogPageStore = (options) => createResourcePageStore('catalog', options);
/** The store module of a media page (images, sounds, videos, fonts, ...). */
export const createMediaPageStore = (options) => createResourcePageStore('media', options);
