// Addresses the library puts into href and src: the framework's safe set plus
// the host's asset scheme ("asset://localhost/…"), by which pages show
// project files.
import { isSafeUrl } from '../../framework/view/elementLine.js';

/** @param {string|null|undefined} value */
export function isSafeUiUrl(value) {
  if (value === null || value === undefined) return false;
  const s = String(value).replace(/[\u0000-\u0020\u007f]/g, '');
  if (/^asset:/i.test(s)) return true;
  return isSafeUrl(s);
}

/**
 * Target and rel of a link: "_blank" with `new-tab`; rel as given, else
 * "noopener noreferrer" with `new-tab`, else none.
 * @param {(name: string) => string|null} get
 * @param {(name: string) => boolean} has
 */
export function linkTargetRel(get, has) {
  const newTab = has('new-tab');
  const rel = get('rel');
  return { target: newTab ? '_blank' : null, rel: rel !== null ? rel : newTab ? 'noopener noreferrer' : null };
}
