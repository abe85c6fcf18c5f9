// Gaussian blur on a display object: the element's validated `blur`, or a
// zero-strength one when an update animation of the state moves `blurX` or
// `blurY` (so the animation has a filter to drive). The filter is reused while
// quality, kernel size and edge handling stay the same.

import { BlurFilter } from 'pixi.js';
import { BLUR_DEFAULTS } from '../state/blur.js';
import { createBlurProxy, setManagedFilters } from './filterSlots.js';

const BLUR_RECORD = Symbol('quillGraphics.blur');

/** Whether update animations of the element move its blur. */
export function blurAnimated(animations, id) {
  const list = animations instanceof Map ? animations.get(id) : (animations ?? []).filter((a) => a.targetId === id);
  return list != null && list.some((a) => a.type === 'update' && (Object.hasOwn(a.tween, 'blurX') || Object.hasOwn(a.tween, 'blurY')));
}

/**
 * @param {object} object  display object
 * @param {object | undefined} blur  validated blur of the parsed element
 * @param {boolean} forced
 * @returns {{blurX?: number, blurY?: number}}  target-state entries
 */
export function applyBlur(object, blur, forced) {
  if (!blur && !forced) {
    setManagedFilters(object, 'blur', null);
    if (object[BLUR_RECORD] !== undefined) delete object[BLUR_RECORD];
    if (Object.hasOwn(object, '_quillGraphicsBlur')) delete object._quillGraphicsBlur;
    return {};
  }
  const config = blur ?? { x: 0, y: 0, ...BLUR_DEFAULTS };
  let record = object[BLUR_RECORD];
  if (!record || record.quality !== config.quality || record.kernelSize !== config.kernelSize || record.repeatEdgePixels !== config.repeatEdgePixels) {
    record?.filter.destroy();
    const filter = new BlurFilter({ quality: config.quality, kernelSize: config.kernelSize });
    record = { filter, quality: config.quality, kernelSize: config.kernelSize, repeatEdgePixels: config.repeatEdgePixels };
    Object.defineProperty(object, BLUR_RECORD, { value: record, configurable: true, writable: true, enumerable: false });
  }
  record.filter.repeatEdgePixels = config.repeatEdgePixels;
  record.filter.strengthX = config.x;
  record.filter.strengthY = config.y;
  object._quillGraphicsBlur = createBlurProxy(record.filter);
  setManagedFilters(object, 'blur', record.filter);
  return { blurX: config.x, blurY: config.y };
}
