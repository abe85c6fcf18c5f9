// The canvas's store: graphics readiness, the drag in progress, the
// pending item (the element as currently changed) and the newest render pass.
import { formatResolutionAspect } from '../../project/model/resolution.js';

export const DEFAULT_RESOLUTION = Object.freeze({ width: 1920, height: 1080 });

/** The resolution prop, or 1920 × 1080 when it is absent. */
export const resolutionOf = (resolution) => (resolution && typeof resolution === 'object' ? resolution : DEFAULT_RESOLUTION);

export const store = Object.freeze({
  createInitialState: () => ({
    isGraphicsReady: false, isDragging: false, dragMode: 'move', dragStartPosition: undefined, pendingUpdatedItem: undefined, activeRenderRequestId: undefined,
  }),
  setGraphicsReady({ state }, { ready }) {
    state.isGraphicsReady = ready === true;
  },
  startDrag({ state }, { mode }) {
    state.isDragging = true;
    state.dragMode = mode;
    state.dragStartPosition = undefined;
  },
  setDragStartPosition({ state }, { start }) {
    state.dragStartPosition = start;
  },
  endDrag({ state }) {
    state.isDragging = false;
    state.dragMode = 'move';
    state.dragStartPosition = undefined;
  },
  setPendingUpdatedItem({ state }, { item }) {
    state.pendingUpdatedItem = item;
  },
  setActiveRenderRequestId({ state }, { requestId }) {
    state.activeRenderRequestId = requestId;
  },
  selectViewData({ state, props }) {
    let canvasAspectRatio;
    try {
      canvasAspectRatio = formatResolutionAspect(resolutionOf(props.resolution));
    } catch {
      canvasAspectRatio = '16 / 9';
    }
    return { canvasAspectRatio, canvasCursor: state.isDragging ? 'grabbing' : 'default' };
  },
});
