// Small shape tests and the error type shared by the render-state validators.
// Render states carry author data, so every lookup is an own-property lookup.
import { isNonEmptyString, isPlainObject as isObject } from '../../values/values.js';

/** Stable code of every render-state validation failure. */
export const INVALID_RENDER_STATE = 'invalid_render_state';

/**
 * Throws an Error whose message is exactly `message`.
 * @param {string} message
 * @param {string} [code]
 * @returns {never}
 */
export function fail(message, code = INVALID_RENDER_STATE) {
  const error = new Error(message);
  error.code = code;
  throw error;
}

export { isNonEmptyString, isObject };

export function isFiniteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

/** Own property that is present and not undefined. */
export function has(object, key) {
  return Object.hasOwn(object, key) && object[key] !== undefined;
}

/** Own property value, or undefined (never reaches the prototype chain). */
export function own(object, key) {
  return Object.hasOwn(object, key) ? object[key] : undefined;
}

/** Copies JSON-like data so that parsed forms never share structure with input. */
export function copyData(value) {
  if (Array.isArray(value)) return value.map(copyData);
  if (isObject(value)) return Object.fromEntries(Object.keys(value).map((k) => [k, copyData(value[k])]));
  return value;
}
