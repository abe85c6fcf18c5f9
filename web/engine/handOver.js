// What the engine hands to the renderer: every render state is built afresh,
// so before it leaves, each part equal to the same part of the state handed
// over before is replaced by that earlier object. Unchanged elements then keep
// their identity from render to render, and the renderer skips them without a
// look inside. Nothing is changed in place: a part that differs is a new
// object, and both states stay as they were.
//
// Every new list of the same length as the earlier one at its place carries a
// change note (`web/values/changes.js`): the places whose items are not the
// earlier objects, and for each changed record of the same keys as the one at
// its place before, the keys whose values are not (equal keys of changed
// places in a row given as one array, so that a reader checks them once). A
// list whose length changed carries none. The renderer follows the notes to
// the changed parts without walking the rest.
//
// Equality is the renderer's: own enumerable string keys, values by
// `Object.is`. Only plain objects and arrays are shared, and only with one of
// the same prototype; anything else passes on as built. Lists are matched
// item by item, by `id` where an item moved.
// Cost: one walk over the new state, and new objects only along what changed.

import { noteChange } from '../values/changes.js';

const isPlain = (value) => {
  if (value === null || typeof value !== 'object') return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null || Array.isArray(value);
};

const idOf = (item) => (item !== null && typeof item === 'object' && Object.hasOwn(item, 'id') ? item.id : undefined);

// the keys that differ of the record shareRecord built last (null: its keys changed)
let differingKeys = null;

const sameItems = (a, b) => {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
};

function shareList(prev, next) {
  const aligned = prev.length === next.length;
  let out = aligned ? null : new Array(next.length);
  let places = null;
  let keys = null;
  let byId = null;
  let lastKeys = null;
  for (let i = 0; i < next.length; i += 1) {
    const item = next[i];
    let before = prev[i];
    const id = idOf(item);
    if (id !== undefined && idOf(before) !== id) {
      byId ??= new Map(prev.map((p) => [idOf(p), p]).filter(([key]) => key !== undefined).reverse());
      before = byId.get(id);
    }
    differingKeys = null;
    const value = share(before, item);
    const itemKeys = before === prev[i] ? differingKeys : null;
    if (out === null) {
      if (value === prev[i]) continue;
      // the first difference: the items before it were the earlier ones
      out = new Array(next.length);
      for (let j = 0; j < i; j += 1) out[j] = prev[j];
      places = [];
      keys = [];
    }
    out[i] = value;
    if (places !== null && value !== prev[i]) {
      places.push(i);
      // the same keys as the place noted before: that array again, so a reader checks it once
      if (itemKeys !== null && lastKeys !== null && sameItems(itemKeys, lastKeys)) keys.push(lastKeys);
      else {
        if (itemKeys !== null) lastKeys = itemKeys;
        keys.push(itemKeys);
      }
    }
  }
  if (out !== null && aligned) noteChange(out, prev, places, keys);
  differingKeys = null;
  return out ?? prev;
}

function put(record, key, value) {
  // a key that names the prototype is kept as plain data
  if (key === '__proto__') Object.defineProperty(record, key, { value, enumerable: true, writable: true, configurable: true });
  else record[key] = value;
}

function shareRecord(prev, next) {
  const keys = Object.keys(next);
  const fresh = () => Object.create(Object.getPrototypeOf(next));
  let sameKeys = keys.length === Object.keys(prev).length;
  let differing = null;
  let out = sameKeys ? null : fresh();
  for (let i = 0; i < keys.length; i += 1) {
    const key = keys[i];
    const had = Object.hasOwn(prev, key);
    const value = had ? share(prev[key], next[key]) : next[key];
    if (!had) sameKeys = false;
    else if (value !== prev[key]) (differing ??= []).push(key);
    if (out === null) {
      if (had && value === prev[key]) continue;
      out = fresh();
      for (let j = 0; j < i; j += 1) put(out, keys[j], prev[keys[j]]);
    }
    put(out, key, value);
  }
  differingKeys = sameKeys ? differing ?? [] : null;
  return out ?? prev;
}

function share(prev, next) {
  if (Object.is(prev, next)) return prev;
  if (!isPlain(prev) || !isPlain(next) || Object.getPrototypeOf(prev) !== Object.getPrototypeOf(next)) return next;
  return Array.isArray(next) ? shareList(prev, next) : shareRecord(prev, next);
}

/**
 * `next` with every part that equals the same part of `prev` replaced by
 * `prev`'s object; the result is always a new top-level record, without a
 * change note (the engine stamps it after).
 * @param {object | null | undefined} prev  the state handed over before
 * @param {object} next  the state just built
 * @returns {object}
 */
export function keepUnchangedParts(prev, next) {
  if (!isPlain(prev) || !isPlain(next) || Array.isArray(next)) return next;
  if (Object.getPrototypeOf(prev) !== Object.getPrototypeOf(next)) return next;
  const top = Object.create(Object.getPrototypeOf(next));
  for (const key of Object.keys(next)) put(top, key, Object.hasOwn(prev, key) ? share(prev[key], next[key]) : next[key]);
  return top;
}
