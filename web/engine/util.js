// Small helpers shared by the engine modules: plain-data copies that also
// work on Immer drafts, own-key tests and the console warning channel.
import { isDeepFrozen, isNonEmptyString } from '../values/values.js';
export { isPlainObject as isObject } from '../values/values.js';

export const hasOwn = (value, key) => value !== null && typeof value === 'object' && Object.prototype.hasOwnProperty.call(value, key);

/** "has k": present with a value other than undefined. */
export const has = (value, key) => hasOwn(value, key) && value[key] !== undefined;

export { isNonEmptyString, isDeepFrozen };

export const isFiniteNumber = (value) => typeof value === 'number' && Number.isFinite(value);

/** Deep copy of plain data; walks drafts through their proxies, so it shares nothing with them. */
export function copy(value) {
  if (value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map(copy);
  const out = {};
  for (const key of Object.keys(value)) out[key] = copy(value[key]);
  return out;
}

/** Like `copy`, but deep frozen parts are shared: nobody can change them. */
export function copyUnlessFrozen(value) {
  if (value === null || typeof value !== 'object' || isDeepFrozen(value)) return value;
  if (Array.isArray(value)) return value.map(copyUnlessFrozen);
  const out = {};
  for (const key of Object.keys(value)) out[key] = copyUnlessFrozen(value[key]);
  return out;
}

/** Same plain data: equal primitives, arrays entry by entry, objects with the same keys in the same order. */
export function sameData(a, b) {
  if (a === b) return true;
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return Number.isNaN(a) && Number.isNaN(b);
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  for (let i = 0; i < ka.length; i += 1) {
    if (ka[i] !== kb[i] || !sameData(a[ka[i]], b[kb[i]])) return false;
  }
  return true;
}

/** JSON text with the keys of every object sorted, recursively. */
export function canonicalJson(value) {
  if (value === null || typeof value !== 'object') return JSON.stringify(value) ?? 'null';
  if (Array.isArray(value)) return '[' + value.map((v) => (v === undefined ? 'null' : canonicalJson(v))).join(',') + ']';
  const keys = Object.keys(value).filter((k) => value[k] !== undefined).sort();
  return '{' + keys.map((k) => JSON.stringify(k) + ':' + canonicalJson(value[k])).join(',') + '}';
}

export const jsonText = (value) => JSON.stringify(value);

export function warn(...args) {
  console.warn(...args);
}

export function fail(message) {
  throw new Error(message);
}
