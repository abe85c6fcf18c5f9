// qmw-square-image-cropper: the author pans and zooms an image under a
// 320 px square frame; getCroppedFile gives that square as a PNG file.
import view from './squareImageCropper.view.yaml';
import { readImageDimensions, cropSquareImage } from '../../../project/media/images.js';
import { initialView, zoomTo, panBy, cropSelection, maxZoom, scaleOf, ZOOM_STEP } from './cropGeometry.js';

export const schema = {
  componentName: 'qmw-square-image-cropper',
  propsSchema: { type: 'object', properties: { file: { type: 'object' } } },
  events: { 'ready-state-changed': { type: 'object' } },
  methods: { type: 'object', properties: { getCroppedFile: { description: 'the crop as a PNG file' } } },
};

export const NOT_READY = 'Image crop is not ready.';

export const createInitialState = () => ({ url: null, size: null, view: null, isReady: false, drag: null });

export function selectViewData({ state }) {
  const size = state.size;
  const view = state.view;
  const scale = size && view ? scaleOf(size, view.zoom) : 1;
  return {
    url: state.isReady ? state.url : '',
    shownWidth: size ? String(size.width * scale) : '0',
    shownHeight: size ? String(size.height * scale) : '0',
    offsetX: view ? String(view.offset.x) : '0',
    offsetY: view ? String(view.offset.y) : '0',
    zoom: view ? String(view.zoom) : '1',
    maxZoom: size ? String(maxZoom(size)) : '1',
    percent: String(Math.round((view?.zoom ?? 1) * 100)),
    grab: state.drag ? 'grabbing' : 'grab',
  };
}

export const setSource = ({ state }, { url, size }) => {
  state.url = url;
  state.size = size;
  state.view = size ? initialView(size) : null;
  state.isReady = Boolean(size);
  state.drag = null;
};
export const setView = ({ state }, { view }) => { state.view = view; };
export const setDrag = ({ state }, { drag }) => { state.drag = drag; };

export const store = Object.freeze({ createInitialState, selectViewData, setSource, setView, setDrag });

// The file each mounted cropper shows; a newer file wins over a slow older read.
const currentFiles = new WeakMap();

const report = (deps, isReady) => deps.dispatchEvent(new CustomEvent('ready-state-changed', { detail: { isReady }, bubbles: true, composed: true }));

function release(deps) {
  const { url } = deps.store.getState();
  if (url) URL.revokeObjectURL(url);
}

async function setFile(deps, file) {
  if (currentFiles.get(deps.store) === file && deps.store.getState().url) return;
  currentFiles.set(deps.store, file);
  release(deps);
  deps.store.setSource({ url: null, size: null });
  deps.render();
  report(deps, false);
  if (!(file instanceof Blob)) return;
  const url = URL.createObjectURL(file);
  const size = await readImageDimensions(file);
  if (currentFiles.get(deps.store) !== file) {
    URL.revokeObjectURL(url);
    return;
  }
  if (!size || !size.width || !size.height) {
    URL.revokeObjectURL(url);
    return;
  }
  deps.store.setSource({ url, size });
  deps.render();
  report(deps, true);
}

function changeZoom(deps, zoom) {
  const { view, size } = deps.store.getState();
  if (!view || !size) return;
  deps.store.setView({ view: zoomTo(view, Math.round(zoom * 1e6) / 1e6, size) });
  deps.render();
}

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    return () => {
      release(deps);
      currentFiles.delete(deps.store);
    };
  },
  handleAfterMount(deps) {
    if (deps.props.file) setFile(deps, deps.props.file);
  },
  handleOnUpdate(deps, { oldProps, newProps }) {
    if (oldProps?.file !== newProps?.file) setFile(deps, deps.props.file);
    else deps.render();
  },
  handleZoomIn(deps) {
    changeZoom(deps, (deps.store.getState().view?.zoom ?? 1) + ZOOM_STEP);
  },
  handleZoomOut(deps) {
    changeZoom(deps, (deps.store.getState().view?.zoom ?? 1) - ZOOM_STEP);
  },
  handleZoomSlider(deps, payload) {
    changeZoom(deps, Number(payload._event.detail?.value));
  },
  handleViewportWheel(deps, payload) {
    const dy = payload._event.deltaY;
    if (!dy) return;
    changeZoom(deps, (deps.store.getState().view?.zoom ?? 1) + (dy < 0 ? ZOOM_STEP : -ZOOM_STEP));
  },
  handleViewportMouseDown(deps, payload) {
    const e = payload._event;
    if (e.button !== 0 || !deps.store.getState().view) return;
    deps.store.setDrag({ drag: { x: e.clientX, y: e.clientY } });
    deps.render();
  },
  handleWindowMouseMove(deps, payload) {
    const { drag, view, size } = deps.store.getState();
    if (!drag || !view) return;
    const e = payload._event;
    deps.store.setView({ view: panBy(view, e.clientX - drag.x, e.clientY - drag.y, size) });
    deps.store.setDrag({ drag: { x: e.clientX, y: e.clientY } });
    deps.render();
  },
  handleWindowMouseUp(deps) {
    if (!deps.store.getState().drag) return;
    deps.store.setDrag({ drag: null });
    deps.render();
  },
  handleWindowMouseOut(deps, payload) {
    // Leaving the window (no element to go to) ends a drag.
    if (payload._event.relatedTarget === null) handlers.handleWindowMouseUp(deps);
  },
  handleNoop() {},
  async getCroppedFile(deps) {
    const { view, size, isReady } = deps.store.getState();
    const file = currentFiles.get(deps.store);
    if (!isReady || !view || !size || !file) throw Object.assign(new Error(NOT_READY), { code: 'crop_not_ready' });
    return cropSquareImage({ file, ...cropSelection(view, size), preferredFormat: 'image/png' });
  },
});

export const methods = Object.freeze({
  getCroppedFile() {
    return this.transformedHandlers.getCroppedFile({});
  },
});

export { view };
