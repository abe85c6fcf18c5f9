// The page outline's reading position: which heading is current and which
// entries above it are its ancestors.

/**
 * @param {{id: string, top: number}[]} entries in document order, with their top edges on screen
 * @param {number} offset reading position from the top
 * @returns {string|null} the lowest entry at or above the offset, else the nearest below it
 */
export function currentHeading(entries, offset) {
  let above = null;
  let below = null;
  for (const e of entries) {
    if (e.top <= offset) {
      if (!above || e.top >= above.top) above = e;
    } else if (!below || e.top < below.top) below = e;
  }
  return (above ?? below)?.id ?? null;
}

/**
 * Ids of the current entry and its ancestors: walking back, each entry of a
 * lower level than the last one taken.
 * @param {{id: string, level: number}[]} items
 * @param {string|null} currentId
 */
export function activeIds(items, currentId) {
  const i = items.findIndex((x) => x.id === currentId);
  if (i < 0) return new Set();
  const out = new Set([items[i].id]);
  let level = items[i].level;
  for (let j = i - 1; j >= 0 && level > 1; j--) {
    if (items[j].level < level) {
      out.add(items[j].id);
      level = items[j].level;
    }
  }
  return out;
}

/** The level of a scanned element: h1–h4 by tag, a `tsln-text` by `data-level` (default 1). */
export function levelOf(tag, dataLevel) {
  const m = /^h([1-4])$/i.exec(tag);
  if (m) return Number(m[1]);
  const n = Number.parseInt(dataLevel ?? '', 10);
  return Number.isFinite(n) ? n : 1;
}

/** Indentation of an entry by level. */
export const indentOf = (level) => ({ 1: 0, 2: 12, 3: 24, 4: 32 })[level] ?? 0;
