// The carousel's arithmetic: on/off words, index clamping, a slide's target
// scroll position, the nearest slide, and the scroll animation's duration and easing.

const OFF_WORDS = new Set(['false', '0', 'no', 'off', 'none']);

/** `snap` and `nav`: off for the off words, on otherwise (also empty or absent). */
export const isSwitchOn = (value) => value === null || value === undefined || !OFF_WORDS.has(String(value).trim().toLowerCase());

/** `pager`: off when absent, else as the other switches. */
export const isPagerOn = (value) => value !== null && value !== undefined && isSwitchOn(value);

/** Index truncated and clamped to the slides; non-finite values give 0; no slides give 0. */
export function clampIndex(index, count) {
  if (!count) return 0;
  const n = Math.trunc(Number(index));
  if (!Number.isFinite(n)) return 0;
  return Math.min(count - 1, Math.max(0, n));
}

/**
 * Scroll offset that shows a slide at the alignment.
 * @param {{align: string, left: number, width: number, viewport: number, padStart: number, padEnd: number, maxScroll: number, current: number}} m
 */
export function targetPosition({ align, left, width, viewport, padStart, padEnd, maxScroll, current }) {
  if (!(viewport > 0) || !(width > 0)) return current;
  let t;
  if (align === 'start') t = left - padStart;
  else if (align === 'end') t = left + width - (viewport - padEnd);
  else t = left + width / 2 - (padStart + (viewport - padStart - padEnd) / 2);
  return Math.min(Math.max(0, maxScroll), Math.max(0, t));
}

/** Index of the target nearest to the offset; the earlier one wins a tie. */
export function nearestIndex(targets, offset) {
  let best = 0;
  for (let i = 1; i < targets.length; i++) if (Math.abs(targets[i] - offset) < Math.abs(targets[best] - offset)) best = i;
  return best;
}

/** Animation duration in milliseconds for a distance in pixels. */
export const scrollDuration = (distance) => Math.min(720, Math.max(420, Math.abs(distance) * 0.35));

/** Ease in and out (quadratic), t from 0 to 1. */
export const easeInOut = (t) => (t < 0.5 ? 2 * t * t : 1 - (-2 * t + 2) ** 2 / 2);
