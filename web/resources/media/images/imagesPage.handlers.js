// The images page's handlers: the media page handlers of the machinery, and
// what is the images page's own: the upload run (one file at a time, with
// placeholders), replacing an image's file, the "Edit Image" dialog, deleting
// with the usage check, and the full image preview with its keys.
//
// The accepted endings only filter what is offered and dropped: the file
// service decides what a file is, and a renamed non-image ends the run with
// its own failure.
import {
  appendTagIdToFormValues, createFileExplorerKeyboardHandlers, createMediaPageHandlers, isFailure, showErrorAlert, uploadFilesWithPendingItems,
} from '../../pageKit/index.js';
import { generateId } from '../../../project/model/ids.js';
import { toParentFolderId } from '../../views/shared/mediaHelpers.js';
import { IMAGE_ACCEPT, MESSAGES, allImageNames } from './imageRules.js';
import { createFullImagePreviewHandlers } from './fullImagePreview.js';

const detailOf = (payload) => {
  const d = payload?._event?.detail ?? payload?.detail;
  return d !== null && typeof d === 'object' && !Array.isArray(d) ? d : {};
};
const hasId = (id) => typeof id === 'string' && id !== '';
const warn = (deps) => Promise.resolve(deps.appService?.showAlert?.({ message: MESSAGES.unsupported, title: 'Warning' })).catch(() => {});
const alertError = (deps, message) => Promise.resolve(deps.appService?.showAlert?.({ message, title: 'Error' })).catch(() => {});
const asFailure = (error) => (error instanceof Error ? { message: error.message } : error);

const tagging = {
  scopeKey: 'images',
  updateItemTagIds: (deps, imageId, tagIds) => deps.projectService.updateImage({ imageId, data: { tagIds } }),
  updateItemTagFallbackMessage: MESSAGES.updateTags,
  appendCreatedTagByMode: (deps, _itemId, mode, tagId) => {
    if (mode === 'edit-form') appendTagIdToFormValues(deps.refs?.editForm, tagId);
  },
};

const core = createMediaPageHandlers({
  resourceType: 'images',
  tagging,
  getEditValues: (item) => ({ name: item?.name ?? '', description: item?.description ?? '', tagIds: Array.isArray(item?.tagIds) ? [...item.tagIds] : [] }),
  getEditPreviewFileId: (item) => item?.thumbnailFileId || item?.fileId,
});
const keyboard = createFileExplorerKeyboardHandlers();

// ---------------------------------------------------------------- uploads

/** One upload run into a folder (undefined: the top level; "_root": the top level with placeholders in the Root group). */
export async function runImageUpload(deps, files, parentId) {
  const folder = toParentFolderId(parentId);
  return uploadFilesWithPendingItems({
    deps,
    files,
    parentId,
    pendingIdPrefix: 'pending-image',
    concurrency: 1,
    async processFile({ file, pendingUploadId }) {
      const imageId = generateId();
      if (pendingUploadId) {
        deps.store.updatePendingUpload({ itemId: pendingUploadId, updates: { resolvedItemId: imageId } });
        deps.render();
      }
      let result;
      try {
        result = await deps.projectService.importImageFile({ file, parentId: folder, imageId });
      } catch (error) {
        console.error('Failed to create image:', error);
        showErrorAlert(deps.appService, asFailure(error), MESSAGES.createImage);
        return false;
      }
      if (!result || isFailure(result)) {
        console.error('Failed to create image:', result);
        showErrorAlert(deps.appService, result, MESSAGES.createImage);
        return false;
      }
      return result;
    },
    refresh: () => core.refreshData(deps, {}),
    onUploadError: (error) => showErrorAlert(deps.appService, asFailure(error), MESSAGES.uploadImages),
    onNoSuccessfulUploads: ({ fileCount }) => {
      console.error('Failed to upload images: no successful uploads', { fileCount });
      return alertError(deps, MESSAGES.uploadImages);
    },
  });
}

async function pick(deps, multiple) {
  try {
    return { files: await deps.appService.pickFiles({ multiple, accept: IMAGE_ACCEPT }) };
  } catch (error) {
    showErrorAlert(deps.appService, asFailure(error), multiple ? MESSAGES.selectFiles : MESSAGES.selectFile);
    return { failed: true };
  }
}

async function handleUploadClick(deps, payload) {
  const { groupId } = detailOf(payload);
  const { files, failed } = await pick(deps, true);
  if (failed || !Array.isArray(files) || files.length === 0) return undefined;
  if (!allImageNames(files)) return warn(deps);
  // the Root group and the root tile mean the top level, without placeholders
  return runImageUpload(deps, files, toParentFolderId(groupId));
}

function handleFilesDropRejected(deps) {
  return warn(deps);
}

function handleFilesDropped(deps, payload) {
  const { files, targetGroupId } = detailOf(payload);
  const list = Array.from(files ?? []);
  if (list.length === 0) return undefined;
  return runImageUpload(deps, list, hasId(targetGroupId) ? targetGroupId : undefined);
}

/** Picks and uploads one image for the detail panel or the edit dialog; undefined when nothing came of it. */
async function pickAndUploadOne(deps) {
  const { files, failed } = await pick(deps, false);
  const file = Array.isArray(files) ? files[0] : files;
  if (failed || !file) return undefined;
  if (!allImageNames([file])) {
    await warn(deps);
    return undefined;
  }
  let upload;
  try {
    const results = await deps.projectService.uploadFiles([file]);
    upload = Array.isArray(results) ? results[0] : undefined;
  } catch (error) {
    console.error('Failed to upload image:', error);
    upload = undefined;
  }
  if (!upload) {
    await alertError(deps, MESSAGES.uploadImage);
    return undefined;
  }
  return upload;
}

const imageDataOf = (upload) => ({
  fileId: upload.fileId, thumbnailFileId: upload.thumbnailFileId, name: upload.displayName, width: upload.dimensions?.width, height: upload.dimensions?.height,
});

async function updateImage(deps, imageId, data, fileRecords) {
  let result;
  try {
    result = await deps.projectService.updateImage({ imageId, data, ...(fileRecords ? { fileRecords } : {}) });
  } catch (error) {
    result = { valid: false, error: asFailure(error) };
  }
  if (isFailure(result)) {
    console.error('Failed to update image:', result);
    showErrorAlert(deps.appService, result, MESSAGES.updateImage);
    return false;
  }
  return true;
}

async function handleDetailImageClick(deps) {
  const imageId = deps.store.selectSelectedItemId();
  if (!deps.store.selectItemById({ itemId: imageId })) return;
  const upload = await pickAndUploadOne(deps);
  if (!upload) return;
  if (await updateImage(deps, imageId, imageDataOf(upload), upload.fileRecords)) await core.refreshData(deps, { selectedItemId: imageId });
}

// ------------------------------------------------------------ edit dialog

async function handleEditSlotClick(deps) {
  const upload = await pickAndUploadOne(deps);
  if (!upload) return;
  deps.store.setEditUpload({ uploadResult: upload, previewFileId: upload.thumbnailFileId || upload.fileId });
  deps.render();
}

async function handleEditFormAction(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const name = typeof values?.name === 'string' ? values.name.trim() : '';
  if (name === '') {
    await deps.appService?.showAlert?.({ message: MESSAGES.nameRequired, title: 'Warning' });
    return;
  }
  const { editItemId, editUploadResult } = deps.store.getState();
  if (!deps.store.selectItemById({ itemId: editItemId })) return;
  const data = {
    ...(editUploadResult ? imageDataOf(editUploadResult) : {}),
    name,
    description: typeof values?.description === 'string' ? values.description : '',
    tagIds: Array.isArray(values?.tagIds) ? values.tagIds.filter((t) => typeof t === 'string') : [],
  };
  if (!(await updateImage(deps, editItemId, data, editUploadResult?.fileRecords))) return;
  deps.store.closeEditDialog({});
  deps.render();
  await core.refreshData(deps, { selectedItemId: editItemId });
}

function handleEditDialogClose(deps) {
  deps.store.closeEditDialog({});
  deps.render();
}

function handleEditFormAddTag(deps) {
  core.openCreateTagDialogForMode(deps, 'edit-form', deps.store.getState().editItemId);
}

function handleDetailHeaderClick(deps) {
  const state = deps.store.getState();
  if (hasId(state.selectedItemId) && deps.store.selectItemById({ itemId: state.selectedItemId })) {
    core.openEditDialogWithValues(deps, { itemId: state.selectedItemId });
    return;
  }
  if (hasId(state.selectedFolderId)) core.openFolderNameDialogWithValues(deps, { folderId: state.selectedFolderId });
}

// --------------------------------------------------------------- deletion

async function handleItemDelete(deps, payload) {
  const { itemId } = detailOf(payload);
  if (!deps.store.selectItemById({ itemId })) return;
  let result;
  try {
    result = await deps.projectService.deleteImageIfUnused({ imageId: itemId, checkTargets: ['scenes', 'layouts'] });
  } catch (error) {
    console.error('Failed to delete image:', error);
    result = undefined;
  }
  if (result?.deleted !== true) {
    await deps.appService?.showAlert?.({ message: result?.usage?.isUsed === true ? MESSAGES.inUse : MESSAGES.deleteFailed });
    return;
  }
  await core.refreshData(deps, { deletedItemId: itemId });
}

// ------------------------------------------------------------ full preview

const preview = createFullImagePreviewHandlers({ keyboard });
const { showPreview } = preview;
const focusScope = (deps) => keyboard.focusKeyboardScope(deps);

// -------------------------------------------------------- grid and explorer

function handleFileExplorerSelectionChanged(deps, payload) {
  core.handleFileExplorerSelectionChanged(deps, payload);
  focusScope(deps);
}

function handleFileExplorerDoubleClick(deps, payload) {
  const { itemId, isFolder } = detailOf(payload);
  if (!isFolder) showPreview(deps, itemId, { selectInExplorer: false });
}

function handleGridItemClick(deps, payload) {
  core.handleItemClick(deps, payload);
  focusScope(deps);
}

function handleGroupCollapseChange(deps, payload) {
  const { groupId, collapsed } = detailOf(payload);
  if (hasId(groupId)) deps.refs?.fileExplorer?.setFolderCollapsed?.({ folderId: groupId, collapsed: collapsed === true });
}

function handleFolderCollapseChange(deps, payload) {
  const { folderId, collapsed } = detailOf(payload);
  if (hasId(folderId)) deps.refs?.groupview?.setGroupCollapsed?.({ groupId: folderId, collapsed: collapsed === true });
}

export const handlers = Object.freeze({
  ...core,
  handleFileExplorerSelectionChanged,
  handleFileExplorerDoubleClick,
  handleFileExplorerKeyboardScopeKeyDown: preview.handleKeyboardScopeKeyDown,
  handleFolderCollapseChange,
  handleGroupCollapseChange,
  handleItemClick: handleGridItemClick,
  handleItemDoubleClick: (deps, payload) => showPreview(deps, detailOf(payload).itemId),
  handleItemPreview: (deps, payload) => showPreview(deps, detailOf(payload).itemId),
  handleItemDelete,
  handleUploadClick,
  handleFilesDropped,
  handleFilesDropRejected,
  handleDetailImageClick,
  handleDetailHeaderClick,
  handleEditSlotClick,
  handleEditFormAction,
  handleEditDialogClose,
  handleEditFormAddTag,
  handleFullImagePreviewKeyDown: preview.handleFullImagePreviewKeyDown,
  handleFullImagePreviewClick: preview.handleFullImagePreviewClick,
  handlePreviewPrevious: preview.handlePreviewPrevious,
  handlePreviewNext: preview.handlePreviewNext,
  handlePreviewFrameClick: preview.handlePreviewFrameClick,
});
