// Line actions as older editors wrote them are brought to the current shape
// before they are shown, compiled or played; event bindings carry actions in
// the same form under payload.actions.
import { BLUR_KERNEL_SIZES } from './document.js';
import { isPlainObject } from './plainValues.js';
import { mapTree } from './treeMap.js';

export const DEFAULT_BLUR_KERNEL_SIZE = 9;
const KERNEL_SIZES = BLUR_KERNEL_SIZES;

/**
 * The kernel rule: a listed size stays; another finite number goes to the
 * nearest listed size, ties to 9 first and otherwise to the smaller; null,
 * "", booleans and other non-numbers give 9.
 * @param {unknown} value
 * @returns {number}
 */
export function snapBlurKernelSize(value) {
  let n = NaN;
  if (typeof value === 'number') n = value;
  else if (typeof value === 'string' && value.trim() !== '') n = Number(value);
  if (!Number.isFinite(n)) return DEFAULT_BLUR_KERNEL_SIZE;
  if (KERNEL_SIZES.includes(n)) return n;
  let best = DEFAULT_BLUR_KERNEL_SIZE;
  for (const size of KERNEL_SIZES) {
    if (Math.abs(size - n) < Math.abs(best - n)) best = size;
  }
  return best;
}

function snapBlurOf(holder) {
  if (isPlainObject(holder.blur)) holder.blur.kernelSize = snapBlurKernelSize(holder.blur.kernelSize);
}

function fixDialogue(dialogue) {
  if (Object.hasOwn(dialogue, 'gui')) {
    if (!Object.hasOwn(dialogue, 'ui')) dialogue.ui = dialogue.gui;
    delete dialogue.gui;
  }
  if (typeof dialogue.content === 'string') dialogue.content = [{ text: dialogue.content }];
  if (dialogue.clear === true && Object.keys(dialogue).length > 1) delete dialogue.clear;
}

function fixObject(object) {
  if (isPlainObject(object.dialogue)) fixDialogue(object.dialogue);
  for (const key of ['background', 'screen']) if (isPlainObject(object[key])) snapBlurOf(object[key]);
  for (const key of ['visual', 'character']) {
    const items = object[key]?.items;
    if (isPlainObject(object[key]) && Array.isArray(items)) {
      for (const item of items) if (isPlainObject(item)) snapBlurOf(item);
    }
  }
}

function normalizeValue(value) {
  // bottom-up, so each object is fixed once its own values are
  return mapTree(value, { exit: (built) => { if (!Array.isArray(built)) fixObject(built); return built; } });
}

/**
 * A normalised deep copy of a line's actions (or of any value holding them):
 * at every depth a dialogue's legacy `gui` becomes `ui`, a text content
 * becomes one segment, a `clear` beside other keys is dropped, and blur
 * kernel sizes are snapped. Values that are not objects come back unchanged.
 * @throws {Error} code "circular_value" for a value that contains itself
 * @param {unknown} actions
 */
export function normalizeLineActions(actions) {
  return normalizeValue(actions);
}

/** @param {unknown} binding @returns {Record<string, any>} */
export function getBindingPayload(binding) {
  return isPlainObject(binding) && isPlainObject(binding.payload) ? binding.payload : {};
}

/** The normalised actions of a binding's payload ({} when none). */
export function getPayloadActions(binding) {
  return normalizeLineActions(getBindingPayload(binding).actions ?? {});
}

/** A shallow copy of the binding with its payload replaced. */
export function withPayload(binding, payload) {
  return { ...(isPlainObject(binding) ? binding : {}), payload };
}

/** A copy whose `payload` key is always present. */
export function normalizeBindingPayload(binding) {
  return withPayload(binding, getBindingPayload(binding));
}
