// The colours page's handlers: the catalog page handlers of the machinery
// and what is the colours page's own: adding to a group, editing from the
// detail panel, the preview on a double click, and deleting from the card
// menu through the delete guard (a colour a text style uses stays).
import {
  appendTagIdToFormValues, checkResourceDeletable, createCatalogPageHandlers, deleteRefusalMessage, isFailure, isPlainObject,
} from '../../pageKit/index.js';
import { generateId } from '../../../project/model/ids.js';
import { COLOR_TAG_SCOPE_KEY, MESSAGES, colorCreateData, colorUpdateData } from './colorRules.js';

const detailOf = (payload) => (isPlainObject(payload?._event?.detail) ? payload._event.detail : isPlainObject(payload?.detail) ? payload.detail : {});
const hasId = (id) => typeof id === 'string' && id !== '';

const core = createCatalogPageHandlers({
  resourceType: 'colors',
  tagging: {
    scopeKey: COLOR_TAG_SCOPE_KEY,
    updateItemTagIds: (deps, colorId, tagIds) => deps.projectService.updateColor({ colorId, data: { tagIds } }),
    updateItemTagFallbackMessage: MESSAGES.updateTags,
    appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
      if (mode === 'add-form') appendTagIdToFormValues(deps.refs?.addForm, tagId);
      if (mode === 'edit-form') appendTagIdToFormValues(deps.refs?.editForm, tagId);
    },
  },
  adding: {
    build: colorCreateData,
    create: (deps, built, parentId) => deps.projectService.createColor({ colorId: generateId(), data: built.data, parentId, position: 'last' }),
    message: MESSAGES.create,
  },
  editing: { build: colorUpdateData, update: (deps, colorId, data) => deps.projectService.updateColor({ colorId, data }), message: MESSAGES.update },
});

const editValuesOf = (item) => ({
  name: item?.name ?? '', description: item?.description ?? '', hex: typeof item?.hex === 'string' ? item.hex : '#ffffff',
  tagIds: Array.isArray(item?.tagIds) ? [...item.tagIds] : [],
});

function openEditDialogFor(deps, itemId) {
  const item = deps.store.selectItemById({ itemId });
  if (!item) return;
  const values = editValuesOf(item);
  deps.store.openEditDialog({ itemId, defaultValues: values });
  deps.render();
  const form = deps.refs?.editForm;
  form?.reset?.();
  form?.setValues?.({ values });
}

/** The detail header and the detail swatch: the selected colour's edit dialog, or a folder's name dialog. */
function handleDetailHeaderClick(deps) {
  const { selectedItemId, selectedFolderId } = deps.store.getState();
  if (hasId(selectedItemId) && deps.store.selectItemById({ itemId: selectedItemId })) openEditDialogFor(deps, selectedItemId);
  else if (hasId(selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: selectedFolderId });
}

function handleColorItemDoubleClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (isFolder || !deps.store.selectItemById({ itemId })) return;
  deps.store.setSelectedItemId({ itemId });
  deps.refs?.fileExplorer?.selectItem?.({ itemId });
  deps.store.openPreviewDialog({});
  deps.render();
}

function handleAddColorClick(deps, payload) {
  const { groupId } = detailOf(payload);
  deps.store.openAddDialog({ groupId });
  deps.render();
  const form = deps.refs?.addForm;
  form?.reset?.();
  form?.setValues?.({ values: { ...deps.store.getState().addDefaultValues } });
}

async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  const item = deps.store.selectItemById({ itemId });
  if (!item) return;
  const check = await checkResourceDeletable(deps.projectService, 'colors', item, itemId);
  if (!check.canDelete) {
    await Promise.resolve(deps.appService?.showAlert?.({ message: deleteRefusalMessage(check) })).catch(() => {});
    return;
  }
  const result = await deps.projectService.deleteColors({ colorIds: [itemId] });
  if (isFailure(result)) {
    await Promise.resolve(deps.appService?.showAlert?.({ message: MESSAGES.deleteFailed })).catch(() => {});
    return;
  }
  await core.refreshData(deps, { deletedItemId: itemId });
}

const close = (action) => (deps) => {
  deps.store[action]({});
  deps.render();
};

export const handlers = Object.freeze({
  ...core,
  handleColorItemClick: core.handleItemClick,
  handleColorItemDoubleClick,
  handleAddColorClick,
  handleItemDelete,
  handleFormFieldClick: handleDetailHeaderClick,
  handleDetailHeaderClick,
  handleAddDialogClose: close('closeAddDialog'),
  handleAddFormAddOptionClick: (deps) => core.openCreateTagDialogForMode(deps, 'add-form'),
  handleEditDialogClose: close('closeEditDialog'),
  handleEditFormAddOptionClick: (deps) => core.openCreateTagDialogForMode(deps, 'edit-form', deps.store.getState().editItemId),
  handlePreviewDialogClose: close('closePreviewDialog'),
});
