// What the engine hands to the renderer: every render state is built afresh,
// so before it leaves, each part equal to the same part of the state handed
// over before is replaced by that earlier object. Unchanged elements then keep
// their identity from render to render, and the renderer skips them without a
// look inside. Nothing is changed in place: a part that differs is a new
// object, and both states stay as they were.
//
// Equality is the renderer's: own enumerable string keys, values by
// `Object.is`. Only plain objects and arrays are shared, and only with one of
// the same prototype; anything else passes on as built. Lists are matched
// item by item, by `id` where an item moved.
// Cost: one walk over the new state, and new objects only along what changed.

const isPlain = (value) => {
  if (value === null || typeof value !== 'object') return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null || Array.isArray(value);
};

const idOf = (item) => (item !== null && typeof item === 'object' && Object.hasOwn(item, 'id') ? item.id : undefined);

function shareList(prev, next) {
  let out = prev.length === next.length ? null : new Array(next.length);
  let byId = null;
  for (let i = 0; i < next.length; i += 1) {
    const item = next[i];
    let before = prev[i];
    const id = idOf(item);
    if (id !== undefined && idOf(before) !== id) {
      byId ??= new Map(prev.map((p) => [idOf(p), p]).filter(([key]) => key !== undefined).reverse());
      before = byId.get(id);
    }
    const value = share(before, item);
    if (out === null) {
      if (value === prev[i]) continue;
      // the first difference: the items before it were the earlier ones
      out = new Array(next.length);
      for (let j = 0; j < i; j += 1) out[j] = prev[j];
    }
    out[i] = value;
  }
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
  let out = keys.length === Object.keys(prev).length ? null : fresh();
  for (let i = 0; i < keys.length; i += 1) {
    const key = keys[i];
    const had = Object.hasOwn(prev, key);
    const value = had ? share(prev[key], next[key]) : next[key];
    if (out === null) {
      if (had && value === prev[key]) continue;
      out = fresh();
      for (let j = 0; j < i; j += 1) put(out, keys[j], prev[keys[j]]);
    }
    put(out, key, value);
  }
  return out ?? prev;
}

function share(prev, next) {
  if (Object.is(prev, next)) return prev;
  if (!isPlain(prev) || !isPlain(next) || Object.getPrototypeOf(prev) !== Object.getPrototypeOf(next)) return next;
  return Array.isArray(next) ? shareList(prev, next) : shareRecord(prev, next);
}

/**
 * `next` with every part that equals the same part of `prev` replaced by
 * `prev`'s object; the result is always a new top-level record.
 * @param {object | null | undefined} prev  the state handed over before
 * @param {object} next  the state just built
 * @returns {object}
 */
export function keepUnchangedParts(prev, next) {
  if (!isPlain(prev) || !isPlain(next) || Array.isArray(next)) return next;
  const shared = share(prev, next);
  if (shared !== prev) return shared;
  const top = Object.create(Object.getPrototypeOf(prev));
  for (const key of Object.keys(prev)) put(top, key, prev[key]);
  return top;
}
