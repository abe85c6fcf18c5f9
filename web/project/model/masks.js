// Transition masks in their three forms: the animation editor's form, the
// stored form (images by id, a progress duration and easing) and the engine's
// form (file ids and an explicit progress track from 0 to 1).
import { isNonEmptyString, isPlainObject } from './plainValues.js';
import { MASK_CHANNELS } from './document.js';

export const DEFAULT_MASK_KIND = 'single';
export const DEFAULT_MASK_CHANNEL = 'red';
export const DEFAULT_MASK_COMBINE = 'max';
export const DEFAULT_MASK_SAMPLE = 'step';
export const DEFAULT_MASK_SOFTNESS = 0.08;
export const DEFAULT_MASK_PROGRESS_DURATION = 900;
export const DEFAULT_MASK_PROGRESS_EASING = 'linear';
const KINDS = ['single', 'sequence', 'composite'];

/** The editor's form of a new mask. */
export function createDefaultTransitionMask() {
  return {
    kind: DEFAULT_MASK_KIND, imageId: undefined, imageIds: [], items: [], channel: DEFAULT_MASK_CHANNEL,
    combine: DEFAULT_MASK_COMBINE, sample: DEFAULT_MASK_SAMPLE, softness: DEFAULT_MASK_SOFTNESS, invert: false,
    progressDuration: DEFAULT_MASK_PROGRESS_DURATION, progressEasing: DEFAULT_MASK_PROGRESS_EASING,
  };
}

/** A new composite item of the editor's form. */
export function createDefaultMaskItem() {
  return { imageId: undefined, channel: DEFAULT_MASK_CHANNEL, invert: false };
}

/** The editor edits single masks only. */
export function isSupportedMaskKind(kind) {
  return kind === 'single';
}

const isKnownKind = (kind) => KINDS.includes(kind);
const editorChannel = (channel) => (channel === 'alpha' ? 'alpha' : 'red');
// sequences and composites are not edited in the editor's form, and the
// renderer draws every stored channel: theirs is kept as authored
const storedChannel = (channel) => (MASK_CHANNELS.includes(channel) ? channel : DEFAULT_MASK_CHANNEL);

function toFiniteNumber(value) {
  if (value === null || value === undefined || value === '' || typeof value === 'boolean') return undefined;
  const n = Number(value);
  return Number.isFinite(n) ? n : undefined;
}

/** {duration, easing} of a stored mask. */
export function getMaskProgress(mask) {
  const duration = toFiniteNumber(mask?.progressDuration);
  if (duration !== undefined) {
    return { duration: Math.max(1, duration), easing: isNonEmptyString(mask.progressEasing) ? mask.progressEasing : DEFAULT_MASK_PROGRESS_EASING };
  }
  const keyframes = Array.isArray(mask?.progress?.keyframes) ? mask.progress.keyframes : [];
  const sum = keyframes.reduce((total, k) => total + (typeof k?.duration === 'number' && Number.isFinite(k.duration) ? k.duration : 0), 0);
  const easing = isNonEmptyString(keyframes[0]?.easing) ? keyframes[0].easing : DEFAULT_MASK_PROGRESS_EASING;
  return { duration: sum > 0 ? sum : DEFAULT_MASK_PROGRESS_DURATION, easing };
}

/** The progress duration in ms; 0 when the kind is not one of the three. */
export function getMaskDuration(mask) {
  return isKnownKind(mask?.kind) ? getMaskProgress(mask).duration : 0;
}

function imageOfTexture(images, texture) {
  if (!isNonEmptyString(texture) || !isPlainObject(images)) return undefined;
  return Object.keys(images).find((id) => isPlainObject(images[id]) && images[id].fileId === texture);
}

function fileOfImage(images, imageId) {
  if (!isNonEmptyString(imageId) || !isPlainObject(images) || !Object.hasOwn(images, imageId)) return undefined;
  const image = images[imageId];
  return isPlainObject(image) && isNonEmptyString(image.fileId) ? image.fileId : undefined;
}

function softnessOf(value) {
  const n = toFiniteNumber(value);
  return n !== undefined && n >= 0 ? n : DEFAULT_MASK_SOFTNESS;
}

/**
 * The editor's form of a stored single mask; undefined for any other kind.
 * @param {object} mask stored mask
 * @param {object} images the images collection's items
 */
export function maskFormFromAnimation(mask, images) {
  if (!isPlainObject(mask) || mask.kind !== 'single') return undefined;
  const progress = getMaskProgress(mask);
  return {
    ...createDefaultTransitionMask(),
    softness: softnessOf(mask.softness),
    progressDuration: progress.duration,
    progressEasing: progress.easing,
    imageId: isNonEmptyString(mask.imageId) ? mask.imageId : imageOfTexture(images, mask.texture),
    channel: editorChannel(mask.channel),
    invert: typeof mask.invert === 'boolean' ? mask.invert : false,
  };
}

const hasSource = (entry) => isPlainObject(entry) && (isNonEmptyString(entry.imageId) || isNonEmptyString(entry.texture));

/** True when the form can be stored. */
export function isMaskFormComplete(form) {
  if (!isPlainObject(form) || !isKnownKind(form.kind)) return false;
  if (form.kind === 'single') return hasSource(form);
  if (form.kind === 'sequence') {
    const entries = [...(Array.isArray(form.imageIds) ? form.imageIds : []), ...(Array.isArray(form.textures) ? form.textures : [])];
    return entries.some(isNonEmptyString);
  }
  return Array.isArray(form.items) && form.items.length > 0 && form.items.every(hasSource);
}

/**
 * The stored mask of an editor form, or undefined when the form is incomplete.
 * @param {object} form
 */
export function normalizeTransitionMask(form) {
  if (!isMaskFormComplete(form)) return undefined;
  const duration = toFiniteNumber(form.progressDuration);
  const mask = {
    kind: form.kind,
    softness: softnessOf(form.softness),
    progressDuration: duration ? Math.max(1, duration) : DEFAULT_MASK_PROGRESS_DURATION,
    progressEasing: isNonEmptyString(form.progressEasing) ? form.progressEasing : DEFAULT_MASK_PROGRESS_EASING,
  };
  const invert = typeof form.invert === 'boolean' ? form.invert : false;
  if (form.kind === 'single') {
    Object.assign(mask, { channel: editorChannel(form.channel), invert });
    if (isNonEmptyString(form.imageId)) mask.imageId = form.imageId;
    else if (isNonEmptyString(form.texture)) mask.texture = form.texture;
  } else if (form.kind === 'sequence') {
    Object.assign(mask, { channel: storedChannel(form.channel), invert, sample: isNonEmptyString(form.sample) ? form.sample : DEFAULT_MASK_SAMPLE });
    const imageIds = (Array.isArray(form.imageIds) ? form.imageIds : []).filter(isNonEmptyString);
    if (imageIds.length > 0) mask.imageIds = imageIds;
    const textures = (Array.isArray(form.textures) ? form.textures : []).filter(isNonEmptyString);
    if (textures.length > 0) mask.textures = textures;
  } else {
    mask.combine = isNonEmptyString(form.combine) ? form.combine : DEFAULT_MASK_COMBINE;
    mask.items = form.items.map((item) => {
      const out = { channel: storedChannel(item.channel), invert: typeof item.invert === 'boolean' ? item.invert : false };
      if (isNonEmptyString(item.imageId)) out.imageId = item.imageId;
      else out.texture = item.texture;
      return out;
    });
  }
  return mask;
}

function textureOf(images, entry) {
  return fileOfImage(images, entry?.imageId) ?? (isNonEmptyString(entry?.texture) ? entry.texture : undefined);
}

/**
 * The renderer's mask of a stored one, or undefined when nothing resolves.
 * @param {object} mask stored mask
 * @param {object} images the images collection's items
 */
export function toEngineTransitionMask(mask, images) {
  if (!isPlainObject(mask) || !isKnownKind(mask.kind)) return undefined;
  const given = toFiniteNumber(mask.progressDuration);
  const derived = getMaskProgress({ ...mask, progressDuration: undefined });
  const duration = given ? Math.max(1, given) : Math.max(1, derived.duration || DEFAULT_MASK_PROGRESS_DURATION);
  const easing = isNonEmptyString(mask.progressEasing) ? mask.progressEasing : (derived.easing || DEFAULT_MASK_PROGRESS_EASING);
  const out = { kind: mask.kind, softness: softnessOf(mask.softness), progress: { initialValue: 0, keyframes: [{ duration, value: 1, easing }] } };
  const invert = typeof mask.invert === 'boolean' ? mask.invert : false;
  if (mask.kind === 'single') {
    const texture = textureOf(images, mask);
    if (texture === undefined) return undefined;
    return { ...out, texture, channel: editorChannel(mask.channel), invert };
  }
  if (mask.kind === 'sequence') {
    const textures = [];
    for (const id of Array.isArray(mask.imageIds) ? mask.imageIds : []) {
      const file = fileOfImage(images, id);
      if (file !== undefined && !textures.includes(file)) textures.push(file);
    }
    for (const texture of Array.isArray(mask.textures) ? mask.textures : []) {
      if (isNonEmptyString(texture) && !textures.includes(texture)) textures.push(texture);
    }
    if (textures.length === 0) return undefined;
    return { ...out, textures, channel: storedChannel(mask.channel), invert, sample: isNonEmptyString(mask.sample) ? mask.sample : DEFAULT_MASK_SAMPLE };
  }
  const items = [];
  for (const item of Array.isArray(mask.items) ? mask.items : []) {
    const texture = textureOf(images, item);
    if (texture !== undefined) items.push({ texture, channel: storedChannel(item.channel), invert: typeof item.invert === 'boolean' ? item.invert : false });
  }
  if (items.length === 0) return undefined;
  return { ...out, items, combine: isNonEmptyString(mask.combine) ? mask.combine : DEFAULT_MASK_COMBINE };
}

/** The image ids a stored mask uses (missing ones dropped). */
export function collectMaskImageIds(mask, images) {
  if (!isPlainObject(mask)) return [];
  const known = (id) => isNonEmptyString(id) && isPlainObject(images) && Object.hasOwn(images, id);
  const ofEntry = (entry) => (isNonEmptyString(entry?.imageId) ? entry.imageId : imageOfTexture(images, entry?.texture));
  let ids = [];
  if (mask.kind === 'single') ids = [ofEntry(mask)];
  else if (mask.kind === 'sequence') {
    ids = Array.isArray(mask.imageIds) && mask.imageIds.length > 0
      ? mask.imageIds
      : (Array.isArray(mask.textures) ? mask.textures.map((t) => imageOfTexture(images, t)) : []);
  } else if (mask.kind === 'composite') ids = (Array.isArray(mask.items) ? mask.items : []).map(ofEntry);
  return [...new Set(ids.filter(known))];
}
