// The animation editor's preview on the one graphics service: setting it up,
// preparing a frame (assets, reset state, render state), Play with its
// request id and playhead, scrubbing (prepared once per render version, then
// only seeking), the redraw after a preview image changed, and the release
// when the page goes. A newer request, or the release, stops every older one
// between its steps.
//
// Each page store has one context: the renderer preview helper (init once per
// container and size, files loaded once), the prepare in flight for a render
// version (hovers during it wait for it instead of preparing again) and
// whether the page was released.
import { createRendererPreview } from '../../shared/rendererPreview.js';
import {
  animationPreviewDuration, buildAnimationPreviewRenderState, buildAnimationPreviewResetState, collectPreviewAssets,
} from './previewStates.js';

const contexts = new WeakMap();
let lastRequest = 0;
const newRequestId = () => `animation-preview-${(lastRequest += 1)}`;

const raf = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(() => fn(Date.now()), 16));
const caf = (id) => (typeof cancelAnimationFrame === 'function' ? cancelAnimationFrame(id) : clearTimeout(id));
const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());
/** One animation frame, then a 0 ms timer. */
export const frameThenTimer = () => new Promise((resolve) => raf(() => setTimeout(resolve, 0)));

function contextOf(deps) {
  let c = contexts.get(deps.store);
  if (!c) {
    c = { preview: createRendererPreview({ graphicsService: deps.graphicsService, projectService: deps.projectService }), prepare: undefined, released: false };
    contexts.set(deps.store, c);
  }
  return c;
}

const input = (deps) => deps.store.selectPreviewInput();
const statesOf = (i) => [buildAnimationPreviewResetState(i), buildAnimationPreviewRenderState(i)];

/** Cancels the playback frame and clears the playhead. */
export function stopPlayback(deps) {
  const frameId = deps.store.getState().previewPlaybackFrameId;
  if (frameId !== undefined) caf(frameId);
  deps.store.stopPlayback();
}

/** The tail of every edit: playback stopped, the canvas out of date. */
export function invalidatePreview(deps) {
  stopPlayback(deps);
  deps.store.markPreviewOutdated();
}

function requestGuard(deps) {
  const id = newRequestId();
  deps.store.setPlaybackRequestId({ requestId: id });
  const c = contextOf(deps);
  return () => !c.released && deps.store.getState().previewPlaybackRequestId === id;
}

export const EMPTY_STATE = Object.freeze({ elements: Object.freeze([]), animations: Object.freeze([]), audio: Object.freeze([]) });

/**
 * Loads the states' files, renders the reset state, then the render state;
 * false once superseded. An empty state goes first: the subject may change
 * type between the states (an outgoing rect, an incoming sprite), and the
 * renderer cannot update an element whose held transition still owns it.
 */
export async function prepareFrame(deps, current) {
  const i = input(deps);
  const [reset, render] = statesOf(i);
  await contextOf(deps).preview.loadFiles(collectPreviewAssets([reset, render], i.images));
  if (!current()) return false;
  deps.graphicsService.render(EMPTY_STATE);
  deps.graphicsService.render(reset);
  if (!current()) return false;
  deps.graphicsService.render(render);
  return true;
}

/** After opening: the runtime on the canvas, auto mode, the reset state drawn. */
export async function setupPreview(deps) {
  if (!deps.refs?.canvas) await frameThenTimer();
  const container = deps.refs?.canvas;
  if (!deps.graphicsService || !container) return;
  const c = contextOf(deps);
  const current = requestGuard(deps);
  const { width, height } = deps.store.getState().projectResolution;
  await c.preview.prepare({ target: 'animation-editor', container, width, height });
  if (!current()) return;
  stopPlayback(deps);
  deps.graphicsService.setAnimationPlaybackMode('auto');
  const i = input(deps);
  const reset = buildAnimationPreviewResetState(i);
  await c.preview.loadFiles(collectPreviewAssets([reset], i.images));
  if (!current()) return;
  deps.graphicsService.render(reset);
  deps.store.setPlaybackMode({ mode: 'auto' });
  deps.render();
}

/** "Play": the prepared first frame, then (with a duration) auto playback and the playhead up to the end. */
export async function replay(deps) {
  if (!deps.graphicsService) return;
  const current = requestGuard(deps);
  const gs = deps.graphicsService;
  stopPlayback(deps);
  gs.setAnimationPlaybackMode('manual');
  gs.setAnimationTime(0);
  if (!(await prepareFrame(deps, current))) return;
  gs.setAnimationTime(0);
  deps.store.setPlaybackMode({ mode: 'manual' });
  deps.store.markPrepared();
  deps.render();
  const duration = animationPreviewDuration(input(deps));
  if (!(duration > 0)) return;
  await frameThenTimer();
  if (!current()) return;
  gs.setAnimationPlaybackMode('auto');
  deps.store.setPlaybackMode({ mode: 'auto' });
  if (!(await prepareFrame(deps, current))) return;
  const startedAtMs = now();
  deps.store.setPlaybackFrame({ frameId: undefined, startedAtMs, durationMs: duration });
  deps.store.setPlayhead({ timeMs: 0, visible: true });
  deps.render();
  const tick = () => {
    if (!current()) return;
    const timeMs = Math.min(duration, Math.round(now() - startedAtMs));
    if (timeMs >= duration) {
      stopPlayback(deps);
      deps.render();
      return;
    }
    deps.store.setPlayhead({ timeMs, visible: true });
    deps.store.setPlaybackFrame({ frameId: raf(tick) });
    deps.render();
  };
  deps.store.setPlaybackFrame({ frameId: raf(tick) });
}

/** A hover on the ruler: prepared once per render version, then only seeking. */
export async function scrub(deps, timeMs) {
  if (!deps.graphicsService || !Number.isFinite(timeMs)) return;
  const gs = deps.graphicsService;
  const c = contextOf(deps);
  deps.store.setPlayhead({ timeMs, visible: true });
  const s = deps.store.getState();
  if (s.previewPlaybackMode !== 'manual' || s.previewPreparedVersion !== s.previewRenderVersion) {
    const version = s.previewRenderVersion;
    if (c.prepare?.version !== version) {
      const current = requestGuard(deps);
      const run = (async () => {
        stopPlayback(deps);
        gs.setAnimationPlaybackMode('manual');
        gs.setAnimationTime(timeMs);
        if (!(await prepareFrame(deps, current))) return false;
        deps.store.setPlaybackMode({ mode: 'manual' });
        deps.store.markPrepared();
        return true;
      })();
      c.prepare = { version, run };
      run.catch(() => {}).finally(() => { if (c.prepare?.run === run) c.prepare = undefined; });
    }
    const ok = await c.prepare.run;
    if (!ok || c.released) return;
    // preparing stopped playback, which hid the playhead
    deps.store.setPlayhead({ timeMs, visible: true });
  }
  gs.setAnimationTime(timeMs);
  deps.render();
}

/** After a preview image changed: an empty frame, then the animation where the playhead stands (or at 0). */
export async function refreshAfterImageChange(deps) {
  if (!deps.graphicsService) return;
  const gs = deps.graphicsService;
  deps.store.markPreviewOutdated();
  deps.render();
  const { previewPlayheadVisible, previewPlayheadTimeMs } = deps.store.getState();
  gs.setAnimationPlaybackMode('manual');
  gs.render(EMPTY_STATE);
  gs.setAnimationTime(0);
  await scrub(deps, previewPlayheadVisible ? previewPlayheadTimeMs : 0);
}

/** The page went: no frame, no request, the runtime destroyed. */
export async function releasePreview(deps) {
  const c = contexts.get(deps.store);
  if (c) c.released = true;
  contexts.delete(deps.store);
  stopPlayback(deps);
  deps.store.setPlaybackRequestId({ requestId: undefined });
  if (!deps.graphicsService) return;
  try {
    await deps.graphicsService.destroy();
  } catch (error) {
    console.error('[animationEditor] Failed to release the preview runtime', error);
  }
}
