// The filter preamble of an element update shared by the blurred types
// (sprite, video, container): a blur that an update animation is about to move
// gets its filter first, shader progress returns to 0 unless animated, and
// the animations' target state learns the filter values.

import { applyBlur, blurAnimated } from './applyBlur.js';
import { applyShaderFilters, progressAnimated, resetShaderProgress } from './shaderFilters.js';

/**
 * @param {object} object  the element's display object
 * @param {object} prevElement
 * @param {object} nextElement
 * @param {Map|object[]} animations  the state's animations
 * @returns {{entries: object, progressForced: boolean}}  target-state entries and whether `uProgress` animates
 */
export function prepareFilterUpdate(object, prevElement, nextElement, animations) {
  const blurForced = blurAnimated(animations, nextElement.id);
  if (blurForced && !object._quillGraphicsBlur) applyBlur(object, prevElement.blur, true);
  const entries = nextElement.blur || blurForced ? { blurX: nextElement.blur?.x ?? 0, blurY: nextElement.blur?.y ?? 0 } : {};
  const progressForced = progressAnimated(animations, nextElement.id);
  if (!progressForced) resetShaderProgress(object);
  else applyShaderFilters(object, prevElement.filters, { width: prevElement.width, height: prevElement.height, forced: true });
  if (nextElement.filters?.length || progressForced) entries.uProgress = 0;
  return { entries, progressForced };
}
