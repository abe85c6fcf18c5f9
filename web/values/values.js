// Predicates and freezing for plain values (JSON-like data), below every
// layer of the front end: anything may import this module, and it imports
// nothing.

/**
 * Any object that is not an array (class instances included).
 * @param {unknown} value
 * @returns {value is Record<string, any>}
 */
export function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/**
 * An object whose prototype is Object.prototype or null: an object literal or
 * a dictionary, never an array, a class instance or a host object.
 * @param {unknown} value
 * @returns {value is Record<string, any>}
 */
export function isPlainProtoObject(value) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

/** @param {unknown} value @returns {value is string} */
export function isNonEmptyString(value) {
  return typeof value === 'string' && value.length > 0;
}

/**
 * Freezes plain data all the way down (explicit stack, so deep nesting is
 * fine) and returns it. An object already frozen is taken as frozen below.
 * @template T
 * @param {T} value
 * @returns {T}
 */
export function deepFreeze(value) {
  if (typeof value !== 'object' || value === null) return value;
  const stack = [value];
  while (stack.length > 0) {
    const node = stack.pop();
    if (Object.isFrozen(node)) continue;
    Object.freeze(node);
    for (const key of Object.keys(node)) {
      const v = node[key];
      if (typeof v === 'object' && v !== null && !Object.isFrozen(v)) stack.push(v);
    }
  }
  return value;
}

// Deep frozen values never change, so the answer is kept; a frozen object whose
// children are deep frozen stays so for good.
const deepFrozen = new WeakSet();

/** True when the value and everything below it is frozen (primitives are). */
export function isDeepFrozen(value) {
  if (value === null || typeof value !== 'object') return true;
  if (deepFrozen.has(value)) return true;
  if (!Object.isFrozen(value)) return false;
  return checkFrozen(value, new Set());
}

function checkFrozen(value, open) {
  if (value === null || typeof value !== 'object' || deepFrozen.has(value)) return true;
  // a value that contains itself is never taken as shared data
  if (!Object.isFrozen(value) || open.has(value)) return false;
  open.add(value);
  for (const key of Object.keys(value)) {
    if (!checkFrozen(value[key], open)) return false;
  }
  open.delete(value);
  deepFrozen.add(value);
  return true;
}

