// The animation preview's render states, shared by the animation editor and
// the animations page: the reset state (background and subject, no
// animation), the render state (the same elements with the update or
// transition animation), the preview duration, the preview image slots read
// from an item, and the files both states need as textures.
//
// Values reach the renderer only as finite numbers: a keyframe value that is
// not one counts as 0 (or the property's default for an initial value), a
// duration that is not one as 1000 ms, as the timeline draws it.
import { getMaskDuration, toEngineTransitionMask } from '../../../project/model/masks.js';
import { propertySpec, resolutionOf } from '../editor/tweenProperties.js';
import { propertyLength } from '../timeline/timelineModel.js';

export const PREVIEW_IMAGE_SLOTS = Object.freeze({
  update: Object.freeze([
    Object.freeze({ label: 'BG Image', target: 'preview-background', field: 'background' }),
    Object.freeze({ label: 'Target Image', target: 'preview-target', field: 'target' }),
  ]),
  transition: Object.freeze([
    Object.freeze({ label: 'BG Image', target: 'preview-background', field: 'background' }),
    Object.freeze({ label: 'Outgoing Image', target: 'preview-outgoing', field: 'outgoing' }),
    Object.freeze({ label: 'Incoming Image', target: 'preview-incoming', field: 'incoming' }),
  ]),
});
const SLOT_FIELDS = ['background', 'outgoing', 'incoming', 'target'];
const LEGACY_KEYS = Object.freeze({ background: 'backgroundImageId', outgoing: 'outgoingImageId', incoming: 'incomingImageId', target: 'targetImageId' });

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v !== '';
const own = (o, k) => isRecord(o) && hasText(k) && Object.hasOwn(o, k);
const finite = (v, fallback) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : fallback;
};

export const emptyPreviewImages = () => ({ background: {}, outgoing: {}, incoming: {}, target: {} });

function slotOf(preview, field) {
  const raw = own(preview, field) ? preview[field] : undefined;
  const slot = {};
  if (hasText(raw)) slot.imageId = raw;
  else if (isRecord(raw)) {
    if (hasText(raw.imageId)) slot.imageId = raw.imageId;
    if (field !== 'background' && hasText(raw.transformId)) slot.transformId = raw.transformId;
  }
  if (!slot.imageId && own(preview, LEGACY_KEYS[field]) && hasText(preview[LEGACY_KEYS[field]])) slot.imageId = preview[LEGACY_KEYS[field]];
  return slot;
}

/** The four slots of a stored preview; the target falls back to the stored incoming one. */
export function readPreviewImages(preview) {
  const slots = Object.fromEntries(SLOT_FIELDS.map((f) => [f, slotOf(preview, f)]));
  if (!slots.target.imageId) slots.target = { ...slots.incoming };
  return slots;
}

/** The target slot an update animation shows: the target when it has an image, else the incoming one. */
export const shownTargetSlot = (images) => (hasText(images?.target?.imageId) ? images.target : images?.incoming ?? {});

/** The image item of an id with a file (type image or none), else undefined. */
export function previewImageOf(images, imageId) {
  if (!own(images, imageId)) return undefined;
  const image = images[imageId];
  return isRecord(image) && (image.type === undefined || image.type === 'image') && hasText(image.fileId) ? image : undefined;
}

function sprite(id, image, { x, y, width, height }) {
  const w = finite(image.width, 0);
  const h = finite(image.height, 0);
  return {
    id, type: 'sprite', src: image.fileId, fileType: hasText(image.fileType) ? image.fileType : 'image/png', x, y,
    width: w > 0 ? w : width, height: h > 0 ? h : height, anchorX: 0.5, anchorY: 0.5,
  };
}

function background(images, slot, size) {
  const image = previewImageOf(images, slot?.imageId);
  if (image) return sprite('bg', image, { x: size.width / 2, y: size.height / 2, ...size });
  return { id: 'bg', type: 'rect', x: 0, y: 0, width: size.width, height: size.height, fill: '#4a4a4a' };
}

function subject(id, images, slot, size, fill) {
  const at = { x: size.width / 2, y: size.height / 2, ...size };
  const image = previewImageOf(images, slot?.imageId);
  if (image) return sprite(id, image, at);
  return { id, type: 'rect', ...at, anchorX: 0.5, anchorY: 0.5, fill };
}

const state = (elements, animations = []) => ({ elements, animations, audio: [] });

/**
 * @typedef {{ type: 'update' | 'transition', tweenBySection?: object, mask?: object, previewImages?: object, images?: object, resolution?: object }} PreviewInput
 *   `mask` in its stored form, `images` the images collection's items
 */

/** @param {PreviewInput} input */
export function buildAnimationPreviewResetState({ type, previewImages, images, resolution }) {
  const size = resolutionOf(resolution);
  const slots = previewImages ?? emptyPreviewImages();
  if (type === 'transition') return state([background(images, slots.background, size), subject('preview-transition-element', images, slots.outgoing, size, '#ffffff')]);
  return state([background(images, slots.background, size), subject('preview-element', images, shownTargetSlot(slots), size, 'white')]);
}

/** One property's tween for the renderer; undefined for a keyframe tween without keyframes. */
function engineTween(name, spec, resolution) {
  if (!isRecord(spec)) return undefined;
  if (isRecord(spec.auto)) {
    const d = finite(spec.auto.duration, 1000);
    return { auto: { duration: d >= 1 ? d : 1000, easing: hasText(spec.auto.easing) ? spec.auto.easing : 'linear' } };
  }
  const keyframes = Array.isArray(spec.keyframes) ? spec.keyframes : [];
  if (keyframes.length === 0) return undefined;
  const out = {
    keyframes: keyframes.map((k) => {
      const d = finite(k?.duration, 1000);
      return { duration: d >= 1 ? d : 1000, value: finite(k?.value, 0), easing: hasText(k?.easing) ? k.easing : 'linear', relative: k?.relative === true };
    }),
  };
  if (spec.initialValue !== undefined && spec.initialValue !== null && spec.initialValue !== '') {
    out.initialValue = finite(spec.initialValue, propertySpec(name, resolution)?.defaultValue ?? 0);
  }
  return out;
}

function engineSide(tween, resolution) {
  const out = {};
  for (const name of isRecord(tween) ? Object.keys(tween) : []) {
    const t = engineTween(name, tween[name], resolution);
    if (t) out[name] = t;
  }
  return out;
}

/** @param {PreviewInput} input */
export function buildAnimationPreviewRenderState(input) {
  const { type, tweenBySection = {}, mask, previewImages, images, resolution } = input;
  const size = resolutionOf(resolution);
  const slots = previewImages ?? emptyPreviewImages();
  if (type !== 'transition') {
    const reset = buildAnimationPreviewResetState({ type, previewImages: slots, images, resolution });
    const animations = Object.entries(engineSide(tweenBySection.update, size)).map(([name, tween]) => ({
      id: `preview-animation-${name}`, targetId: 'preview-element', type: 'update', tween: { [name]: tween },
    }));
    return state(reset.elements, animations);
  }
  const elements = [background(images, slots.background, size), subject('preview-transition-element', images, slots.incoming, size, '#000000')];
  const animation = { id: 'preview-transition-animation', targetId: 'preview-transition-element', type: 'transition' };
  const prev = engineSide(tweenBySection.prev, size);
  const next = engineSide(tweenBySection.next, size);
  if (Object.keys(prev).length > 0) animation.prev = { tween: prev };
  if (Object.keys(next).length > 0) animation.next = { tween: next };
  const engineMask = isRecord(mask) ? toEngineTransitionMask(mask, images) : undefined;
  if (engineMask) animation.mask = engineMask;
  const has = animation.prev || animation.next || animation.mask;
  return state(elements, has ? [animation] : []);
}

const sideLength = (tween) => (isRecord(tween) ? Object.keys(tween).reduce((max, name) => Math.max(max, propertyLength(tween[name])), 0) : 0);

/** The preview's length in ms: the longest update property; for a transition the longest side or the mask's progress. */
export function animationPreviewDuration({ type, tweenBySection = {}, mask }) {
  if (type !== 'transition') return sideLength(tweenBySection.update);
  return Math.max(sideLength(tweenBySection.prev), sideLength(tweenBySection.next), isRecord(mask) ? getMaskDuration(mask) : 0);
}

function collectSources(elements, into) {
  for (const el of Array.isArray(elements) ? elements : []) {
    if (el?.type === 'sprite' && hasText(el.src)) into.add(el.src);
    if (Array.isArray(el?.children)) collectSources(el.children, into);
  }
}

function collectMaskTextures(animations, into) {
  for (const a of Array.isArray(animations) ? animations : []) {
    const m = a?.mask;
    if (!isRecord(m)) continue;
    if (m.kind === 'single' && hasText(m.texture)) into.add(m.texture);
    if (m.kind === 'sequence') for (const t of Array.isArray(m.textures) ? m.textures : []) if (hasText(t)) into.add(t);
    if (m.kind === 'composite') for (const item of Array.isArray(m.items) ? m.items : []) if (hasText(item?.texture)) into.add(item.texture);
  }
}

/**
 * The files the states draw (sprites, also nested, and mask textures), once
 * each, as [{ url: fileId, type }] with the image's own media type when known.
 */
export function collectPreviewAssets(states, images) {
  const ids = new Set();
  for (const s of Array.isArray(states) ? states : []) {
    collectSources(s?.elements, ids);
    collectMaskTextures(s?.animations, ids);
  }
  const typeOf = (fileId) => {
    const image = isRecord(images) ? Object.values(images).find((i) => isRecord(i) && i.fileId === fileId) : undefined;
    return hasText(image?.fileType) ? image.fileType : undefined;
  };
  return [...ids].map((url) => ({ url, type: typeOf(url) }));
}

/** The preview input of a stored animation item. */
export function previewInputOfItem(item, images, resolution) {
  const animation = isRecord(item?.animation) ? item.animation : {};
  const type = animation.type === 'transition' ? 'transition' : 'update';
  const tweenBySection = type === 'transition'
    ? { update: {}, prev: isRecord(animation.prev?.tween) ? animation.prev.tween : {}, next: isRecord(animation.next?.tween) ? animation.next.tween : {} }
    : { update: isRecord(animation.tween) ? animation.tween : {}, prev: {}, next: {} };
  return { type, tweenBySection, mask: type === 'transition' && isRecord(animation.mask) ? animation.mask : undefined, previewImages: readPreviewImages(item?.preview), images, resolution };
}
