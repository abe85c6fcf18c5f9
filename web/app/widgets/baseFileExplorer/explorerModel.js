// The file explorer's own logic, free of the DOM: which rows show, their
// icons, flag props, context menus, keyboard-style navigation, and where a
// dragged row would land given the row rectangles recorded at mouse down.
//
// A long list draws only a window of its rows, those in and near the scroll
// view, between two spacers that keep the list its full height: every row
// is ROW_HEIGHT tall, so a row's place follows from its index, and style,
// layout and paint cost what the view shows rather than the whole list.
//
// Rows are the visible items in list order; a "target" is {index, position}
// over those rows, index -1 meaning above the first row (the top level) and
// index -2 meaning no target. Rectangles are viewport boxes ({top, bottom})
// aligned with the rows by index.
import { isPlainObject as isRecord } from '../../../values/values.js';

export const ROW_HEIGHT = 32;
export const LEVEL_INDENT = 16;
export const INDICATOR_INDENT = 24;
export const DRAG_DISTANCE = 4;
export const NO_TARGET = Object.freeze({ index: -2, position: 'none' });
// lists up to this many rows draw every row
export const WINDOW_MIN_ROWS = 200;
// rows drawn beyond each edge of the view, so a scroll shows drawn rows first
export const WINDOW_OVERSCAN = 24;
// the window's edges move in steps of rows, so a small scroll draws nothing new
export const WINDOW_STEP = 16;
// the view assumed before the list has been measured
export const FIRST_VIEW_HEIGHT = 1200;

const kebab = (name) => name.replace(/([a-z0-9])([A-Z])/g, '$1-$2').toLowerCase();

/** A flag value: missing, null or false is off; a string is on unless "false"; anything else on. */
export function flagValue(v) {
  if (v === undefined || v === null || v === false) return false;
  if (typeof v === 'string') return v !== 'false';
  return true;
}

/** Reads a flag under its camel-case name, kebab-case name, or kebab-case name without dashes. */
export function readFlag(source, camelName) {
  if (!source) return false;
  const dashed = kebab(camelName);
  for (const key of [camelName, dashed, dashed.replace(/-/g, '')]) {
    const v = source[key];
    if (v !== undefined) return flagValue(v);
  }
  return false;
}

/** Dragging is on with either `allowDrag` or `draggable`. */
export const isDragEnabled = (source) => readFlag(source, 'allowDrag') || readFlag(source, 'draggable');

export const isFolder = (item) => isRecord(item) && item.type === 'folder';

/** A folder, or an item whose drag options let it receive children. */
export const isDropContainer = (item) => isFolder(item) || (isRecord(item) && isRecord(item.dragOptions) && item.dragOptions.canReceiveChildren === true);

/** The icon name of an item: its own `svg`, else one derived from its type. */
export function iconFor(item) {
  if (!isRecord(item)) return '';
  if (typeof item.svg === 'string' && item.svg !== '') return item.svg;
  const type = typeof item.type === 'string' ? item.type : '';
  if (type === 'fragment-ref' || (type === 'layout' && item.isFragment === true)) return 'fragment';
  if (type === 'particle') return 'particles';
  if (type === 'spritesheet') return 'spritesheets';
  if (type === 'sound') return 'audio';
  if (type.startsWith('text')) return 'text';
  if (type.startsWith('container')) return 'container';
  return type;
}

const listOf = (items) => (Array.isArray(items) ? items.filter((i) => isRecord(i) && i.id !== undefined && i.id !== null) : []);

/**
 * The items whose every ancestor (through `parentId`) is expanded; level 0
 * always shows. A parent chain that loops or leaves the list ends the walk.
 */
export function visibleRows(items, collapsedIds) {
  const list = listOf(items);
  const collapsed = collapsedIds instanceof Set ? collapsedIds : new Set(Array.isArray(collapsedIds) ? collapsedIds : []);
  const byId = new Map(list.map((i) => [i.id, i]));
  return list.filter((item) => {
    if (!item._level) return true;
    const seen = new Set([item.id]);
    let parentId = item.parentId;
    while (parentId !== undefined && parentId !== null && byId.has(parentId) && !seen.has(parentId)) {
      if (collapsed.has(parentId)) return false;
      seen.add(parentId);
      parentId = byId.get(parentId).parentId;
    }
    return true;
  });
}

/** Ids of the items with children, for `startCollapsed`. */
export const parentIds = (items) => listOf(items).filter((i) => i.hasChildren === true).map((i) => i.id);

/** Ids of every ancestor of an item (nearest first). */
export function ancestorIds(items, id) {
  const byId = new Map(listOf(items).map((i) => [i.id, i]));
  const out = [];
  const seen = new Set([id]);
  let parentId = byId.get(id)?.parentId;
  while (parentId !== undefined && parentId !== null && byId.has(parentId) && !seen.has(parentId)) {
    out.push(parentId);
    seen.add(parentId);
    parentId = byId.get(parentId).parentId;
  }
  return out;
}

/** Visible positions of a row and of all its descendants: where it may not be dropped. */
export function forbiddenIndices(rows, id) {
  const out = [];
  rows.forEach((row, index) => {
    if (row.id === id || ancestorIds(rows, row.id).includes(id)) out.push(index);
  });
  return out;
}

/** The context menu list of a right click: the row's own, by kind, or the general one. */
export function contextMenuFor(item, props) {
  const nonEmpty = (v) => (Array.isArray(v) && v.length > 0 ? v : null);
  if (!isRecord(item)) return nonEmpty(props?.emptyContextMenuItems) ?? [];
  return nonEmpty(item.contextMenuItems)
    ?? nonEmpty(isFolder(item) ? props?.folderContextMenuItems : props?.itemContextMenuItems)
    ?? nonEmpty(props?.contextMenuItems)
    ?? [];
}

/**
 * Where the pointer would drop: against the rows sorted by top. Above the
 * first row is index -1 "above"; below the last row is "below" it, or below
 * its parent when that parent receives children; inside a row the top 35 %
 * is "above", up to 65 % "inside" (drop containers only), the rest "below";
 * in a gap the nearer edge wins, the upper row on a tie.
 * @param {{rects: Array<{top: number, bottom: number}>, rows: object[], y: number}} o
 */
export function dropTargetAt({ rects, rows, y }) {
  const order = rects.map((r, index) => ({ index, top: r.top, bottom: r.bottom })).filter((r) => rows[r.index]).sort((a, b) => a.top - b.top);
  if (order.length === 0) return { index: -1, position: 'above' };
  if (y < order[0].top) return { index: -1, position: 'above' };
  const last = order[order.length - 1];
  if (y > last.bottom) {
    const parentId = rows[last.index].parentId;
    const parentIndex = parentId === undefined || parentId === null ? -1 : rows.findIndex((r) => r.id === parentId);
    if (parentIndex >= 0 && isDropContainer(rows[parentIndex])) return { index: parentIndex, position: 'below' };
    return { index: last.index, position: 'below' };
  }
  for (let k = 0; k < order.length; k += 1) {
    const r = order[k];
    if (y >= r.top && y <= r.bottom) {
      const height = r.bottom - r.top;
      const f = height > 0 ? (y - r.top) / height : 0;
      if (f < 0.35) return { index: r.index, position: 'above' };
      if (f < 0.65 && isDropContainer(rows[r.index])) return { index: r.index, position: 'inside' };
      return { index: r.index, position: 'below' };
    }
    const next = order[k + 1];
    if (next && y > r.bottom && y < next.top) {
      return y - r.bottom <= next.top - y ? { index: r.index, position: 'below' } : { index: next.index, position: 'above' };
    }
  }
  return { index: last.index, position: 'below' };
}

/**
 * The target when the drop is allowed, else NO_TARGET. A drop needs the dragged
 * item, an index outside the forbidden ones and a destination parent; the top
 * level takes folders and items that do not forbid it; the dragged row itself
 * is never a target.
 */
export function validDropTarget({ rows, sourceId, target, forbidden = [] }) {
  const sourceIndex = rows.findIndex((r) => r.id === sourceId);
  if (sourceIndex < 0 || !target) return NO_TARGET;
  const { index, position } = target;
  if (index === sourceIndex || forbidden.includes(index)) return NO_TARGET;
  let parent;
  if (index === -1) {
    if (position !== 'above') return NO_TARGET;
    parent = null;
  } else {
    const row = rows[index];
    if (!row) return NO_TARGET;
    if (position === 'inside') {
      if (!isDropContainer(row)) return NO_TARGET;
      parent = row.id;
    } else if (position === 'above' || position === 'below') {
      parent = row.parentId ?? null;
    } else {
      return NO_TARGET;
    }
  }
  if (parent === null) {
    const source = rows[sourceIndex];
    const canMoveToRoot = isFolder(source) || !(isRecord(source.dragOptions) && source.dragOptions.canMoveToRoot === false);
    if (!canMoveToRoot) return NO_TARGET;
  }
  return { index, position };
}

/** The 2 px indicator line for a target, or null (no target, or an "inside" drop). */
export function indicatorFor({ target, rects, rows, containerTop }) {
  if (!target || target.index === -2 || target.position === 'inside' || target.position === 'none') return null;
  const index = target.index === -1 ? 0 : target.index;
  const rect = rects[index];
  if (!rect) return null;
  const edge = target.position === 'below' ? rect.bottom : rect.top;
  const level = target.index === -1 ? 0 : Number(rows[index]?._level) || 0;
  return { top: edge - containerTop, left: level * INDICATOR_INDENT };
}

/** Whether the pointer has moved far enough from the press to start a drag. */
export const movedEnough = (from, to) => Math.hypot(to.x - from.x, to.y - from.y) >= DRAG_DISTANCE;

/**
 * The row index `navigateSelection` lands on, or -1 when there is none.
 * Without a selection: the first row (next) or the last (previous).
 */
export function navigationIndex({ rows, selectedId, direction = 'next', distance = 1, clamp = false }) {
  if (rows.length === 0) return -1;
  const current = rows.findIndex((r) => r.id === selectedId);
  const forward = direction !== 'previous';
  if (current < 0) return forward ? 0 : rows.length - 1;
  const n = Number(distance);
  const step = Number.isFinite(n) && n > 0 ? Math.floor(n) || 1 : 1;
  let index = current + (forward ? step : -step);
  if (clamp) index = Math.min(rows.length - 1, Math.max(0, index));
  return index >= 0 && index < rows.length ? index : -1;
}

/**
 * The rows drawn, [start, end), for a view `viewTop` pixels below the top of
 * the first row and `viewHeight` tall; a short list draws every row.
 * @param {{count: number, viewTop?: number, viewHeight?: number}} o
 */
export function rowWindow({ count, viewTop = 0, viewHeight = FIRST_VIEW_HEIGHT }) {
  const n = Math.max(0, Math.floor(Number(count) || 0));
  if (n <= WINDOW_MIN_ROWS) return { start: 0, end: n };
  const from = Number.isFinite(viewTop) ? viewTop : 0;
  const height = Number.isFinite(viewHeight) ? Math.max(0, viewHeight) : FIRST_VIEW_HEIGHT;
  const first = Math.floor(Math.max(0, from) / ROW_HEIGHT) - WINDOW_OVERSCAN;
  const last = Math.ceil(Math.max(0, from + height) / ROW_HEIGHT) + WINDOW_OVERSCAN;
  const end = Math.min(n, Math.ceil(last / WINDOW_STEP) * WINDOW_STEP);
  const start = Math.max(0, Math.min(Math.floor(first / WINDOW_STEP) * WINDOW_STEP, end - 1));
  return { start, end };
}

/** The view top that puts row `index` in the middle of a view `viewHeight` tall. */
export const viewTopCentring = (index, viewHeight = FIRST_VIEW_HEIGHT) => Math.max(0, index * ROW_HEIGHT + ROW_HEIGHT / 2 - viewHeight / 2);

/**
 * The part of the list in view, from viewport boxes: the list's own and its
 * scroll container's (null for the page itself), both clipped to the
 * viewport `viewportHeight` tall. Returns {viewTop, viewHeight} for rowWindow.
 */
export function listView({ listTop, scrollerTop = null, scrollerBottom = null, viewportHeight }) {
  const top = Math.max(scrollerTop ?? 0, 0);
  const bottom = Math.min(scrollerBottom ?? viewportHeight, viewportHeight);
  return { viewTop: top - listTop, viewHeight: Math.max(0, bottom - top) };
}

/**
 * Viewport boxes ({top, bottom}) of every row, for a drag: measured where a
 * row is drawn (`measured(i)` gives its box or null), else placed from the
 * pressed row's box `anchor` at index `anchorIndex`, rows being one height.
 */
export function rowRects({ count, measured, anchor, anchorIndex }) {
  const height = anchor.bottom - anchor.top || ROW_HEIGHT;
  const out = new Array(count);
  for (let i = 0; i < count; i += 1) {
    const box = measured(i);
    if (box) out[i] = box;
    else {
      const top = anchor.top + (i - anchorIndex) * height;
      out[i] = { top, bottom: top + height };
    }
  }
  return out;
}
