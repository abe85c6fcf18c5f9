// The variables page's handlers: the catalog page handlers of the machinery
// and the page's answers to the group view: creating and updating from its
// events (closing its dialog only once the command went through), deleting
// from the row menu through the delete guard, the edit dialog from the
// explorer and the detail header, and tags made from the dialog.
import {
  checkResourceDeletable, createCatalogPageHandlers, deleteRefusalMessage, isFailure, isPlainObject, runWithErrorAlert,
} from '../../pageKit/index.js';
import { explorerActionValue } from '../../pageKit/explorerActions.js';
import { generateId } from '../../../project/model/ids.js';
import { MESSAGES, VARIABLE_TAG_SCOPE_KEY, buildVariableData, buildVariableUpdateData } from './variableRules.js';

const detailOf = (payload) => (isPlainObject(payload?._event?.detail) ? payload._event.detail : isPlainObject(payload?.detail) ? payload.detail : {});
const hasId = (id) => typeof id === 'string' && id !== '';
const alert = (deps, message) => Promise.resolve(deps.appService?.showAlert?.({ message })).catch(() => {});

const core = createCatalogPageHandlers({
  resourceType: 'variables',
  tagging: {
    scopeKey: VARIABLE_TAG_SCOPE_KEY,
    updateItemTagIds: (deps, variableId, tagIds) => deps.projectService.updateVariable({ variableId, data: { tagIds } }),
    updateItemTagFallbackMessage: MESSAGES.updateTags,
    appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
      if (mode === 'form') deps.refs?.groupview?.appendTagIdToForm?.({ tagId });
    },
  },
});

const openEdit = (deps, itemId) => deps.refs?.groupview?.openEditDialog?.({ itemId });

function handleFileExplorerAction(deps, payload) {
  const detail = detailOf(payload);
  if (explorerActionValue(detail) === 'edit-item') {
    if (hasId(detail.itemId)) openEdit(deps, detail.itemId);
    return undefined;
  }
  return core.handleFileExplorerAction(deps, payload);
}

function handleFileExplorerDoubleClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (!isFolder && hasId(itemId)) openEdit(deps, itemId);
}

function handleVariableItemClick(deps, payload) {
  const { itemId } = detailOf(payload);
  if (!deps.store.selectItemById({ itemId })) return;
  deps.store.setSelectedItemId({ itemId });
  deps.refs?.fileExplorer?.selectItem?.({ itemId });
  deps.render();
}

async function handleVariableCreated(deps, payload) {
  const detail = detailOf(payload);
  const variableId = generateId();
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.createVariable({
    variableId, data: buildVariableData(detail), parentId: hasId(detail.groupId) ? detail.groupId : null, position: 'last',
  }), MESSAGES.create);
  if (!outcome.ok) return outcome;
  deps.refs?.groupview?.closeDialog?.();
  await core.refreshData(deps, {});
  return outcome;
}

async function handleVariableUpdated(deps, payload) {
  const detail = detailOf(payload);
  const item = deps.store.selectItemById({ itemId: detail.itemId });
  if (!item) return undefined;
  const data = buildVariableUpdateData(detail, item.variableType);
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.updateVariable({ variableId: detail.itemId, data }), MESSAGES.update);
  if (!outcome.ok) return outcome;
  deps.refs?.groupview?.closeDialog?.();
  await core.refreshData(deps, { selectedItemId: detail.itemId });
  return outcome;
}

async function handleVariableDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  const item = deps.store.selectItemById({ itemId });
  if (!item) return;
  // lines that set or test the variable keep it, as the explorer's delete does
  const check = await checkResourceDeletable(deps.projectService, 'variables', item, itemId);
  if (!check.canDelete) {
    await alert(deps, deleteRefusalMessage(check));
    return;
  }
  if (isFailure(await deps.projectService.deleteVariables({ variableIds: [itemId] }))) {
    await alert(deps, 'Failed to delete resource.');
    return;
  }
  if (deps.store.selectSelectedItemId() === itemId) deps.store.setSelectedItemId({ itemId: undefined });
  await core.refreshData(deps, { deletedItemId: itemId });
}

function handleVariableFormAddOptionClick(deps, payload) {
  if (detailOf(payload).fieldName === 'tagIds') core.openCreateTagDialogForMode(deps, 'form');
}

function handleDetailHeaderClick(deps) {
  const { selectedItemId, selectedFolderId } = deps.store.getState();
  if (hasId(selectedItemId) && deps.store.selectItemById({ itemId: selectedItemId })) openEdit(deps, selectedItemId);
  else if (hasId(selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: selectedFolderId });
}

export const handlers = Object.freeze({
  ...core,
  handleFileExplorerAction,
  handleFileExplorerDoubleClick,
  handleVariableItemClick,
  handleVariableCreated,
  handleVariableUpdated,
  handleVariableDelete,
  handleVariableFormAddOptionClick,
  handleDetailHeaderClick,
});
