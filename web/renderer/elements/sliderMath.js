// The slider element without a display library: its parsed form (checks in
// order), the ratio of a value, snapping, the value under a pointer, the
// fitted thumb, the thumb position and the filled part of the bar.

import { parseCommonAttributes } from '../state/commonAttributes.js';
import { fail, has, isFiniteNumber, own } from '../state/shape.js';

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

/** @param {{state: object}} args */
export function parseSlider({ state }) {
  const parsed = parseCommonAttributes(state);
  const min = has(state, 'min') ? state.min : 0;
  const max = has(state, 'max') ? state.max : 100;
  if (!(max > min)) fail('Input error: the max value of a slider must be larger than the min value');
  if (!has(state, 'initialValue')) fail('Input error: slider initialValue is required');
  if (!isFiniteNumber(state.initialValue)) fail('Input error: slider initialValue must be a valid number');
  Object.assign(parsed, {
    min,
    max,
    initialValue: clamp(state.initialValue, min, max),
    direction: own(state, 'direction') === undefined || state.direction === 'horizontal' ? 'horizontal' : 'vertical',
    step: has(state, 'step') ? state.step : 1,
    thumbSrc: typeof own(state, 'thumbSrc') === 'string' ? state.thumbSrc : '',
    barSrc: typeof own(state, 'barSrc') === 'string' ? state.barSrc : '',
  });
  if (has(state, 'inactiveBarSrc')) parsed.inactiveBarSrc = state.inactiveBarSrc;
  if (has(state, 'change')) parsed.change = state.change;
  return parsed;
}

/** Where a value lies between `min` and `max`, 0..1. */
export function sliderRatio(value, { min, max }) {
  const range = max - min;
  if (!(range > 0)) return 0;
  return clamp((value - min) / range, 0, 1);
}

/** A value snapped to `min` + k × `step` (when `step` > 0) and kept in range. */
export function snapValue(value, { min, max, step }) {
  if (!(step > 0)) return value;
  return clamp(min + Math.round((value - min) / step) * step, min, max);
}

/**
 * The value under a point in the slider's own coordinates.
 * @param {{x: number, y: number}} point
 * @param {{width: number, height: number}} thumb  the displayed thumb size
 */
export function valueAt(point, element, thumb) {
  const horizontal = element.direction === 'horizontal';
  const along = horizontal ? point.x : point.y;
  const thumbSize = horizontal ? thumb.width : thumb.height;
  const track = horizontal ? element.width : element.height;
  const ratio = clamp((along - thumbSize / 2) / Math.max(track - thumbSize, 1), 0, 1);
  return snapValue(element.min + ratio * (element.max - element.min), element);
}

/** Uniform scale fitting a thumb picture to the track's cross size (16 × 16 when it has none). */
export function thumbScale(picture, element) {
  const width = picture.width || 16;
  const height = picture.height || 16;
  const cross = element.direction === 'horizontal' ? element.height : element.width;
  return Math.min(cross / width, cross / height);
}

export function thumbPosition(ratio, element, thumb) {
  if (element.direction === 'horizontal') {
    return { x: ratio * (element.width - thumb.width), y: (element.height - thumb.height) / 2 };
  }
  return { x: (element.width - thumb.width) / 2, y: ratio * (element.height - thumb.height) };
}

/** The filled part of the bar from the minimum side, or null when nothing shows. */
export function barMaskRect(ratio, element) {
  const horizontal = element.direction === 'horizontal';
  const width = horizontal ? Math.round(element.width * ratio) : element.width;
  const height = horizontal ? element.height : Math.round(element.height * ratio);
  return width > 0 && height > 0 ? { x: 0, y: 0, width, height } : null;
}

/** Picture keys while (not) hovered: hover keys present replace the base ones. */
export function sliderPictures(element, hovered) {
  const keys = { thumbSrc: element.thumbSrc, barSrc: element.barSrc, inactiveBarSrc: element.inactiveBarSrc };
  const hover = element.hover;
  if (hovered && hover && typeof hover === 'object') {
    for (const key of Object.keys(keys)) if (has(hover, key)) keys[key] = hover[key];
  }
  return keys;
}
