// Sidebar props as the element reads them: JSON text (plain or URI-encoded),
// on/off words, the flattened item list and the measures of each mode.

/** An object or list as given, or parsed from JSON text (plain, else URI-decoded); undefined when it does not parse. */
export function parseJsonProp(value) {
  if (value === undefined || value === null) return undefined;
  if (typeof value === 'object') return value;
  if (typeof value !== 'string') return undefined;
  try {
    return JSON.parse(value);
  } catch {
    // not plain JSON: maybe encoded
  }
  try {
    return JSON.parse(decodeURIComponent(value));
  } catch {
    // a malformed escape or text that is not JSON
    return undefined;
  }
}

/** On when true, or text that is empty or "true" in any case. */
export const isOn = (v) => v === true || (typeof v === 'string' && (v === '' || v.trim().toLowerCase() === 'true'));

/** `tooltip` when given, else the older `showCompactTooltip`. */
export const tooltipsOn = (props) => (props.tooltip !== undefined && props.tooltip !== null ? isOn(props.tooltip) : isOn(props.showCompactTooltip));

export const MODES = ['full', 'shrunk-lg', 'shrunk-md'];

/** Measures of a mode; unknown modes are compact like shrunk-md but not centred. */
export function modeMeasures(mode) {
  const m = mode === undefined || mode === null || mode === '' ? 'full' : String(mode);
  if (m === 'full') {
    return { mode: 'full', compact: false, width: 272, sidePadding: 'lg', itemPadding: 'md', itemHeight: 40, itemWidth: 'f', iconSize: 16, badgeStep: null, labels: true, centred: false, scrollbar: true };
  }
  if (m === 'shrunk-lg') {
    return { mode: m, compact: true, width: 64, sidePadding: 'sm', itemPadding: 'sm', itemHeight: 48, itemWidth: '48', iconSize: 28, badgeStep: 'md', labels: false, centred: true, scrollbar: false };
  }
  return { mode: m, compact: true, width: 64, sidePadding: 'sm', itemPadding: 'sm', itemHeight: 40, itemWidth: '40', iconSize: 20, badgeStep: 'sm', labels: false, centred: m === 'shrunk-md', scrollbar: false };
}

const TYPES = ['item', 'groupLabel', 'divider', 'spacer'];
const textOf = (v) => (v === undefined || v === null ? '' : String(v));

/** An entry's id: its `id`, else `href`, else `path`. */
export const entryId = (item) => textOf(item.id) || textOf(item.href) || textOf(item.path);

/** Each item followed by its children (one level); entries that are not objects are dropped. */
export function flattenItems(items) {
  if (!Array.isArray(items)) return [];
  const out = [];
  const add = (item) => {
    if (!item || typeof item !== 'object' || Array.isArray(item)) return;
    const type = TYPES.includes(item.type) ? item.type : 'item';
    out.push({ ...item, type, label: textOf(item.label ?? item.title), id: entryId(item) });
  };
  for (const item of items) {
    add(item);
    if (item && Array.isArray(item.items)) for (const child of item.items) add(child);
  }
  return out;
}
