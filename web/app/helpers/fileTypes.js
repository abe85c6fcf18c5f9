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

