// Plain rules of the videos page: the accepted endings and messages, the
// cards and detail fields of a video, the data written from an upload, and
// the poster time the preview seeks to in visual-test mode.
import { formatFileSize, videoDurationText } from '../../views/shared/mediaHelpers.js';

export const VIDEO_ENDINGS = Object.freeze(['.mp4']);
export const MESSAGES = Object.freeze({
  unsupported: 'Only MP4 videos are supported.',
  selectFiles: 'Failed to select files.',
  selectFile: 'Failed to select file.',
  create: 'Failed to create video.',
  update: 'Failed to update video.',
  upload: 'Failed to upload video.',
  nameRequired: 'Video name is required.',
  updateTags: 'Failed to update video tags.',
  emptyRun: 'Failed to upload video.',
  noUrl: 'Could not get the video file URL.',
  inUse: 'Cannot delete resource, it is currently in use.',
  deleteFailed: 'Failed to delete resource.',
});

/** "width × height", or empty when either is missing or 0. */
export function videoDimensionsText(width, height) {
  const ok = (v) => Number.isFinite(Number(v)) && Number(v) !== 0 && v !== null && v !== '' && typeof v !== 'boolean';
  return ok(width) && ok(height) ? `${width} × ${height}` : '';
}

/** The grid card of a video. */
export const videoCard = (item) => ({
  id: item.id, name: item.name ?? '', cardKind: 'video', thumbnailFileId: item.thumbnailFileId, tagIds: item.tagIds, description: item.description,
});

/** The placeholder card of a pending upload. */
export const pendingVideoCard = (p) => ({ id: p.id, name: p.name ?? '', cardKind: 'video', isProcessing: true, isInteractive: false });

/** The detail fields of a video, in order. */
export const videoDetailFields = (item) => [
  { type: 'slot', slot: 'video-thumbnail-file-id' },
  { type: 'description', value: item?.description ?? '' },
  { type: 'slot', slot: 'video-tags', label: 'Tags' },
  { type: 'text', label: 'File Type', value: item?.fileType ?? '' },
  { type: 'text', label: 'File Size', value: formatFileSize(item?.fileSize) },
  { type: 'text', label: 'Dimensions', value: videoDimensionsText(item?.width, item?.height) },
  { type: 'text', label: 'Duration', value: videoDurationText(item?.duration) },
];

export const videoCreateData = (upload) => ({
  type: 'video', fileId: upload.fileId, thumbnailFileId: upload.thumbnailFileId, name: upload.displayName, description: '', duration: upload.duration,
  width: upload.dimensions?.width, height: upload.dimensions?.height,
});
/** A new file renames the video after it. */
export const videoReplacementData = (upload) => ({
  fileId: upload.fileId, thumbnailFileId: upload.thumbnailFileId, name: upload.displayName, duration: upload.duration,
  width: upload.dimensions?.width, height: upload.dimensions?.height,
});

/** The time a visual-test preview shows: min(0.75, duration − 0.1), 0 without a positive duration. */
export function posterTime(duration) {
  const d = Number(duration);
  if (!Number.isFinite(d) || d <= 0) return 0;
  return Math.max(0, Math.min(0.75, d - 0.1));
}

/** Whether the preview is ready without a seek: no poster time, or already within 0.05 s of it. */
export const readyWithoutSeek = (target, currentTime) => target === 0 || Math.abs(Number(currentTime) - target) <= 0.05;
