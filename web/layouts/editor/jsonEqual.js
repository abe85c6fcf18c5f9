// Value equality as JSON sees it (key order ignored), for the editor's
// "did anything change" checks on plain data.
import { isPlainObject } from '../../project/model/plainValues.js';

/** True when two plain-data values are equal in every own key and element. */
export function isDeepStrictEqualJson(a, b) {
  if (a === b) return true;
  if (Array.isArray(a)) {
    return Array.isArray(b) && a.length === b.length && a.every((v, i) => isDeepStrictEqualJson(v, b[i]));
  }
  if (isPlainObject(a) && isPlainObject(b)) {
    const ka = Object.keys(a).filter((k) => a[k] !== undefined);
    const kb = Object.keys(b).filter((k) => b[k] !== undefined);
    return ka.length === kb.length && ka.every((k) => Object.hasOwn(b, k) && isDeepStrictEqualJson(a[k], b[k]));
  }
  return false;
}
