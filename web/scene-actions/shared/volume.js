// The volume of music and sound effects: 0..100, with values from the older
// 0..1000 scale brought down.
export const DEFAULT_VOLUME = 75;

/**
 * @param {unknown} value
 * @returns {number} a whole number 0..100; 75 for anything not a finite number
 */
export function normalizeVolume(value) {
  let n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  if (!Number.isFinite(n)) return DEFAULT_VOLUME;
  if (n > 100) n /= 10;
  return Math.min(100, Math.max(0, Math.round(n)));
}
