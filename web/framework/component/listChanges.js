// Change notes on lists: a list made from another by replacing a few entries
// (a keystroke's new lines) can say which, so the props comparison of a child
// that held the other list reads only those entries instead of the whole list.
//
// A note is a promise: every entry outside it is the very object of the base
// list. A note that leaves out a replaced entry hides that change from the
// child, so only code that replaced the entries itself writes one.
//
// Unlike the hand-over's notes (`web/values/changes.js`), these follow a chain
// (the child may hold a list several edits old) and take frozen lists. A note
// names its bases by serial number, not by reference: a list noted after every
// keystroke does not keep all the lists before it alive.

const serials = new WeakMap();
// per noted list: its steps back, newest first, each {from: base serial, indices}
const notes = new WeakMap();
let serial = 0;

// how many notes back a comparison follows before it walks the list
const MAX_CHAIN = 16;

function serialOf(list) {
  let known = serials.get(list);
  if (known === undefined) {
    serial += 1;
    known = serial;
    serials.set(list, known);
  }
  return known;
}

/**
 * Notes that `next` is `base` with only the entries at `indices` replaced (the same length).
 * @template T
 * @param {T[]} next
 * @param {unknown[]} base
 * @param {Iterable<number>} indices
 * @returns {T[]} next
 */
export function noteListChange(next, base, indices) {
  if (!Array.isArray(next) || !Array.isArray(base) || next === base || next.length !== base.length) return next;
  const steps = [{ from: serialOf(base), indices: [...indices] }];
  // the base's own steps lead from lists of its length, so of this one's too
  const earlier = notes.get(base) ?? [];
  for (let i = 0; i < earlier.length && steps.length < MAX_CHAIN; i += 1) steps.push(earlier[i]);
  notes.set(next, steps);
  return next;
}

/**
 * The indices at which `next` may differ from `base`, from the notes that lead from `base` to
 * `next`; undefined when they do not (walk the list).
 * @param {unknown[]} base
 * @param {unknown[]} next
 * @returns {number[] | undefined}
 */
export function notedChanges(base, next) {
  if (!Array.isArray(base) || !Array.isArray(next) || base.length !== next.length) return undefined;
  if (base === next) return [];
  const steps = notes.get(next);
  const from = serials.get(base);
  if (steps === undefined || from === undefined) return undefined;
  const out = [];
  for (const step of steps) {
    out.push(...step.indices);
    if (step.from === from) return out;
  }
  return undefined;
}
