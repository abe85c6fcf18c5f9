// The layouts page's handlers: the catalog page handlers of the machinery
// (with the layouts tree's explorer actions) and what is the page's own:
// adding a layout to a folder, editing it from the detail header, opening it
// in the layout editor, duplicating it, and deleting it from its card with
// the usage check and the last-of-type rule.
import {
  passesUsageCheck,
  appendTagIdToFormValues, createCatalogPageHandlers, createLayoutExplorerActionHandlers, isFailure, isPlainObject,
} from '../../resources/pageKit/index.js';
import { generateId } from '../../project/model/ids.js';
import {
  LAYOUT_EDITOR_ROUTE, LAYOUT_TAG_SCOPE_KEY, MESSAGES, buildLayoutEditorPayload, editValuesOf, lastOfTypeRefusal, layoutCreateArgs, layoutUpdateData,
} from './layoutRules.js';

const detailOf = (payload) => (isPlainObject(payload?._event?.detail) ? payload._event.detail : isPlainObject(payload?.detail) ? payload.detail : {});
const hasId = (id) => typeof id === 'string' && id !== '';
const alert = (deps, message, title) => Promise.resolve(deps.appService?.showAlert?.({ message, ...(title ? { title } : {}) })).catch(() => {});

const core = createCatalogPageHandlers({
  resourceType: 'layouts',
  createExplorerHandlers: (o) => createLayoutExplorerActionHandlers(o),
  tagging: {
    scopeKey: LAYOUT_TAG_SCOPE_KEY,
    updateItemTagIds: (deps, layoutId, tagIds) => deps.projectService.updateLayoutItem({ layoutId, data: { tagIds } }),
    updateItemTagFallbackMessage: MESSAGES.updateTags,
    appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
      if (mode === 'add-form') appendTagIdToFormValues(deps.refs?.addLayoutForm, tagId);
      if (mode === 'edit-form') appendTagIdToFormValues(deps.refs?.editForm, tagId);
    },
  },
  adding: {
    build: layoutCreateArgs,
    create: (deps, built, parentId) => deps.projectService.createLayoutItem({ layoutId: generateId(), ...built.args, parentId, position: 'last' }),
    message: MESSAGES.create,
  },
  editing: { build: layoutUpdateData, update: (deps, layoutId, data) => deps.projectService.updateLayoutItem({ layoutId, data }), message: MESSAGES.update },
  duplicating: { duplicate: (deps, layoutId) => deps.projectService.duplicateLayoutItem({ layoutId }), message: MESSAGES.duplicate },
});

/** Opens a layout in the layout editor; folders and unknown ids do nothing. */
function openLayoutEditor(deps, itemId) {
  if (!hasId(itemId) || !deps.store.selectItemById({ itemId })) return;
  const payload = buildLayoutEditorPayload(deps.appService?.getPayload?.() ?? {}, { ownerId: itemId, resourceType: 'layouts' });
  deps.appService?.navigate?.(LAYOUT_EDITOR_ROUTE, payload);
}

function handleLayoutItemDoubleClick(deps, payload) {
  openLayoutEditor(deps, detailOf(payload).itemId);
}

function handleFileExplorerDoubleClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (isFolder) return;
  openLayoutEditor(deps, itemId);
}

function handleOpenLayoutEditorClick(deps) {
  openLayoutEditor(deps, deps.store.getState().selectedItemId);
}

function handleAddLayoutClick(deps, payload) {
  deps.store.openAddDialog({ groupId: detailOf(payload).groupId });
  deps.render();
  const form = deps.refs?.addLayoutForm;
  form?.reset?.();
  form?.setValues?.({ values: { ...deps.store.getState().addDefaultValues } });
}

function handleDetailHeaderClick(deps) {
  const { selectedItemId, selectedFolderId } = deps.store.getState();
  const item = hasId(selectedItemId) ? deps.store.selectItemById({ itemId: selectedItemId }) : undefined;
  if (item) {
    deps.refs?.fileExplorer?.selectItem?.({ itemId: selectedItemId });
    const values = editValuesOf(item);
    deps.store.openEditDialog({ itemId: selectedItemId, defaultValues: values });
    deps.render();
    const form = deps.refs?.editForm;
    form?.reset?.();
    form?.setValues?.({ values });
  } else if (hasId(selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: selectedFolderId });
}

async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  if (!deps.store.selectItemById({ itemId })) return;
  if (!(await passesUsageCheck({ projectService: deps.projectService, showAlert: (message) => alert(deps, message), itemId, logTag: 'layouts' }))) return;
  const refused = lastOfTypeRefusal(deps.store.getState().data, itemId);
  if (refused) {
    await alert(deps, refused);
    return;
  }
  const result = await deps.projectService.deleteLayoutItem({ layoutIds: [itemId] });
  if (isFailure(result)) {
    await alert(deps, MESSAGES.deleteFailed);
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
  handleLayoutItemClick: core.handleItemClick,
  handleLayoutItemDoubleClick,
  handleFileExplorerDoubleClick,
  handleOpenLayoutEditorClick,
  handleAddLayoutClick,
  handleDetailHeaderClick,
  handleLayoutFormActionClick: core.handleAddFormAction,
  handleEditFormActionClick: core.handleEditFormAction,
  handleItemDelete,
  handleAddDialogClose: close('closeAddDialog'),
  handleEditDialogClose: close('closeEditDialog'),
  handleAddFormAddOptionClick: (deps) => core.openCreateTagDialogForMode(deps, 'add-form'),
  handleEditFormAddOptionClick: (deps) => core.openCreateTagDialogForMode(deps, 'edit-form', deps.store.getState().editItemId),
});
