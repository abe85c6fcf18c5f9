// Filter effect values of the picking editors: the blur object and the
// opacity rule. The kernel is snapped by the model's own rule so that the
// editors and line action normalisation always agree.
import { snapBlurKernelSize } from '../../project/model/lineActions.js';

export const BLUR_DEFAULTS = Object.freeze({ x: 6, y: 9, quality: 3, kernelSize: 9, repeatEdgePixels: true });
export const BLUR_KERNEL_OPTIONS = Object.freeze([5, 7, 9, 11, 13, 15].map((n) => Object.freeze({ value: n, label: String(n) })));

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const isEmpty = (v) => v === undefined || v === null || (typeof v === 'string' && v.trim() === '');

function numberOr(value, fallback) {
  if (isEmpty(value) || typeof value === 'boolean') return fallback;
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? n : fallback;
}

/**
 * A complete blur object from a partial or stored one: finite numbers (text
 * converted) are kept, anything else takes its default.
 * @param {unknown} blur
 * @returns {{x: number, y: number, quality: number, kernelSize: number, repeatEdgePixels: boolean}}
 */
export function normalizeBlur(blur) {
  const b = isPlain(blur) ? blur : {};
  return {
    x: numberOr(b.x, BLUR_DEFAULTS.x),
    y: numberOr(b.y, BLUR_DEFAULTS.y),
    quality: numberOr(b.quality, BLUR_DEFAULTS.quality),
    kernelSize: isEmpty(b.kernelSize) ? BLUR_DEFAULTS.kernelSize : snapBlurKernelSize(b.kernelSize),
    repeatEdgePixels: isEmpty(b.repeatEdgePixels) ? BLUR_DEFAULTS.repeatEdgePixels : b.repeatEdgePixels === true || b.repeatEdgePixels === 'true',
  };
}

/** Form field names of the blur inputs and the blur keys they set. */
export const BLUR_FIELD_KEYS = Object.freeze({
  blurX: 'x', blurY: 'y', blurQuality: 'quality', blurKernelSize: 'kernelSize', blurRepeatEdgePixels: 'repeatEdgePixels',
});

/** The blur object after one field changed; the whole object is normalised again. */
export function updateBlurField(blur, field, value) {
  const key = BLUR_FIELD_KEYS[field] ?? (Object.values(BLUR_FIELD_KEYS).includes(field) ? field : undefined);
  if (!key) return normalizeBlur(blur);
  return normalizeBlur({ ...(isPlain(blur) ? blur : {}), [key]: value });
}

/** The blur form fields of a blur object. */
export function blurFormValues(blur) {
  const b = normalizeBlur(blur);
  return { blurX: b.x, blurY: b.y, blurQuality: b.quality, blurKernelSize: b.kernelSize, blurRepeatEdgePixels: b.repeatEdgePixels };
}

/** True only for true or "true": the blur switch and the other yes/no segments. */
export const isOn = (v) => v === true || v === 'true';

/**
 * Opacity as stored: a number clamped to 0..1, or undefined ("not set") for
 * empty, missing or non-numeric values.
 * @param {unknown} value
 * @returns {number | undefined}
 */
export function normalizeOpacity(value) {
  if (isEmpty(value) || typeof value === 'boolean') return undefined;
  const n = typeof value === 'number' ? value : Number(value);
  if (Number.isNaN(n)) return undefined;
  return Math.min(1, Math.max(0, n));
}

/** What the forms show for an opacity: 1 when not set. */
export const shownOpacity = (value) => normalizeOpacity(value) ?? 1;
