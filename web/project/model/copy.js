// Own-property deep copy of plain JSON-like data (objects, arrays, primitives).
//
// The repository document is copied once per command batch, so this is on the
// hot path: a plain recursive walk is the fastest form in V8. Documents come
// from storage and from other machines, so two rules hold: only own enumerable
// properties are read, and every key is written as an own data property
// (a key "__proto__" stays a plain key and never changes a prototype). Past
// RECURSION_LIMIT levels the copy continues with an explicit stack, so hostile
// nesting cannot exhaust the call stack. Any cycle is deeper than that limit,
// so only the explicit-stack part keeps the set of open nodes: meeting an
// open node again throws (code "circular_value") instead of copying forever.
import { deepFreeze, isNonEmptyString, isPlainObject } from '../../values/values.js';

const RECURSION_LIMIT = 400;
const hasOwn = Object.hasOwn;

/**
 * Writes `value` under `key` as an own property, even for "__proto__".
 * @param {object} target
 * @param {string} key
 * @param {unknown} value
 */
export function defineOwn(target, key, value) {
  if (key === '__proto__') {
    Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
  } else {
    target[key] = value;
  }
}

function copyRecursive(value, depth) {
  if (typeof value !== 'object' || value === null) return value;
  if (depth > RECURSION_LIMIT) return copyIterative(value);
  if (Array.isArray(value)) {
    const n = value.length;
    const out = new Array(n);
    for (let i = 0; i < n; i += 1) {
      const v = value[i];
      out[i] = typeof v === 'object' && v !== null ? copyRecursive(v, depth + 1) : v;
    }
    return out;
  }
  const out = {};
  for (const key in value) {
    if (!hasOwn(value, key)) continue;
    const v = value[key];
    const c = typeof v === 'object' && v !== null ? copyRecursive(v, depth + 1) : v;
    if (key === '__proto__') defineOwn(out, key, c);
    else out[key] = c;
  }
  return out;
}

// The same walk as copyRecursive, freezing every new node once it is filled
// (one pass; freezing a finished copy in a second walk costs about twice as much).
function copyFrozenRecursive(value, depth) {
  if (depth > RECURSION_LIMIT) return deepFreeze(copyIterative(value));
  if (Array.isArray(value)) {
    const n = value.length;
    const out = new Array(n);
    for (let i = 0; i < n; i += 1) {
      const v = value[i];
      out[i] = typeof v === 'object' && v !== null ? copyFrozenRecursive(v, depth + 1) : v;
    }
    return Object.freeze(out);
  }
  const out = {};
  for (const key in value) {
    if (!hasOwn(value, key)) continue;
    const v = value[key];
    const c = typeof v === 'object' && v !== null ? copyFrozenRecursive(v, depth + 1) : v;
    if (key === '__proto__') defineOwn(out, key, c);
    else out[key] = c;
  }
  return Object.freeze(out);
}

const CLOSE = Symbol('close');

/** The error of a value that contains itself; its `code` is "circular_value". */
export function circularValueError() {
  const error = new Error('value contains a circular reference');
  error.code = 'circular_value';
  return error;
}

function copyIterative(root) {
  const rootCopy = Array.isArray(root) ? new Array(root.length) : {};
  const stack = [root, rootCopy];
  const open = new Set();
  while (stack.length > 0) {
    const target = stack.pop();
    const source = stack.pop();
    if (target === CLOSE) {
      open.delete(source);
      continue;
    }
    if (open.has(source)) throw circularValueError();
    open.add(source);
    stack.push(source, CLOSE);
    if (Array.isArray(source)) {
      for (let i = 0; i < source.length; i += 1) {
        const v = source[i];
        if (typeof v === 'object' && v !== null) {
          const c = Array.isArray(v) ? new Array(v.length) : {};
          target[i] = c;
          stack.push(v, c);
        } else {
          target[i] = v;
        }
      }
    } else {
      for (const key in source) {
        if (!hasOwn(source, key)) continue;
        const v = source[key];
        if (typeof v === 'object' && v !== null) {
          const c = Array.isArray(v) ? new Array(v.length) : {};
          defineOwn(target, key, c);
          stack.push(v, c);
        } else {
          defineOwn(target, key, v);
        }
      }
    }
  }
  return rootCopy;
}

/**
 * Deep copy of plain data through own enumerable properties only.
 * @throws {Error} code "circular_value" when the value contains itself
 * @template T
 * @param {T} value
 * @returns {T}
 */
export function deepCopy(value) {
  return copyRecursive(value, 0);
}

/**
 * Deep copy as deepCopy, with every copied object and array frozen.
 * @throws {Error} code "circular_value" when the value contains itself
 * @template T
 * @param {T} value
 * @returns {T}
 */
export function deepCopyFrozen(value) {
  return typeof value === 'object' && value !== null ? copyFrozenRecursive(value, 0) : value;
}

export { isPlainObject, isNonEmptyString, deepFreeze };

/**
 * Own-property read: the value under `key` when `object` owns it, else undefined.
 * @param {unknown} object
 * @param {string} key
 */
export function ownGet(object, key) {
  return typeof object === 'object' && object !== null && hasOwn(object, key) ? object[key] : undefined;
}

/**
 * True when `object` is an object owning `key`.
 * @param {unknown} object
 * @param {string} key
 */
export function ownHas(object, key) {
  return typeof object === 'object' && object !== null && hasOwn(object, key);
}

/** Finite number test. */
export function isFiniteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

