// Validation of keyframe animations and update property animations, the two
// shapes a tween entry can take. Both return the normalised form: missing
// easings become "linear", `relative` survives only when it was given.

import { EASING_LIST_TEXT, isEasingName } from './easings.js';
import { fail, has, isFiniteNumber, isObject, own } from './shape.js';

function validateKeyframe(keyframe, path) {
  if (!isObject(keyframe)) fail(`${path} must be an object.`);
  if (!isFiniteNumber(own(keyframe, 'value'))) fail(`${path}.value must be a number.`);
  if (!isFiniteNumber(own(keyframe, 'duration'))) fail(`${path}.duration must be a number.`);
  if (has(keyframe, 'easing') && !isEasingName(keyframe.easing)) {
    fail(`${path}.easing must be one of: ${EASING_LIST_TEXT}.`);
  }
  if (has(keyframe, 'relative') && typeof keyframe.relative !== 'boolean') fail(`${path}.relative must be a boolean.`);
  const out = { value: keyframe.value, duration: keyframe.duration, easing: has(keyframe, 'easing') ? keyframe.easing : 'linear' };
  if (has(keyframe, 'relative')) out.relative = keyframe.relative;
  return out;
}

/**
 * {initialValue?, keyframes: [...]} at path q.
 * @param {unknown} animation
 * @param {string} q
 */
export function validateKeyframeAnimation(animation, q) {
  if (!isObject(animation)) fail(`${q} must be an object.`);
  if (has(animation, 'initialValue') && !isFiniteNumber(animation.initialValue)) fail(`${q}.initialValue must be a number.`);
  const keyframes = Object.hasOwn(animation, 'keyframes') ? animation.keyframes : undefined;
  if (!Array.isArray(keyframes) || keyframes.length === 0) fail(`${q}.keyframes must be a non-empty array.`);
  const out = {};
  if (has(animation, 'initialValue')) out.initialValue = animation.initialValue;
  out.keyframes = keyframes.map((k, i) => validateKeyframe(k, `${q}.keyframes[${i}]`));
  return out;
}

/**
 * An update tween's property animation: keyframes, or {auto: {duration, easing}}.
 * @param {unknown} animation
 * @param {string} q
 */
export function validateUpdatePropertyAnimation(animation, q) {
  if (!isObject(animation)) fail(`${q} must be an object.`);
  const hasKeyframes = has(animation, 'keyframes');
  const hasAuto = has(animation, 'auto');
  if (hasKeyframes && hasAuto) fail(`${q} cannot define both keyframes and auto.`);
  if (!hasKeyframes && !hasAuto) fail(`${q} must define keyframes or auto.`);
  if (hasKeyframes) return validateKeyframeAnimation(animation, q);
  if (has(animation, 'initialValue')) fail(`${q}.initialValue is not valid when auto is defined.`);
  const auto = own(animation, 'auto');
  if (!isObject(auto)) fail(`${q}.auto must be an object.`);
  if (!isFiniteNumber(own(auto, 'duration'))) fail(`${q}.auto.duration must be a number.`);
  const easing = has(auto, 'easing') ? auto.easing : 'linear';
  if (typeof easing !== 'string') fail(`${q}.auto.easing must be a string.`);
  if (!isEasingName(easing)) fail(`${q}.auto.easing must be one of: ${EASING_LIST_TEXT}.`);
  return { auto: { duration: auto.duration, easing } };
}

/**
 * A tween map at path p, restricted to the property list `allowed`.
 * @param {unknown} tween
 * @param {string} p
 * @param {readonly string[]} allowed
 * @param {(animation: unknown, q: string) => object} validateProperty
 */
export function validateTween(tween, p, allowed, validateProperty) {
  if (!isObject(tween)) fail(`${p} must be an object.`);
  const keys = Object.keys(tween).filter((k) => tween[k] !== undefined);
  if (keys.includes('x') && keys.includes('translateX')) fail(`${p} cannot define both x and translateX.`);
  if (keys.includes('y') && keys.includes('translateY')) fail(`${p} cannot define both y and translateY.`);
  for (const key of keys) if (!allowed.includes(key)) fail(`${p}.${key} is not a supported animation property.`);
  if (keys.length === 0) fail(`${p} must define at least one property.`);
  return Object.fromEntries(keys.map((key) => [key, validateProperty(tween[key], `${p}.${key}`)]));
}
