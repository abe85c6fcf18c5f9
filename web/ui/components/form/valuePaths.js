// Where a form value lives: a field name is a dotted path into nested plain
// objects. Only own properties are read or written; the segments
// "__proto__", "prototype" and "constructor" read nothing and write nothing
// (names can come from project data); brackets are not supported.
import { isPlainObject as isRecord } from '../../../values/values.js';

const UNSAFE = new Set(['__proto__', 'prototype', 'constructor']);

/** The path's segments, or null when the name cannot address a value. */
export function pathSegments(name) {
  if (typeof name !== 'string' || name === '' || name.includes('[') || name.includes(']')) return null;
  const parts = name.split('.');
  if (parts.some((p) => p === '' || UNSAFE.has(p))) return null;
  return parts;
}

/**
 * The value at `name`; when a level is missing, a value stored under the
 * whole dotted name as one key.
 * @param {object} values
 * @param {string} name
 */
export function readPath(values, name) {
  const parts = pathSegments(name);
  if (!parts || !isRecord(values)) return undefined;
  let cur = values;
  for (const p of parts) {
    if (!isRecord(cur) || !Object.hasOwn(cur, p)) return Object.hasOwn(values, name) ? values[name] : undefined;
    cur = cur[p];
  }
  return cur;
}

/** A plain copy of a value (plain objects and arrays copied, anything else kept). */
export function copyValue(v) {
  if (Array.isArray(v)) return v.map(copyValue);
  if (isRecord(v)) {
    const o = {};
    for (const k of Object.keys(v)) if (!UNSAFE.has(k)) o[k] = copyValue(v[k]);
    return o;
  }
  return v;
}

/**
 * A copy of `values` with `value` written at `name`: missing levels (or
 * levels that are no objects) become new plain objects, and a single key
 * holding the whole dotted name is removed first. An unusable name leaves
 * the values as they were.
 * @param {object} values
 * @param {string} name
 * @param {unknown} value
 * @returns {object}
 */
export function writePath(values, name, value) {
  const parts = pathSegments(name);
  const out = copyValue(isRecord(values) ? values : {});
  if (!parts) return out;
  if (parts.length > 1) delete out[name];
  let cur = out;
  for (const p of parts.slice(0, -1)) {
    if (!isRecord(cur[p]) || !Object.hasOwn(cur, p)) cur[p] = {};
    cur = cur[p];
  }
  cur[parts[parts.length - 1]] = copyValue(value);
  return out;
}

/** Dotted keys of `values` turned into nested objects, in key order. */
export function expandPaths(values) {
  let out = {};
  if (!isRecord(values)) return out;
  for (const k of Object.keys(values)) out = writePath(out, k, values[k]);
  return out;
}
