// The videos page's handlers: the media page handlers of the machinery, the
// upload-then-create handlers shared with the sounds and fonts pages, and
// what is the videos page's own: its messages, deleting with the usage
// check and the preview dialog, which in visual-test mode opens paused and
// muted on a fixed poster frame.
import {
  alertOf, createFileExplorerKeyboardHandlers, createMediaFileHandlers, createMediaPageHandlers, deleteIfUnusedHandler, mediaTagging,
  resolveErrorMessage, showErrorAlert,
} from '../../pageKit/index.js';
import { isVisualTestMode } from '../../../host/visualTestMode.js';
import { MESSAGES, VIDEO_ENDINGS, posterTime, readyWithoutSeek, videoCreateData, videoReplacementData } from './videoRules.js';
import { detailOf } from '../../../framework/index.js';


const core = createMediaPageHandlers({
  resourceType: 'videos',
  tagging: mediaTagging({ scopeKey: 'videos', updateMethod: 'updateVideo', idField: 'videoId', fallbackMessage: MESSAGES.updateTags }),
  getEditValues: (item) => ({ name: item?.name ?? '', description: item?.description ?? '', tagIds: Array.isArray(item?.tagIds) ? [...item.tagIds] : [] }),
  getEditPreviewFileId: (item) => item?.thumbnailFileId,
});
const keyboard = createFileExplorerKeyboardHandlers();

const files = createMediaFileHandlers({
  core,
  idField: 'videoId',
  endings: VIDEO_ENDINGS,
  pendingIdPrefix: 'pending-video',
  createMethod: 'createVideo',
  updateMethod: 'updateVideo',
  createData: videoCreateData,
  replacementData: videoReplacementData,
  editPreviewOf: (upload) => upload.thumbnailFileId,
  messages: MESSAGES,
  warnCheck: (deps) => alertOf(deps, MESSAGES.unsupported, 'Warning'),
  runError: (deps, error) => showErrorAlert(deps.appService, error, MESSAGES.upload),
  uploadOneFailed: (deps, error) => showErrorAlert(deps.appService, error, MESSAGES.upload),
});

/**
 * Opens the dialog for a video with a file. Its URL comes from the file
 * service only; when it cannot be had the dialog stays closed and says why.
 */
async function openPreview(deps, itemId, { select = false } = {}) {
  const item = deps.store.selectItemById({ itemId });
  if (!item || typeof item.fileId !== 'string' || item.fileId === '') return;
  if (select) {
    deps.store.setSelectedItemId({ itemId });
    deps.refs?.fileExplorer?.selectItem?.({ itemId });
    deps.render();
  }
  let url;
  try {
    url = (await deps.projectService.getFileContent(item.fileId))?.url;
  } catch (error) {
    console.error('Failed to get the video file:', error);
    await alertOf(deps, resolveErrorMessage(error instanceof Error ? { message: error.message } : error, MESSAGES.noUrl), 'Error');
    return;
  }
  if (typeof url !== 'string' || url === '') {
    await alertOf(deps, MESSAGES.noUrl, 'Error');
    return;
  }
  const visualTest = isVisualTestMode();
  deps.store.showVideoPreview({ url, fileType: item.fileType, autoplay: !visualTest, muted: visualTest });
  deps.render();
}

function ready(deps) {
  deps.store.setVideoPreviewReady({ ready: true });
  deps.render();
}

/** Loaded data: ready at once outside visual-test mode; in it, paused on the poster frame first. */
function handlePreviewVideoLoadedData(deps, payload) {
  const video = payload?._event?.currentTarget ?? deps.refs?.previewVideo;
  const { selectedVideo } = deps.store.getState();
  if (!video || !selectedVideo) return;
  if (!isVisualTestMode()) {
    ready(deps);
    return;
  }
  video.muted = true;
  video.pause?.();
  const target = posterTime(video.duration);
  if (readyWithoutSeek(target, video.currentTime)) {
    ready(deps);
    return;
  }
  const onSeeked = () => {
    video.pause?.();
    if (deps.store.getState().selectedVideo === undefined) return;
    ready(deps);
  };
  video.addEventListener('seeked', onSeeked, { once: true });
  try {
    video.currentTime = target;
  } catch {
    video.removeEventListener('seeked', onSeeked);
    ready(deps);
  }
}

export const handlers = Object.freeze({
  ...core,
  ...files,
  handleFileExplorerSelectionChanged(deps, payload) {
    core.handleFileExplorerSelectionChanged(deps, payload);
    keyboard.focusKeyboardScope(deps);
  },
  handleFileExplorerDoubleClick: (deps, payload) => {
    const { itemId, isFolder } = detailOf(payload);
    if (!isFolder) return openPreview(deps, itemId);
    return undefined;
  },
  handleItemClick(deps, payload) {
    core.handleItemClick(deps, payload);
    keyboard.focusKeyboardScope(deps);
  },
  handleItemDoubleClick: (deps, payload) => openPreview(deps, detailOf(payload).itemId, { select: true }),
  handleItemPreview: (deps, payload) => openPreview(deps, detailOf(payload).itemId),
  handleItemDelete: deleteIfUnusedHandler({ core, method: 'deleteVideoIfUnused', idField: 'videoId', messages: MESSAGES }),
  handlePreviewVideoLoadedData,
  handleVideoDialogClose(deps) {
    deps.store.hideVideoPreview({});
    deps.render();
  },
});
