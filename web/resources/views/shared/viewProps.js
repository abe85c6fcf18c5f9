// Plain rules of the resource grid views: how their props read (flags,
// accepted endings, column counts), the zoom steps, the grid template, the
// empty texts and the split of dropped files. No DOM here.

const isText = (v) => typeof v === 'string';

/** A flag prop: true, "", "true" or "1" is true; false, "false" or "0" is false; anything else the fallback. */
export function readFlag(value, fallback = false) {
  if (value === true || value === false) return value;
  if (isText(value)) {
    const t = value.trim().toLowerCase();
    if (t === '' || t === 'true' || t === '1') return true;
    if (t === 'false' || t === '0') return false;
  }
  return fallback;
}

/** Accepted endings from a list or a comma-separated text, lower-cased, empty ones left out. */
export function acceptedEndings(value) {
  const list = Array.isArray(value) ? value : isText(value) ? value.split(',') : [];
  return list.filter(isText).map((e) => e.trim().toLowerCase()).filter((e) => e !== '');
}

/** The picker's accept text: the endings joined with ",", or every file. */
export const acceptText = (value) => {
  const endings = acceptedEndings(value);
  return endings.length > 0 ? endings.join(',') : '*/*';
};

/** Whether a file name ends with one of the endings (every name when there are none). */
export function isAcceptedName(name, endings) {
  if (endings.length === 0) return true;
  const lower = isText(name) ? name.toLowerCase() : '';
  return endings.some((e) => lower.endsWith(e));
}

/** Dropped files split into accepted and rejected ones, in drop order. */
export function splitDroppedFiles(files, accepted) {
  const endings = acceptedEndings(accepted);
  const out = { files: [], rejectedFiles: [] };
  for (const file of Array.from(files ?? [])) (isAcceptedName(file?.name, endings) ? out.files : out.rejectedFiles).push(file);
  return out;
}

export const MIN_COLUMNS = 1;
export const MAX_COLUMNS = 12;
export const DEFAULT_COLUMNS = 6;
export const MIN_ZOOM = 0.5;
export const MAX_ZOOM = 2;
const ZOOM_STEP = 0.1;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const toNumber = (v) => (typeof v === 'number' ? v : isText(v) && v.trim() !== '' ? Number(v) : NaN);

/** A column count rounded and clamped to 1..12; the fallback when not a finite number. */
export function clampColumns(value, fallback = DEFAULT_COLUMNS) {
  const n = toNumber(value);
  return Number.isFinite(n) ? clamp(Math.round(n), MIN_COLUMNS, MAX_COLUMNS) : fallback;
}

/** Rounded to one decimal, so repeated steps of 0.1 stay exact. */
const tenth = (v) => Math.round(v * 10) / 10;
export const clampZoom = (v) => (Number.isFinite(toNumber(v)) ? clamp(tenth(toNumber(v)), MIN_ZOOM, MAX_ZOOM) : 1);

/** One zoom step: in columns mode "in" removes a column; in scale mode it adds 0.1. */
export function zoomStep({ mode, zoomLevel, itemsPerRow }, direction) {
  const inward = direction === 'in';
  if (mode === 'columns') return { zoomLevel, itemsPerRow: clamp(itemsPerRow + (inward ? -1 : 1), MIN_COLUMNS, MAX_COLUMNS) };
  return { zoomLevel: clampZoom(zoomLevel + (inward ? ZOOM_STEP : -ZOOM_STEP)), itemsPerRow };
}

/** The slider of columns mode shows 13 − columns, so sliding right means fewer, larger cards. */
export const columnsSliderValue = (columns) => MAX_COLUMNS + 1 - columns;
export const columnsFromSlider = (value) => clampColumns(MAX_COLUMNS + 1 - toNumber(value), undefined);

/**
 * The CSS grid template of a card grid.
 * @param {{ single: boolean, columns?: number, width?: number }} o single column, a fixed count, or auto-fill at `width`
 */
export function gridTemplate({ single, columns, width }) {
  if (single) return '1fr';
  if (columns !== undefined) return `repeat(${columns}, minmax(0, 1fr))`;
  const w = Math.max(1, Math.round(width));
  return `repeat(auto-fill, minmax(min(${w}px, 100%), ${w}px))`;
}

/**
 * The text shown when no group is left.
 * @param {{ searchQuery?: string, tagCount?: number, noun?: string }} o
 */
export function emptyText({ searchQuery, tagCount = 0, noun = 'items' }) {
  const q = isText(searchQuery) ? searchQuery.trim() : '';
  if (q !== '') return `No ${noun} found matching "${q}"`;
  if (tagCount > 0) return `No ${noun} found for the selected tags`;
  return `No ${noun} found`;
}

/** A popover's position under the element whose box is given. */
export const positionUnder = (box) => ({ x: Math.round(box?.left ?? 0), y: Math.round(box?.bottom ?? 0) });

/** Own-property look-up of a card by id in view groups; undefined for unknown ids. */
export function findCard(groups, itemId) {
  if (!isText(itemId) || itemId === '') return undefined;
  for (const group of Array.isArray(groups) ? groups : []) {
    for (const child of Array.isArray(group?.children) ? group.children : []) {
      if (child && child.id === itemId) return { group, item: child };
    }
  }
  return undefined;
}
