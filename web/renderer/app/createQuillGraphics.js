// The renderer application: one PixiJS application on one canvas, fed whole
// render states. Each `render` validates and parses the state, works out which
// persistent animations continue, applies the element difference through the
// plug-ins and draws once (in automatic playback on the next tick, so that
// states handed over within one frame cost one draw; a patch that changed
// nothing draws nothing); the stage is otherwise drawn only on demand: in
// automatic playback by the frame scheduler (`frameScheduler.js`), on the
// tick after something changed and on every tick while something animates;
// in manual playback per bus event and per time set; in debug mode per
// snapshot frame event. The completion tracker reports "renderComplete" once
// per render.
//
// What the hand-over promises (the story engine and the graphics service keep
// it): a state handed to `render` is never changed afterwards, nor is any part
// of it; a part that did not change since the last state is, as far as the
// engine can tell, the same object as in the last state (the engine's
// hand-over shares every part equal to the one before); and a list that
// replaces the list at its place in the last state with the same length says
// what changed in a change note (`web/values/changes.js`): the places whose
// items are new and, for each changed record, the keys whose values are; the
// new values themselves are the changed record's at those keys.
// The renderer's work per frame follows from that. A frame in which nothing
// animates, everything but the elements and the id is as it was last time,
// and every noted change is a move, turn or fade (x, y, alpha, rotation) of a
// plain sprite, rect or group, or such changes inside a plain group, is
// patched (`core/patchFrame.js`): the new values go straight into the parsed
// forms and the display objects, and nothing else is parsed, compared or
// walked. Any other frame takes the full path: it visits the noted places
// only, so one element changed among thousands costs about as much as one;
// an element that is the same object as at its place last time is neither
// parsed nor compared nor applied again; a sprite or rect whose note names
// only x or y keeps its last parsed form with the corner moved, and the diff
// hands the exact differing keys to its update; one that changed writes only
// the properties that differ; the children's order and the containers are
// touched only when they change. A state without notes, or built afresh every
// time, still draws the same, only at the cost of walking and comparing it whole.

import { Application, Assets, Container, Graphics, Rectangle, Sprite, Texture } from 'pixi.js';
import { animationSignature } from '../state/animations.js';
import { fail } from '../state/shape.js';
import { parseRenderState } from '../state/parseState.js';
import { createAnimationBus } from '../core/animationBus.js';
import { createCompletionTracker } from '../core/completionTracker.js';
import { continuedAnimationIds } from '../core/continuation.js';
import { deepEqual } from '../core/deepEqual.js';
import { parserPluginsOf } from '../core/plugins.js';
import { renderElements } from '../core/renderElements.js';
import { forgetPatchChecks, patchRenderState } from '../core/patchFrame.js';
import { createKeyboardManager } from '../keyboard/keyboardManager.js';
import { createInputDomBridge } from './inputDomBridge.js';
import { AudioAsset } from './audioAsset.js';
import { createAudioStage } from '../audio/audioStage.js';
import { transitions } from '../transitions/runTransition.js';
import { cancelPendingSoundAdds, checkAudioPlugins, renderAudio } from '../audio/renderAudio.js';
import { loadAssets } from './loadAssets.js';
import { withActiveWheelListeners } from './activeWheelListeners.js';
import { createFrameScheduler, renderGroupChanged } from './frameScheduler.js';
import { followShownSize } from './shownResolution.js';
import { capBatchTextures } from './batchTextures.js';

const BACKGROUND_LABEL = '__quill_graphics_background__';
const MODES = ['auto', 'manual'];

const emptyState = () => ({ elements: [], animations: [], audio: [], audioEffects: [] });

function checkMode(mode) {
  if (!MODES.includes(mode)) fail(`Invalid animation playback mode "${mode}". Expected "auto" or "manual".`, 'invalid_playback_mode');
}

export default function createQuillGraphics() {
  let app = null;
  let previous = emptyState();
  // the last state handed over and its parse, for the next parse to reuse
  let lastParse = null;
  let plugins = { elements: [], animations: [], audio: [] };
  let parsers = [];
  let eventHandler = null;
  let tracker = null;
  let keyboard = null;
  let bus = null;
  let busListeners = [];
  let renderSignal = null;
  let playbackMode = 'auto';
  let manualTime = null;
  let onFirstRender = null;
  let firstRenderDone = false;
  let tickerCallback = null;
  let debugListener = null;
  let audioTick = null;
  let contextMenuListener = null;
  let background = null;
  let frames = null;
  // set while the drawing buffer follows the canvas's shown size (`followShownSize`)
  let stopFollowing = () => {};
  let frameHolds = 0;
  let size = { width: 0, height: 0 };
  const videoSources = new Map();

  const renderStage = () => frames?.drawNow();
  // whether the frame scheduler's ticks draw now (automatic playback, no frames held)
  const ticksDraw = () => playbackMode === 'auto' && app?.debug !== true && frameHolds === 0;
  // A state's frame in automatic playback is drawn on the next tick, where the
  // compositor takes it anyway: states handed over within one frame (a line
  // and its completion) are drawn, and in software WebGL read back, once.
  const drawState = () => {
    if (ticksDraw()) frames?.requestDraw();
    else renderStage();
  };

  // Software WebGL (ANGLE over SwiftShader) keeps drawn work queued until a
  // read-back or a sync object needs it; a fence with a flush hands it over
  // now, so the GPU runs it while the page does other work, not when the
  // next shown frame is read back.
  function submitToGpu() {
    const gl = app.renderer.gl;
    // a renderer without a WebGL context (none could be made) has nothing queued
    if (!gl) return;
    const sync = typeof gl.fenceSync === 'function' ? gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0) : null;
    gl.flush();
    if (sync) gl.deleteSync(sync);
  }

  /**
   * Draws `objects` once on their own, then the stage over them, and hands
   * the work to the GPU at once (see `submitToGpu`); the objects are destroyed.
   */
  function drawAside(objects) {
    const scene = new Container();
    scene.addChild(...objects);
    app.renderer.render({ container: scene });
    scene.destroy({ children: true });
    renderStage();
    submitToGpu();
  }

  function paintBackground(color) {
    background.clear();
    background.rect(0, 0, size.width, size.height).fill({ color: color ?? 'black' });
  }

  function applyCursorStyles(prevStyles, nextStyles) {
    const styles = app.renderer.events.cursorStyles;
    styles.default ??= 'default';
    styles.hover ??= 'pointer';
    if (deepEqual(prevStyles, nextStyles)) return;
    if (nextStyles) {
      if (nextStyles.default !== undefined) {
        styles.default = nextStyles.default;
        app.canvas.style.cursor = nextStyles.default;
      }
      if (nextStyles.hover !== undefined) styles.hover = nextStyles.hover;
    } else {
      styles.default = 'default';
      styles.hover = 'pointer';
    }
  }

  function parse(state) {
    return parseRenderState(state, parsers);
  }

  /** The frame as a patch (`core/patchFrame.js`) when nothing animates; false (nothing done) otherwise. */
  function patched(state) {
    if (lastParse === null || previous.animations.length !== 0 || bus.hasWork()) return false;
    const parsed = patchRenderState({ parent: app.stage, last: lastParse, previous, state, elementPlugins: plugins.elements });
    if (parsed === undefined) return false;
    // the parse stays the one it was (written in place)
    lastParse.input = state;
    return true;
  }

  const renderer = {
    rendererName: 'pixi',
    get canvas() {
      return app?.canvas;
    },

    async init(options = {}) {
      onFirstRender = options.onFirstRender ?? null;
      const mode = options.animationPlaybackMode ?? 'auto';
      checkMode(mode);
      playbackMode = mode;
      manualTime = null;
      busListeners.forEach((off) => off());
      busListeners = [];

      plugins = {
        elements: options.plugins?.elements ?? [],
        animations: options.plugins?.animations ?? [],
        audio: options.plugins?.audio ?? [],
      };
      parsers = parserPluginsOf(plugins.elements);
      lastParse = null;
      eventHandler = options.eventHandler ?? null;
      keyboard = createKeyboardManager((name, detail) => eventHandler?.(name, detail));
      tracker = createCompletionTracker((name, detail) => eventHandler?.(name, detail));

      size = { width: options.width, height: options.height };
      capBatchTextures();
      app = new Application();
      await withActiveWheelListeners(() => app.init({
        width: options.width,
        height: options.height,
        backgroundColor: options.backgroundColor,
        preference: 'webgl',
        preserveDrawingBuffer: options.debug === true,
      }));
      // rendering happens on demand only
      app.ticker.remove(app.render, app);
      app.debug = options.debug === true;
      const drawn = app;
      frames = createFrameScheduler({
        ticker: app.ticker,
        draw: () => drawn.renderer.render(drawn.stage),
        stageChanged: () => renderGroupChanged(drawn.stage.renderGroup),
        drawsOnTicks: ticksDraw,
      });
      frames.watch(app.canvas);
      stopFollowing();
      if (options.followShownSize === true) {
        stopFollowing = followShownSize(app.canvas, {
          width: size.width,
          height: size.height,
          current: () => drawn.renderer.resolution,
          apply(resolution) {
            drawn.renderer.resize(size.width, size.height, resolution);
            // a new drawing buffer starts blank: drawn before the page shows it
            frames?.drawNow();
          },
        });
      }
      // for the plug-ins whose pixels change where the scene graph does not see it
      app.frameScheduler = frames;
      app.inputDomBridge = createInputDomBridge(app);
      app.audioStage = createAudioStage();
      audioTick = () => app?.audioStage?.tick();
      app.ticker.add(audioTick);
      contextMenuListener = (event) => event.preventDefault();
      app.canvas.addEventListener('contextmenu', contextMenuListener);

      background = new Graphics();
      background.label = BACKGROUND_LABEL;
      background.zIndex = -1;
      paintBackground(options.backgroundColor);
      app.stage.addChild(background);
      app.stage.width = size.width;
      app.stage.height = size.height;

      bus = createAnimationBus();
      for (const name of ['started', 'completed', 'cancelled']) {
        busListeners.push(bus.on(name, () => {
          // an animation changes display objects outside any patch (its end applies its element)
          forgetPatchChecks();
          if (playbackMode === 'manual') renderStage();
        }));
      }
      if (app.debug) {
        debugListener = (event) => {
          const delta = Number(event?.detail?.deltaMS);
          if (playbackMode !== 'auto' || !delta) return;
          bus.tick(delta);
          renderStage();
        };
        window.addEventListener('snapShotKeyFrame', debugListener);
      } else {
        // the scheduler draws after this callback, in the same tick
        tickerCallback = (ticker) => {
          if (playbackMode !== 'auto') return;
          if (bus.hasWork()) frames.requestDraw();
          bus.tick(ticker.deltaMS);
        };
        app.ticker.add(tickerCallback);
      }
      return renderer;
    },

    render(state) {
      if (patched(state)) {
        // what the last full render handed out (reveals, loads) ends with it, as on any render
        renderSignal?.abort();
        renderSignal = null;
        tracker.reset(state.id);
        // a patch that wrote the values already shown (a state that differs
        // only outside the elements) leaves the picture as it was: no frame
        frames?.drawIfChanged();
        tracker.completeIfEmpty();
        return;
      }
      // what follows may change any display object: patches check their places afresh
      forgetPatchChecks();
      const next = parseRenderState(state, parsers, lastParse ?? undefined);
      lastParse = { input: state, parsed: next };
      if (deepEqual(next, previous)) {
        renderStage();
        return;
      }
      checkAudioPlugins({ app, nodes: next.audio, audioPlugins: plugins.audio });
      const continued = continuedAnimationIds(previous, next, bus.getContinuableAnimations(), animationSignature);
      renderSignal?.abort();
      renderSignal = new AbortController();
      tracker.reset(next.id);
      keyboard.registerHotkeys(next.global?.keyboard ?? {});
      applyCursorStyles(previous.global?.cursorStyles, next.global?.cursorStyles);
      bus.cancelAllExcept(continued);
      renderElements({
        app, parent: app.stage, prevComputedTree: previous.elements, nextComputedTree: next.elements,
        animations: next.animations, animationBus: bus, completionTracker: tracker, eventHandler,
        elementPlugins: plugins.elements, signal: renderSignal.signal, transitions,
      });
      renderAudio({
        app, prevAudioTree: previous.audio, nextAudioTree: next.audio, prevAudioEffects: previous.audioEffects,
        nextAudioEffects: next.audioEffects, audioPlugins: plugins.audio,
      });
      bus.flush();
      if (playbackMode === 'manual' && manualTime !== null) bus.setTime(manualTime);
      previous = next;
      drawState();
      tracker.completeIfEmpty();
      if (!firstRenderDone) {
        firstRenderDone = true;
        onFirstRender?.();
      }
    },

    parse,

    loadAssets(map) {
      // fonts and textures change what text measures: parse everything afresh
      lastParse = null;
      // no draw: a load only fills the caches, and what shows a loaded asset changes the scene graph
      return loadAssets(map, videoSources);
    },

    /**
     * Hands loaded image textures to the GPU now rather than in the frame that
     * first shows them: for the screen known to come next, while nothing is
     * drawn, so that screen's frame (read back at once in software
     * compositing) does not wait for the upload too. Keys not loaded, and
     * videos, are left alone. Software WebGL (ANGLE) copies an upload into
     * its texture only when a draw first samples it: each texture is drawn
     * once at a pixel's size, then the stage over them, and the work is
     * handed to the GPU at once. As with `warmUp`, for a canvas not yet shown.
     */
    uploadTextures(keys) {
      if (!app) return;
      const sprites = [];
      for (const key of keys ?? []) {
        const texture = Assets.cache.has(key) ? Assets.cache.get(key) : null;
        if (texture?.source?.uploadMethodId !== 'image') continue;
        app.renderer.texture.initSource(texture.source);
        sprites.push(new Sprite({ texture, width: 1, height: 1 }));
      }
      if (sprites.length > 0) drawAside(sprites);
    },

    /**
     * Draws a sprite and a shape once, then the stage as it is over them, so
     * that the shader programs (and software WebGL's code for drawing them to
     * this canvas) are made now, while a first screen's images decode, rather
     * than in the frame that first shows it. For a canvas not yet shown: a
     * shown one would be read back twice for it. The canvas ends up showing
     * the stage, as after any draw. The work is handed to the GPU at once, so
     * that software WebGL runs it now, not in the first shown frame.
     */
    warmUp() {
      if (!app) return;
      drawAside([new Sprite(Texture.WHITE), new Graphics().rect(0, 0, 2, 2).fill(0xffffff)]);
    },

    async loadAudioAssets(urls) {
      return Promise.all((urls ?? []).map(async (url) => {
        const response = await fetch(url);
        return AudioAsset.load(url, await response.arrayBuffer());
      }));
    },

    findElementByLabel(label) {
      return app?.stage.getChildByLabel(label, true) ?? null;
    },

    /** Resolves to a data URL of the stage or of one labelled object (always the full stage frame). */
    extractBase64(label) {
      // the extract draws its target itself: the canvas is drawn only if it is behind
      frames?.drawIfChanged();
      const target = label === undefined ? app.stage : renderer.findElementByLabel(label);
      if (!target) fail(`Element with label '${label}' not found`, 'element_not_found');
      // in game pixels, whatever size the canvas is drawn at
      return app.renderer.extract.base64({ target, frame: new Rectangle(0, 0, size.width, size.height), resolution: 1 });
    },

    /**
     * A JPEG data URL of the stage or of one labelled object (the full stage
     * frame), drawn straight at `width` pixels wide: a save's thumbnail costs
     * one small draw and read-back, not a full-size image to scale down.
     */
    extractThumbnail(label, { width, quality }) {
      frames?.drawIfChanged();
      const target = label === undefined ? app.stage : renderer.findElementByLabel(label);
      if (!target) fail(`Element with label '${label}' not found`, 'element_not_found');
      const frame = new Rectangle(0, 0, size.width, size.height);
      const canvas = app.renderer.extract.canvas({ target, frame, resolution: width / size.width });
      return canvas.toDataURL('image/jpeg', quality);
    },

    /**
     * No frame is drawn on a tick until `until` settles (what changed
     * meanwhile is drawn on the tick after): for work that a frame's
     * read-back on the main thread would hold up, such as a save's write.
     */
    holdFrames(until) {
      frameHolds += 1;
      const release = () => { frameHolds -= 1; };
      Promise.resolve(until).then(release, release);
    },

    assignStageEvent(name, handler) {
      app.stage.eventMode = 'static';
      app.stage.on(name, handler);
    },

    setAnimationPlaybackMode(mode) {
      checkMode(mode);
      if (playbackMode === 'manual' && mode !== 'manual') {
        manualTime = null;
        bus?.clearTime();
      }
      playbackMode = mode;
    },

    setAnimationTime(ms) {
      const time = Number(ms);
      if (!Number.isFinite(time)) fail('Animation time must be a finite number.', 'invalid_animation_time');
      if (playbackMode === 'manual') manualTime = time;
      bus.flush();
      bus.setTime(time);
      if (playbackMode !== 'manual') {
        manualTime = null;
        bus.clearTime();
      }
      renderStage();
    },

    updatedBackgroundColor(color) {
      app.renderer.background.color = color;
      paintBackground(color);
      renderStage();
    },

    destroy() {
      renderSignal?.abort();
      if (debugListener) window.removeEventListener('snapShotKeyFrame', debugListener);
      if (tickerCallback) app?.ticker.remove(tickerCallback);
      frames?.destroy();
      frames = null;
      stopFollowing();
      stopFollowing = () => {};
      if (contextMenuListener) app?.canvas.removeEventListener('contextmenu', contextMenuListener);
      app?.inputDomBridge?.destroy();
      if (audioTick) app?.ticker.remove(audioTick);
      cancelPendingSoundAdds(app);
      app?.audioStage?.destroy();
      keyboard?.destroy();
      keyboard = null;
      busListeners.forEach((off) => off());
      busListeners = [];
      bus?.destroy();
      app?.stage.children.forEach(function pause(child) {
        child.texture?.source?.resource?.pause?.();
        child.children?.forEach(pause);
      });
      app?.destroy(true, { children: true });
      app = null;
      playbackMode = 'auto';
      for (const { url, revokable } of videoSources.values()) if (revokable) URL.revokeObjectURL(url);
      videoSources.clear();
    },
  };
  return renderer;
}
