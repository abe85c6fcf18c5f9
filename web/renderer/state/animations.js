// Validation and normalisation of a render state's `animations` list. Each
// descriptor is an update (tweens of a drawn element's properties) or a
// transition (previous look replaced by the next one: tweens of both, a mask
// or a compositor shader). Only the keys of the validated form survive, so the
// drawing code and the descriptor signature see one shape.

import { validateKeyframeAnimation, validateTween, validateUpdatePropertyAnimation } from './keyframes.js';
import { validateMask } from './mask.js';
import { validateShader } from './shader.js';
import { fail, has, isNonEmptyString, isObject, own } from './shape.js';

export const UPDATE_TWEEN_PROPERTIES = Object.freeze([
  'alpha', 'x', 'y', 'translateX', 'translateY', 'scaleX', 'scaleY', 'rotation', 'blurX', 'blurY', 'uProgress',
]);
export const TRANSITION_TWEEN_PROPERTIES = Object.freeze([
  'x', 'y', 'translateX', 'translateY', 'alpha', 'scaleX', 'scaleY', 'rotation',
]);
export const COMPOSITOR_TWEEN_PROPERTIES = Object.freeze(['uProgress']);

const CONTINUITIES = ['render', 'persistent'];
const LOOK_KEYS = ['prev', 'next', 'mask', 'compositor'];

function validateHeader(item, path) {
  if (!isObject(item)) fail(`${path} must be an object.`);
  for (const key of ['id', 'targetId', 'type']) {
    if (!isNonEmptyString(own(item, key))) fail(`${path}.${key} must be a non-empty string.`);
  }
  if (item.type !== 'update' && item.type !== 'transition') fail(`${path}.type must be one of: update, transition.`);
  const out = { id: item.id, targetId: item.targetId, type: item.type };
  if (has(item, 'complete')) {
    if (!isObject(item.complete)) fail(`${path}.complete must be an object.`);
    out.complete = item.complete;
  }
  if (has(item, 'playback')) {
    if (!isObject(item.playback)) fail(`${path}.playback must be an object.`);
    const continuity = own(item.playback, 'continuity');
    if (!CONTINUITIES.includes(continuity)) fail(`${path}.playback.continuity must be one of: render, persistent.`);
    out.playback = { continuity };
  }
  if (has(item, 'operation')) fail(`${path}.operation is no longer supported. Use \`type: update | transition\` instead.`);
  if (has(item, 'properties')) fail(`${path}.properties is no longer supported. Use \`tween\` instead.`);
  if (has(item, 'subjects')) fail(`${path}.subjects is no longer supported. Use \`prev\` / \`next\` instead.`);
  return out;
}

function refuseReplace(item, path) {
  if (has(item, 'replace')) {
    fail(`${path}.replace is no longer supported. Define \`prev\`, \`next\`, or \`mask\` directly on the animation.`);
  }
}

function validateUpdate(item, path, out) {
  out.tween = validateTween(own(item, 'tween'), `${path}.tween`, UPDATE_TWEEN_PROPERTIES, validateUpdatePropertyAnimation);
  refuseReplace(item, path);
  for (const key of LOOK_KEYS) if (has(item, key)) fail(`${path}.${key} is only valid for transition animations.`);
  if (has(item, 'shader')) fail(`${path}.shader is not supported.`);
  return out;
}

function validateLook(look, path, side) {
  const p = `${path}.${side}`;
  if (!isObject(look)) fail(`${p} must be an object.`);
  if (has(look, 'mask')) fail(`${p}.mask is not valid. Define mask on ${path}.`);
  if (!has(look, 'tween')) fail(`${p} must define tween.`);
  return { tween: validateTween(look.tween, `${p}.tween`, TRANSITION_TWEEN_PROPERTIES, validateKeyframeAnimation) };
}

function validateTransition(item, path, out) {
  const hasCompositor = has(item, 'compositor');
  if (has(item, 'tween') && !hasCompositor) fail(`${path}.tween is not valid for transition animations.`);
  refuseReplace(item, path);
  if (has(item, 'shader')) fail(`${path}.shader is not supported.`);
  if (has(item, 'prev')) out.prev = validateLook(item.prev, path, 'prev');
  if (has(item, 'next')) out.next = validateLook(item.next, path, 'next');
  if (has(item, 'mask')) out.mask = validateMask(item.mask, `${path}.mask`);
  if (hasCompositor) out.compositor = validateShader(item.compositor, `${path}.compositor`, { compositor: true });
  if (out.mask && out.compositor) fail(`${path}.compositor cannot be combined with ${path}.mask in v1.`);
  if (!LOOK_KEYS.some((key) => key in out)) fail(`${path} must define prev, next, mask, or compositor.`);
  if (hasCompositor) {
    if (!has(item, 'tween')) fail(`${path}.tween.uProgress is required when compositor is defined.`);
    out.tween = validateTween(item.tween, `${path}.tween`, COMPOSITOR_TWEEN_PROPERTIES, validateKeyframeAnimation);
  }
  return out;
}

function checkAcrossList(list) {
  const byTarget = new Map();
  for (const animation of list) {
    const seen = byTarget.get(animation.targetId) ?? { update: false, transition: false, progress: false };
    byTarget.set(animation.targetId, seen);
    const other = animation.type === 'update' ? 'transition' : 'update';
    if (seen[other]) {
      fail(`Animations targeting "${animation.targetId}" cannot mix update and transition types in the same state.`);
    }
    seen[animation.type] = true;
    if (animation.type === 'update' && Object.hasOwn(animation.tween, 'uProgress')) {
      if (seen.progress) {
        fail(`Animations targeting "${animation.targetId}" cannot define multiple active uProgress update tweens in the same state.`);
      }
      seen.progress = true;
    }
  }
}

/**
 * Validates a state's animation list and returns its normalised form.
 * The input is never changed.
 * @param {unknown} animations
 * @returns {object[]}
 */
export function validateAnimations(animations) {
  if (!Array.isArray(animations)) fail('Input error: `animations` must be an array.');
  const list = animations.map((item, i) => {
    const path = `animations[${i}]`;
    const out = validateHeader(item, path);
    return out.type === 'update' ? validateUpdate(item, path, out) : validateTransition(item, path, out);
  });
  checkAcrossList(list);
  return list;
}

/**
 * Identity of a descriptor's content, used to decide whether a persistent
 * animation may keep running across renders.
 * @param {object} descriptor  a validated descriptor
 * @returns {string}
 */
export function animationSignature(descriptor) {
  const pick = (key) => (descriptor[key] === undefined ? null : descriptor[key]);
  if (descriptor.type === 'update') {
    return JSON.stringify({ type: descriptor.type, tween: pick('tween'), playback: pick('playback') });
  }
  return JSON.stringify({
    type: descriptor.type,
    prev: pick('prev'),
    next: pick('next'),
    mask: pick('mask'),
    compositor: pick('compositor'),
    tween: pick('tween'),
    playback: pick('playback'),
  });
}
