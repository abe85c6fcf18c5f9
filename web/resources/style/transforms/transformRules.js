// The transforms page's own rules as plain functions: the anchor choices, the
// form of a transform and its values, the data a save writes, the preview's
// render elements, the cards and the detail fields.
import { createTagSelectField } from '../../pageKit/index.js';
import { isPlainObject as isRecord } from '../../../values/values.js';

export const TRANSFORM_TAG_SCOPE_KEY = 'transforms';
export const DEFAULT_RESOLUTION = Object.freeze({ width: 1920, height: 1080 });
export const PREVIEW_BACKGROUND_FILL = '#4a4a4a';
export const TARGET_FALLBACK_SIZE = 200;

export const MESSAGES = Object.freeze({
  nameRequired: 'Transform name is required.',
  captureThumbnail: 'Failed to capture transform thumbnail.',
  capturePreview: 'Failed to capture transform preview.',
  saveThumbnail: 'Failed to save transform thumbnail.',
  create: 'Failed to create transform.',
  update: 'Failed to update transform.',
  duplicate: 'Failed to duplicate transform.',
  updateTags: 'Failed to update transform tags.',
});

const preset = (id, label, anchorX, anchorY) => Object.freeze({ id, label, anchorX, anchorY });
export const ANCHOR_PRESETS = Object.freeze([
  preset('tl', 'Top Left', 0, 0), preset('tc', 'Top Center', 0.5, 0), preset('tr', 'Top Right', 1, 0),
  preset('cl', 'Center Left', 0, 0.5), preset('cc', 'Center Center', 0.5, 0.5), preset('cr', 'Center Right', 1, 0.5),
  preset('bl', 'Bottom Left', 0, 1), preset('bc', 'Bottom Center', 0.5, 1), preset('br', 'Bottom Right', 1, 1),
]);

const hasText = (v) => typeof v === 'string' && v !== '';
/** A typed number, or the fallback when it is not finite (an empty text included). */
const finite = (v, fallback) => {
  if (v === '' || v === null || v === undefined || typeof v === 'boolean') return fallback;
  const n = Number(v);
  return Number.isFinite(n) ? n : fallback;
};

/** The project resolution, 1920 × 1080 when it is not positive. */
export function resolutionOf(value) {
  const width = finite(value?.width, 0);
  const height = finite(value?.height, 0);
  return width > 0 && height > 0 ? { width, height } : { ...DEFAULT_RESOLUTION };
}

/** The add and edit form for the project's screen. */
export function buildTransformForm({ resolution, editMode = false, tagOptions = [] } = {}) {
  const { width, height } = resolutionOf(resolution);
  const slider = (name, label, min, max, step) => ({ name, type: 'slider-with-input', label, min, max, step, required: true });
  return {
    title: editMode ? 'Edit Transform' : 'Add Transform',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
      slider('x', 'Position X', 0, width, 1),
      slider('y', 'Position Y', 0, height, 1),
      slider('scaleX', 'Scale X', 0.1, 3, 0.1),
      slider('scaleY', 'Scale Y', 0.1, 3, 0.1),
      {
        name: 'anchor', type: 'select', label: 'Anchor', placeholder: 'Choose an anchor', required: true,
        options: ANCHOR_PRESETS.map((p) => ({ label: p.label, value: { anchorX: p.anchorX, anchorY: p.anchorY } })),
      },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: editMode ? 'Update Transform' : 'Add Transform', validate: true }] },
  };
}

/** The form values of a transform, or the defaults of a new one. */
export function toTransformFormValues(item) {
  const numberText = (v, fallback) => String(finite(v, fallback));
  return {
    name: hasText(item?.name) ? item.name : '',
    description: hasText(item?.description) ? item.description : '',
    tagIds: Array.isArray(item?.tagIds) ? item.tagIds.filter(hasText) : [],
    x: numberText(item?.x, 0),
    y: numberText(item?.y, 0),
    scaleX: numberText(item?.scaleX, 1),
    scaleY: numberText(item?.scaleY, 1),
    anchor: { anchorX: finite(item?.anchorX, 0), anchorY: finite(item?.anchorY, 0) },
  };
}

/**
 * The data a save writes from form values. `base` is the transform being
 * edited: its rotation stays when the values carry none (the form has no
 * rotation field); a new transform gets 0.
 */
export function parseTransformValues(values, base) {
  const v = isRecord(values) ? values : {};
  const anchor = isRecord(v.anchor) ? v.anchor : {};
  const rotation = finite(v.rotation, finite(base?.rotation, 0));
  return {
    name: typeof v.name === 'string' ? v.name.trim() : '',
    description: typeof v.description === 'string' ? v.description : '',
    tagIds: Array.isArray(v.tagIds) ? v.tagIds.filter(hasText) : [],
    x: Math.trunc(finite(v.x, 0)),
    y: Math.trunc(finite(v.y, 0)),
    scaleX: finite(v.scaleX, 1),
    scaleY: finite(v.scaleY, 1),
    anchorX: finite(anchor.anchorX, 0),
    anchorY: finite(anchor.anchorY, 0),
    rotation: Math.trunc(rotation),
  };
}

/** The `preview` to store: only when at least one image is chosen. */
export function previewImagesOf(backgroundImageId, targetImageId) {
  if (!hasText(backgroundImageId) && !hasText(targetImageId)) return undefined;
  return {
    ...(hasText(backgroundImageId) ? { background: { imageId: backgroundImageId } } : {}),
    ...(hasText(targetImageId) ? { target: { imageId: targetImageId } } : {}),
  };
}

/** The image item of an id (own keys, images only), or undefined. */
export function imageOf(images, imageId) {
  const items = isRecord(images?.items) ? images.items : undefined;
  if (!items || !hasText(imageId) || !Object.hasOwn(items, imageId)) return undefined;
  const item = items[imageId];
  return isRecord(item) && item.type === 'image' && hasText(item.fileId) ? { ...item, id: imageId } : undefined;
}

/**
 * The preview's three elements: "bg" (the background stretched over the
 * screen, else a grey rect), "id0" (the target image placed by the
 * transform, else a white 200 × 200 rect) and "id1" (the red anchor marker).
 */
export function buildTransformPreviewElements(parsed, resolution, { background, target } = {}) {
  const { width, height } = resolutionOf(resolution);
  const bg = background
    ? { id: 'bg', type: 'sprite', src: background.fileId, x: width / 2, y: height / 2, width, height, anchorX: 0.5, anchorY: 0.5 }
    : { id: 'bg', type: 'rect', x: 0, y: 0, width, height, fill: PREVIEW_BACKGROUND_FILL };
  const placement = {
    x: parsed.x, y: parsed.y, rotation: parsed.rotation, scaleX: parsed.scaleX, scaleY: parsed.scaleY, anchorX: parsed.anchorX, anchorY: parsed.anchorY,
  };
  const side = (v) => (finite(v, 0) > 0 ? finite(v, 0) : TARGET_FALLBACK_SIZE);
  const id0 = target
    ? { id: 'id0', type: 'sprite', src: target.fileId, width: side(target.width), height: side(target.height), ...placement }
    : { id: 'id0', type: 'rect', width: TARGET_FALLBACK_SIZE, height: TARGET_FALLBACK_SIZE, fill: 'white', ...placement };
  const id1 = { id: 'id1', type: 'rect', x: parsed.x - 15, y: parsed.y - 15, width: 31, height: 31, fill: 'red' };
  return [bg, id0, id1];
}

/** The data of a duplicate: the source's parsed data, files and preview images. */
export function duplicateTransformData(source) {
  const parsed = parseTransformValues({ ...toTransformFormValues(source), rotation: source?.rotation }, source);
  return {
    type: 'transform',
    ...parsed,
    ...(hasText(source?.thumbnailFileId) ? { thumbnailFileId: source.thumbnailFileId } : {}),
    ...(hasText(source?.previewFileId) ? { previewFileId: source.previewFileId } : {}),
    ...(isRecord(source?.preview) ? { preview: structuredClone(source.preview) } : {}),
  };
}

/** The card of a transform in the catalog grid. */
export const transformCard = (item) => ({ ...item, cardKind: 'transform', thumbnailFileId: item.thumbnailFileId });

/** The detail fields of a selected transform. */
export function transformDetailFields(item) {
  const num = (v, fallback) => String(finite(v, fallback));
  return [
    { type: 'slot', slot: 'transform-thumbnail', label: '' },
    { type: 'description', value: hasText(item.description) ? item.description : '' },
    { type: 'slot', slot: 'transform-tags', label: 'Tags' },
    { type: 'text', label: 'Position X', value: num(item.x, 0) },
    { type: 'text', label: 'Position Y', value: num(item.y, 0) },
    { type: 'text', label: 'Scale X', value: num(item.scaleX, 1) },
    { type: 'text', label: 'Scale Y', value: num(item.scaleY, 1) },
    { type: 'text', label: 'Anchor X', value: num(item.anchorX, 0) },
    { type: 'text', label: 'Anchor Y', value: num(item.anchorY, 0) },
  ];
}
