// Validation of a transition mask: one texture ("single") or a run of textures
// at progress points ("sequence"), with the keys of earlier formats refused.

import { validateKeyframeAnimation } from './keyframes.js';
import { fail, has, isFiniteNumber, isNonEmptyString, isObject, own } from './shape.js';

export const MASK_CHANNELS = Object.freeze(['red', 'green', 'blue', 'alpha']);

/** Progress of a mask that does not say: fully revealed at once. */
export function defaultMaskProgress() {
  return { initialValue: 0, keyframes: [{ duration: 0, value: 1, easing: 'linear' }] };
}

function validateFrames(m, frames) {
  if (!Array.isArray(frames) || frames.length < 2) fail(`${m}.frames must be an array with at least two frames.`);
  const out = frames.map((frame, k) => {
    if (!isObject(frame)) fail(`${m}.frames[${k}] must be an object.`);
    if (!isNonEmptyString(own(frame, 'texture'))) fail(`${m}.frames[${k}].texture must be a non-empty string.`);
    if (!isFiniteNumber(own(frame, 'at')) || frame.at < 0 || frame.at > 1) fail(`${m}.frames[${k}].at must be between 0 and 1.`);
    return { texture: frame.texture, at: frame.at };
  });
  const n = out.length - 1;
  if (out[0].at !== 0) fail(`${m}.frames[0].at must be 0.`);
  if (out[n].at !== 1) fail(`${m}.frames[${n}].at must be 1.`);
  for (let k = 1; k <= n; k += 1) {
    if (!(out[k].at > out[k - 1].at)) fail(`${m}.frames must be sorted by ascending unique at values.`);
  }
  return out;
}

/**
 * @param {unknown} mask
 * @param {string} m  path, e.g. "animations[0].mask"
 */
export function validateMask(mask, m) {
  if (!isObject(mask)) fail(`${m} must be an object.`);
  const kind = own(mask, 'kind');
  if (kind !== 'single' && kind !== 'sequence') fail(`${m}.kind must be one of: single, sequence.`);
  if (has(mask, 'channel') && !MASK_CHANNELS.includes(mask.channel)) {
    fail(`${m}.channel must be one of: ${MASK_CHANNELS.join(', ')}.`);
  }
  if (has(mask, 'softness') && !isFiniteNumber(mask.softness)) fail(`${m}.softness must be a number.`);
  if (has(mask, 'invert') && typeof mask.invert !== 'boolean') fail(`${m}.invert must be a boolean.`);
  const progress = has(mask, 'progress') ? validateKeyframeAnimation(mask.progress, `${m}.progress`) : defaultMaskProgress();
  const out = { kind, channel: has(mask, 'channel') ? mask.channel : 'red' };
  if (kind === 'single') {
    if (has(mask, 'frames')) fail(`${m}.frames is only valid for sequence masks.`);
    if (has(mask, 'sample')) fail(`${m}.sample is only valid for sequence masks.`);
    if (has(mask, 'items')) fail(`${m}.items is not supported.`);
    if (has(mask, 'combine')) fail(`${m}.combine is not supported.`);
    if (!isNonEmptyString(own(mask, 'texture'))) fail(`${m}.texture must be a non-empty string.`);
    if (has(mask, 'softness')) out.softness = mask.softness;
    if (has(mask, 'invert')) out.invert = mask.invert;
    return { ...out, progress, texture: mask.texture };
  }
  if (has(mask, 'texture')) fail(`${m}.texture is not valid for sequence masks. Use ${m}.frames[].texture instead.`);
  if (has(mask, 'items')) fail(`${m}.items is not supported.`);
  if (has(mask, 'combine')) fail(`${m}.combine is not supported.`);
  if (has(mask, 'textures')) fail(`${m}.textures is no longer supported. Use ${m}.frames with texture and at entries instead.`);
  if (has(mask, 'softness')) {
    fail(`${m}.softness is not valid for sequence masks. Author feathering into ${m}.frames[].texture instead.`);
  }
  const frames = validateFrames(m, own(mask, 'frames'));
  let sample = 'hold';
  if (has(mask, 'sample')) {
    if (mask.sample !== 'hold' && mask.sample !== 'linear') fail(`${m}.sample must be one of: hold, linear.`);
    sample = mask.sample;
  }
  if (has(mask, 'invert')) out.invert = mask.invert;
  return { ...out, progress, frames, sample };
}
