// The outer checks of a render state: its shape, the refused `transitions`
// key and the four lists. Returns a shallow copy with absent (or null) lists
// as empty arrays; any other key is carried along untouched.

import { fail, isObject, own } from './shape.js';

const LISTS = ['elements', 'animations', 'audio', 'audioEffects'];

/**
 * @param {unknown} state  undefined counts as an empty state
 * @returns {object}
 */
export function checkEnvelope(state) {
  if (state === undefined) state = {};
  if (!isObject(state)) fail('Input error: render state must be an object.');
  if (Object.hasOwn(state, 'transitions')) {
    fail('Input error: `transitions` is no longer supported. Use `animations` instead.');
  }
  const out = { ...state };
  for (const key of LISTS) {
    const value = own(state, key);
    out[key] = value === undefined || value === null ? [] : value;
  }
  for (const key of LISTS) if (!Array.isArray(out[key])) fail(`Input error: \`${key}\` must be an array.`);
  return out;
}
