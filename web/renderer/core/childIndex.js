// Finding an element's display object among its parent's children. Every
// element update looks its object up by label, and the display library's own
// lookup walks the children, so a frame of N updates would cost N x N. The
// index here answers in constant time with the walk's answer: it follows
// additions and removals through the container's own events and renames
// through the children's labels; a label held by several children, a miss, or
// a parent without events falls back to the walk.
//
// Renames are seen through one `label` accessor on the display library's
// container prototype (`watchLabelsOn`): an accessor on each child would turn
// every child into a slow dictionary-mode object for the engine. A child that
// already holds a label of its own (made before the accessor was installed)
// gets an accessor of its own instead.

const INDEX = Symbol('quillGraphics.childIndex');
const WATCHED = Symbol('quillGraphics.labelWatched');
const SHARED = Symbol('quillGraphics.sharedLabel');
const LABEL = Symbol('quillGraphics.label');

/** A rename makes the parent's index start over. */
function renamed(child) {
  const index = child.parent?.[INDEX];
  if (index) index.map = null;
}

/**
 * Moves `label` of a prototype (a plain data property, as the display
 * library's containers have it) behind an accessor that tells the index of
 * renames. Objects made afterwards keep their label in a plain own property.
 * @param {object} prototype
 */
export function watchLabelsOn(prototype) {
  if (Object.hasOwn(prototype, LABEL)) return;
  const descriptor = Object.getOwnPropertyDescriptor(prototype, 'label');
  if (descriptor && !('value' in descriptor && descriptor.writable && descriptor.configurable)) return;
  Object.defineProperty(prototype, LABEL, { value: descriptor ? descriptor.value : undefined, writable: true });
  Object.defineProperty(prototype, 'label', {
    configurable: true,
    enumerable: descriptor ? descriptor.enumerable : true,
    get() { return this[LABEL]; },
    set(next) {
      if (next === this[LABEL] && Object.hasOwn(this, LABEL)) return;
      this[LABEL] = next;
      renamed(this);
    },
  });
}

function linear(parent, label) {
  if (typeof parent.getChildByLabel === 'function') return parent.getChildByLabel(label);
  return (parent.children ?? []).find((child) => child.label === label) ?? null;
}

/** A renamed child makes its parent's index start over. */
function watchLabel(child) {
  if (child[WATCHED] || (!Object.hasOwn(child, 'label') && LABEL in child)) return;
  let value = child.label;
  Object.defineProperty(child, WATCHED, { value: true });
  Object.defineProperty(child, 'label', {
    configurable: true,
    enumerable: true,
    get: () => value,
    set(next) {
      if (next === value) return;
      value = next;
      renamed(child);
    },
  });
}

function enter(map, child) {
  watchLabel(child);
  const label = child.label;
  const entry = map.get(label);
  if (entry !== child) map.set(label, entry === undefined ? child : SHARED);
}

function indexOf(parent) {
  let index = parent[INDEX];
  if (!index) {
    index = { map: null, pending: [] };
    Object.defineProperty(parent, INDEX, { value: index, configurable: true });
    // joiners are indexed on the next lookup, under the label they have by then
    parent.on('childAdded', (child) => { if (index.map) index.pending.push(child); });
    parent.on('childRemoved', (child) => {
      if (!index.map) return;
      const entry = index.map.get(child.label);
      if (entry === child) index.map.delete(child.label);
      else if (entry === SHARED) index.map = null;
    });
  }
  if (!index.map) {
    index.map = new Map();
    index.pending = [];
    for (const child of parent.children) enter(index.map, child);
  } else if (index.pending.length > 0) {
    for (const child of index.pending) if (child.parent === parent) enter(index.map, child);
    index.pending = [];
  }
  return index;
}

/**
 * The first child of `parent` whose label is `label`, or null.
 * @param {{children?: object[], getChildByLabel?: Function, on?: Function}} parent
 * @param {string} label
 */
export function childByLabel(parent, label) {
  if (!parent || typeof parent.on !== 'function' || !Array.isArray(parent.children)) return linear(parent, label);
  const index = indexOf(parent);
  const entry = index.map.get(label);
  if (entry === undefined || entry === SHARED) return linear(parent, label);
  if (entry.parent === parent) return entry;
  index.map = null;
  return linear(parent, label);
}
