// The whiteboard's input: box drags, pans (space bar, pan button, touch),
// wheel, button and pinch zoom, and minimap drags. Moves never re-render:
// they write the canvas transform, the grid, the minimap and, for a box drag,
// that box, its arrows (through the item-to-arrows index) and its minimap
// rectangle straight to the elements. A full render (then a sync of the box,
// arrow and minimap layers) follows mode changes, the end of drags, container
// resizes and new props. The template draws only the frame: boxes, arrows and
// minimap rectangles are keyed layers that write what changed, so a render
// after one drop costs a comparison per box rather than a patch of every one.
//
// Boxes and arrows away from the view (beyond half a view on each side) get
// the "culled" class (display: none): at thousands of boxes, style, layout,
// paint and hit testing then cost what the view shows. Everything stays in
// the DOM; a pan or zoom that leaves the drawn area toggles the class on the
// elements that cross its edge.
import {
  TOUCH_MOVE_THRESHOLD, clampZoom, wheelZoom, buttonZoom, toWorld, dragPosition, isPosition,
  collectArrows, arrowsByItem, boxBounds, layoutFromBounds, minimapViewport, minimapDragPan,
  shownWorld, visibleWorld, rectsMeet, rectInside, boxRect,
} from './geometry.js';
import { createArrowLayer } from './arrowLayer.js';
import { createBoxLayer } from './boxLayer.js';
import { createMinimapLayer } from './minimapLayer.js';
import { canvasTransform, gridCss, minimapTransform, viewportCss } from './whiteboard.store.js';

// Per mounted element, found through its bound store: what the last full render drew.
const runtimes = new WeakMap();

function runtimeOf(deps) {
  let rt = runtimes.get(deps.store);
  if (!rt) {
    rt = {
      layerEl: null, arrowLayer: null, boxEl: null, boxLayer: null, minimapEl: null, minimapLayer: null,
      items: [], byId: new Map(), arrows: [], arrowIndex: new Map(), bounds: null, drag: null, shown: null, culled: new Set(),
    };
    runtimes.set(deps.store, rt);
  }
  return rt;
}

const emit = (deps, name, detail, bubbles) => deps.dispatchEvent(new CustomEvent(name, { detail, bubbles, composed: bubbles }));
const emitZoom = (deps) => emit(deps, 'zoom-changed', { zoomLevel: deps.store.getState().zoomLevel }, true);
const emitPan = (deps) => {
  const { panX, panY } = deps.store.getState();
  emit(deps, 'pan-changed', { panX, panY }, true);
};

const selectedIdOf = (deps) => (typeof deps.props.selectedItemId === 'string' ? deps.props.selectedItemId : null);

/** Renders the frame, then brings the box, arrow and minimap layers in line with the items. */
function fullRender(deps) {
  deps.render();
  const rt = runtimeOf(deps);
  const items = deps.store.selectItems();
  if (items !== rt.items) {
    rt.items = items;
    rt.byId = new Map(items.map((item) => [item.id, item]));
    rt.arrows = collectArrows(items);
    rt.arrowIndex = arrowsByItem(rt.arrows);
    rt.bounds = boxBounds(items);
  }
  if (!rt.shown) rt.shown = shownWorld(deps.store.selectView(), deps.store.getState().containerSize);
  syncBoxes(deps);
  syncMinimap(deps);
  const layer = deps.refs.arrowLayer;
  if (!layer) return;
  if (rt.layerEl !== layer) {
    rt.layerEl = layer;
    rt.arrowLayer = createArrowLayer(layer);
    for (const arrow of rt.arrows) rt.culled.delete(arrow.id);
  }
  for (const id of rt.arrowLayer.sync(rt.arrows, (id) => rt.byId.get(id), selectedIdOf(deps))) rt.culled.delete(id);
  cull(deps, true);
}

/** Brings the boxes in line with the items; a new box starts culled when it lies outside the drawn area. */
function syncBoxes(deps) {
  const rt = runtimeOf(deps);
  const el = deps.refs.boxLayer ?? null;
  if (rt.boxEl !== el) {
    rt.boxEl = el;
    rt.boxLayer = el ? createBoxLayer(el) : null;
  }
  const shown = rt.shown;
  rt.boxLayer?.sync(rt.items, selectedIdOf(deps), deps.store.getState().hoveredItemId, (item) => shown !== null && !rectsMeet(boxRect(item), shown));
}

/** Brings the minimap's rectangles in line with the items (their moved ones too). */
function syncMinimap(deps) {
  const rt = runtimeOf(deps);
  const el = deps.refs.minimapItems ?? null;
  if (rt.minimapEl !== el) {
    rt.minimapEl = el;
    rt.minimapLayer = el ? createMinimapLayer(el) : null;
  }
  rt.minimapLayer?.sync(rt.items, rt.bounds);
}

const CULLED = 'culled';

function setCulled(rt, el, id, hidden) {
  if (!el) return;
  if (hidden) rt.culled.add(id);
  else rt.culled.delete(id);
  el.classList.toggle(CULLED, hidden);
}

/**
 * Hides the boxes and arrows outside the drawn area and shows the others,
 * touching only those whose state changes. Without `again`, nothing happens
 * while the view stays inside the area drawn last.
 */
function cull(deps, again) {
  const rt = runtimeOf(deps);
  const { containerSize } = deps.store.getState();
  const view = deps.store.selectView();
  if (!again && rt.shown && rectInside(visibleWorld(view, containerSize), rt.shown)) return;
  const shown = shownWorld(view, containerSize);
  rt.shown = shown;
  const boxes = rt.boxLayer;
  if (boxes) for (const item of rt.items) boxes.setCulled(item.id, shown !== null && !rectsMeet(boxRect(item), shown));
  for (const arrow of rt.arrows) {
    const rect = rt.arrowLayer?.rect(arrow.id);
    const hidden = shown !== null && rect !== undefined && !rectsMeet(rect, shown);
    if (hidden !== rt.culled.has(arrow.id)) setCulled(rt, rt.arrowLayer?.element(arrow.id), arrow.id, hidden);
  }
}

function containerRect(deps) {
  const el = deps.refs.container;
  return el ? el.getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
}

/** Measures the container; true when its size changed. */
function measure(deps) {
  const rect = containerRect(deps);
  const { containerSize } = deps.store.getState();
  if (rect.width === containerSize.width && rect.height === containerSize.height) return false;
  deps.store.setContainerSize({ width: rect.width, height: rect.height });
  return true;
}

/** Zoom and pan written straight to the grid, canvas, zoom text and minimap. */
function writeView(deps) {
  const state = deps.store.getState();
  const view = { zoomLevel: state.zoomLevel, panX: state.panX, panY: state.panY };
  const { container, canvas, zoomText } = deps.refs;
  if (container) {
    const grid = gridCss(view);
    container.style.backgroundSize = grid.backgroundSize;
    container.style.backgroundPosition = grid.backgroundPosition;
  }
  if (canvas) canvas.style.transform = canvasTransform(view);
  if (zoomText) zoomText.textContent = `${Math.round(view.zoomLevel * 100)}%`;
  writeMinimap(deps, runtimeOf(deps).bounds);
  cull(deps, false);
}

// Boxes take their cursor from the container's variable: one write for all of them.
function writeCursors(deps) {
  const { container } = deps.refs;
  if (!container) return;
  const cursors = deps.store.selectCursors();
  container.style.cursor = cursors.container;
  container.style.setProperty('--wb-box-cursor', cursors.box);
}

function writeMinimap(deps, bounds) {
  const { minimapItems, minimapViewport: viewportEl } = deps.refs;
  if (!minimapItems && !viewportEl) return null;
  const state = deps.store.getState();
  const view = { zoomLevel: state.zoomLevel, panX: state.panX, panY: state.panY };
  const layout = layoutFromBounds(bounds, view, state.containerSize);
  if (minimapItems) minimapItems.style.transform = minimapTransform(layout);
  if (viewportEl) viewportEl.style.cssText = viewportCss(minimapViewport(layout, view, state.containerSize));
  return layout;
}

const pointerIn = (deps, event) => {
  const rect = containerRect(deps);
  return { px: event.clientX - rect.left, py: event.clientY - rect.top };
};

const isLeft = (event) => event.button === 0 && !event.ctrlKey;
const itemIdOf = (event) => {
  const path = typeof event.composedPath === 'function' ? event.composedPath() : [event.target];
  for (const node of path) {
    if (node?.classList?.contains('container')) return null;
    const id = node?.dataset?.itemId;
    if (typeof id === 'string') return id;
  }
  return null;
};
const onPart = (event, className) => (typeof event.composedPath === 'function' ? event.composedPath() : [event.target])
  .some((node) => node?.classList?.contains(className));

function canvasDetail(deps, event) {
  const rect = containerRect(deps);
  const world = toWorld(deps.store.selectView(), event.clientX - rect.left, event.clientY - rect.top);
  return { formX: event.clientX, formY: event.clientY, whiteboardX: world.x, whiteboardY: world.y };
}

// ---------------------------------------------------------------- lifecycle

export function handleAfterMount(deps) {
  measure(deps);
  fullRender(deps);
}

export function handleOnUpdate(deps) {
  fullRender(deps);
}

/** Sets zoom and pan as given (the page's saved viewport) and measures the container. */
export function handleInitialZoomAndPanSetup(deps, { zoomLevel, panX, panY } = {}) {
  deps.store.setView({ zoomLevel, panX, panY });
  measure(deps);
  fullRender(deps);
}

// ------------------------------------------------------------ mouse on canvas

export function handleMouseDown(deps, { _event: event }) {
  if (onPart(event, 'controls')) return;
  const state = deps.store.getState();
  if (onPart(event, 'minimap')) {
    if (isLeft(event) && onPart(event, 'minimapViewport')) {
      event.preventDefault();
      const layout = writeMinimap(deps, runtimeOf(deps).bounds);
      deps.store.startMinimapDrag({ mouseX: event.clientX, mouseY: event.clientY, scale: layout?.scale ?? 1 });
    }
    return;
  }
  if (!isLeft(event)) return;
  if (deps.store.selectIsPanMode()) {
    event.preventDefault();
    deps.store.startPan({ mouseX: event.clientX, mouseY: event.clientY });
    writeCursors(deps);
    return;
  }
  const itemId = itemIdOf(event);
  if (itemId === null) {
    emit(deps, 'canvas-click', canvasDetail(deps, event), true);
    return;
  }
  const rt = runtimeOf(deps);
  const item = rt.byId.get(itemId);
  if (!item) return;
  event.preventDefault();
  const rect = containerRect(deps);
  const world = toWorld(state, event.clientX - rect.left, event.clientY - rect.top);
  const root = deps.refs.container.getRootNode();
  rt.drag = {
    rect,
    item,
    box: rt.boxLayer?.element(itemId) ?? root.getElementById?.(`item-${itemId}`) ?? null,
    arrows: rt.arrowIndex.get(itemId) ?? [],
  };
  deps.store.startDrag({ itemId, offset: { x: world.x - item.x, y: world.y - item.y }, position: { x: item.x, y: item.y } });
  emit(deps, 'item-selected', { itemId }, false);
}

function moveBox(deps, event) {
  const rt = runtimeOf(deps);
  const drag = rt.drag;
  const state = deps.store.getState();
  if (!drag) return;
  const rect = drag.rect;
  const world = toWorld(state, event.clientX - rect.left, event.clientY - rect.top);
  const pos = dragPosition(world.x - state.dragOffset.x, world.y - state.dragOffset.y, state, state.containerSize);
  deps.store.setLastDraggedPosition({ position: pos });
  rt.boxLayer?.move(drag.item.id, pos.x, pos.y);
  rt.minimapLayer?.move(drag.item.id, pos.x, pos.y);
  const moved = { ...drag.item, x: pos.x, y: pos.y };
  const at = (id) => (id === drag.item.id ? moved : rt.byId.get(id));
  const selectedId = selectedIdOf(deps) ?? drag.item.id;
  for (const arrow of drag.arrows) {
    const svg = rt.arrowLayer?.write(arrow, at(arrow.sourceId), at(arrow.targetId), arrow.sourceId === selectedId || arrow.targetId === selectedId);
    if (!svg) continue;
    const hidden = rt.shown !== null && !rectsMeet(rt.arrowLayer.rect(arrow.id), rt.shown);
    if (hidden !== rt.culled.has(arrow.id)) setCulled(rt, svg, arrow.id, hidden);
  }
  emit(deps, 'item-position-updating', { itemId: drag.item.id, x: pos.x, y: pos.y }, false);
}

function endBoxDrag(deps) {
  const rt = runtimeOf(deps);
  const state = deps.store.getState();
  const itemId = state.dragItemId;
  const last = state.lastDraggedPosition;
  let final = isPosition(last) ? last : null;
  if (!final && rt.drag?.box) {
    const x = Number.parseFloat(rt.drag.box.style.left);
    const y = Number.parseFloat(rt.drag.box.style.top);
    if (Number.isFinite(x) && Number.isFinite(y)) final = { x, y };
  }
  rt.drag = null;
  deps.store.endDrag();
  if (final) emit(deps, 'item-position-changed', { itemId, x: final.x, y: final.y }, false);
  else console.error('[whiteboard] failed to resolve final dragged position', { itemId, lastDraggedPosition: last });
  fullRender(deps);
}

export function handleWindowMouseMove(deps, { _event: event }) {
  const state = deps.store.getState();
  if (state.isDragging) {
    moveBox(deps, event);
    return;
  }
  if (state.isPanning && state.panStart) {
    const s = state.panStart;
    deps.store.setView({ panX: s.panX + event.clientX - s.mouseX, panY: s.panY + event.clientY - s.mouseY });
    writeView(deps);
    emitPan(deps);
    return;
  }
  if (state.isDraggingMinimapViewport && state.minimapDragStart) {
    const s = state.minimapDragStart;
    deps.store.setView(minimapDragPan(s, event.clientX - s.mouseX, event.clientY - s.mouseY, s.scale, state.zoomLevel));
    writeView(deps);
    return;
  }
  if (!state.touchGesture && measure(deps)) fullRender(deps);
}

export function handleWindowMouseUp(deps) {
  const state = deps.store.getState();
  if (state.isDragging) endBoxDrag(deps);
  else if (state.isPanning) {
    deps.store.endPan();
    fullRender(deps);
  } else if (state.isDraggingMinimapViewport) {
    deps.store.endMinimapDrag();
    fullRender(deps);
    emitPan(deps);
  }
}

export function handleDoubleClick(deps, { _event: event }) {
  const itemId = itemIdOf(event);
  if (itemId !== null && runtimeOf(deps).byId.has(itemId)) emit(deps, 'item-double-click', { itemId }, true);
}

export function handleContextMenu(deps, { _event: event }) {
  if (onPart(event, 'controls') || onPart(event, 'minimap')) return;
  event.preventDefault();
  const itemId = itemIdOf(event);
  if (itemId !== null && runtimeOf(deps).byId.has(itemId)) emit(deps, 'item-context-menu', { itemId, x: event.clientX, y: event.clientY }, true);
  else emit(deps, 'canvas-context-menu', canvasDetail(deps, event), true);
}

// Hover changes only two boxes' classes: a full render per hover would cost a frame at thousands of boxes.
function paintHover(deps, itemId, hovered) {
  runtimeOf(deps).boxLayer?.paint(itemId, itemId === selectedIdOf(deps), hovered);
}

export function handleMouseOver(deps, { _event: event }) {
  const itemId = itemIdOf(event);
  const before = deps.store.getState().hoveredItemId;
  if (itemId === before) return;
  deps.store.setHoveredItem({ itemId });
  if (before !== null) paintHover(deps, before, false);
  if (itemId !== null) paintHover(deps, itemId, true);
}

export function handleMouseOut(deps, { _event: event }) {
  const to = event.relatedTarget;
  const inside = to && deps.refs.container?.contains(to);
  if (inside) return;
  const before = deps.store.getState().hoveredItemId;
  if (before === null) return;
  deps.store.setHoveredItem({ itemId: null });
  paintHover(deps, before, false);
}

// --------------------------------------------------------------------- zoom

export function handleWheel(deps, { _event: event }) {
  const state = deps.store.getState();
  if (state.isDraggingMinimapViewport) return;
  const { px, py } = pointerIn(deps, event);
  deps.store.setView(wheelZoom(deps.store.selectView(), event.deltaY, px, py));
  writeView(deps);
  emitZoom(deps);
  emitPan(deps);
}

export function handleControlClick(deps, { _event: event }) {
  const control = event.currentTarget?.dataset?.control;
  if (control === 'pan') {
    deps.store.setPinnedPanMode({ on: !deps.store.getState().isPinnedPanMode });
    fullRender(deps);
    return;
  }
  if (control !== 'zoom-in' && control !== 'zoom-out') return;
  measure(deps);
  deps.store.setView(buttonZoom(deps.store.selectView(), control === 'zoom-in' ? 1 : -1, deps.store.getState().containerSize));
  fullRender(deps);
  emitZoom(deps);
  emitPan(deps);
}

// --------------------------------------------------------------- keyboard pan

const isTyping = (event) => {
  const target = (typeof event.composedPath === 'function' ? event.composedPath()[0] : null) ?? event.target;
  const tag = target?.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || target?.isContentEditable === true;
};

export function handleWindowKeyDown(deps, { _event: event }) {
  if (event.code !== 'Space' && event.key !== ' ') return;
  if (isTyping(event)) return;
  event.preventDefault();
  if (deps.store.getState().isKeyboardPanMode) return;
  deps.store.setKeyboardPanMode({ on: true });
  fullRender(deps);
}

export function handleWindowKeyUp(deps, { _event: event }) {
  if (event.code !== 'Space' && event.key !== ' ') return;
  if (!deps.store.getState().isKeyboardPanMode) return;
  deps.store.setKeyboardPanMode({ on: false });
  deps.store.endPan();
  fullRender(deps);
}

export function handleWindowBlur(deps) {
  const state = deps.store.getState();
  if (!state.isKeyboardPanMode && !state.isPanning && !state.isDraggingMinimapViewport && !state.touchGesture) return;
  deps.store.setKeyboardPanMode({ on: false });
  deps.store.endPan();
  deps.store.endMinimapDrag();
  deps.store.setTouchGesture({ gesture: null });
  fullRender(deps);
}

export function handleWindowResize(deps) {
  if (measure(deps)) fullRender(deps);
}

// -------------------------------------------------------------------- touch

const touchPoint = (t, rect) => ({ x: t.clientX - rect.left, y: t.clientY - rect.top });

function beginTouch(deps, touches) {
  const rect = containerRect(deps);
  const view = deps.store.selectView();
  if (touches.length >= 2) {
    const a = touchPoint(touches[0], rect);
    const b = touchPoint(touches[1], rect);
    const centre = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
    deps.store.setTouchGesture({
      gesture: {
        type: 'pinch', rect, startDistance: Math.hypot(b.x - a.x, b.y - a.y) || 1, startZoom: view.zoomLevel,
        world: toWorld(view, centre.x, centre.y), hasMoved: false,
      },
    });
  } else if (touches.length === 1) {
    deps.store.setTouchGesture({
      gesture: { type: 'pan', rect, startX: touches[0].clientX, startY: touches[0].clientY, panX: view.panX, panY: view.panY, hasMoved: false },
    });
  } else deps.store.setTouchGesture({ gesture: null });
}

export function handleTouchStart(deps, { _event: event }) {
  if (onPart(event, 'controls') || onPart(event, 'minimap')) return;
  beginTouch(deps, event.touches);
}

export function handleTouchMove(deps, { _event: event }) {
  const g = deps.store.getState().touchGesture;
  if (!g) return;
  if (g.type === 'pan' && event.touches.length >= 1) {
    const dx = event.touches[0].clientX - g.startX;
    const dy = event.touches[0].clientY - g.startY;
    const hasMoved = g.hasMoved || Math.hypot(dx, dy) > TOUCH_MOVE_THRESHOLD;
    if (hasMoved !== g.hasMoved) deps.store.setTouchGesture({ gesture: { ...g, hasMoved } });
    if (!hasMoved) return;
    event.preventDefault();
    deps.store.setView({ panX: g.panX + dx, panY: g.panY + dy });
    writeView(deps);
    emitPan(deps);
  } else if (g.type === 'pinch' && event.touches.length >= 2) {
    event.preventDefault();
    const a = touchPoint(event.touches[0], g.rect);
    const b = touchPoint(event.touches[1], g.rect);
    const centre = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
    const zoomLevel = clampZoom(g.startZoom * (Math.hypot(b.x - a.x, b.y - a.y) / g.startDistance));
    if (!g.hasMoved) deps.store.setTouchGesture({ gesture: { ...g, hasMoved: true } });
    deps.store.setView({ zoomLevel, panX: centre.x - g.world.x * zoomLevel, panY: centre.y - g.world.y * zoomLevel });
    writeView(deps);
    emitZoom(deps);
    emitPan(deps);
  }
}

export function handleTouchEnd(deps, { _event: event }) {
  const g = deps.store.getState().touchGesture;
  if (!g) return;
  if (g.hasMoved && event.cancelable) event.preventDefault();
  if (event.touches.length > 0) {
    beginTouch(deps, event.touches);
    return;
  }
  deps.store.setTouchGesture({ gesture: null });
  fullRender(deps);
}

export function handleGesture() {
  // Safari's own pinch gestures: cancelled by the listener, the touch handlers zoom instead
}
