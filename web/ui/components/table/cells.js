// The table's sort cycle and the text of a cell at a dotted path.

/**
 * Next sort state after a header click: the sorted column goes asc → desc →
 * none; another column starts at asc.
 * @param {{sortColumn: string|null, sortDirection: 'asc'|'desc'|null}} state
 * @param {string} column
 */
export function nextSort(state, column) {
  if (state.sortColumn !== column || state.sortDirection === null) return { sortColumn: column, sortDirection: 'asc' };
  if (state.sortDirection === 'asc') return { sortColumn: column, sortDirection: 'desc' };
  return { sortColumn: null, sortDirection: null };
}

/** The value at a dotted path, through own properties only; undefined when a step is missing. */
export function valueAt(row, path) {
  let cur = row;
  for (const key of String(path ?? '').split('.')) {
    if (cur === null || (typeof cur !== 'object' && typeof cur !== 'function') || !Object.hasOwn(cur, key)) return undefined;
    cur = cur[key];
  }
  return cur;
}

/** A cell's text: empty for null or absent values. */
export function cellText(row, path) {
  const v = valueAt(row, path);
  if (v === undefined || v === null) return '';
  if (typeof v === 'object') {
    try {
      return JSON.stringify(v);
    } catch {
      return String(v);
    }
  }
  return String(v);
}
