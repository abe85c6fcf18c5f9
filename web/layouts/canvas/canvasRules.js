// The canvas's three geometry rules, pure: moving by a border drag, moving or
// resizing with the arrow keys, and resizing by an edge handle. Sizes never
// go below 1, whether dragged or keyed.
import { getResizeHandles } from '../../project/model/elementCatalogue.js';

const ARROWS = Object.freeze({ ArrowUp: ['y', -1], ArrowDown: ['y', 1], ArrowLeft: ['x', -1], ArrowRight: ['x', 1] });
const num = (v) => typeof v === 'number' && Number.isFinite(v);
const atLeastOne = (v) => Math.max(1, Math.round(v));

export const isArrowKey = (key) => Object.hasOwn(ARROWS, key);

/** Moves by the pointer's offset from where the drag started. */
export function applyCanvasItemDragChange(item, { start, x, y }) {
  if (!item || !start) return item;
  return { ...item, x: start.itemStartX + (x - start.x), y: start.itemStartY + (y - start.y) };
}

/**
 * One arrow key: a move by 1 (10 with Shift), or in resize mode (Ctrl or
 * Meta held, or an element that cannot be dragged) a size change along a
 * resizable axis. Returns the item itself when nothing changes.
 * @param {object} item
 * @param {{ key: string, shiftKey?: boolean, ctrlKey?: boolean, metaKey?: boolean, disableMoveDrag?: boolean }} press
 */
export function applyCanvasItemKeyboardChange(item, { key, shiftKey = false, ctrlKey = false, metaKey = false, disableMoveDrag = false }) {
  if (!item || !isArrowKey(key)) return item;
  const [axis, sign] = ARROWS[key];
  const step = (shiftKey ? 10 : 1) * sign;
  if (!(ctrlKey || metaKey || disableMoveDrag)) {
    return { ...item, [axis]: Math.round((num(item[axis]) ? item[axis] : 0) + step) };
  }
  const edges = getResizeHandles(item);
  const field = axis === 'x' ? 'width' : 'height';
  if (!edges.includes(axis === 'x' ? 'left' : 'top') || !num(item[field])) return item;
  const size = atLeastOne(item[field] + step);
  return size === item[field] ? item : { ...item, [field]: size };
}

/**
 * Resizing by an edge handle from the recorded start; the opposite edge
 * stays put, a lock keeps the ratio, nothing goes below 1.
 * @param {object} item
 * @param {{ mode: 'left' | 'right' | 'top' | 'bottom', start: object, x: number, y: number }} drag
 */
export function applyCanvasItemResizeChange(item, { mode, start, x, y }) {
  if (!item || !start || !getResizeHandles(item).includes(mode)) return item;
  const dx = x - start.x;
  const dy = y - start.y;
  const horizontal = mode === 'left' || mode === 'right';
  if (horizontal ? !num(start.itemStartWidth) : !num(start.itemStartHeight)) return item;
  const next = { ...item };
  if (mode === 'left') {
    next.width = atLeastOne(start.itemStartWidth - dx);
    next.x = start.itemStartX + (start.itemStartWidth - next.width);
  } else if (mode === 'right') {
    next.width = atLeastOne(start.itemStartWidth + dx);
  } else if (mode === 'top') {
    next.height = atLeastOne(start.itemStartHeight - dy);
    next.y = start.itemStartY + (start.itemStartHeight - next.height);
  } else {
    next.height = atLeastOne(start.itemStartHeight + dy);
  }
  const lock = item.aspectRatioLock;
  if (num(lock) && lock > 0) {
    if (horizontal) next.height = atLeastOne(next.width / lock);
    else next.width = atLeastOne(next.height * lock);
  }
  return next;
}

/** The drag start record of an element at a pointer position. */
export function dragStartOf(item, { x, y }) {
  return {
    x, y, itemStartX: num(item.x) ? item.x : 0, itemStartY: num(item.y) ? item.y : 0,
    ...(num(item.width) ? { itemStartWidth: item.width } : {}), ...(num(item.height) ? { itemStartHeight: item.height } : {}),
  };
}
