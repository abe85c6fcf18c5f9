// The text styles page's handlers: the catalog page handlers of the
// machinery and what is the page's own: the style dialog with its live
// preview and checks, "Add new color" and "Add new font" without leaving the
// page, duplicating, and deleting from the grid through the delete guard (the
// last style stays; one a layout or control uses stays).
import {
  appendTagIdToFormValues, checkResourceDeletable, createCatalogPageHandlers, deleteRefusalMessage, isFailure, isPlainObject, runWithErrorAlert,
} from '../../pageKit/index.js';
import { generateId } from '../../../project/model/ids.js';
import { toFontDataFromUpload } from '../../../project/files/uploadItems.js';
import { colorCreateData } from '../colors/colorRules.js';
import {
  MESSAGES, TEXT_STYLE_TAG_SCOPE_KEY, checkTextStyleSubmit, fontNameOf, formValuesOf, freshFormValues, textStyleCreateData, textStyleUpdateData,
} from './textStyleRules.js';

const detailOf = (payload) => (isPlainObject(payload?._event?.detail) ? payload._event.detail : isPlainObject(payload?.detail) ? payload.detail : {});
const hasId = (id) => typeof id === 'string' && id !== '';
const warn = (deps, message) => Promise.resolve(deps.appService?.showAlert?.({ message, title: 'Warning' })).catch(() => {});
const alertPlain = (deps, message) => Promise.resolve(deps.appService?.showAlert?.({ message })).catch(() => {});
const alertError = (deps, message) => Promise.resolve(deps.appService?.showAlert?.({ message, title: 'Error' })).catch(() => {});
const parentOf = (folderId) => (hasId(folderId) && folderId !== '_root' ? folderId : null);

const core = createCatalogPageHandlers({
  resourceType: 'textStyles',
  tagging: {
    scopeKey: TEXT_STYLE_TAG_SCOPE_KEY,
    updateItemTagIds: (deps, textStyleId, tagIds) => deps.projectService.updateTextStyle({ textStyleId, data: { tagIds } }),
    updateItemTagFallbackMessage: MESSAGES.updateTags,
    appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
      if (mode !== 'form') return;
      const values = appendTagIdToFormValues(deps.refs?.styleForm, tagId);
      deps.store.setFormValues({ values: { tagIds: values.tagIds } });
      deps.render();
    },
  },
  onProjectStateChanged: (deps, repositoryState) => deps.store.setLookups({ colors: repositoryState?.colors, fonts: repositoryState?.fonts }),
  duplicating: { duplicate: (deps, textStyleId) => deps.projectService.duplicateTextStyle({ textStyleId }), message: MESSAGES.duplicate },
});

function openEditDialog(deps, itemId) {
  const item = deps.store.selectItemById({ itemId });
  if (!item) return;
  deps.store.setSelectedItemId({ itemId });
  deps.refs?.fileExplorer?.selectItem?.({ itemId });
  deps.store.openStyleDialog({ editMode: true, itemId, values: formValuesOf(item) });
  deps.render();
}

function handleTextStyleItemDoubleClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (!isFolder) openEditDialog(deps, itemId);
}

function handleAddTextStyleClick(deps, payload) {
  const { groupId } = detailOf(payload);
  deps.store.openStyleDialog({ editMode: false, groupId: parentOf(groupId), values: freshFormValues() });
  deps.render();
}

function handleDetailHeaderClick(deps) {
  const { selectedItemId, selectedFolderId } = deps.store.getState();
  if (hasId(selectedItemId) && deps.store.selectItemById({ itemId: selectedItemId })) openEditDialog(deps, selectedItemId);
  else if (hasId(selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: selectedFolderId });
}

function handleDialogFormChange(deps, payload) {
  const { values } = detailOf(payload);
  deps.store.setFormValues({ values });
  deps.render();
}

function handlePreviewTextInput(deps, payload) {
  const value = detailOf(payload).value;
  deps.store.setFormValues({ values: { previewText: typeof value === 'string' ? value : '' } });
  deps.render();
}

async function handleFormActionClick(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return undefined;
  const state = deps.store.getState();
  const checked = checkTextStyleSubmit({ ...values, previewText: state.currentFormValues.previewText });
  if (checked.warning) return warn(deps, checked.warning);
  let outcome;
  if (state.editMode) {
    if (!deps.store.selectItemById({ itemId: state.editingItemId })) return undefined;
    outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.updateTextStyle({
      textStyleId: state.editingItemId, data: textStyleUpdateData(checked.fields),
    }), MESSAGES.update);
  } else {
    const textStyleId = generateId();
    outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.createTextStyle({
      textStyleId, data: textStyleCreateData(checked.fields), parentId: state.targetGroupId ?? null, position: 'last',
    }), MESSAGES.create);
  }
  if (!outcome.ok) return outcome;
  const selected = state.editMode ? state.editingItemId : undefined;
  deps.store.closeStyleDialog({});
  deps.render();
  await core.refreshData(deps, selected ? { selectedItemId: selected } : {});
  return outcome;
}

function handleCloseDialog(deps) {
  deps.store.closeStyleDialog({});
  deps.render();
}

function handleTextStyleFormAddOptionClick(deps, payload) {
  const { fieldName } = detailOf(payload);
  if (fieldName === 'tagIds') core.openCreateTagDialogForMode(deps, 'form');
  else if (fieldName === 'fontColor' || fieldName === 'strokeColor') {
    deps.store.openAddColorDialog({});
    deps.render();
  } else if (fieldName === 'fontStyle') {
    deps.store.openAddFontDialog({});
    deps.render();
  }
}

async function reloadLookups(deps) {
  const repositoryState = deps.projectService.getRepositoryState();
  deps.store.setLookups({ colors: repositoryState?.colors, fonts: repositoryState?.fonts });
  deps.render();
}

async function handleAddColorFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return undefined;
  const built = colorCreateData({ ...values, tagIds: [] });
  if (built.warning) return warn(deps, MESSAGES.colorNameRequired);
  const { tagIds, ...data } = built.data;
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.createColor({
    colorId: generateId(), data, parentId: parentOf(values?.folderId), position: 'last',
  }), MESSAGES.createColor);
  if (!outcome.ok) return outcome;
  deps.store.closeAddColorDialog({});
  await reloadLookups(deps);
  return outcome;
}

async function handleFontFileSelected(deps, payload) {
  const files = Array.from(detailOf(payload).files ?? []);
  const file = files[0];
  if (!file) return undefined;
  let upload;
  try {
    const results = await deps.projectService.uploadFiles([file]);
    upload = Array.isArray(results) ? results[0] : undefined;
  } catch (error) {
    console.error('Failed to upload font file:', error);
    upload = undefined;
  }
  if (!upload) return alertError(deps, MESSAGES.uploadFont);
  deps.store.setSelectedFont({ file, name: fontNameOf(file.name), uploadResult: upload });
  deps.render();
  return upload;
}

async function handleAddFontFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return undefined;
  const { selectedFontUploadResult: upload, selectedFontFileName: name } = deps.store.getState();
  if (!upload) return warn(deps, MESSAGES.selectFont);
  const data = toFontDataFromUpload(upload, { name, fontFamily: name, description: typeof values?.description === 'string' ? values.description : '' });
  const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.createFont({
    fontId: generateId(), data, fileRecords: upload.fileRecords, parentId: parentOf(values?.folderId), position: 'last',
  }), MESSAGES.createFont);
  if (!outcome.ok) return outcome;
  deps.store.clearSelectedFont({});
  deps.store.closeAddFontDialog({});
  await reloadLookups(deps);
  return outcome;
}

async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  const item = deps.store.selectItemById({ itemId });
  if (!item) return;
  // the same guard as the explorer's: the minimum rule, then layouts and controls
  const check = await checkResourceDeletable(deps.projectService, 'textStyles', item, itemId);
  if (!check.canDelete) {
    await alertPlain(deps, deleteRefusalMessage(check));
    return;
  }
  if (isFailure(await deps.projectService.deleteTextStyles({ textStyleIds: [itemId] }))) {
    await alertPlain(deps, 'Failed to delete resource.');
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
  handleTextStyleItemClick: core.handleItemClick,
  handleTextStyleItemDoubleClick,
  handleItemDelete,
  handleAddTextStyleClick,
  handleDetailHeaderClick,
  handleFormExtraEvent: handleDetailHeaderClick,
  handleCloseDialog,
  handleFormActionClick,
  handleDialogFormChange,
  handleTextStyleFormAddOptionClick,
  handlePreviewTextInput,
  handleAddColorDialogClose: close('closeAddColorDialog'),
  handleAddColorFormAction,
  handleAddFontDialogClose: close('closeAddFontDialog'),
  handleAddFontFormAction,
  handleFontFileSelected,
});
