// The canvas's handlers: graphics set-up, render passes (each with a fresh
// request id; a pass stops at its next await once a newer one started),
// prefetch, border drags from the action bus, and the arrow keys with their
// debounced "update". Per-instance values that are not view state (the file
// URL cache, the subscriptions) sit in a WeakMap keyed by the store.
import { debounceTime, filter } from 'rxjs';
import { generateId } from '../../project/model/ids.js';
import { requireProjectResolution } from '../../project/model/resolution.js';
import { captureCanvasThumbnail } from '../../renderer/saveSlots.js';
import { timeoutScheduler } from '../editor/busPersistence.js';
import { isPlainObject } from '../../project/model/plainValues.js';
import { buildLayoutCanvasElements } from './canvasElements.js';
import { buildSelectionOverlay, RESIZE_PREFIX } from './overlay.js';
import { loadLayoutFileAssets } from './assets.js';
import { resolutionOf } from './canvas.store.js';
import {
  applyCanvasItemDragChange, applyCanvasItemKeyboardChange, applyCanvasItemResizeChange, dragStartOf, isArrowKey,
} from './canvasRules.js';
import { getResizeHandles } from '../../project/model/elementCatalogue.js';

export const KEYBOARD_MOVED_ACTION = 'layoutEditorCanvas.keyboardNavigationMoved';
export const KEYBOARD_COMMIT_MS = 1000;
const LOG_RENDER = '[layoutEditorCanvas] Failed to render canvas';
const LOG_PREFETCH = '[layoutEditorCanvas] Failed to prefetch assets';

const instances = new WeakMap();
const instanceOf = (deps) => {
  if (!instances.has(deps.store)) instances.set(deps.store, { cache: new Map(), cleanup: [] });
  return instances.get(deps.store);
};
const emit = (deps, type, detail) => deps.dispatchEvent(new CustomEvent(type, { detail, bubbles: true, composed: true }));
const isTrue = (v) => v === true || v === '' || v === 'true';
const canvasResolution = (props) => requireProjectResolution(resolutionOf(props.resolution), 'Layout editor canvas resolution');

/** The element every interaction works on: the pending item, else the selected element with its id. */
function workingElement(deps) {
  const { pendingUpdatedItem } = deps.store.getState();
  if (pendingUpdatedItem) return pendingUpdatedItem;
  const id = deps.props.selectedItemId;
  const items = deps.props.layoutState?.elements?.items;
  if (typeof id !== 'string' || !isPlainObject(items) || !Object.hasOwn(items, id) || !isPlainObject(items[id])) return undefined;
  return { ...items[id], id };
}

/** True only while a text field has the focus (also inside shadow roots). */
export function isTextInputFocused(doc = globalThis.document) {
  let el = doc?.activeElement;
  while (el?.shadowRoot?.activeElement) el = el.shadowRoot.activeElement;
  if (!el) return false;
  if (el.isContentEditable) return true;
  const tag = el.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return tag === 'INPUT' && !['button', 'checkbox', 'radio', 'range', 'submit', 'reset', 'color', 'file'].includes((el.type || 'text').toLowerCase());
}

async function loadAssets(deps, elements, repositoryState) {
  const { cache } = instanceOf(deps);
  const build = () => loadLayoutFileAssets({
    elements, repositoryState, cache, hasLoadedAsset: (url) => deps.graphicsService.hasLoadedAsset?.(url) === true,
    getFileContent: (fileId) => deps.projectService.getFileContent(fileId),
  });
  try {
    const map = await build();
    if (Object.keys(map).length > 0) await deps.graphicsService.loadAssets(map);
  } catch {
    cache.clear();
    const map = await build();
    if (Object.keys(map).length > 0) await deps.graphicsService.loadAssets(map);
  }
}

function drawnElements(deps, updatedItem, repositoryState) {
  return buildLayoutCanvasElements({
    layoutState: deps.props.layoutState, updatedItem, repositoryState, previewData: deps.props.previewData, resolution: resolutionOf(deps.props.resolution),
  }).elements;
}

/** One render pass; resolves when drawn, superseded or failed (logged). */
async function renderLayoutCanvas(deps, { clearFirst = false, updatedItem, withOverlay = true } = {}) {
  const requestId = generateId();
  deps.store.setActiveRenderRequestId({ requestId });
  const current = () => deps.store.getState().activeRenderRequestId === requestId;
  if (!deps.store.getState().isGraphicsReady) return;
  const gs = deps.graphicsService;
  try {
    await gs.waitUntilReady?.();
    if (!current()) return;
    await deps.projectService.ensureRepository();
    if (!current()) return;
    const repositoryState = deps.projectService.getRepositoryState();
    const elements = drawnElements(deps, updatedItem, repositoryState);
    const parsed = gs.parse({ elements, animations: [], audio: [] });
    const { overlay, metrics } = buildSelectionOverlay({
      parsedElements: parsed?.elements, selectedId: deps.props.selectedItemId, element: workingElement(deps), draggable: !isTrue(deps.props.disableMoveDrag),
    });
    emit(deps, 'selected-element-metrics-change', { metrics });
    if (clearFirst) gs.render({ id: `layout-editor-preview-clear-${generateId()}`, elements: [], animations: [], audio: [] });
    try {
      await loadAssets(deps, elements, repositoryState);
    } catch (error) {
      console.error(LOG_RENDER, error);
      return;
    }
    if (!current()) return;
    gs.render({ elements: withOverlay ? [...elements, ...overlay] : elements, animations: [], audio: [] });
  } catch (error) {
    console.error(LOG_RENDER, error);
  }
}

async function prefetchAssets(deps) {
  try {
    await deps.graphicsService.waitUntilReady?.();
    await deps.projectService.ensureRepository();
    const repositoryState = deps.projectService.getRepositoryState();
    await loadAssets(deps, drawnElements(deps, undefined, repositoryState), repositoryState);
  } catch (error) {
    console.error(LOG_PREFETCH, error);
  }
}

const pending = (deps) => deps.store.getState().pendingUpdatedItem;
const redraw = (deps) => renderLayoutCanvas(deps, { updatedItem: pending(deps) });

async function initGraphics(deps) {
  deps.store.setGraphicsReady({ ready: false });
  const { width, height } = canvasResolution(deps.props);
  await deps.graphicsService.init({ canvas: deps.refs.canvas, width, height });
  deps.store.setGraphicsReady({ ready: true });
}

// ------------------------------------------------------------ interactions

function changeItem(deps, item) {
  deps.store.setPendingUpdatedItem({ item });
  const done = renderLayoutCanvas(deps, { updatedItem: item });
  emit(deps, 'drag-update', { itemId: item.id, updatedItem: item });
  return done;
}

function handleKeyDown(deps, event) {
  if (!isArrowKey(event.key) || isTextInputFocused()) return;
  const item = workingElement(deps);
  if (!item) return;
  event.preventDefault();
  const next = applyCanvasItemKeyboardChange(item, {
    key: event.key, shiftKey: event.shiftKey, ctrlKey: event.ctrlKey, metaKey: event.metaKey, disableMoveDrag: isTrue(deps.props.disableMoveDrag),
  });
  if (next === item) return;
  changeItem(deps, next);
  deps.subject?.dispatch?.(KEYBOARD_MOVED_ACTION, { itemId: next.id });
}

function handleKeyboardMoveSettled(deps, { itemId }) {
  const item = workingElement(deps);
  if (!item || item.id !== itemId) return;
  emit(deps, 'update', { itemId, updatedItem: item });
}

function handleBorderDragStart(deps, { targetId }) {
  const item = workingElement(deps);
  if (!item) return;
  const mode = typeof targetId === 'string' && targetId.startsWith(RESIZE_PREFIX) ? targetId.slice(RESIZE_PREFIX.length) : 'move';
  if (mode !== 'move' && !getResizeHandles(item).includes(mode)) return;
  if (mode === 'move' && isTrue(deps.props.disableMoveDrag)) return;
  deps.store.startDrag({ mode });
  deps.render();
}

function handleBorderDragMove(deps, { x, y }) {
  const state = deps.store.getState();
  const item = workingElement(deps);
  if (!state.isDragging || typeof x !== 'number' || typeof y !== 'number' || !item) return;
  if (!state.dragStartPosition) {
    deps.store.setDragStartPosition({ start: dragStartOf(item, { x, y }) });
    return;
  }
  const start = state.dragStartPosition;
  const next = state.dragMode === 'move'
    ? applyCanvasItemDragChange(item, { start, x, y })
    : applyCanvasItemResizeChange(item, { mode: state.dragMode, start, x, y });
  if (next === item) return;
  changeItem(deps, next);
}

function handleBorderDragEnd(deps) {
  if (!deps.store.getState().isDragging) return;
  const item = workingElement(deps);
  deps.store.endDrag({});
  deps.render();
  if (!item) return;
  renderLayoutCanvas(deps, { updatedItem: item });
  emit(deps, 'update', { itemId: item.id, updatedItem: item });
}

// ------------------------------------------------------------ lifecycle

function handleBeforeMount(deps) {
  const instance = instanceOf(deps);
  const onKeyDown = (event) => handleKeyDown(deps, event);
  globalThis.addEventListener?.('keydown', onKeyDown);
  const bus = deps.subject;
  const subscriptions = bus ? [
    bus.pipe(filter((m) => typeof m?.action === 'string' && m.action.startsWith('border-drag-'))).subscribe(({ action, payload }) => {
      if (action === 'border-drag-start') handleBorderDragStart(deps, payload);
      else if (action === 'border-drag-move') handleBorderDragMove(deps, payload);
      else if (action === 'border-drag-end') handleBorderDragEnd(deps, payload);
    }),
    bus.pipe(filter((m) => m?.action === KEYBOARD_MOVED_ACTION), debounceTime(KEYBOARD_COMMIT_MS, timeoutScheduler))
      .subscribe(({ payload }) => handleKeyboardMoveSettled(deps, payload)),
  ] : [];
  return () => {
    globalThis.removeEventListener?.('keydown', onKeyDown);
    for (const s of subscriptions) s.unsubscribe();
    instance.cache.clear();
    instances.delete(deps.store);
    deps.store.setActiveRenderRequestId({ requestId: undefined });
    Promise.resolve(deps.graphicsService?.destroy?.()).catch((error) => console.error('[layoutEditorCanvas] Failed to release the renderer', error));
  };
}

async function handleAfterMount(deps) {
  try {
    await initGraphics(deps);
  } catch (error) {
    console.error(LOG_RENDER, error);
    return;
  }
  await prefetchAssets(deps);
  deps.render();
  await redraw(deps);
}

const sameGeometry = (a, b) => ['id', 'x', 'y', 'width', 'height'].every((k) => a?.[k] === b?.[k]);

async function handleOnUpdate(deps, { changedProp, oldProps = {}, newProps = {} }) {
  const resolutionChanged = resolutionOf(oldProps.resolution).width !== resolutionOf(newProps.resolution).width
    || resolutionOf(oldProps.resolution).height !== resolutionOf(newProps.resolution).height;
  if (resolutionChanged) {
    try {
      await initGraphics(deps);
    } catch (error) {
      console.error(LOG_RENDER, error);
      return;
    }
  }
  if (!deps.store.getState().isGraphicsReady) return;
  const item = pending(deps);
  if (item && item.id !== newProps.selectedItemId) deps.store.setPendingUpdatedItem({ item: undefined });
  else if (item) {
    const stored = newProps.layoutState?.elements?.items?.[item.id];
    if (stored && sameGeometry({ ...stored, id: item.id }, item)) deps.store.setPendingUpdatedItem({ item: undefined });
  }
  const a = oldProps.layoutState;
  const b = newProps.layoutState;
  const layoutChanged = a?.id !== b?.id || a?.layoutType !== b?.layoutType || a?.layoutSchemaVersion !== b?.layoutSchemaVersion || a?.elements !== b?.elements;
  const redrawn = resolutionChanged || layoutChanged || oldProps.selectedItemId !== newProps.selectedItemId
    || oldProps.previewData !== newProps.previewData || oldProps.disableMoveDrag !== newProps.disableMoveDrag || changedProp === 'resolution';
  if (redrawn) await redraw(deps);
}

/** The stage without the selection overlay as a thumbnail data URL; the overlay is drawn again after. */
async function captureThumbnailImage(deps) {
  await renderLayoutCanvas(deps, { updatedItem: pending(deps), withOverlay: false });
  try {
    return await captureCanvasThumbnail(deps.graphicsService, deps.refs.canvas);
  } finally {
    redraw(deps);
  }
}

export const handlers = Object.freeze({
  handleBeforeMount,
  handleAfterMount,
  handleOnUpdate,
  prefetchAssets,
  restartPreview: (deps) => renderLayoutCanvas(deps, { clearFirst: true, updatedItem: pending(deps) }),
  captureThumbnailImage,
  renderLayoutCanvas,
});
