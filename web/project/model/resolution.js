// Project resolution: the default size, the presets of the new-project form,
// the rules that accept a size, and the rescaling of a document authored for
// one size to another.
//
// Rounding is half up (towards +Infinity). Products such as 300 × (1280/1920)
// come out as 199.99999999999997 or 200.00000000000003, and 7.5-ish values can
// land a hair below the half; values are snapped to 12 significant digits
// before rounding so that such noise never moves a result by one.

import { isPlainObject } from '../../values/values.js';
import { deepCopy } from './copy.js';

/** @typedef {{width: number, height: number}} Resolution */

export const DEFAULT_PROJECT_RESOLUTION = Object.freeze({ width: 1920, height: 1080 });
export const DEFAULT_RESOLUTION_PRESET = '1920x1080';
export const RESOLUTION_PRESET_CUSTOM = 'custom';
export const resolutionPresetOptions = Object.freeze([
  Object.freeze({ value: DEFAULT_RESOLUTION_PRESET, label: '1920x1080' }),
]);

const PRESET_SIZES = Object.freeze({ [DEFAULT_RESOLUTION_PRESET]: DEFAULT_PROJECT_RESOLUTION });

const REQUIRED_SUFFIX = ' is required and must include positive integer width and height values.';

/**
 * The value as a positive integer (the text "1280" counts), else undefined.
 * Only numbers and texts are read: true, [5] or null are not sizes.
 * @param {unknown} value
 * @returns {number|undefined}
 */
export function toPositiveInteger(value) {
  if (typeof value !== 'number' && typeof value !== 'string') return undefined;
  if (typeof value === 'string' && value.trim() === '') return undefined;
  const n = Number(value);
  return Number.isInteger(n) && n > 0 ? n : undefined;
}

/**
 * @param {unknown} resolution
 * @param {string} [label]
 * @returns {Resolution}
 * @throws {Error} code "invalid_resolution"
 */
export function requireProjectResolution(resolution, label = 'Project resolution') {
  const width = toPositiveInteger(resolution?.width);
  const height = toPositiveInteger(resolution?.height);
  if (width === undefined || height === undefined) {
    const error = new Error(label + REQUIRED_SUFFIX);
    error.code = 'invalid_resolution';
    throw error;
  }
  return { width, height };
}

/**
 * Each dimension from the project resolution, else from the fallback; the
 * default size unless both end up positive integers. Never throws.
 * @param {{projectResolution?: any, fallbackResolution?: any}} [options]
 * @returns {Resolution}
 */
export function resolveProjectResolution({ projectResolution, fallbackResolution } = {}) {
  const pick = (key) => {
    const own = projectResolution?.[key];
    return toPositiveInteger(own ?? fallbackResolution?.[key]);
  };
  const width = pick('width');
  const height = pick('height');
  if (width === undefined || height === undefined) return { ...DEFAULT_PROJECT_RESOLUTION };
  return { width, height };
}

/**
 * @param {{projectResolution: any, sourceResolution?: any}} options
 * @returns {{x: number, y: number, uniform: number}}
 */
export function computeResolutionScale({ projectResolution, sourceResolution = DEFAULT_PROJECT_RESOLUTION }) {
  const target = requireProjectResolution(projectResolution, 'Project resolution');
  const source = requireProjectResolution(sourceResolution, 'Source project resolution');
  const x = target.width / source.width;
  const y = target.height / source.height;
  return { x, y, uniform: Math.min(x, y) };
}

/** @param {unknown} resolution @returns {string} */
export function formatResolutionLabel(resolution) {
  const { width, height } = requireProjectResolution(resolution);
  return `${width} \u00d7 ${height}`;
}

/** @param {unknown} resolution @returns {string} a CSS aspect ratio */
export function formatResolutionAspect(resolution) {
  const { width, height } = requireProjectResolution(resolution);
  return `${width} / ${height}`;
}

/** @param {string} [preset] */
export function getResolutionPresetFields(preset = DEFAULT_RESOLUTION_PRESET) {
  const size = PRESET_SIZES[preset] ?? DEFAULT_PROJECT_RESOLUTION;
  return { resolution: preset, resolutionWidth: size.width, resolutionHeight: size.height };
}

/**
 * @param {{preset?: string, width?: unknown, height?: unknown}} form
 * @returns {Resolution|undefined}
 */
export function resolutionFromPresetForm({ preset, width, height } = {}) {
  if (preset === RESOLUTION_PRESET_CUSTOM) {
    const w = toPositiveInteger(width);
    const h = toPositiveInteger(height);
    return w !== undefined && h !== undefined ? { width: w, height: h } : undefined;
  }
  const size = Object.hasOwn(PRESET_SIZES, preset ?? '') ? PRESET_SIZES[preset] : DEFAULT_PROJECT_RESOLUTION;
  return { width: size.width, height: size.height };
}

/**
 * Round half up, after snapping away floating-point noise.
 * @param {number} value
 */
export function roundHalfUp(value) {
  // a value within twelve significant digits of a half is that half (noise of
  // the scaling multiply); other values, large integers above all, stay exact
  const half = Math.round(value * 2) / 2;
  const noise = Math.min(1e-3, Math.abs(value) * 5e-12);
  const snapped = Math.abs(value - half) <= noise ? half : value;
  return Number.isInteger(snapped) ? snapped : Math.floor(snapped + 0.5);
}

function scaleField(target, key, factor) {
  if (Object.hasOwn(target, key) && typeof target[key] === 'number' && Number.isFinite(target[key])) {
    target[key] = roundHalfUp(target[key] * factor);
  }
}


function scaleElementInPlace(element, scale) {
  for (const key of ['x', 'width', 'gapX']) scaleField(element, key, scale.x);
  for (const key of ['y', 'height', 'gapY']) scaleField(element, key, scale.y);
  if (Object.hasOwn(element, 'textStyle') && isPlainObject(element.textStyle)) {
    const style = element.textStyle;
    for (const key of ['fontSize', 'strokeWidth', 'dropShadowDistance', 'padding']) scaleField(style, key, scale.uniform);
    scaleField(style, 'wordWrapWidth', scale.x);
  }
  return element;
}

/**
 * A rescaled deep copy of one layout or control element.
 * @param {object} item
 * @param {any} projectResolution
 * @param {{sourceResolution?: any}} [options]
 */
export function scaleItemToResolution(item, projectResolution, { sourceResolution = DEFAULT_PROJECT_RESOLUTION } = {}) {
  const scale = computeResolutionScale({ projectResolution, sourceResolution });
  if (!isPlainObject(item)) return deepCopy(item);
  return scaleElementInPlace(deepCopy(item), scale);
}

function scaleElementsInPlace(collection, scale) {
  if (!isPlainObject(collection?.items)) return collection;
  for (const item of Object.values(collection.items)) {
    if (isPlainObject(item)) scaleElementInPlace(item, scale);
  }
  return collection;
}

/**
 * A copy of an elements collection with every item rescaled.
 * @param {{items: object, tree: any[]}} collection
 * @param {any} projectResolution
 * @param {{sourceResolution?: any}} [options]
 */
export function scaleCollectionToResolution(collection, projectResolution, { sourceResolution = DEFAULT_PROJECT_RESOLUTION } = {}) {
  const scale = computeResolutionScale({ projectResolution, sourceResolution });
  return scaleElementsInPlace(deepCopy(collection ?? { items: {}, tree: [] }), scale);
}

function eachItemOfType(collection, type, visit) {
  if (!isPlainObject(collection?.items)) return;
  for (const item of Object.values(collection.items)) {
    if (isPlainObject(item) && item.type === type) visit(item);
  }
}

/**
 * A rescaled deep copy of a repository document: transforms, layout and
 * control elements, and text-style sizes. Particle, image, spritesheet and
 * animation sizes keep their values.
 * @param {object} state
 * @param {any} resolution
 */
export function rescaleRepositoryToResolution(state, resolution) {
  const target = requireProjectResolution(resolution, 'Project resolution');
  const source = resolveProjectResolution({ fallbackResolution: state?.project?.resolution });
  const scale = computeResolutionScale({ projectResolution: target, sourceResolution: source });
  const next = deepCopy(isPlainObject(state) ? state : {});
  next.project = { ...(isPlainObject(next.project) ? next.project : {}), resolution: target };
  eachItemOfType(next.transforms, 'transform', (item) => {
    scaleField(item, 'x', scale.x);
    scaleField(item, 'y', scale.y);
  });
  for (const [key, type] of [['layouts', 'layout'], ['controls', 'control']]) {
    eachItemOfType(next[key], type, (item) => scaleElementsInPlace(item.elements, scale));
  }
  eachItemOfType(next.textStyles, 'textStyle', (item) => {
    scaleField(item, 'fontSize', scale.uniform);
    scaleField(item, 'strokeWidth', scale.uniform);
  });
  return next;
}
