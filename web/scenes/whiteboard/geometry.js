// Pure geometry of the scenes whiteboard: the dot grid, zoom steps and zoom
// about a point, the drag clamp and snap, arrows between boxes and the
// minimap. Views are {zoomLevel, panX, panY}: pan is the screen position (px,
// relative to the container) of the world origin, so
//   screen = world × zoom + pan,   world = (screen − pan) / zoom.
// Nothing here touches the DOM; the element writes what these return.

export const BOX_WIDTH = 160;
export const BOX_HEIGHT = 80;
export const SNAP_GRID = 5;
export const ZOOM_STEPS = Object.freeze([0.2, 0.3, 0.5, 0.75, 1, 1.25, 1.5, 2]);
export const MIN_ZOOM = 0.2;
export const MAX_ZOOM = 2;
export const WHEEL_IN = 1.1;
export const WHEEL_OUT = 0.9;
export const TOUCH_MOVE_THRESHOLD = 3;
export const MINIMAP_WIDTH = 200;
export const MINIMAP_HEIGHT = 150;
export const MINIMAP_MARGIN = 30;
export const ARROW_OFFSET = 20;
export const CORNER_RADIUS = 5;
const ARROW_PAD = 30;
const GRID_BASE = 20;
const GRID_MIN_SPACING = 28;
const STEP_TOLERANCE = 0.01;

const isFiniteNumber = (v) => typeof v === 'number' && Number.isFinite(v);
// -0 prints as "0" but compares oddly in tables and deepEqual
const noNegZero = (v) => (v === 0 ? 0 : v);

export const clampZoom = (zoom) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));

/** On-screen grid spacing: 20 × k × zoom with the smallest whole k ≥ 1 giving at least 28 px. */
export function gridSpacing(zoom) {
  const unit = GRID_BASE * zoom;
  // the small tolerance keeps 28/(20 × 0.7) from rounding up to k = 3
  const k = Math.max(1, Math.ceil(GRID_MIN_SPACING / unit - 1e-9));
  return k * unit;
}

/** The grid's background position and size for a view. */
export function gridStyle({ zoomLevel, panX, panY }) {
  const spacing = gridSpacing(zoomLevel);
  return { spacing, offsetX: panX, offsetY: panY };
}

/**
 * The zoom after "+" (direction 1) or "-" (direction −1): from a step (within
 * 0.01) the neighbouring step, staying at the ends; from between steps the
 * nearest step (the lower on a tie) is where stepping starts.
 */
export function stepZoom(zoom, direction) {
  let index = ZOOM_STEPS.findIndex((s) => Math.abs(s - zoom) <= STEP_TOLERANCE);
  if (index < 0) {
    index = 0;
    for (let i = 1; i < ZOOM_STEPS.length; i += 1) {
      // a float-noise difference is a tie, and a tie keeps the lower step
      if (Math.abs(ZOOM_STEPS[i] - zoom) < Math.abs(ZOOM_STEPS[index] - zoom) - 1e-9) index = i;
    }
  }
  const next = Math.min(ZOOM_STEPS.length - 1, Math.max(0, index + (direction > 0 ? 1 : -1)));
  return ZOOM_STEPS[next];
}

/** The view at `zoom` keeping the world point under the container point (px, py) where it is on screen. */
export function zoomAbout(view, zoom, px, py) {
  const worldX = (px - view.panX) / view.zoomLevel;
  const worldY = (py - view.panY) / view.zoomLevel;
  return { zoomLevel: zoom, panX: noNegZero(px - worldX * zoom), panY: noNegZero(py - worldY * zoom) };
}

/** The view after a wheel step at container point (px, py); unchanged when the clamped zoom is. */
export function wheelZoom(view, deltaY, px, py) {
  const zoom = clampZoom(view.zoomLevel * (deltaY < 0 ? WHEEL_IN : WHEEL_OUT));
  if (zoom === view.zoomLevel) return { ...view };
  return zoomAbout(view, zoom, px, py);
}

/** The view after "+"/"-", keeping the world point at the container centre. */
export function buttonZoom(view, direction, containerSize) {
  const zoom = stepZoom(view.zoomLevel, direction);
  return zoomAbout(view, zoom, containerSize.width / 2, containerSize.height / 2);
}

/** The world point under a container point. */
export const toWorld = (view, px, py) => ({ x: (px - view.panX) / view.zoomLevel, y: (py - view.panY) / view.zoomLevel });

/** The visible world rectangle. */
export const visibleWorld = (view, containerSize) => ({
  x: -view.panX / view.zoomLevel,
  y: -view.panY / view.zoomLevel,
  width: containerSize.width / view.zoomLevel,
  height: containerSize.height / view.zoomLevel,
});

/** Share of the view's size drawn beyond each edge, so a pan redraws only now and then. */
export const SHOWN_MARGIN = 0.5;

/**
 * The world rectangle whose boxes and arrows are drawn: the visible area
 * widened by `margin` of its size on each side; null (draw everything) while
 * the container has no size.
 */
export function shownWorld(view, containerSize, margin = SHOWN_MARGIN) {
  if (!hasSize(containerSize)) return null;
  const area = visibleWorld(view, containerSize);
  const mx = area.width * margin;
  const my = area.height * margin;
  return { x: area.x - mx, y: area.y - my, width: area.width + 2 * mx, height: area.height + 2 * my };
}

/** Whether two {x, y, width, height} rectangles overlap (touching edges do not). */
export const rectsMeet = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** Whether `inner` lies wholly inside `outer`. */
export const rectInside = (inner, outer) => inner.x >= outer.x && inner.y >= outer.y
  && inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;

export const boxRect = (item) => ({ x: item.x, y: item.y, width: BOX_WIDTH, height: BOX_HEIGHT });

export const snap = (v) => noNegZero(Math.round(v / SNAP_GRID) * SNAP_GRID);

const clampLowerWins = (v, lo, hi) => Math.max(lo, Math.min(v, hi));

/** A dragged box's position: kept wholly inside the view (the top-left wins when the view is smaller), then snapped. */
export function dragPosition(x, y, view, containerSize) {
  const area = visibleWorld(view, containerSize);
  return {
    x: snap(clampLowerWins(x, area.x, area.x + area.width - BOX_WIDTH)),
    y: snap(clampLowerWins(y, area.y, area.y + area.height - BOX_HEIGHT)),
  };
}

export const isPosition = (p) => p !== null && typeof p === 'object' && isFiniteNumber(p.x) && isFiniteNumber(p.y);

// ------------------------------------------------------------------ arrows

const SIDE_DIRECTION = Object.freeze({ top: [0, -1], bottom: [0, 1], left: [-1, 0], right: [1, 0] });

/** The side of a box facing the vector (dx, dy) between centres. */
export function facingSide(dx, dy) {
  if (dy > Math.abs(dx)) return 'bottom';
  if (dy < -Math.abs(dx)) return 'top';
  if (Math.abs(dy) <= dx) return 'right';
  return 'left';
}

export function sideAnchor(item, side) {
  const cx = item.x + BOX_WIDTH / 2;
  const cy = item.y + BOX_HEIGHT / 2;
  const [ux, uy] = SIDE_DIRECTION[side];
  return { x: cx + (ux * BOX_WIDTH) / 2, y: cy + (uy * BOX_HEIGHT) / 2 };
}

const horizontal = (side) => side === 'left' || side === 'right';

// The orthogonal corner points from source anchor to target anchor.
function stepPoints(s, sourceSide, t, targetSide) {
  const [sx, sy] = SIDE_DIRECTION[sourceSide];
  const [tx, ty] = SIDE_DIRECTION[targetSide];
  const s1 = { x: s.x + sx * ARROW_OFFSET, y: s.y + sy * ARROW_OFFSET };
  const t1 = { x: t.x + tx * ARROW_OFFSET, y: t.y + ty * ARROW_OFFSET };
  const mid = { x: (s.x + t.x) / 2, y: (s.y + t.y) / 2 };
  if (horizontal(sourceSide) && horizontal(targetSide)) {
    // room for both straight legs: turn at the middle
    if ((mid.x - s1.x) * sx >= 0 && (mid.x - t1.x) * tx >= 0) return [s, { x: mid.x, y: s.y }, { x: mid.x, y: t.y }, t];
    return [s, s1, { x: s1.x, y: mid.y }, { x: t1.x, y: mid.y }, t1, t];
  }
  if (!horizontal(sourceSide) && !horizontal(targetSide)) {
    if ((mid.y - s1.y) * sy >= 0 && (mid.y - t1.y) * ty >= 0) return [s, { x: s.x, y: mid.y }, { x: t.x, y: mid.y }, t];
    return [s, s1, { x: mid.x, y: s1.y }, { x: mid.x, y: t1.y }, t1, t];
  }
  // mixed sides: one corner where the two straight lines meet
  const corner = horizontal(sourceSide) ? { x: t.x, y: s.y } : { x: s.x, y: t.y };
  return [s, corner, t];
}

const same = (a, b) => Math.abs(a.x - b.x) < 1e-9 && Math.abs(a.y - b.y) < 1e-9;

// Drops repeated points and points in the middle of a straight run.
function simplify(points) {
  const out = [];
  for (const p of points) if (out.length === 0 || !same(out[out.length - 1], p)) out.push(p);
  for (let i = out.length - 2; i >= 1; i -= 1) {
    const a = out[i - 1];
    const b = out[i];
    const c = out[i + 1];
    if ((a.x === b.x && b.x === c.x) || (a.y === b.y && b.y === c.y)) {
      const forward = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
      if (forward >= 0) out.splice(i, 1);
    }
  }
  return out;
}

const fmt = (v) => String(noNegZero(Math.round(v * 100) / 100));

/** SVG path data through the points, each corner rounded by min(5, half of each adjacent segment). */
export function roundedPath(points) {
  if (points.length === 0) return '';
  let d = `M${fmt(points[0].x)} ${fmt(points[0].y)}`;
  for (let i = 1; i < points.length - 1; i += 1) {
    const a = points[i - 1];
    const b = points[i];
    const c = points[i + 1];
    const lenIn = Math.hypot(b.x - a.x, b.y - a.y);
    const lenOut = Math.hypot(c.x - b.x, c.y - b.y);
    const r = Math.min(CORNER_RADIUS, lenIn / 2, lenOut / 2);
    const p = { x: b.x - ((b.x - a.x) / lenIn) * r, y: b.y - ((b.y - a.y) / lenIn) * r };
    const q = { x: b.x + ((c.x - b.x) / lenOut) * r, y: b.y + ((c.y - b.y) / lenOut) * r };
    d += ` L${fmt(p.x)} ${fmt(p.y)} Q${fmt(b.x)} ${fmt(b.y)} ${fmt(q.x)} ${fmt(q.y)}`;
  }
  const last = points[points.length - 1];
  if (points.length > 1) d += ` L${fmt(last.x)} ${fmt(last.y)}`;
  return d;
}

export const arrowId = (sourceId, targetId) => `arrow-${sourceId}-to-${targetId}`;

/**
 * One arrow between two boxes: the SVG's place and size in world units and
 * its path in the SVG's own coordinates.
 */
export function arrowGeometry(source, target) {
  const dx = target.x - source.x;
  const dy = target.y - source.y;
  const sourceSide = facingSide(dx, dy);
  const targetSide = facingSide(-dx, -dy);
  const s = sideAnchor(source, sourceSide);
  const t = sideAnchor(target, targetSide);
  const left = Math.min(s.x, t.x) - ARROW_PAD;
  const top = Math.min(s.y, t.y) - ARROW_PAD;
  const local = simplify(stepPoints(s, sourceSide, t, targetSide)).map((p) => ({ x: p.x - left, y: p.y - top }));
  return {
    sourceSide, targetSide, left, top,
    width: Math.abs(t.x - s.x) + 2 * ARROW_PAD,
    height: Math.abs(t.y - s.y) + 2 * ARROW_PAD,
    points: local,
    path: roundedPath(local),
  };
}

/** Every arrow the items name: not to themselves, not to unknown ids, once per pair. */
export function collectArrows(items) {
  const byId = new Map(items.map((item) => [item.id, item]));
  const arrows = [];
  for (const item of items) {
    const seen = new Set();
    for (const targetId of Array.isArray(item.transitions) ? item.transitions : []) {
      if (targetId === item.id || seen.has(targetId) || !byId.has(targetId)) continue;
      seen.add(targetId);
      arrows.push({ id: arrowId(item.id, targetId), sourceId: item.id, targetId });
    }
  }
  return arrows;
}

/** item id → ids of the arrows it starts or ends, so a box drag touches only its own arrows. */
export function arrowsByItem(arrows) {
  const index = new Map();
  const add = (itemId, arrow) => {
    if (!index.has(itemId)) index.set(itemId, []);
    index.get(itemId).push(arrow);
  };
  for (const arrow of arrows) {
    add(arrow.sourceId, arrow);
    if (arrow.targetId !== arrow.sourceId) add(arrow.targetId, arrow);
  }
  return index;
}

// ----------------------------------------------------------------- minimap

const hasSize = (size) => size && size.width > 0 && size.height > 0;

/** The union of all boxes, or null without boxes. */
export function boxBounds(items) {
  if (items.length === 0) return null;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const item of items) {
    if (item.x < minX) minX = item.x;
    if (item.y < minY) minY = item.y;
    if (item.x + BOX_WIDTH > maxX) maxX = item.x + BOX_WIDTH;
    if (item.y + BOX_HEIGHT > maxY) maxY = item.y + BOX_HEIGHT;
  }
  return { minX, minY, maxX, maxY };
}

/** The minimap's mapping from the boxes' bounds and the visible area (when the container has a size). */
export function layoutFromBounds(bounds, view, containerSize) {
  let b = bounds ? { ...bounds } : null;
  if (hasSize(containerSize)) {
    const area = visibleWorld(view, containerSize);
    const a = { minX: area.x, minY: area.y, maxX: area.x + area.width, maxY: area.y + area.height };
    b = b ? { minX: Math.min(b.minX, a.minX), minY: Math.min(b.minY, a.minY), maxX: Math.max(b.maxX, a.maxX), maxY: Math.max(b.maxY, a.maxY) } : a;
  }
  if (!b) b = { minX: 0, minY: 0, maxX: 0, maxY: 0 };
  const left = b.minX - MINIMAP_MARGIN;
  const top = b.minY - MINIMAP_MARGIN;
  const width = Math.max(1, b.maxX - b.minX + 2 * MINIMAP_MARGIN);
  const height = Math.max(1, b.maxY - b.minY + 2 * MINIMAP_MARGIN);
  const scale = Math.min(MINIMAP_WIDTH / width, MINIMAP_HEIGHT / height);
  return {
    left, top, width, height, scale,
    offsetX: (MINIMAP_WIDTH - width * scale) / 2,
    offsetY: (MINIMAP_HEIGHT - height * scale) / 2,
  };
}

/** The minimap's mapping: world bounds (boxes and the visible area, widened), scale and centring offset. */
export const minimapLayout = (items, view, containerSize) => layoutFromBounds(boxBounds(items), view, containerSize);

export const minimapItemRect = (layout, item) => ({
  x: (item.x - layout.left) * layout.scale + layout.offsetX,
  y: (item.y - layout.top) * layout.scale + layout.offsetY,
  width: BOX_WIDTH * layout.scale,
  height: BOX_HEIGHT * layout.scale,
});

// One axis of the viewport clipped to [0, limit]; nothing left becomes a 1 px sliver at the nearest edge.
function clipAxis(start, size, limit) {
  const a = Math.max(0, start);
  const b = Math.min(limit, start + size);
  if (b - a > 0) return [a, b - a];
  return start + size <= 0 ? [0, 1] : [limit - 1, 1];
}

/** The visible area on the minimap, clipped; `visible` only when the container has a size. */
export function minimapViewport(layout, view, containerSize) {
  const area = visibleWorld(view, containerSize);
  const [x, width] = clipAxis((area.x - layout.left) * layout.scale + layout.offsetX, area.width * layout.scale, MINIMAP_WIDTH);
  const [y, height] = clipAxis((area.y - layout.top) * layout.scale + layout.offsetY, area.height * layout.scale, MINIMAP_HEIGHT);
  return { x, y, width, height, visible: Boolean(hasSize(containerSize)) && width > 0 && height > 0 };
}

/** The minimap as drawn: layout, item rectangles and the viewport. */
export function selectMinimapData(items, view, containerSize) {
  const layout = minimapLayout(items, view, containerSize);
  return {
    layout,
    items: items.map((item) => ({ id: item.id, ...minimapItemRect(layout, item) })),
    viewport: minimapViewport(layout, view, containerSize),
  };
}

/** Pan while the minimap viewport is dragged by (dx, dy) minimap pixels. */
export const minimapDragPan = (start, dx, dy, scale, zoom) => ({
  panX: noNegZero(start.panX - (dx / scale) * zoom),
  panY: noNegZero(start.panY - (dy / scale) * zoom),
});
