// qmw-spritesheet-preview: one clip of a spritesheet played on a 2-D canvas
// (not the scene renderer). The sheet comes from `src` or a project file; each
// frame is cut out with the atlas, fitted with a margin and stepped at the
// clip's rate by one animation-frame loop that repaints only when the shown
// frame changes. The canvas's pixel size is reset only when its box changed.
// A rotated atlas frame is drawn as stored, without turning it back.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { isVisualTestMode } from '../../../host/visualTestMode.js';
import {
  animates, clipLength, fitFrameBox, frameDrawRect, frameOffsetAt, isPausedProp, previewFps, previewFrameAt,
} from './previewModel.js';

const CSS_SIZE = /^\d+(\.\d+)?(px|%|vh|vw)?$/;
const cssSize = (v, fallback) => {
  const text = v === undefined || v === null ? '' : String(v).trim();
  if (text === 'f') return '100%';
  if (!CSS_SIZE.test(text)) return fallback;
  return /^\d+(\.\d+)?$/.test(text) ? `${text}px` : text;
};
const isBlob = (url) => typeof url === 'string' && url.startsWith('blob:');
const text = (v) => (typeof v === 'string' ? v : '');

export const schema = Object.freeze({
  componentName: 'qmw-spritesheet-preview',
  propsSchema: {
    type: 'object',
    properties: {
      fileId: { type: 'string' },
      src: { type: 'string' },
      atlas: { type: 'object' },
      animation: { type: 'object' },
      paused: { type: ['boolean', 'string'] },
      emptyLabel: { type: 'string' },
      w: { type: 'string', default: '100%' },
      h: { type: 'string', default: '220' },
    },
  },
});

const template = parseTemplate([{
  'div#box.box data-preview-status="${status}" data-testid="spritesheet-preview" style="${boxStyle}"': [
    { 'canvas#canvas.canvas': '' },
    { '$if hasImage': [{ 'img#image.hidden alt=""': '' }] },
    { '$if isLoading': [{ 'div.label': 'Loading preview...' }] },
    { '$if showEmpty': [{ 'div.label data-testid="preview-empty"': '${emptyLabel}' }] },
    { '$if isError': [{ 'div.label.error': 'Failed to load preview' }] },
  ],
}]);

const refs = {
  canvas: { eventListeners: {} },
  image: { eventListeners: { load: { handler: 'handleImageLoad' }, error: { handler: 'handleImageError' } } },
};

const styles = {
  '.box': {
    position: 'relative', overflow: 'hidden', background: 'var(--background)', border: '1px solid var(--border)', 'border-radius': 'var(--border-radius-md)',
  },
  '.canvas': { position: 'absolute', inset: '0', width: '100%', height: '100%', display: 'block' },
  '.hidden': { display: 'none' },
  '.label': {
    position: 'absolute', inset: '0', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'var(--muted-foreground)',
    'font-size': 'var(--sm-font-size)', 'pointer-events': 'none',
  },
  '.error': { color: 'var(--destructive)' },
};

export const view = { template, refs, styles };

// ------------------------------------------------------------------ store

export const store = Object.freeze({
  createInitialState: () => ({ imageSrc: '', ownsImageSrc: false, status: 'idle', animationFrameId: undefined, playbackStartedAt: 0 }),
  setImageSrc({ state }, { src, owned }) {
    state.imageSrc = text(src);
    state.ownsImageSrc = owned === true && state.imageSrc !== '';
  },
  setStatus({ state }, { status }) {
    state.status = status;
  },
  setPlayback({ state }, { animationFrameId, playbackStartedAt }) {
    state.animationFrameId = animationFrameId;
    if (playbackStartedAt !== undefined) state.playbackStartedAt = playbackStartedAt;
  },
  selectViewData({ state, props }) {
    const emptyLabel = typeof props.emptyLabel === 'string' ? props.emptyLabel : 'No Preview';
    return {
      status: state.status,
      boxStyle: `width: ${cssSize(props.w, '100%')}; height: ${cssSize(props.h, '220px')};`,
      hasImage: state.imageSrc !== '',
      isLoading: state.status === 'loading',
      showEmpty: state.status === 'empty' && emptyLabel !== '',
      emptyLabel,
      isError: state.status === 'error',
    };
  },
});

// --------------------------------------------------------------- drawing

// Per element: what was last loaded and drawn, to compare the next props by identity.
const seen = new WeakMap();
const memo = (deps) => {
  if (!seen.has(deps.store)) seen.set(deps.store, { src: undefined, fileId: undefined, atlas: undefined, animation: undefined, paused: undefined, offset: -1, ticket: 0 });
  return seen.get(deps.store);
};

function clearCanvas(deps) {
  const canvas = deps.refs?.canvas;
  const ctx = canvas?.getContext?.('2d');
  if (!ctx) return undefined;
  const width = Math.max(1, Math.round(canvas.clientWidth));
  const height = Math.max(1, Math.round(canvas.clientHeight));
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  ctx.fillStyle = '#000000';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  return ctx;
}

function drawFrame(deps, k) {
  const ctx = clearCanvas(deps);
  memo(deps).offset = k;
  const image = deps.refs?.image;
  if (!ctx || !image || !image.complete || !image.naturalWidth) return;
  const frame = previewFrameAt(deps.props.atlas, deps.props.animation, k);
  const { width, height } = ctx.canvas;
  const box = fitFrameBox({ canvasWidth: width, canvasHeight: height, frame, imageWidth: image.naturalWidth, imageHeight: image.naturalHeight });
  const r = frameDrawRect({ frame, box, imageWidth: image.naturalWidth, imageHeight: image.naturalHeight });
  if (r.sw <= 0 || r.sh <= 0 || r.dw <= 0 || r.dh <= 0) return;
  ctx.drawImage(image, r.sx, r.sy, r.sw, r.sh, r.dx, r.dy, r.dw, r.dh);
}

function stopPlayback(deps) {
  const { animationFrameId } = deps.store.getState();
  if (animationFrameId !== undefined) cancelAnimationFrame(animationFrameId);
  deps.store.setPlayback({ animationFrameId: undefined, playbackStartedAt: 0 });
}

function startPlayback(deps) {
  stopPlayback(deps);
  const clip = deps.props.animation;
  if (!animates(clip, isVisualTestMode())) {
    drawFrame(deps, 0);
    return;
  }
  const fps = previewFps(clip);
  const count = clipLength(clip);
  const loop = clip?.loop !== false;
  let start;
  const tick = (now) => {
    if (start === undefined) {
      start = now;
      deps.store.setPlayback({ animationFrameId: undefined, playbackStartedAt: now });
    }
    const { offset, done } = frameOffsetAt({ elapsed: now - start, fps, count, loop });
    if (offset !== memo(deps).offset) drawFrame(deps, offset);
    if (done) {
      deps.store.setPlayback({ animationFrameId: undefined });
      return;
    }
    deps.store.setPlayback({ animationFrameId: requestAnimationFrame(tick) });
  };
  deps.store.setPlayback({ animationFrameId: requestAnimationFrame(tick) });
}

function releaseOwned(deps) {
  const { imageSrc, ownsImageSrc } = deps.store.getState();
  if (ownsImageSrc && isBlob(imageSrc)) URL.revokeObjectURL(imageSrc);
}

/** Sets the hidden image's source outside the view: host file URLs are not view URLs. */
function paint(deps) {
  deps.render();
  const image = deps.refs?.image;
  const { imageSrc } = deps.store.getState();
  if (image && imageSrc !== '' && image.getAttribute('src') !== imageSrc) image.setAttribute('src', imageSrc);
}

async function load(deps) {
  const m = memo(deps);
  m.ticket += 1;
  const ticket = m.ticket;
  stopPlayback(deps);
  releaseOwned(deps);
  clearCanvas(deps);
  m.offset = -1;
  deps.store.setImageSrc({ src: '', owned: false });
  const { src, fileId } = deps.props;
  if (typeof src === 'string' && src !== '') {
    deps.store.setStatus({ status: 'loading' });
    deps.store.setImageSrc({ src, owned: false });
    paint(deps);
    return;
  }
  if (typeof fileId !== 'string' || fileId === '') {
    deps.store.setStatus({ status: 'empty' });
    paint(deps);
    return;
  }
  deps.store.setStatus({ status: 'loading' });
  paint(deps);
  let url;
  try {
    url = (await deps.projectService.getFileContent(fileId))?.url;
  } catch {
    url = undefined;
  }
  if (memo(deps).ticket !== ticket) {
    if (isBlob(url)) URL.revokeObjectURL(url);
    return;
  }
  if (typeof url !== 'string' || url === '') {
    deps.store.setStatus({ status: 'error' });
    paint(deps);
    return;
  }
  deps.store.setImageSrc({ src: url, owned: true });
  paint(deps);
}

function remember(deps) {
  const m = memo(deps);
  const { src, fileId, atlas, animation, paused } = deps.props;
  Object.assign(m, { src, fileId, atlas, animation, paused });
}

function update(deps) {
  const m = memo(deps);
  const { src, fileId, atlas, animation, paused } = deps.props;
  if (src !== m.src || fileId !== m.fileId) {
    remember(deps);
    load(deps);
    return;
  }
  const changed = atlas !== m.atlas || animation !== m.animation || paused !== m.paused;
  remember(deps);
  if (!changed || deps.store.getState().status !== 'ready') {
    deps.render();
    return;
  }
  stopPlayback(deps);
  drawFrame(deps, 0);
  if (!isPausedProp(deps.props.paused)) startPlayback(deps);
  deps.render();
}

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    return () => {
      stopPlayback(deps);
      clearCanvas(deps);
      releaseOwned(deps);
      memo(deps).ticket += 1;
    };
  },
  handleAfterMount(deps) {
    remember(deps);
    load(deps);
  },
  handleOnUpdate(deps) {
    update(deps);
  },
  handleImageLoad(deps) {
    deps.store.setStatus({ status: 'ready' });
    drawFrame(deps, 0);
    if (!isPausedProp(deps.props.paused)) startPlayback(deps);
    deps.render();
  },
  handleImageError(deps) {
    stopPlayback(deps);
    clearCanvas(deps);
    deps.store.setStatus({ status: 'error' });
    deps.render();
  },
});
