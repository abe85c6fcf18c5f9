// Change notes on lists: a list made from another by replacing a few entries
// (a keystroke's new lines) can say which, so the props comparison of a child
// that held the other list reads only those entries instead of the whole list.
//
// A note is a promise: every entry outside it is the very object of the base
// list. A note that leaves out a replaced entry hides that change from the
// child, so only code that replaced the entries itself writes one.

const notes = new WeakMap();

// how many notes back a comparison follows before it walks the list
const MAX_CHAIN = 16;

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
  notes.set(next, { base, indices: [...indices] });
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
  const out = [];
  let list = next;
  for (let hops = 0; hops < MAX_CHAIN && list !== base; hops += 1) {
    const note = notes.get(list);
    if (!note || note.base.length !== next.length) return undefined;
    out.push(...note.indices);
    list = note.base;
  }
  return list === base ? out : undefined;
}
