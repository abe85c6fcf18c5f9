// Change notes on lists: a list built to replace an earlier one of the same
// length may carry a note naming the places where its items may differ from
// the earlier list's, and for each such place, when the two items are records
// with the same keys, the keys whose values may differ. Whoever compares the
// two lists looks at those places (and keys) only.
//
// A note on `next` against `before` promises: the same length, and at every
// place not named the same item by `Object.is`; where `keys[n]` is an array,
// the items at `places[n]` have the same own enumerable keys and the same
// values by `Object.is` at every key not in it. Named places and keys may
// turn out equal. Notes are only written on lists that are never changed
// afterwards, nor are their keys arrays, which places may share; a list
// without a note promises nothing.
//
// The note hangs on the list under a symbol, not enumerable, so copies and
// comparisons by keys never see it. It names the earlier list by a serial
// number, not by reference: a chain of states does not keep every state
// before it alive.

const NOTE = Symbol('changeNote');
let serial = 0;

/** The list's serial number, given on first use (0 for one that cannot take one). */
function serialOf(list) {
  let note = list[NOTE];
  if (note === undefined) {
    if (!Object.isExtensible(list)) return 0;
    note = { serial: (serial += 1), from: 0, places: null, keys: null };
    Object.defineProperty(list, NOTE, { value: note });
  }
  return note.serial;
}

/**
 * @param {unknown[]} next  the new list (never changed afterwards)
 * @param {unknown[]} before  the list it replaces, of the same length
 * @param {number[]} places  ascending places where the items may differ
 * @param {Array<string[] | null>} [keys]  per place, the keys that may differ (null: unknown)
 */
export function noteChange(next, before, places, keys = null) {
  Object.defineProperty(next, NOTE, { value: { serial: (serial += 1), from: serialOf(before), places, keys } });
}

/**
 * The note of `next` when it replaces `before` (else undefined): its places,
 * and per place the keys that may differ (`keys` null, or an entry null, where unknown).
 * @param {unknown} next
 * @param {unknown} before
 * @returns {{places: number[], keys: Array<string[] | null> | null} | undefined}
 */
export function changeOf(next, before) {
  if (!Array.isArray(next) || !Array.isArray(before)) return undefined;
  const note = next[NOTE];
  if (note === undefined || note.places === null || note.from === 0) return undefined;
  const was = before[NOTE];
  return was !== undefined && was.serial === note.from ? note : undefined;
}

/** The places of a list's note against `before`, or undefined. */
export function changedPlaces(next, before) {
  return changeOf(next, before)?.places;
}
