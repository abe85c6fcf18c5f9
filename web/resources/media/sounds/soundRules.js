// Plain rules of the sounds page: the accepted endings and messages, the
// cards and detail fields of a sound, the data written from an upload and
// where the audio player bar sits.
import { formatFileSize, soundDurationText } from '../../views/shared/mediaHelpers.js';

export const SOUND_ENDINGS = Object.freeze(['.mp3', '.wav', '.ogg']);
export const MESSAGES = Object.freeze({
  unsupported: 'The audio file format is not supported. Please use MP3, WAV, or OGG (Windows only) files.',
  unsupportedTitle: 'Unsupported Format',
  selectFiles: 'Failed to select files.',
  selectFile: 'Failed to select file.',
  create: 'Failed to create sound.',
  update: 'Failed to update sound.',
  nameRequired: 'Sound name is required.',
  updateTags: 'Failed to update sound tags.',
  emptyRun: 'Failed to upload sound.',
  inUse: 'Cannot delete resource, it is currently in use.',
  deleteFailed: 'Failed to delete resource.',
});

/** The width of the application sidebar left of every page. */
export const SIDEBAR_WIDTH = 64;

/** The grid card of a sound. */
export const soundCard = (item) => ({
  id: item.id, name: item.name ?? '', cardKind: 'sound', waveformDataFileId: item.waveformDataFileId, tagIds: item.tagIds, description: item.description,
});

/** The placeholder card of a pending upload. */
export const pendingSoundCard = (p) => ({ id: p.id, name: p.name ?? '', cardKind: 'sound', isProcessing: true, isInteractive: false });

/** The detail fields of a sound, in order. */
export const soundDetailFields = (item) => [
  { type: 'slot', slot: 'sound-waveform' },
  { type: 'description', value: item?.description ?? '' },
  { type: 'slot', slot: 'sound-tags', label: 'Tags' },
  { type: 'text', label: 'File Type', value: item?.fileType ?? '' },
  { type: 'text', label: 'File Size', value: formatFileSize(item?.fileSize) },
  { type: 'text', label: 'Duration', value: soundDurationText(item?.duration) },
];

export const soundCreateData = (upload) => ({
  type: 'sound', fileId: upload.fileId, name: upload.displayName, description: '', waveformDataFileId: upload.waveformDataFileId, duration: upload.duration,
});
/** A new file keeps the sound's name. */
export const soundReplacementData = (upload) => ({ fileId: upload.fileId, waveformDataFileId: upload.waveformDataFileId, duration: upload.duration });

/** A stored panel width as a whole number, 0 when it is not a number. */
export function panelWidth(value) {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : Number.NaN;
  return Number.isFinite(n) ? Math.round(n) : 0;
}

/** The bar's offsets after a "panel-resize" message, or undefined when it is about neither side panel. */
export function offsetsAfterResize(offsets, payload) {
  if (payload?.panelType === 'file-explorer') return { ...offsets, left: panelWidth(payload.width) + SIDEBAR_WIDTH };
  if (payload?.panelType === 'detail-panel') return { ...offsets, right: panelWidth(payload.width) };
  return undefined;
}
