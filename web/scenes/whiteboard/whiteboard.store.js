// State of the whiteboard (zoom, pan, container size, drag and pan modes) and
// the view data of one full render (the frame: boxes and arrows are layers of
// the handlers). Items come from props and never enter the state: at
// thousands of boxes a copy per move would cost more than the move.
import {
  MIN_ZOOM, MAX_ZOOM, gridSpacing, minimapLayout, minimapViewport,
} from './geometry.js';

const finite = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

export const createInitialState = () => ({
  zoomLevel: 1,
  panX: 0,
  panY: 0,
  containerSize: { width: 0, height: 0 },
  isDragging: false,
  dragItemId: null,
  dragOffset: { x: 0, y: 0 },
  lastDraggedPosition: null,
  hoveredItemId: null,
  isPinnedPanMode: false,
  isKeyboardPanMode: false,
  isPanning: false,
  panStart: null,
  touchGesture: null,
  isDraggingMinimapViewport: false,
  minimapDragStart: null,
});

export function setView({ state }, { zoomLevel, panX, panY }) {
  state.zoomLevel = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, finite(zoomLevel, state.zoomLevel)));
  state.panX = finite(panX, state.panX);
  state.panY = finite(panY, state.panY);
}
export function setContainerSize({ state }, { width, height }) {
  state.containerSize = { width: finite(width, 0), height: finite(height, 0) };
}
export function startDrag({ state }, { itemId, offset, position }) {
  state.isDragging = true;
  state.dragItemId = itemId;
  state.dragOffset = offset;
  state.lastDraggedPosition = position;
}
export const setLastDraggedPosition = ({ state }, { position }) => { state.lastDraggedPosition = position; };
export function endDrag({ state }) {
  state.isDragging = false;
  state.dragItemId = null;
  state.lastDraggedPosition = null;
}
export const setHoveredItem = ({ state }, { itemId }) => { state.hoveredItemId = itemId ?? null; };
export const setPinnedPanMode = ({ state }, { on }) => { state.isPinnedPanMode = on === true; };
export const setKeyboardPanMode = ({ state }, { on }) => { state.isKeyboardPanMode = on === true; };
export function startPan({ state }, { mouseX, mouseY }) {
  state.isPanning = true;
  state.panStart = { panX: state.panX, panY: state.panY, mouseX, mouseY };
}
export function endPan({ state }) {
  state.isPanning = false;
  state.panStart = null;
}
export const setTouchGesture = ({ state }, { gesture }) => { state.touchGesture = gesture ?? null; };
export function startMinimapDrag({ state }, { mouseX, mouseY, scale }) {
  state.isDraggingMinimapViewport = true;
  state.minimapDragStart = { panX: state.panX, panY: state.panY, mouseX, mouseY, scale };
}
export function endMinimapDrag({ state }) {
  state.isDraggingMinimapViewport = false;
  state.minimapDragStart = null;
}

export const selectView = ({ state }) => ({ zoomLevel: state.zoomLevel, panX: state.panX, panY: state.panY });
export const selectIsPanMode = ({ state }) => state.isPinnedPanMode || state.isKeyboardPanMode;

// The placeable items of each items array: the same list while the props keep theirs.
const placeable = new WeakMap();

/** Items as given, without entries that cannot be placed (the same array for the same props). */
export function selectItems({ props }) {
  const items = Array.isArray(props?.items) ? props.items : [];
  let kept = placeable.get(items);
  if (!kept) {
    kept = items.filter((item) => item && typeof item.id === 'string' && Number.isFinite(item.x) && Number.isFinite(item.y));
    placeable.set(items, kept);
  }
  return kept;
}

const cursorOk = (cursor) => typeof cursor === 'string' && cursor !== ''
  && (typeof CSS === 'undefined' || typeof CSS.supports !== 'function' || CSS.supports('cursor', cursor));

/** The container's and boxes' cursors for the current mode. */
export function selectCursors({ state, props }) {
  const panMode = state.isPinnedPanMode || state.isKeyboardPanMode;
  if (state.isPanning) return { container: 'grabbing', box: 'grabbing' };
  if (panMode) return { container: 'grab', box: 'grab' };
  const own = cursorOk(props?.cursor) ? props.cursor : null;
  return { container: own ?? 'default', box: own ?? 'move' };
}

export const canvasTransform = ({ zoomLevel, panX, panY }) => `translate(${panX}px, ${panY}px) scale(${zoomLevel})`;

export function gridCss(view) {
  const spacing = gridSpacing(view.zoomLevel);
  return { backgroundSize: `${spacing}px ${spacing}px`, backgroundPosition: `${view.panX}px ${view.panY}px` };
}

// The minimap's items sit at world positions inside one layer; this transform maps them.
export const minimapTransform = (layout) => `translate(${layout.offsetX - layout.left * layout.scale}px, ${layout.offsetY - layout.top * layout.scale}px) scale(${layout.scale})`;

export const viewportCss = (vp) => `left:${vp.x}px;top:${vp.y}px;width:${vp.width}px;height:${vp.height}px;display:${vp.visible ? 'block' : 'none'}`;

export function selectViewData(ctx) {
  const { state, props } = ctx;
  const items = selectItems(ctx);
  const view = selectView(ctx);
  const cursors = selectCursors(ctx);
  const grid = gridCss(view);
  const layout = minimapLayout(items, view, state.containerSize);
  const viewport = minimapViewport(layout, view, state.containerSize);
  const isTouchMode = props?.isTouchMode === true;
  const panMode = state.isPinnedPanMode || state.isKeyboardPanMode;
  return {
    containerStyle: `cursor:${cursors.container};--wb-box-cursor:${cursors.box};background-size:${grid.backgroundSize};background-position:${grid.backgroundPosition}`,
    canvasStyle: `transform:${canvasTransform(view)}`,
    showMinimap: !isTouchMode && items.length > 1,
    minimapItemsStyle: `transform:${minimapTransform(layout)}`,
    viewportStyle: viewportCss(viewport),
    showControls: !isTouchMode,
    panButtonTone: panMode ? 'on' : 'off',
    zoomText: `${Math.round(view.zoomLevel * 100)}%`,
  };
}
