// Events of the resource views: every one bubbles and crosses the shadow boundary.

/** Dispatches `type` from the view element with `detail`. */
export const emit = (deps, type, detail = {}) => deps.dispatchEvent(new CustomEvent(type, { detail, bubbles: true, composed: true }));

/** The DOM event of a listener payload. */
export const eventOf = (payload) => payload?._event ?? payload;

/** A whole-number `data-index` of the element the listener sits on, or -1. */
export function indexOfTarget(payload) {
  const raw = eventOf(payload)?.currentTarget?.dataset?.index;
  const n = typeof raw === 'string' && /^\d+$/.test(raw) ? Number(raw) : -1;
  return Number.isSafeInteger(n) ? n : -1;
}

/** The `data-item-id` of the element the listener sits on, or undefined. */
export function itemIdOfTarget(payload) {
  const id = eventOf(payload)?.currentTarget?.dataset?.itemId;
  return typeof id === 'string' && id !== '' ? id : undefined;
}
