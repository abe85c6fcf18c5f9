// Building blocks every validator is made of: object shapes, id lists,
// typed values, enum fields, positions, key bindings and preview objects.
//
// Each returns nothing on success or a failed result made with the given
// error factory; messages are the path of the offending value followed by a
// fixed text. Expected-key lists may be arrays or Sets.

import { isFiniteNumber, isNonEmptyString, isPlainObject } from '../copy.js';
import { KEYBOARD_BINDING_KEYS } from '../document.js';
import { createPayloadValidationError, failAt, failWith } from '../validation.js';

const hasOwn = Object.hasOwn;
const toSet = (keys) => (keys instanceof Set ? keys : new Set(keys));
const setCache = new WeakMap();
function keySet(keys) {
  if (keys instanceof Set) return keys;
  let s = setCache.get(keys);
  if (s === undefined) {
    s = toSet(keys);
    setCache.set(keys, s);
  }
  return s;
}

/** Allowed-keys check: an object with no key outside `allowedKeys`. */
export function validateAllowedKeys({ value, allowedKeys, path, errorFactory }) {
  if (!isPlainObject(value)) return failAt(errorFactory, `${path}`, ' must be an object');
  const allowed = keySet(allowedKeys);
  for (const key in value) {
    if (hasOwn(value, key) && !allowed.has(key)) return failAt(errorFactory, `${path}.${key}`, ' is not allowed');
  }
  return undefined;
}

/** Exact-keys check: allowed keys, then every expected key present (in list order). */
export function validateExactKeys({ value, expectedKeys, path, errorFactory }) {
  const bad = validateAllowedKeys({ value, allowedKeys: expectedKeys, path, errorFactory });
  if (bad) return bad;
  for (const key of expectedKeys) {
    if (!hasOwn(value, key)) return failAt(errorFactory, `${path}.${key}`, ' is required');
  }
  return undefined;
}

function validateIdEntries(value, path, errorFactory) {
  const seen = new Set();
  for (let i = 0; i < value.length; i += 1) {
    const id = value[i];
    if (!isNonEmptyString(id)) return failAt(errorFactory, `${path}[${i}]`, ' must be a non-empty string');
    if (seen.has(id)) return failAt(errorFactory, `${path}[${i}]`, ' must be unique');
    seen.add(id);
  }
  return undefined;
}

/** A non-empty array of distinct non-empty strings. */
export function validateIdList({ value, path, errorFactory }) {
  if (!Array.isArray(value) || value.length === 0) return failAt(errorFactory, `${path}`, ' must be a non-empty array');
  return validateIdEntries(value, path, errorFactory);
}

/** As validateIdList but optional; with `allowEmpty` false an empty list is refused. */
export function validateOptionalIdList({ value, path, errorFactory, allowEmpty = true }) {
  if (value === undefined) return undefined;
  if (!allowEmpty && (!Array.isArray(value) || value.length === 0)) {
    return failAt(errorFactory, `${path}`, ' must be a non-empty array when provided');
  }
  if (!Array.isArray(value)) return failAt(errorFactory, `${path}`, ' must be an array when provided');
  return validateIdEntries(value, path, errorFactory);
}

const SPRITE_GROUP_KEYS = new Set(['id', 'name', 'tags']);

/** A character's sprite groups: [{id?, name, tags}]. */
export function validateSpriteGroups({ value, path, errorFactory, allowEmpty = true, allowMissingId = false }) {
  if (value === undefined) return undefined;
  if (!allowEmpty && (!Array.isArray(value) || value.length === 0)) {
    return failAt(errorFactory, `${path}`, ' must be a non-empty array when provided');
  }
  if (!Array.isArray(value)) return failAt(errorFactory, `${path}`, ' must be an array when provided');
  const ids = new Set();
  for (let i = 0; i < value.length; i += 1) {
    const entry = value[i];
    const p = `${path}[${i}]`;
    if (!isPlainObject(entry)) return failAt(errorFactory, `${p}`, ' must be an object');
    for (const key in entry) {
      if (hasOwn(entry, key) && !SPRITE_GROUP_KEYS.has(key)) return failAt(errorFactory, `${p}.${key}`, ' is not allowed');
    }
    const hasId = hasOwn(entry, 'id');
    if ((!hasId && !allowMissingId) || (hasId && !isNonEmptyString(entry.id))) {
      return failAt(errorFactory, `${p}.id`, ' must be a non-empty string');
    }
    if (hasId) {
      if (ids.has(entry.id)) return failAt(errorFactory, `${p}.id`, ' must be unique within spriteGroups');
      ids.add(entry.id);
    }
    if (!isNonBlankString(entry.name)) return failAt(errorFactory, `${p}.name`, ' must be a non-empty string');
    const bad = validateIdList({ value: entry.tags, path: `${p}.tags`, errorFactory });
    if (bad) return bad;
  }
  return undefined;
}

/** A value of the variable type ("string", "number", "boolean"). */
export function validateTypedValue({ value, variableType, path, errorFactory }) {
  if (variableType === 'string' && typeof value !== 'string') return failAt(errorFactory, `${path}`, ' must be a string');
  if (variableType === 'number' && !isFiniteNumber(value)) return failAt(errorFactory, `${path}`, ' must be a finite number');
  if (variableType === 'boolean' && typeof value !== 'boolean') return failAt(errorFactory, `${path}`, ' must be a boolean');
  return undefined;
}

/** `isEnum` and `enumValues` of a variable's data. */
export function validateEnumFields({ data, variableType, path = 'payload.data', errorFactory = createPayloadValidationError } = {}) {
  if (!isPlainObject(data)) return failAt(errorFactory, path, ' must be an object');
  const hasEnum = hasOwn(data, 'isEnum');
  const hasValues = hasOwn(data, 'enumValues');
  if (hasEnum && typeof data.isEnum !== 'boolean') return failAt(errorFactory, `${path}.isEnum`, ' must be a boolean when provided');
  if (hasValues) {
    const p = `${path}.enumValues`;
    if (!Array.isArray(data.enumValues)) return failAt(errorFactory, `${p}`, ' must be an array when provided');
    for (let i = 0; i < data.enumValues.length; i += 1) {
      if (typeof data.enumValues[i] !== 'string') return failAt(errorFactory, `${p}[${i}]`, ' must be a string');
    }
  }
  if ((hasEnum || hasValues) && variableType !== 'string') {
    return failAt(errorFactory, `${path}.isEnum`, ` and ${path}.enumValues are only supported for string variables`);
  }
  return undefined;
}

const POSITION_KEYS = new Set(['x', 'y']);

/** A scene map position {x?, y?} with at least one coordinate. */
export function validateScenePosition({ value, path, errorFactory }) {
  if (value === undefined) return undefined;
  const bad = validateAllowedKeys({ value, allowedKeys: POSITION_KEYS, path, errorFactory });
  if (bad) return bad;
  const hasX = hasOwn(value, 'x');
  const hasY = hasOwn(value, 'y');
  if (!hasX && !hasY) return failAt(errorFactory, `${path}`, " must contain at least one of 'x' or 'y'");
  if (hasX && !isFiniteNumber(value.x)) return failAt(errorFactory, `${path}.x`, ' must be a finite number');
  if (hasY && !isFiniteNumber(value.y)) return failAt(errorFactory, `${path}.y`, ' must be a finite number');
  return undefined;
}

const BINDING_KEYS = new Set(KEYBOARD_BINDING_KEYS);
const BINDING_KEYS_TEXT = KEYBOARD_BINDING_KEYS.map((k) => `'${k}'`).join(', ');

/** A keyboard binding map of a control. */
export function validateKeyBindings({ value, path, errorFactory }) {
  if (value === undefined) return undefined;
  if (!isPlainObject(value)) return failAt(errorFactory, `${path}`, ' must be an object when provided');
  for (const key in value) {
    if (!hasOwn(value, key)) continue;
    if (key.trim() === '') return failAt(errorFactory, `${path}`, ' keys must be non-empty strings');
    if (!BINDING_KEYS.has(key)) return failAt(errorFactory, `${path}.${key}`, ` must be one of: ${BINDING_KEYS_TEXT}`);
    if (!isPlainObject(value[key])) return failAt(errorFactory, `${path}.${key}`, ' must be an object');
  }
  return undefined;
}

/** The editor preview object of layouts and controls. */
export function validatePreviewObject({ value, path, errorFactory }) {
  if (value === undefined || isPlainObject(value)) return undefined;
  return failAt(errorFactory, `${path}`, ' must be an object when provided');
}

function validatePreviewSlots(value, path, errorFactory, slots) {
  if (value === undefined) return undefined;
  if (!isPlainObject(value)) return failAt(errorFactory, `${path}`, ' must be an object when provided');
  const bad = validateAllowedKeys({ value, allowedKeys: Object.keys(slots), path, errorFactory });
  if (bad) return bad;
  for (const slot of Object.keys(slots)) {
    if (!hasOwn(value, slot)) continue;
    const v = value[slot];
    const p = `${path}.${slot}`;
    if (v === undefined) continue;
    if (!isPlainObject(v)) return failAt(errorFactory, `${p}`, ' must be an object when provided');
    const withTransform = slots[slot];
    const b = validateAllowedKeys({ value: v, allowedKeys: withTransform ? ['imageId', 'transformId'] : ['imageId'], path: p, errorFactory });
    if (b) return b;
    if (hasOwn(v, 'imageId') && !isNonEmptyString(v.imageId)) return failAt(errorFactory, `${p}.imageId`, ' must be a non-empty string when provided');
    if (hasOwn(v, 'transformId') && !isNonEmptyString(v.transformId)) return failAt(errorFactory, `${p}.transformId`, ' must be a non-empty string when provided');
  }
  return undefined;
}

const ANIMATION_PREVIEW_SLOTS = { background: false, target: true, outgoing: true, incoming: true };
const TRANSFORM_PREVIEW_SLOTS = { background: false, target: false };

/** The preview object of an animation: background {imageId?}, target/outgoing/incoming {imageId?, transformId?}. */
export function validateAnimationPreview({ value, path, errorFactory }) {
  return validatePreviewSlots(value, path, errorFactory, ANIMATION_PREVIEW_SLOTS);
}

/** The preview object of a transform: background and target, each {imageId?}. */
export function validateTransformPreview({ value, path, errorFactory }) {
  return validatePreviewSlots(value, path, errorFactory, TRANSFORM_PREVIEW_SLOTS);
}

/** Non-empty after trimming (names: blank strings count as empty). */
export function isNonBlankString(value) {
  return typeof value === 'string' && value.trim().length > 0;
}
