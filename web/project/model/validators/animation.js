// Checks of the nested animation values: spritesheet clips, animation
// records (update and transition), their tween tracks and transition masks.

import { isFiniteNumber, isNonEmptyString, isPlainObject } from '../copy.js';
import {
  EASINGS, MASK_CHANNELS, MASK_COMBINE_MODES, TRANSITION_TWEEN_PROPERTIES, UPDATE_TWEEN_PROPERTIES,
} from '../document.js';
import { failAt, failWith } from '../validation.js';
import { validateAllowedKeys } from './blocks.js';

const hasOwn = Object.hasOwn;
const EASING_SET = new Set(EASINGS);
const CHANNELS = new Set(MASK_CHANNELS);
const COMBINES = new Set(MASK_COMBINE_MODES);
const UPDATE_PROPS = new Set(UPDATE_TWEEN_PROPERTIES);
const TRANSITION_PROPS = new Set(TRANSITION_TWEEN_PROPERTIES);
const CLIP_KEYS = new Set(['frames', 'animationSpeed', 'fps', 'loop']);
const ANIMATION_KEYS = new Set(['type', 'tween', 'prev', 'next', 'mask']);
const SIDE_KEYS = ['tween'];
const TRACK_KEYS = new Set(['initialValue', 'keyframes']);
const TRACK_KEYS_AUTO = new Set(['initialValue', 'keyframes', 'auto']);
const AUTO_KEYS = new Set(['duration', 'easing']);
const KEYFRAME_KEYS = new Set(['value', 'duration', 'easing', 'relative']);
export const MASK_KEYS = new Set([
  'kind', 'imageId', 'imageIds', 'texture', 'textures', 'items', 'combine', 'channel', 'softness', 'invert',
  'sample', 'progress', 'progressDuration', 'progressEasing',
]);
const MASK_ITEM_KEYS = new Set(['texture', 'imageId', 'channel', 'invert']);

/** A spritesheet's clip map (A = its path). */
export function validateSpritesheetClips({ value, path: A, errorFactory }) {
  if (!isPlainObject(value)) return failAt(errorFactory, `${A}`, ' must be an object');
  for (const name in value) {
    if (!hasOwn(value, name)) continue;
    if (name.trim() === '') return failAt(errorFactory, `${A}.${name}`, ' must use a non-empty animation name');
    const p = `${A}.${name}`;
    const clip = value[name];
    const bad = validateAllowedKeys({ value: clip, allowedKeys: CLIP_KEYS, path: p, errorFactory });
    if (bad) return bad;
    if (!Array.isArray(clip.frames)) return failAt(errorFactory, `${p}.frames`, ' must be an array');
    for (let i = 0; i < clip.frames.length; i += 1) {
      const f = clip.frames[i];
      if (!Number.isInteger(f) || f < 0) return failAt(errorFactory, `${p}.frames.${i}`, ' must be an integer greater than or equal to 0');
    }
    if (hasOwn(clip, 'animationSpeed') && !isFiniteNumber(clip.animationSpeed)) return failAt(errorFactory, `${p}.animationSpeed`, ' must be a finite number when provided');
    if (hasOwn(clip, 'fps') && !(isFiniteNumber(clip.fps) && clip.fps > 0)) return failAt(errorFactory, `${p}.fps`, ' must be a positive finite number when provided');
    if (hasOwn(clip, 'loop') && typeof clip.loop !== 'boolean') return failAt(errorFactory, `${p}.loop`, ' must be a boolean when provided');
  }
  return undefined;
}

/**
 * One tween track (C = its path).
 * @param {{value: unknown, path: string, errorFactory: Function, allowAuto: boolean, allowEmpty: boolean}} args
 */
export function validateTrack({ value, path: C, errorFactory, allowAuto, allowEmpty }) {
  const bad = validateAllowedKeys({ value, allowedKeys: allowAuto ? TRACK_KEYS_AUTO : TRACK_KEYS, path: C, errorFactory });
  if (bad) return bad;
  const hasKeyframes = hasOwn(value, 'keyframes');
  const hasAuto = allowAuto && hasOwn(value, 'auto');
  if (!hasKeyframes && !hasAuto) return failAt(errorFactory, `${C}.keyframes`, ` or ${C}.auto is required`);
  if (hasKeyframes && hasAuto) return failAt(errorFactory, `${C}.keyframes`, ` and ${C}.auto cannot both be defined`);
  if (hasOwn(value, 'initialValue') && !isFiniteNumber(value.initialValue)) return failAt(errorFactory, `${C}.initialValue`, ' must be a finite number');
  if (hasAuto) {
    if (hasOwn(value, 'initialValue')) return failAt(errorFactory, `${C}.initialValue`, ` is not supported when ${C}.auto is defined`);
    const A = `${C}.auto`;
    const auto = value.auto;
    const b = validateAllowedKeys({ value: auto, allowedKeys: AUTO_KEYS, path: A, errorFactory });
    if (b) return b;
    if (!hasOwn(auto, 'duration')) return failAt(errorFactory, `${A}.duration`, ' is required');
    if (!(isFiniteNumber(auto.duration) && auto.duration >= 1)) return failAt(errorFactory, `${A}.duration`, ' must be a finite number >= 1');
    if (hasOwn(auto, 'easing') && !EASING_SET.has(auto.easing)) return failAt(errorFactory, `${A}.easing`, ' must be a supported Quill Graphics easing');
    return undefined;
  }
  const K = `${C}.keyframes`;
  const keyframes = value.keyframes;
  if (!Array.isArray(keyframes)) return failAt(errorFactory, `${K}`, ' must be an array');
  for (let i = 0; i < keyframes.length; i += 1) {
    const kf = keyframes[i];
    const p = `${K}[${i}]`;
    const b = validateAllowedKeys({ value: kf, allowedKeys: KEYFRAME_KEYS, path: p, errorFactory });
    if (b) return b;
    if (!hasOwn(kf, 'value')) return failAt(errorFactory, `${p}.value`, ' is required');
    if (!hasOwn(kf, 'duration')) return failAt(errorFactory, `${p}.duration`, ' is required');
    if (!isFiniteNumber(kf.value)) return failAt(errorFactory, `${p}.value`, ' must be a finite number');
    if (!(isFiniteNumber(kf.duration) && kf.duration >= 1)) return failAt(errorFactory, `${p}.duration`, ' must be a finite number >= 1');
    if (hasOwn(kf, 'easing') && !EASING_SET.has(kf.easing)) return failAt(errorFactory, `${p}.easing`, ' must be a supported Quill Graphics easing');
    if (hasOwn(kf, 'relative') && typeof kf.relative !== 'boolean') return failAt(errorFactory, `${p}.relative`, ' must be a boolean when provided');
  }
  if (!allowEmpty && keyframes.length === 0) return failAt(errorFactory, `${C}.keyframes`, ' must contain at least one keyframe');
  return undefined;
}

function validateTween(value, T, errorFactory, update) {
  if (!isPlainObject(value)) return failAt(errorFactory, `${T}`, ' must be an object');
  const props = update ? UPDATE_PROPS : TRANSITION_PROPS;
  for (const prop in value) {
    if (!hasOwn(value, prop)) continue;
    if (!props.has(prop)) {
      return failAt(errorFactory, `${T}.${prop}`, ` ${update ? 'is not a supported update tween property' : 'is not a supported transition tween property'}`);
    }
    const bad = validateTrack({ value: value[prop], path: `${T}.${prop}`, errorFactory, allowAuto: update, allowEmpty: true });
    if (bad) return bad;
  }
  return undefined;
}

function validateStringList(value, path, errorFactory) {
  if (!Array.isArray(value) || value.length === 0) return failAt(errorFactory, `${path}`, ' must be a non-empty array when provided');
  for (let i = 0; i < value.length; i += 1) {
    if (!isNonEmptyString(value[i])) return failAt(errorFactory, `${path}[${i}]`, ' must be a non-empty string');
  }
  return undefined;
}

/** A transition mask (M = its path). */
export function validateMask({ value, path: M, errorFactory }) {
  const bad = validateAllowedKeys({ value, allowedKeys: MASK_KEYS, path: M, errorFactory });
  if (bad) return bad;
  const has = (k) => hasOwn(value, k);
  if (!isNonEmptyString(value.kind)) return failAt(errorFactory, `${M}.kind`, ' must be a non-empty string');
  if (!['single', 'sequence', 'composite'].includes(value.kind)) return failAt(errorFactory, `${M}.kind`, " must be 'single', 'sequence', or 'composite'");
  if (has('texture') && !isNonEmptyString(value.texture)) return failAt(errorFactory, `${M}.texture`, ' must be a non-empty string when provided');
  if (has('imageId') && !isNonEmptyString(value.imageId)) return failAt(errorFactory, `${M}.imageId`, ' must be a non-empty string when provided');
  if (has('textures')) {
    const b = validateStringList(value.textures, `${M}.textures`, errorFactory);
    if (b) return b;
  }
  if (has('imageIds')) {
    const b = validateStringList(value.imageIds, `${M}.imageIds`, errorFactory);
    if (b) return b;
  }
  if (has('items')) {
    const items = value.items;
    if (!Array.isArray(items) || items.length === 0) return failAt(errorFactory, `${M}.items`, ' must be a non-empty array when provided');
    for (let i = 0; i < items.length; i += 1) {
      const item = items[i];
      const p = `${M}.items[${i}]`;
      const b = validateAllowedKeys({ value: item, allowedKeys: MASK_ITEM_KEYS, path: p, errorFactory });
      if (b) return b;
      if (hasOwn(item, 'texture') && !isNonEmptyString(item.texture)) return failAt(errorFactory, `${p}.texture`, ' must be a non-empty string when provided');
      if (hasOwn(item, 'imageId') && !isNonEmptyString(item.imageId)) return failAt(errorFactory, `${p}.imageId`, ' must be a non-empty string when provided');
      if (!hasOwn(item, 'texture') && !hasOwn(item, 'imageId')) return failAt(errorFactory, `${p}`, ' must define texture or imageId');
      if (hasOwn(item, 'channel') && !CHANNELS.has(item.channel)) return failAt(errorFactory, `${p}.channel`, ' must be a supported mask channel');
      if (hasOwn(item, 'invert') && typeof item.invert !== 'boolean') return failAt(errorFactory, `${p}.invert`, ' must be a boolean when provided');
    }
  }
  if (has('combine') && !COMBINES.has(value.combine)) return failAt(errorFactory, `${M}.combine`, ' must be a supported mask combine mode');
  if (has('channel') && !CHANNELS.has(value.channel)) return failAt(errorFactory, `${M}.channel`, ' must be a supported mask channel');
  if (has('softness') && !isFiniteNumber(value.softness)) return failAt(errorFactory, `${M}.softness`, ' must be a finite number when provided');
  if (has('invert') && typeof value.invert !== 'boolean') return failAt(errorFactory, `${M}.invert`, ' must be a boolean when provided');
  if (has('sample') && typeof value.sample !== 'string') return failAt(errorFactory, `${M}.sample`, ' must be a string when provided');
  if (has('progress')) {
    const b = validateTrack({ value: value.progress, path: `${M}.progress`, errorFactory, allowAuto: false, allowEmpty: false });
    if (b) return b;
  }
  if (has('progressDuration') && !(isFiniteNumber(value.progressDuration) && value.progressDuration >= 1)) {
    return failAt(errorFactory, `${M}.progressDuration`, ' must be a finite number greater than or equal to 1 when provided');
  }
  if (has('progressEasing') && !EASING_SET.has(value.progressEasing)) return failAt(errorFactory, `${M}.progressEasing`, ' must be a supported Quill Graphics easing');
  if (value.kind === 'single' && !has('texture') && !has('imageId')) return failAt(errorFactory, `${M}.texture`, ` or ${M}.imageId is required when ${M}.kind is 'single'`);
  if (value.kind === 'sequence' && !has('textures') && !has('imageIds')) return failAt(errorFactory, `${M}.textures`, ` or ${M}.imageIds is required when ${M}.kind is 'sequence'`);
  if (value.kind === 'composite' && !has('items')) return failAt(errorFactory, `${M}.items`, ` is required when ${M}.kind is 'composite'`);
  return undefined;
}

/** An animation record (A = its path). */
export function validateAnimationRecord({ value, path: A, errorFactory }) {
  const bad = validateAllowedKeys({ value, allowedKeys: ANIMATION_KEYS, path: A, errorFactory });
  if (bad) return bad;
  if (!isNonEmptyString(value.type)) return failAt(errorFactory, `${A}.type`, ' must be a non-empty string');
  if (value.type === 'update') {
    if (hasOwn(value, 'prev') || hasOwn(value, 'next') || hasOwn(value, 'mask')) return failAt(errorFactory, `${A}.update`, ' animations cannot define prev, next, or mask');
    if (!hasOwn(value, 'tween')) return failAt(errorFactory, `${A}.tween`, ` is required when ${A}.type is 'update'`);
    return validateTween(value.tween, `${A}.tween`, errorFactory, true);
  }
  if (value.type === 'transition') {
    if (hasOwn(value, 'tween')) return failAt(errorFactory, `${A}.transition`, ' animations cannot define tween');
    for (const side of ['prev', 'next']) {
      if (!hasOwn(value, side)) continue;
      const S = `${A}.${side}`;
      const s = value[side];
      const b = validateAllowedKeys({ value: s, allowedKeys: SIDE_KEYS, path: S, errorFactory });
      if (b) return b;
      if (!hasOwn(s, 'tween')) return failAt(errorFactory, `${S}.tween`, ' is required');
      const t = validateTween(s.tween, `${S}.tween`, errorFactory, false);
      if (t) return t;
    }
    if (hasOwn(value, 'mask')) return validateMask({ value: value.mask, path: `${A}.mask`, errorFactory });
    return undefined;
  }
  return failAt(errorFactory, `${A}.type`, " must be 'update' or 'transition'");
}
