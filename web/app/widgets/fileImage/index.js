// qmw-file-image: a project file shown as a picture, by file id or by the id
// of an image of the repository (optionally its thumbnail), loaded lazily
// when asked. Object URLs it made are released when replaced or unmounted.
import view from './fileImage.view.yaml';
import { isSafeUrl } from '../../../framework/index.js';
import { resolveFile, isLazyOn, rootMarginOf, marginPixels, isNear, passThroughAttributes, isBlobUrl, PASS_THROUGH } from './fileImageModel.js';

export const schema = {
  componentName: 'qmw-file-image',
  propsSchema: {
    type: 'object',
    properties: {
      fileId: { type: 'string' },
      imageId: { type: 'string' },
      source: { type: 'string', enum: ['thumbnail'] },
      lazy: { type: 'boolean' },
      lazyRootMargin: { type: ['string', 'number'] },
      key: { type: 'string' },
      ...Object.fromEntries(PASS_THROUGH.map((n) => [n, { type: 'string' }])),
    },
  },
};

// ------------------------------------------------------------------ store

export const createInitialState = () => ({ url: null, shownFileId: null, wantedFileId: null, isLoading: false });

export const selectViewData = ({ state }) => ({ src: state.url ?? '', fileId: state.shownFileId ?? '' });

export const setWanted = ({ state }, { fileId }) => { state.wantedFileId = fileId; };
export const setLoading = ({ state }, { isLoading }) => { state.isLoading = isLoading; };
export const showUrl = ({ state }, { url, fileId }) => {
  state.url = url;
  state.shownFileId = fileId;
};

export const store = Object.freeze({ createInitialState, selectViewData, setWanted, setLoading, showUrl });

// --------------------------------------------------------------- handlers

// Per mounted element: its intersection observer.
const observers = new WeakMap();

function stopObserving(deps) {
  observers.get(deps.store)?.disconnect();
  observers.delete(deps.store);
}

function releaseShown(deps) {
  const { url } = deps.store.getState();
  if (isBlobUrl(url)) URL.revokeObjectURL(url);
}

function paint(deps) {
  deps.render();
  const target = deps.refs.image ?? deps.refs.box;
  if (!target) return;
  const attrs = passThroughAttributes(deps.props);
  for (const name of PASS_THROUGH.concat('bc')) {
    if (Object.hasOwn(attrs, name)) target.setAttribute(name, attrs[name]);
    else target.removeAttribute(name);
  }
  if (deps.refs.image) {
    target.setAttribute('draggable', 'false');
    // The host's file URLs (asset://localhost/...) are set here: views only take web and object URLs.
    const { url } = deps.store.getState();
    if (url && (isSafeUrl(url) || url.startsWith('asset://localhost/')) && target.getAttribute('src') !== url) target.setAttribute('src', url);
  }
}

function clear(deps) {
  releaseShown(deps);
  deps.store.showUrl({ url: null, fileId: null });
}

async function load(deps, fileId) {
  if (fileId === deps.store.getState().shownFileId) return;
  deps.store.setLoading({ isLoading: true });
  await null;
  try {
    const content = await deps.projectService.getFileContent(fileId);
    const url = content?.url;
    if (deps.store.getState().wantedFileId !== fileId) {
      if (isBlobUrl(url)) URL.revokeObjectURL(url);
      return;
    }
    releaseShown(deps);
    deps.store.showUrl({ url: url ?? null, fileId });
    paint(deps);
  } catch (err) {
    console.error('[fileImage] failed to load file', fileId, err);
  } finally {
    deps.store.setLoading({ isLoading: false });
  }
}

/** The nearest scrollable ancestor, crossing shadow roots, or null for the window. */
function scrollRootOf(element) {
  let node = element;
  while (node) {
    node = node.parentElement ?? node.getRootNode?.().host ?? null;
    if (!node || node === document.documentElement || node === document.body) return null;
    const style = getComputedStyle(node);
    const scrolls = /(auto|scroll|overlay)/.test(`${style.overflowY} ${style.overflow}`);
    if (scrolls && style.display === 'block' && node.scrollHeight > node.clientHeight) return node;
  }
  return null;
}

function loadWhenNear(deps, fileId) {
  stopObserving(deps);
  const target = deps.refs.box ?? deps.refs.image;
  if (!target || typeof IntersectionObserver !== 'function') {
    load(deps, fileId);
    return;
  }
  const margin = rootMarginOf(deps.props.lazyRootMargin);
  const root = scrollRootOf(target);
  const rootBox = root ? root.getBoundingClientRect() : { top: 0, left: 0, bottom: innerHeight, right: innerWidth };
  if (isNear(target.getBoundingClientRect(), rootBox, marginPixels(margin))) {
    load(deps, fileId);
    return;
  }
  const observer = new IntersectionObserver((entries) => {
    if (!entries.some((e) => e.isIntersecting)) return;
    stopObserving(deps);
    if (deps.store.getState().wantedFileId === fileId) load(deps, fileId);
  }, { root, rootMargin: margin, threshold: 0.01 });
  observers.set(deps.store, observer);
  observer.observe(target);
}

function refresh(deps) {
  const resolved = resolveFile(deps.props, deps.props.imageId ? deps.projectService?.getRepositoryState?.() : undefined);
  if (resolved.invalid) console.warn('[fileImage] invalid-props');
  if (resolved.error) console.error(resolved.error);
  const fileId = resolved.fileId ?? null;
  const before = deps.store.getState();
  // One change may arrive more than once (parent re-render and property set).
  if (fileId !== null && fileId === before.wantedFileId && (before.isLoading || observers.has(deps.store))) {
    paint(deps);
    return;
  }
  deps.store.setWanted({ fileId });
  if (fileId === null) {
    stopObserving(deps);
    clear(deps);
    paint(deps);
    return;
  }
  if (fileId === deps.store.getState().shownFileId) {
    paint(deps);
    return;
  }
  clear(deps);
  paint(deps);
  if (isLazyOn(deps.props.lazy)) loadWhenNear(deps, fileId);
  else load(deps, fileId);
}

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    return () => {
      stopObserving(deps);
      clear(deps);
    };
  },
  handleAfterMount(deps) {
    refresh(deps);
  },
  handleOnUpdate(deps) {
    refresh(deps);
  },
  handleDragStart() {},
});

export { view };
