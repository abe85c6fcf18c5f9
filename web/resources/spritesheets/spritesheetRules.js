// Plain rules of the spritesheets page: the messages, the dropped pair check,
// the cards, detail fields and clip buttons, the dialog's values and clips,
// and the data a save writes.
import { formatFps, getClipFps, normalizeClipFps, toPositiveNumber } from '../../project/model/spritesheetClips.js';
import { formatFileSize } from '../views/shared/mediaHelpers.js';
import { isPlainObject } from '../../values/values.js';

export const SPRITESHEET_ENDINGS = Object.freeze(['.png', '.json']);
export const MESSAGES = Object.freeze({
  unsupported: 'Only PNG spritesheets and spritesheet JSON files are supported.',
  pair: 'Spritesheet import requires exactly one PNG image and one spritesheet JSON file.',
  importFailed: 'Failed to import spritesheet JSON.',
  readSources: 'Failed to read spritesheet source files.',
  selectImage: 'Failed to select image.',
  selectJson: 'Failed to select JSON file.',
  nameRequired: 'Spritesheet name is required.',
  imageRequired: 'Spritesheet image is required.',
  jsonRequired: 'Spritesheet JSON is required.',
  upload: 'Failed to upload spritesheet image.',
  create: 'Failed to create spritesheet.',
  update: 'Failed to update spritesheet.',
  notFound: 'Spritesheet not found.',
  fps: 'Clip FPS must be greater than 0.',
  updateTags: 'Failed to update spritesheet tags.',
  inUse: 'Cannot delete resource, it is currently in use.',
  deleteFailed: 'Failed to delete spritesheet.',
});

const lowerName = (f) => (typeof f?.name === 'string' ? f.name.toLowerCase() : '');
const present = (v) => v !== undefined && v !== null && v !== '';
const firstPresent = (...values) => values.find(present);
const textOr = (...values) => values.find((v) => typeof v === 'string' && v !== '') ?? '';
const clipsOf = (v) => (isPlainObject(v) && Object.keys(v).length > 0 ? v : undefined);

/** The dropped files as {png, atlas}, or {error} with the warning to show. */
export function checkDroppedPair(files) {
  const list = Array.from(files ?? []);
  const pngs = list.filter((f) => lowerName(f).endsWith('.png'));
  const jsons = list.filter((f) => lowerName(f).endsWith('.json'));
  if (list.length !== 2 || pngs.length !== 1 || jsons.length !== 1) return { error: MESSAGES.pair };
  return { png: pngs[0], atlas: jsons[0] };
}

const stripExtension = (name) => {
  const text = typeof name === 'string' ? name : '';
  const dot = text.lastIndexOf('.');
  return dot > 0 ? text.slice(0, dot) : text;
};

/** A positive size rounded to a whole number, else undefined. */
export const wholeSize = (v) => {
  const n = toPositiveNumber(v);
  return n === undefined ? undefined : Math.max(1, Math.round(n));
};

/** The grid card of a spritesheet. */
export function spritesheetCard(item) {
  return {
    id: item.id, name: item.name ?? '', cardKind: 'image', previewFileId: item.thumbnailFileId || item.fileId, tagIds: item.tagIds, description: item.description,
  };
}

const atlasFrameCount = (atlas) => (isPlainObject(atlas?.frames) ? Object.keys(atlas.frames).length : 0);
const metaSize = (atlas) => (isPlainObject(atlas?.meta?.size) ? atlas.meta.size : {});
const pair = (w, h) => (present(w) && present(h) ? `${w} × ${h}` : '');

/** The detail fields of a spritesheet, in order. */
export function spritesheetDetailFields(item) {
  const frames = toPositiveNumber(item?.frameCount) ?? atlasFrameCount(item?.jsonData);
  const clips = isPlainObject(item?.animations) ? Object.keys(item.animations).length : 0;
  return [
    { type: 'slot', slot: 'spritesheet-preview' },
    { type: 'description', value: item?.description ?? '' },
    { type: 'slot', slot: 'spritesheet-tags', label: 'Tags' },
    { type: 'text', label: 'File Type', value: item?.fileType ?? '' },
    { type: 'text', label: 'File Size', value: formatFileSize(item?.fileSize) },
    { type: 'text', label: 'Default Size', value: pair(item?.width, item?.height) },
    { type: 'text', label: 'Sheet Size', value: pair(firstPresent(item?.sheetWidth, metaSize(item?.jsonData).w), firstPresent(item?.sheetHeight, metaSize(item?.jsonData).h)) },
    { type: 'text', label: 'Frames', value: frames ? String(frames) : '' },
    { type: 'text', label: 'Animations', value: clips ? String(clips) : '' },
    { type: 'slot', slot: 'spritesheet-animations' },
  ];
}

/** The clip a preview plays: the chosen one when the clips have it, else the first. */
export function chosenClipName(animations, chosen) {
  const names = isPlainObject(animations) ? Object.keys(animations) : [];
  return typeof chosen === 'string' && names.includes(chosen) ? chosen : names[0];
}

/** Clip buttons: name, "Loop" or "Once", "<n> frames • <fps> fps", and whether it is the selected one. */
export function clipButtons(animations, selectedName) {
  return Object.entries(isPlainObject(animations) ? animations : {}).map(([name, clip], index) => ({
    index,
    name,
    loopText: clip?.loop === false ? 'Once' : 'Loop',
    line: `${Array.isArray(clip?.frames) ? clip.frames.length : 0} frames • ${formatFps(getClipFps(clip))} fps`,
    stateClass: name === selectedName ? 'selected' : 'plain',
  }));
}

/** The dialog's clips: the edited ones, else the import's, else the item's. */
export const dialogClips = ({ draftAnimations, importData, item }) => clipsOf(draftAnimations) ?? clipsOf(importData?.animations) ?? clipsOf(item?.animations) ?? {};

/** Initial dialog values from what the dialog holds, the item and the import. */
export function initialDialogValues({ values = {}, item, importData, pngFile } = {}) {
  return {
    name: textOr(values.name, item?.name, importData?.suggestedName, pngFile ? stripExtension(pngFile.name) : ''),
    description: textOr(values.description, item?.description),
    tagIds: Array.isArray(values.tagIds) && values.tagIds.length > 0 ? [...values.tagIds] : Array.isArray(item?.tagIds) ? [...item.tagIds] : [],
    width: firstPresent(toPositiveNumber(importData?.defaultWidth), values.width, item?.width) ?? '',
    height: firstPresent(toPositiveNumber(importData?.defaultHeight), values.height, item?.height) ?? '',
  };
}

/**
 * The data a save writes (without `type`), from the form values, the item, the
 * import, the upload and the edited clips. Rates go through the clip rule.
 */
export function buildSpritesheetData({ values = {}, item, importData, upload, draftAnimations }) {
  const atlas = importData?.jsonData ?? item?.jsonData;
  const width = wholeSize(values.width);
  const height = wholeSize(values.height);
  const thumbnailFileId = upload?.thumbnailFileId ?? item?.thumbnailFileId;
  const sheetWidth = firstPresent(importData?.sheetWidth, upload?.dimensions?.width, item?.sheetWidth, metaSize(item?.jsonData).w);
  const sheetHeight = firstPresent(importData?.sheetHeight, upload?.dimensions?.height, item?.sheetHeight, metaSize(item?.jsonData).h);
  const frameCount = firstPresent(importData?.frameCount, item?.frameCount) ?? atlasFrameCount(item?.jsonData);
  return {
    name: typeof values.name === 'string' ? values.name.trim() : '',
    description: typeof values.description === 'string' ? values.description : '',
    tagIds: Array.isArray(values.tagIds) ? values.tagIds.filter((t) => typeof t === 'string') : [],
    fileId: upload?.fileId ?? item?.fileId,
    ...(width !== undefined ? { width } : {}),
    ...(height !== undefined ? { height } : {}),
    jsonData: isPlainObject(atlas) ? atlas : {},
    animations: normalizeClipFps(dialogClips({ draftAnimations, importData, item })),
    ...(present(thumbnailFileId) ? { thumbnailFileId } : {}),
    ...(present(sheetWidth) ? { sheetWidth } : {}),
    ...(present(sheetHeight) ? { sheetHeight } : {}),
    frameCount,
  };
}

/** The clips with one clip's rate set (its animationSpeed dropped); unknown names change nothing. */
export function withClipFps(animations, name, fps) {
  const clips = isPlainObject(animations) ? animations : {};
  if (!Object.hasOwn(clips, name)) return clips;
  const { animationSpeed, ...rest } = isPlainObject(clips[name]) ? clips[name] : {};
  return Object.fromEntries(Object.entries(clips).map(([k, v]) => [k, k === name ? { ...rest, fps } : v]));
}
