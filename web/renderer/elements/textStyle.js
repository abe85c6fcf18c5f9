// Text styles of the `text` and `text-revealing` elements: the defaults,
// merging an override (with its own rule for `shadow`), and the mapping onto
// the options of PixiJS's TextStyle: one stroke, a drop shadow given by angle
// and distance, and padding so that the shadow is not clipped. Layout is
// measured without the shadow (PixiJS adds its distance to measured sizes).

import { roundHalfUp } from '../state/round.js';
import { isFiniteNumber, isObject } from '../state/shape.js';

export const TEXT_DEFAULTS = Object.freeze({
  fill: 'black',
  fontFamily: 'Arial',
  fontSize: 16,
  align: 'left',
  lineHeight: 1.2,
  wordWrap: false,
  breakWords: false,
  strokeColor: 'transparent',
  strokeWidth: 0,
  wordWrapWidth: 0,
});

export const SHADOW_DEFAULTS = Object.freeze({ color: 'black', alpha: 1, blur: 0, offsetX: 2, offsetY: 2 });

/**
 * Merges an override onto a style. Plain keys replace; `shadow` of the
 * override: no value keeps the base shadow, null/false switch it off, an
 * object overlays the base shadow's fields, anything else replaces.
 */
export function mergeTextStyle(base, override) {
  const merged = { ...(isObject(base) ? base : {}) };
  if (!isObject(override)) return merged;
  for (const [key, value] of Object.entries(override)) {
    if (key !== 'shadow') merged[key] = value;
  }
  if (Object.hasOwn(override, 'shadow')) {
    const shadow = override.shadow;
    if (shadow === undefined) {
      if (base && Object.hasOwn(base, 'shadow')) merged.shadow = base.shadow;
    } else if (shadow === null || shadow === false) merged.shadow = null;
    else if (isObject(shadow)) merged.shadow = { ...(isObject(base?.shadow) ? base.shadow : {}), ...shadow };
    else merged.shadow = shadow;
  }
  return merged;
}

/**
 * A merged style with `lineHeight` in pixels (fontSize x multiple, rounded),
 * and the fixed wrap width of an element that has one.
 * @param {object} style  merged style whose lineHeight is a multiple
 * @param {number | undefined} width  the element's numeric width
 */
export function pixelStyle(style, width) {
  const fontSize = isFiniteNumber(style.fontSize) ? style.fontSize : TEXT_DEFAULTS.fontSize;
  const multiple = isFiniteNumber(style.lineHeight) ? style.lineHeight : TEXT_DEFAULTS.lineHeight;
  const result = { ...style, lineHeight: roundHalfUp(fontSize * multiple) };
  if (isFiniteNumber(width)) {
    result.wordWrapWidth = width;
    result.wordWrap = true;
  }
  return result;
}

/** The drop shadow of a style's `shadow` value: null when off. */
export function dropShadowOf(shadow) {
  if (!isObject(shadow) && shadow !== true) return null;
  const s = { ...SHADOW_DEFAULTS, ...(isObject(shadow) ? shadow : {}) };
  const offsetX = Number(s.offsetX) || 0;
  const offsetY = Number(s.offsetY) || 0;
  return {
    alpha: s.alpha,
    angle: offsetX === 0 && offsetY === 0 ? 0 : Math.atan2(offsetY, offsetX),
    blur: s.blur,
    color: s.color,
    distance: Math.sqrt(offsetX * offsetX + offsetY * offsetY),
  };
}

/**
 * Options for PixiJS's TextStyle from a (merged, pixel) style.
 * @param {object} style
 * @param {{shadow?: boolean}} [o]  `shadow: false` leaves the shadow out (measurement)
 */
export function pixiTextStyleOptions(style, { shadow = true } = {}) {
  const { strokeColor, strokeWidth, stroke, shadow: shadowValue, ...rest } = style;
  const strokeObject = isObject(stroke) ? stroke : {};
  const options = {
    ...rest,
    stroke: {
      ...strokeObject,
      color: strokeColor ?? strokeObject.color ?? 'transparent',
      width: strokeWidth ?? strokeObject.width ?? 0,
    },
  };
  if (shadow && Object.hasOwn(style, 'shadow')) {
    const dropShadow = dropShadowOf(shadowValue);
    options.dropShadow = dropShadow;
    const padding = Math.max(Number(rest.padding) || 0, dropShadow ? Math.ceil(Math.max(0, Number(dropShadow.blur) || 0) + dropShadow.distance) : 0);
    if (padding > 0) options.padding = padding;
  }
  return options;
}
