// The selection overlay drawn over the layout: an invisible but hit-testable
// border that moves the element, one 12-pixel strip per resizable edge and a
// marker at the anchor, built from the renderer's parsed tree so measured
// text sizes and automatic container sizes are used. The group is nested in
// one container per ancestor, each placed like that ancestor.
import { getResizeHandles } from '../../project/model/elementCatalogue.js';

export const OVERLAY_ID = 'selected-border';
export const RESIZE_PREFIX = 'selected-border-resize-';
const HANDLE = 12;
const INVISIBLE = 'rgba(255, 255, 255, 0.001)';
const DRAG = Object.freeze({ start: {}, move: {}, end: {} });
const CURSORS = Object.freeze({ left: 'ew-resize', right: 'ew-resize', top: 'ns-resize', bottom: 'ns-resize' });

const num = (v, fallback = 0) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;

/** The first depth-first path to the selected element (or its first instance) with a positive size. */
export function findSelectedPath(parsedElements, selectedId) {
  if (typeof selectedId !== 'string' || selectedId === '') return undefined;
  const ids = new Set([selectedId, `${selectedId}-instance-0`]);
  const stack = [];
  let found;
  const walk = (nodes) => {
    for (const node of Array.isArray(nodes) ? nodes : []) {
      if (found || node === null || typeof node !== 'object') continue;
      stack.push(node);
      if (ids.has(node.id) && positive(node.width) && positive(node.height)) found = [...stack];
      else walk(node.children);
      stack.pop();
    }
  };
  walk(parsedElements);
  return found;
}

/** Placement of a container that stands where a parsed element stands. */
function placedLike(node, id, children) {
  const width = num(node.width);
  const height = num(node.height);
  const originX = num(node.originX);
  const originY = num(node.originY);
  return {
    id, type: 'container',
    x: num(node.x) + originX, y: num(node.y) + originY, width, height,
    anchorX: width > 0 ? originX / width : 0, anchorY: height > 0 ? originY / height : 0,
    ...(typeof node.rotation === 'number' ? { rotation: node.rotation } : {}),
    ...(node.anchorToBottom === true ? { anchorToBottom: true } : {}),
    children,
  };
}

function pieces(node, edges, draggable) {
  const width = num(node.width);
  const height = num(node.height);
  const border = {
    id: OVERLAY_ID, type: 'rect', x: 0, y: 0, width, height, fill: INVISIBLE, border: { width: 2, color: '#ffffff', alpha: 1 },
    ...(draggable ? { hover: { cursor: 'all-scroll' }, drag: DRAG } : {}),
  };
  const strip = (edge) => {
    const vertical = edge === 'left' || edge === 'right';
    const base = vertical
      ? { x: edge === 'left' ? -HANDLE / 2 : width - HANDLE / 2, y: 0, width: HANDLE, height }
      : { x: 0, y: edge === 'top' ? -HANDLE / 2 : height - HANDLE / 2, width, height: HANDLE };
    return { id: `${RESIZE_PREFIX}${edge}`, type: 'rect', ...base, fill: INVISIBLE, hover: { cursor: CURSORS[edge] }, drag: DRAG };
  };
  const anchor = {
    id: `${OVERLAY_ID}-anchor`, type: 'rect', x: num(node.originX) - 4, y: num(node.originY) - 4, width: 8, height: 8,
    fill: '#ffffff', border: { width: 1, color: '#111111', alpha: 1 },
  };
  return [border, ...['left', 'right', 'top', 'bottom'].filter((e) => edges.includes(e)).map(strip), anchor];
}

/**
 * The overlay elements and the selected element's metrics.
 * @param {{ parsedElements: object[], selectedId?: string, element?: object, draggable: boolean }} o
 *   `element` is the working element: its type and fields decide the resizable edges
 * @returns {{ overlay: object[], metrics?: { id: string, type: string, width: number, height: number, measuredWidth: number } }}
 */
export function buildSelectionOverlay({ parsedElements, selectedId, element, draggable }) {
  const path = findSelectedPath(parsedElements, selectedId);
  if (!path) return { overlay: [], metrics: undefined };
  const node = path[path.length - 1];
  const edges = getResizeHandles(element ?? node);
  let wrapped = placedLike(node, `${OVERLAY_ID}-group`, pieces(node, edges, draggable));
  for (let i = path.length - 2; i >= 0; i -= 1) wrapped = placedLike(path[i], `${OVERLAY_ID}-container-${i}`, [wrapped]);
  const metrics = { id: node.id, type: node.type, width: node.width, height: node.height, measuredWidth: num(node.measuredWidth, node.width) };
  return { overlay: [wrapped], metrics };
}
