// Widths of the resizable side panel: the stored width's key, the start
// width, limits given in px, % of the parent or vw of the window, and the
// width while dragging the handle.

export const FALLBACK_MIN = 200;
export const FALLBACK_MAX = 600;

const PLAIN_PX = /^\s*(\d+(?:\.\d+)?)\s*(px)?\s*$/;

/** "resizablePanel." + the panel type in camel case + "Width". */
export function widthConfigKey(panelType) {
  const camel = String(panelType ?? '').replace(/-([a-z0-9])/g, (_, c) => c.toUpperCase());
  return `resizablePanel.${camel}Width`;
}

/** The pixel number of a plain number or "<n>px" text, else null. */
export function plainPixels(v) {
  if (typeof v === 'number') return Number.isFinite(v) ? v : null;
  const m = typeof v === 'string' ? PLAIN_PX.exec(v) : null;
  return m ? Number(m[1]) : null;
}

/** A limit in pixels: px, % of the parent width, vw of the window width; else the fallback. */
export function limitPixels(v, { parentWidth, windowWidth, fallback }) {
  const px = plainPixels(v);
  if (px !== null) return px;
  const m = typeof v === 'string' ? /^\s*(\d+(?:\.\d+)?)\s*(%|vw)\s*$/.exec(v) : null;
  if (!m) return fallback;
  const base = m[2] === '%' ? parentWidth : windowWidth;
  return Number.isFinite(base) ? (Number(m[1]) / 100) * base : fallback;
}

/** CSS text of a limit: pixel numbers become "px" values, other text is kept. */
export function cssLength(v, fallback) {
  const px = plainPixels(v);
  if (px !== null) return `${px}px`;
  return typeof v === 'string' && v.trim() !== '' ? v.trim() : `${fallback}px`;
}

const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), Math.max(lo, hi));

/**
 * The width before mount: the stored value when `w` is a plain pixel value and
 * the stored value a finite number, else `w`; clamped to pixel limits.
 * Returns CSS text.
 */
export function initialWidth({ w = '280', minW = FALLBACK_MIN, maxW = FALLBACK_MAX, stored }) {
  const plain = plainPixels(w ?? '280');
  if (plain === null) return String(w);
  const start = typeof stored === 'number' && Number.isFinite(stored) ? stored : plain;
  const lo = plainPixels(minW);
  const hi = plainPixels(maxW);
  return `${clamp(start, lo ?? -Infinity, hi ?? Infinity)}px`;
}

/** The width while the handle moves by dx: plus dx on a right handle, minus on a left one. */
export function draggedWidth({ startWidth, dx, side, min, max }) {
  return Math.round(clamp(startWidth + (side === 'left' ? -dx : dx), min, max));
}
