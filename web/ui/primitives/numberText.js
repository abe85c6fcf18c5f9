// Text rules of the number input: what a typed text reports and what is
// written back. While typing, a number that more digits could still bring
// into range stays as typed and reports nothing, so "15" can be typed under a
// minimum of 10; the change event clamps it.

/** A bound attribute as a number, or null when absent or not a number. */
export function bound(raw) {
  if (raw === null || raw === undefined || String(raw).trim() === '') return null;
  const n = Number(raw);
  return Number.isFinite(n) ? n : null;
}

/** `n` clamped to the bounds that are set. */
export function clamp(n, min, max) {
  let v = n;
  if (min !== null && v < min) v = min;
  if (max !== null && v > max) v = max;
  return v;
}

/**
 * The control's text for a `value` attribute: empty unless it is a number,
 * which is clamped.
 */
export function textForValue(raw, min, max) {
  if (raw === null || raw === undefined || String(raw).trim() === '') return '';
  const n = Number(raw);
  return Number.isFinite(n) ? String(clamp(n, min, max)) : '';
}

/**
 * What one input or change event of the control does.
 * @param {{ text: string, badInput: boolean, min: number|null, max: number|null, committing: boolean }} o
 * @returns {{ report: boolean, value?: number|null, write?: string }}
 *   `report`: send the event with `value`; `write`: text to put back into the control
 */
export function numberEvent({ text, badInput, min, max, committing }) {
  if (badInput) return { report: false };
  if (text.trim() === '') return { report: true, value: null };
  const n = Number(text);
  if (!Number.isFinite(n)) return { report: false };
  if (!committing) {
    const reachable = (min !== null && n >= 0 && n < min) || (max !== null && n <= 0 && n > max);
    if (reachable) return { report: false };
  }
  const v = clamp(n, min, max);
  return { report: true, value: v, write: String(v) };
}
