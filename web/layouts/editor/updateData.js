// What an element edit sends: the edited element diffed against the stored
// one. A top-level change goes as a patch; a removal or a change below the
// top level sends the whole element with `replace`, because the element
// update merges patches at the top level only.
import { isDeepStrictEqualJson } from './jsonEqual.js';
import { cloneJson, isPlainObject } from '../../project/model/plainValues.js';

export const INTERACTION_KEYS = Object.freeze(['click', 'rightClick', 'scrollUp', 'scrollDown', 'change']);

/** A copy whose present interaction keys each carry a `payload` object. */
export function normalizeInteractionKeys(element) {
  const next = { ...element };
  for (const key of INTERACTION_KEYS) {
    if (!Object.hasOwn(next, key)) continue;
    const binding = isPlainObject(next[key]) ? next[key] : {};
    next[key] = { ...binding, payload: isPlainObject(binding.payload) ? binding.payload : {} };
  }
  return next;
}

/**
 * The difference of two elements, recursively over plain objects.
 * @returns {{ patch: object, hasChanges: boolean, hasNestedChanges: boolean, requiresReplace: boolean }}
 */
export function diffElementFields(current, updated) {
  const out = { patch: {}, hasChanges: false, hasNestedChanges: false, requiresReplace: false };
  for (const key of Object.keys(current)) if (!Object.hasOwn(updated, key)) out.requiresReplace = true;
  for (const key of Object.keys(updated)) {
    const next = updated[key];
    if (!Object.hasOwn(current, key)) {
      out.patch[key] = cloneJson(next);
      out.hasChanges = true;
      continue;
    }
    const prev = current[key];
    if (isDeepStrictEqualJson(prev, next)) continue;
    if (isPlainObject(prev) && isPlainObject(next)) {
      const inner = diffElementFields(prev, next);
      if (inner.requiresReplace) out.requiresReplace = true;
      if (inner.hasChanges) {
        out.patch[key] = inner.patch;
        out.hasChanges = true;
        out.hasNestedChanges = true;
      }
      continue;
    }
    out.patch[key] = cloneJson(next);
    out.hasChanges = true;
  }
  return out;
}

/**
 * The element update for an edit, or {hasChanges: false} when nothing differs.
 * @param {object} current the stored element (with its id)
 * @param {object} updated the edited element (with its id)
 * @param {boolean} [replace] asked for by the caller
 * @returns {{ hasChanges: false } | { hasChanges: true, data: object, replace: boolean }}
 */
export function buildElementUpdateData(current, updated, replace) {
  const stored = normalizeInteractionKeys(current);
  const edited = normalizeInteractionKeys(updated);
  const diff = diffElementFields(stored, edited);
  if (!diff.hasChanges && !diff.requiresReplace) return { hasChanges: false };
  const whole = replace === true || diff.requiresReplace || diff.hasNestedChanges;
  if (!whole) return { hasChanges: true, replace: false, data: diff.patch };
  const { id, ...data } = cloneJson(edited);
  return { hasChanges: true, replace: true, data };
}
