// The one equality every renderer comparison uses (unchanged states, element
// diffs, continued animations). Identical values are equal, NaN included; 0 and
// -0 differ. Objects compare by own enumerable string keys only, so values a
// plug-in hides beside the keys (symbols, non-enumerables) take no part.
//
// The answer for the last pair of long lists is kept: one frame compares the
// same two child lists of a changed container several times (whole state,
// element, container fields), and render states are never changed once
// handed over, so the lists' identities stand for their contents.
//
// A pair of lists one of which carries a change note against the other
// (`web/values/changes.js`) is compared at the noted places only: the note
// promises the same length and the same items everywhere else.

import { changedPlaces } from '../../values/changes.js';

const LONG = 64;
const NONE = Object.freeze({ a: null, b: null, equal: false });
let lastLong = NONE;

/**
 * @param {unknown} a
 * @param {unknown} b
 * @returns {boolean}
 */
export function deepEqual(a, b) {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  const isArray = Array.isArray(a);
  if (isArray !== Array.isArray(b)) return false;
  if (isArray) {
    const places = changedPlaces(b, a) ?? changedPlaces(a, b);
    if (places !== undefined) {
      for (let i = 0; i < places.length; i += 1) if (!deepEqual(a[places[i]], b[places[i]])) return false;
      return true;
    }
    if (a.length !== b.length) return false;
    if (a.length >= LONG && lastLong.a === a && lastLong.b === b) return lastLong.equal;
    let equal = true;
    for (let i = 0; i < a.length && equal; i += 1) equal = deepEqual(a[i], b[i]);
    if (a.length >= LONG) lastLong = { a, b, equal };
    return equal;
  }
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  for (const key of keys) {
    if (!Object.hasOwn(b, key) || !deepEqual(a[key], b[key])) return false;
  }
  return true;
}

/** Drops the kept answer: for a frame that wrote new values into lists in place. */
export function forgetLongComparison() {
  lastLong = NONE;
}

/**
 * The own enumerable keys of two records whose values differ by `deepEqual`
 * (a key that only one of them has counts), in the order first seen.
 * @param {object} a
 * @param {object} b
 * @returns {string[]}
 */
export function changedKeys(a, b) {
  const out = [];
  for (const key of Object.keys(b)) if (!Object.hasOwn(a, key) || !deepEqual(a[key], b[key])) out.push(key);
  for (const key of Object.keys(a)) if (!Object.hasOwn(b, key)) out.push(key);
  return out;
}
