// The line-advance guard: the engine's report of a new line moves the editor's
// selection only when the author clicked or scrolled the preview just before,
// towards that line, and has not moved the selection since. Pure.
import { isNonEmptyString as isId } from '../../values/values.js';
export const GUARD_WINDOW_MS = 1200;

/**
 * The guard for an input in a direction, or null (no selection, or no line
 * that way).
 * @param {'next'|'previous'} direction
 * @param {{lineIds: string[], sectionId?: string, lineId?: string, now: number}} at
 * @returns {{expectedLineId: string, expiresAt: number, lineIdAtInput: string, sectionIdAtInput?: string} | null}
 */
export function armGuard(direction, { lineIds, sectionId, lineId, now }) {
  const ids = Array.isArray(lineIds) ? lineIds : [];
  const index = isId(lineId) ? ids.indexOf(lineId) : -1;
  if (index < 0) return null;
  const expectedLineId = direction === 'next' ? ids[index + 1] : direction === 'previous' ? ids[index - 1] : undefined;
  if (!isId(expectedLineId)) return null;
  return { expectedLineId, expiresAt: now + GUARD_WINDOW_MS, lineIdAtInput: lineId, sectionIdAtInput: sectionId };
}

/**
 * Whether the engine's report may move the selection, and the guard to keep.
 * An expired guard, or one whose selection moved since the input, is cleared.
 * @param {object|null} guard
 * @param {{sectionId?: string, lineId?: string}} payload the engine's report
 * @param {{sectionId?: string, lineId?: string, lineIds: string[], now: number}} current the page's selection
 * @returns {{allowed: boolean, guard: object|null}}
 */
export function checkGuard(guard, payload, { sectionId, lineId, lineIds, now }) {
  if (!guard) return { allowed: false, guard: null };
  if (now > guard.expiresAt || guard.lineIdAtInput !== lineId || guard.sectionIdAtInput !== sectionId) return { allowed: false, guard: null };
  const target = payload?.lineId;
  if (payload?.sectionId !== undefined && payload.sectionId !== guard.sectionIdAtInput) return { allowed: false, guard };
  if (target !== guard.expectedLineId) return { allowed: false, guard };
  // applying needs a real move inside the selected section
  if (target === lineId || !(Array.isArray(lineIds) && lineIds.includes(target))) return { allowed: false, guard };
  return { allowed: true, guard: null };
}
