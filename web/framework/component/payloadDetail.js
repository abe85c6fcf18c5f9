// A handler's payload carries the DOM event that called it (`_event`); tests
// and programmatic calls hand the detail directly. Either way a handler reads
// a plain object, empty when there is none.
import { isPlainObject } from '../../values/values.js';

/** The detail object of a handler payload; `{}` when there is none. */
export function detailOf(payload) {
  const detail = payload?._event?.detail ?? payload?.detail;
  return isPlainObject(detail) ? detail : {};
}
