// Validation of an element's Gaussian blur and its defaults.

import { fail, has, isFiniteNumber, isObject, own } from './shape.js';

export const BLUR_KERNEL_SIZES = Object.freeze([5, 7, 9, 11, 13, 15]);

export const BLUR_DEFAULTS = Object.freeze({ quality: 4, kernelSize: 5, repeatEdgePixels: false });

/**
 * @param {unknown} blur
 * @returns {{x: number, y: number, quality: number, kernelSize: number, repeatEdgePixels: boolean}}
 */
export function validateBlur(blur) {
  if (!isObject(blur)) fail('Input Error: blur must be an object');
  if (!has(blur, 'x') || !has(blur, 'y')) fail('Input Error: blur.x and blur.y are required');
  for (const axis of ['x', 'y']) {
    const v = blur[axis];
    if (!isFiniteNumber(v) || v < 0) fail(`Input Error: blur.${axis} must be a finite number >= 0`);
  }
  const quality = has(blur, 'quality') ? blur.quality : BLUR_DEFAULTS.quality;
  if (!isFiniteNumber(quality) || quality < 1) fail('Input Error: blur.quality must be a finite number >= 1');
  const kernelSize = has(blur, 'kernelSize') ? blur.kernelSize : BLUR_DEFAULTS.kernelSize;
  if (!BLUR_KERNEL_SIZES.includes(kernelSize)) {
    fail(`Input Error: blur.kernelSize must be one of ${BLUR_KERNEL_SIZES.join(', ')}`);
  }
  const repeatEdgePixels = has(blur, 'repeatEdgePixels') ? own(blur, 'repeatEdgePixels') : BLUR_DEFAULTS.repeatEdgePixels;
  if (typeof repeatEdgePixels !== 'boolean') fail('Input Error: blur.repeatEdgePixels must be a boolean');
  return { x: blur.x, y: blur.y, quality, kernelSize, repeatEdgePixels };
}
