// Errors of the sync library: thrown with a stable `code`, plus small helpers
// shared by its modules (deep copies, plain-object tests, safe callbacks).
import { isNonEmptyString, isPlainProtoObject as isPlainObject } from '../values/values.js';

/**
 * @param {string} message
 * @param {string} [code]
 * @param {Record<string, unknown>} [extra]
 */
export function syncError(message, code, extra) {
  const err = new Error(message);
  if (code !== undefined) /** @type {any} */ (err).code = code;
  if (extra) Object.assign(err, extra);
  return err;
}

export { isPlainObject, isNonEmptyString };

/** Deep copy of JSON-like data (undefined stays undefined). */
export function clone(value) {
  if (value === undefined) return undefined;
  return structuredClone(value);
}

export function isPositiveInteger(value) {
  return Number.isInteger(value) && value > 0;
}

/** Calls a user callback; a throw or failed promise goes to the global report. */
export function callSafely(fn, ...args) {
  if (typeof fn !== 'function') return;
  try {
    const r = fn(...args);
    if (r && typeof r.then === 'function') r.then(undefined, reportError);
  } catch (err) {
    reportError(err);
  }
}

function reportError(err) {
  const report = /** @type {any} */ (globalThis).reportError;
  if (typeof report === 'function') {
    try {
      report(err);
    } catch {
      // nothing left to tell
    }
  }
}

export function errorMessage(err) {
  if (err && typeof err === 'object' && typeof err.message === 'string') return err.message;
  return String(err);
}
