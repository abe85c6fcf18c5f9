// Accepted file types of pickers and drop zones, and the visual test mode flag.

/** The trimmed, non-empty entries joined by ",", or "*\/*" when there are none. */
export function toAcceptAttribute(types) {
  const list = Array.isArray(types) ? types : typeof types === 'string' ? types.split(',') : [];
  const kept = list.filter((t) => typeof t === 'string').map((t) => t.trim()).filter((t) => t !== '');
  return kept.length === 0 ? '*/*' : kept.join(',');
}

/** True without types; else when the lower-cased file name ends with one of them. */
export function matchesAcceptedFileTypes(file, types) {
  const list = (Array.isArray(types) ? types : []).filter((t) => typeof t === 'string' && t.trim() !== '');
  if (list.length === 0) return true;
  const name = String(file?.name ?? '').toLowerCase();
  return list.some((t) => name.endsWith(t.trim().toLowerCase()));
}

/** Whether the window flag TSLN_VT_RESET_APP_STATE asks for the visual test mode. */
export function isVisualTestMode(scope = globalThis) {
  const flag = scope?.TSLN_VT_RESET_APP_STATE;
  if (flag === true) return true;
  if (typeof flag === 'number') return flag !== 0 && !Number.isNaN(flag);
  if (typeof flag === 'string') return ['1', 'true', 'yes', 'on'].includes(flag.trim().toLowerCase());
  return false;
}
