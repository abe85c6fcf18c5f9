// The images page's handlers: the media page handlers of the machinery, the
// media file handlers (the upload run, one file at a time with placeholders,
// in which the service makes each image from its file; replacing an image's
// file; the "Edit Image" dialog), and what is the images page's own: deleting
// with the usage check, and the full image preview with its keys.
//
// The accepted endings only filter what is offered and dropped: the file
// service decides what a file is, and a renamed non-image ends the run with
// its own failure.
import {
  alertOf, collapseMirrorHandlers, createFileExplorerKeyboardHandlers, createMediaFileHandlers, createMediaPageHandlers, detailOf, mediaTagging, showErrorAlert,
} from '../../pageKit/index.js';
import { IMAGE_ENDINGS, MESSAGES } from './imageRules.js';
import { createFullImagePreviewHandlers } from './fullImagePreview.js';

const core = createMediaPageHandlers({
  resourceType: 'images',
  tagging: mediaTagging({ scopeKey: 'images', updateMethod: 'updateImage', idField: 'imageId', fallbackMessage: MESSAGES.updateTags }),
  getEditValues: (item) => ({ name: item?.name ?? '', description: item?.description ?? '', tagIds: Array.isArray(item?.tagIds) ? [...item.tagIds] : [] }),
  getEditPreviewFileId: (item) => item?.thumbnailFileId || item?.fileId,
});
const keyboard = createFileExplorerKeyboardHandlers();

// ------------------------------------------- uploads, replacing, editing

const imageDataOf = (upload) => ({
  fileId: upload.fileId, thumbnailFileId: upload.thumbnailFileId, name: upload.displayName, width: upload.dimensions?.width, height: upload.dimensions?.height,
});

// an image is made from its file by the service in one call
const files = createMediaFileHandlers({
  core,
  idField: 'imageId',
  endings: IMAGE_ENDINGS,
  pendingIdPrefix: 'pending-image',
  updateMethod: 'updateImage',
  replacementData: imageDataOf,
  editPreviewOf: (upload) => upload.thumbnailFileId || upload.fileId,
  importFile: (deps, { file, parentId, itemId }) => deps.projectService.importImageFile({ file, parentId, imageId: itemId }),
  messages: {
    selectFile: MESSAGES.selectFile, selectFiles: MESSAGES.selectFiles, create: MESSAGES.createImage, update: MESSAGES.updateImage,
    nameRequired: MESSAGES.nameRequired, emptyRun: MESSAGES.uploadImages,
  },
  warnCheck: (deps) => alertOf(deps, MESSAGES.unsupported, 'Warning'),
  runError: (deps, error) => showErrorAlert(deps.appService, error, MESSAGES.uploadImages),
  uploadOneFailed: (deps) => alertOf(deps, MESSAGES.uploadImage, 'Error'),
});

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

export const handlers = Object.freeze({
  ...core,
  ...files,
  handleFileExplorerSelectionChanged,
  handleFileExplorerDoubleClick,
  handleFileExplorerKeyboardScopeKeyDown: preview.handleKeyboardScopeKeyDown,
  ...collapseMirrorHandlers,
  handleItemClick: handleGridItemClick,
  handleItemDoubleClick: (deps, payload) => showPreview(deps, detailOf(payload).itemId),
  handleItemPreview: (deps, payload) => showPreview(deps, detailOf(payload).itemId),
  handleItemDelete,
  handleDetailImageClick: files.handleDetailPreviewClick,
  handleFullImagePreviewKeyDown: preview.handleFullImagePreviewKeyDown,
  handleFullImagePreviewClick: preview.handleFullImagePreviewClick,
  handlePreviewPrevious: preview.handlePreviewPrevious,
  handlePreviewNext: preview.handlePreviewNext,
  handlePreviewFrameClick: preview.handlePreviewFrameClick,
});
