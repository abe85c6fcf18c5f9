// The object an element event hands to the event handler: `_event` first, then
// the configured payload's own keys (a payload may therefore override `_event`).

/**
 * @param {object} eventFields  e.g. {id} or {id, value}
 * @param {object} [payload]    the configuration's payload; absent counts as {}
 * @returns {object}
 */
export function createEventPayload(eventFields, payload) {
  const own = typeof payload === 'object' && payload !== null ? payload : {};
  return { _event: { ...eventFields }, ...own };
}
