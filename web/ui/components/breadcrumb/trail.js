// Which breadcrumb items can be pressed, and which entries a shortened trail shows.

/** @typedef {{label?: string, id?: string, href?: string, path?: string, current?: boolean, disabled?: boolean, click?: boolean}} BreadcrumbItem */

const filled = (v) => typeof v === 'string' ? v !== '' : v !== undefined && v !== null && v !== false && String(v) !== '';

/** Neither current nor disabled, and an address, a path or `click` true. */
export function isInteractive(item) {
  if (!item || typeof item !== 'object') return false;
  if (item.current === true || item.disabled === true) return false;
  return filled(item.href) || filled(item.path) || item.click === true;
}

/** `max` as a number, from a number or text holding one; NaN otherwise. */
export const maxOf = (max) => (typeof max === 'number' ? max : typeof max === 'string' && max.trim() !== '' ? Number(max) : NaN);

/**
 * The entries of the trail: each `{ index }` of an item, or `{ ellipsis: true }`.
 * With `max` at least 3 and more items than that: the first, "...", the last max − 2.
 * @param {number} count number of items
 * @param {unknown} max
 */
export function trailEntries(count, max) {
  const m = Math.floor(maxOf(max));
  const all = Array.from({ length: count }, (_, index) => ({ index }));
  if (!(m >= 3) || count <= m) return all;
  return [all[0], { ellipsis: true }, ...all.slice(count - (m - 2))];
}
