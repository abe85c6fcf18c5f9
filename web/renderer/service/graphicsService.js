// The editor's one handle on the scene renderer and, for story previews, on
// the story engine. It creates the renderer on a canvas, loads project files
// into it (image and video URLs rewritten for the local media server), decodes
// sounds on the page's managed audio context, wires the engine's renders to
// the renderer and the renderer's events back to the engine, and tears it all
// down again, releasing exactly what it loaded.
//
// Ordering is by promise chains on one thread: `init` and teardown are
// serialised with each other; interactions run one after another on their
// queue, asset loads on theirs. Every initialisation and teardown increments
// the generation, and work begun under an older one stops where it checks.
// Clicks are debounced per event id with a zero-delay timer, so of several
// clicks on one element within one turn only the last one runs.
import { isPlainObject } from '../../values/values.js';
import { createEffectsHandler, createEngine, createEmptyPersistence } from '../../engine/index.js';
import { applyKeyboardBindings, buildControlKeyboardBindings } from '../../project/model/keyboardBindings.js';
import { requireProjectResolution } from '../../project/model/resolution.js';
import { loadGraphicsPlugins, loadRendererModule } from '../plugins.js';
import { installManagedAudio } from './managedAudio.js';
import { assetKindOf, decodeDataUrl, isBlobUrl, isDataUrl, rewriteAssetUrl } from './assetEntries.js';
import { dialogueSpriteProbe } from './dialogueProbe.js';

const LOG = '[graphicsService]';
const isBorderId = (id) => typeof id === 'string' && (id === 'selected-border' || id.startsWith('selected-border-resize-'));

function forEachSound(audio, visit) {
  for (const node of Array.isArray(audio) ? audio : []) {
    if (!isPlainObject(node)) continue;
    if (typeof node.src === 'string') visit(node);
    if (Array.isArray(node.children)) forEachSound(node.children, visit);
  }
}

/** The audio entries with only the sounds `keep` accepts (channels keep their kept children). */
function filterSounds(audio, keep) {
  const out = [];
  for (const node of Array.isArray(audio) ? audio : []) {
    if (!isPlainObject(node)) continue;
    if (typeof node.src === 'string' && !keep(node.src)) continue;
    out.push(Array.isArray(node.children) ? { ...node, children: filterSounds(node.children, keep) } : node);
  }
  return out;
}

// The renderer skips elements that are the same objects as last time: an
// element keeps its identity here when nothing in it reveals text, and one
// that does gets the same copy for as long as it is the same object.
const unrevealed = new WeakMap();

function withoutTextReveal(elements) {
  return (Array.isArray(elements) ? elements : []).map((element) => {
    if (!isPlainObject(element)) return element;
    const known = unrevealed.get(element);
    if (known) return known;
    let next = element;
    if (Array.isArray(element.children)) {
      const children = withoutTextReveal(element.children);
      if (children.some((child, i) => child !== element.children[i])) next = { ...element, children };
    }
    if (element.type === 'text-revealing') next = { ...next, revealEffect: 'none' };
    unrevealed.set(element, next);
    return next;
  });
}

const stripQuotes = (family) => String(family).replace(/^["']|["']$/g, '');

function stopVideoElement(video) {
  const steps = [
    () => video.pause(), () => { video.currentTime = 0; }, () => { video.muted = true; }, () => { video.loop = false; },
    () => { video.preload = 'none'; }, () => { video.autoplay = false; }, () => { video.srcObject = null; },
    () => { for (const source of [...video.querySelectorAll('source')]) source.remove(); },
    () => { video.src = ''; }, () => video.removeAttribute('src'), () => video.removeAttribute('poster'), () => video.load(),
  ];
  for (const step of steps) {
    try {
      step();
    } catch { /* each step on its own */ }
  }
}

/**
 * @param {{subject?: {dispatch?: Function, next?: Function}, projectMediaOrigin?: string | null, logger?: Console}} [options]
 */
export async function createGraphicsService({ subject, projectMediaOrigin, logger = console } = {}) {
  const s = {
    renderer: null,
    rendererModule: null,
    pendingInit: null,
    pendingTeardown: null,
    bufferManager: null,
    // bytes of decoded data URLs: the buffer manager never holds them, and a
    // sound unloaded after its last render must be decodable again
    dataBytes: new Map(),
    loaded: new Map(),
    engine: null,
    // whether the engine was started with its render effects held back (a follow is too)
    engineSuppressesRenders: false,
    projectData: null,
    enableGlobalKeyboardBindings: true,
    ticker: null,
    beforeHandleActions: null,
    interactionQueue: Promise.resolve(),
    assetQueue: Promise.resolve(),
    generation: 0,
    clickTimers: new Map(),
    deferredGeneration: 0,
    deferredBatch: null,
    suppressDepth: 0,
    muted: false,
  };
  let audioAsset = null;
  let probeResult = null;

  const emit = (action, payload) => {
    if (typeof subject?.dispatch === 'function') subject.dispatch(action, payload);
    else subject?.next?.({ action, payload });
  };

  const resetDeferredAudio = () => {
    s.deferredGeneration += 1;
    s.deferredBatch = null;
  };

  const cancelClicks = () => {
    for (const timer of s.clickTimers.values()) clearTimeout(timer);
    s.clickTimers.clear();
  };

  const isDecoded = (key) => audioAsset?.getAsset?.(key) !== undefined;

  const hasBytes = (key) => s.dataBytes.has(key) || s.bufferManager?.has(key) === true;

  async function decodeKeys(keys) {
    const map = s.bufferManager?.getBufferMap() ?? {};
    const bytesOf = (key) => map[key]?.buffer ?? s.dataBytes.get(key)?.buffer;
    await Promise.all(keys.filter((key) => bytesOf(key) && !isDecoded(key)).map((key) => audioAsset.load(key, bytesOf(key))));
  }

  // ------------------------------------------------------------ render path

  function renderPath(state, { allowDeferredAudio = true, skipAudio = false } = {}) {
    const renderer = s.renderer;
    if (!renderer || !isPlainObject(state)) return;
    let next = { ...state };
    if (s.enableGlobalKeyboardBindings && s.engine) {
      const controlId = s.engine.selectPresentationState()?.control?.resourceId;
      const controls = s.projectData?.resources?.controls;
      const control = typeof controlId === 'string' && isPlainObject(controls) && Object.hasOwn(controls, controlId) ? controls[controlId] : undefined;
      if (isPlainObject(control)) {
        const bindings = buildControlKeyboardBindings(control.keyboard, control.keyup);
        if (Object.keys(bindings).length > 0) next.global = { ...(next.global ?? {}), keyboard: bindings };
      }
    }
    next = applyKeyboardBindings({ renderState: next, enableGlobalKeyboardBindings: s.enableGlobalKeyboardBindings });
    const sounds = [];
    forEachSound(next.audio, (node) => sounds.push(node.src));
    if (skipAudio || s.muted) {
      if (sounds.length > 0) resetDeferredAudio();
      next = { ...next, audio: [] };
    } else if (allowDeferredAudio) {
      const waiting = [...new Set(sounds.filter((key) => !isDecoded(key)))];
      if (waiting.length > 0) {
        next = { ...next, audio: filterSounds(next.audio, isDecoded) };
        deferDecode(waiting);
      }
    }
    if (!Array.isArray(next.animations)) next = { ...next, animations: [] };
    renderer.render(next);
    const used = new Set();
    forEachSound(next.audio, (node) => used.add(node.src));
    for (const key of audioAsset?.keys?.() ?? []) if (!used.has(key)) audioAsset.unload(key);
  }

  function deferDecode(keys, previousBatch) {
    const withBytes = [...new Set(keys)].filter(hasBytes).sort();
    const batch = withBytes.join('|');
    if (withBytes.length === 0 || batch === s.deferredBatch) return;
    s.deferredGeneration += 1;
    const generation = s.deferredGeneration;
    const { engine, renderer } = s;
    s.deferredBatch = batch;
    decodeKeys(withBytes).then(() => {
      if (generation !== s.deferredGeneration || engine !== s.engine || renderer !== s.renderer || !engine) return;
      const state = engine.selectRenderState();
      const still = [];
      forEachSound(state?.audio, (node) => { if (!isDecoded(node.src) && hasBytes(node.src)) still.push(node.src); });
      const stillBatch = [...new Set(still)].sort().join('|');
      s.deferredBatch = null;
      // keys that did not decode are not tried forever: the state is drawn without them
      if (still.length > 0 && stillBatch !== batch && stillBatch !== previousBatch) deferDecode(still, batch);
      else renderPath({ ...state, audio: filterSounds(state?.audio, isDecoded) }, { allowDeferredAudio: false });
    }).catch((error) => {
      if (generation === s.deferredGeneration) s.deferredBatch = null;
      logger.error(`${LOG} Failed to decode deferred audio render assets`, error);
    });
  }

  const suppressed = (run) => {
    s.suppressDepth += 1;
    try {
      return run();
    } finally {
      s.suppressDepth -= 1;
    }
  };

  // ------------------------------------------------------------ renderer events

  function queueActions(actions, eventContext) {
    const run = s.interactionQueue.then(async () => {
      const engine = s.engine;
      if (!engine) return;
      let next = actions;
      if (typeof s.beforeHandleActions === 'function') {
        const replaced = await s.beforeHandleActions(actions, eventContext);
        if (replaced !== undefined) next = replaced;
      }
      if (engine !== s.engine) return;
      engine.handleActions(next, eventContext);
    });
    s.interactionQueue = run.catch((error) => logger.error(`${LOG} Failed to process interaction`, error));
    return s.interactionQueue;
  }

  function handleRendererEvent(eventName, payload) {
    const event = isPlainObject(payload?._event) ? payload._event : undefined;
    const id = event?.id;
    if (isBorderId(id)) {
      if (eventName === 'dragMove') emit('border-drag-move', { x: Math.round(event.x), y: Math.round(event.y), targetId: id });
      else if (eventName === 'dragStart') emit('border-drag-start', { targetId: id });
      else if (eventName === 'dragEnd') emit('border-drag-end', { targetId: id });
    }
    const engine = s.engine;
    if (!engine) return;
    if (eventName === 'renderComplete') {
      if (payload?.aborted === true) return;
      try {
        engine.handleActions({ markLineCompleted: {} });
      } catch (error) {
        logger.error(`${LOG} Failed to process interaction`, error);
      }
      return;
    }
    const actions = isPlainObject(payload?.actions) ? payload.actions : isPlainObject(payload?.payload?.actions) ? payload.payload.actions : undefined;
    if (!actions) return;
    const eventContext = payload && Object.hasOwn(payload, '_event') ? { _event: payload._event } : undefined;
    const key = id ?? '__unknown__';
    const cancel = () => {
      if (!s.clickTimers.has(key)) return;
      clearTimeout(s.clickTimers.get(key));
      s.clickTimers.delete(key);
    };
    if (eventName === 'rightclick' || eventName === 'rightClick') {
      cancel();
      queueActions(actions, eventContext);
    } else if (eventName === 'click') {
      cancel();
      const generation = s.generation;
      s.clickTimers.set(key, setTimeout(() => {
        s.clickTimers.delete(key);
        if (generation === s.generation) queueActions(actions, eventContext);
      }, 0));
    } else {
      queueActions(actions, eventContext);
    }
  }

  // ------------------------------------------------------------ teardown

  function removeFontFaces(families) {
    if (families.size === 0 || typeof document === 'undefined' || !document.fonts) return;
    for (const face of [...document.fonts]) if (families.has(stripQuotes(face.family))) document.fonts.delete(face);
  }

  async function releaseTexture(key) {
    const { Assets } = s.rendererModule ?? {};
    if (!Assets) return;
    // textures made from bytes never went through the loader: only the cache knows them
    try {
      if (Assets.resolver?.hasKey?.(key)) await Assets.unload(key);
    } catch (error) {
      logger.warn(`${LOG} Failed to unload asset ${key}`, error);
    }
    const texture = Assets.cache.has(key) ? Assets.cache.get(key) : undefined;
    const source = texture?.source;
    try {
      source?.resource?.pause?.();
      if (typeof ImageBitmap !== 'undefined' && source?.resource instanceof ImageBitmap) source.resource.close();
    } catch { /* released below */ }
    try {
      if (texture && !texture.destroyed) texture.destroy(true);
      else if (source && !source.destroyed) source.destroy();
    } catch { /* already destroyed */ }
    if (Assets.cache.has(key)) Assets.cache.remove(key);
  }

  async function teardownNow(waitForInit) {
    if (waitForInit) await s.pendingInit?.catch(() => {});
    s.generation += 1;
    s.ticker?.stop();
    resetDeferredAudio();
    cancelClicks();
    const renderer = s.renderer;
    s.renderer = null;
    s.engine = null;
    s.projectData = null;
    s.beforeHandleActions = null;
    s.enableGlobalKeyboardBindings = true;
    s.interactionQueue = Promise.resolve();
    s.assetQueue = Promise.resolve();
    const loaded = [...s.loaded.entries()];
    const { Assets } = s.rendererModule ?? {};
    for (const [key, kind] of loaded) {
      if (kind !== 'video' || !Assets?.cache.has(key)) continue;
      const video = Assets.cache.get(key)?.source?.resource;
      if (video && typeof video.pause === 'function') stopVideoElement(video);
    }
    if (renderer) {
      try {
        renderer.setAnimationPlaybackMode('manual');
      } catch { /* destroyed anyway */ }
      try {
        renderer.destroy();
      } catch (error) {
        logger.warn(`${LOG} Failed to destroy renderer`, error);
      }
    }
    for (const [key, kind] of loaded) if (kind === 'texture' || kind === 'video') await releaseTexture(key);
    for (const [key, kind] of loaded) {
      if (kind !== 'audio' || !audioAsset) continue;
      const drop = audioAsset.unload ?? audioAsset.remove ?? audioAsset.clear ?? audioAsset.reset;
      drop?.call(audioAsset, key);
    }
    removeFontFaces(new Set(loaded.filter(([, kind]) => kind === 'font').map(([key]) => key)));
    s.loaded.clear();
    s.dataBytes.clear();
    s.bufferManager?.clear();
    s.bufferManager = null;
    s.ticker?.destroy?.();
    s.ticker = null;
  }

  // one teardown at a time, after the init pending when it is asked for
  // (`init` tears down from inside itself with teardownNow, not through here)
  function teardown() {
    s.pendingTeardown ??= teardownNow(true).finally(() => { s.pendingTeardown = null; });
    return s.pendingTeardown;
  }

  // ------------------------------------------------------------ init

  async function initNow({ canvas, beforeHandleActions, width, height } = {}) {
    // only a teardown asked for before this init comes first: a later one waits
    // for this init, so waiting for it (or joining it) here would wait forever
    const earlierTeardown = s.pendingTeardown;
    await s.pendingInit?.catch(() => {});
    await earlierTeardown;
    if (s.renderer) await teardownNow(false);
    const module = await loadRendererModule();
    s.rendererModule = module;
    // WebKitGTK draws image bitmaps that PixiJS decodes in its workers as nothing:
    // images are decoded through image elements of the page instead
    module.Assets.setPreferences?.({ preferCreateImageBitmap: false, preferWorkers: false });
    audioAsset = installManagedAudio(module.AudioAsset, { logger });
    const { Ticker } = await import('pixi.js');
    const size = requireProjectResolution({ width, height }, 'Graphics runtime resolution');
    s.ticker = new Ticker();
    s.ticker.start();
    s.beforeHandleActions = typeof beforeHandleActions === 'function' ? beforeHandleActions : null;
    s.interactionQueue = Promise.resolve();
    s.assetQueue = Promise.resolve();
    resetDeferredAudio();
    cancelClicks();
    s.loaded.clear();
    s.dataBytes.clear();
    s.generation += 1;
    s.bufferManager = module.createAssetBufferManager();
    const renderer = module.default();
    const plugins = await loadGraphicsPlugins();
    // the canvas is shown fitted to its place (`attachCanvas`): drawn at that size
    await renderer.init({ width: size.width, height: size.height, plugins, eventHandler: handleRendererEvent, followShownSize: true });
    s.renderer = renderer;
    if (canvas) service.attachCanvas(canvas);
  }

  // ------------------------------------------------------------ assets

  function hasLoadedAsset(key) {
    const kind = s.loaded.get(key);
    if (kind === 'texture' || kind === 'video') {
      const { Assets } = s.rendererModule ?? {};
      if (!Assets?.cache.has(key)) return false;
      const texture = Assets.cache.get(key);
      return Boolean(texture) && texture.destroyed !== true && texture.source?.destroyed !== true;
    }
    if (kind === 'font') {
      if (typeof document === 'undefined' || !document.fonts) return false;
      return [...document.fonts].some((face) => stripQuotes(face.family) === key);
    }
    if (kind === 'audio') return isDecoded(key);
    return false;
  }

  async function loadNow(map, generation) {
    const stale = (manager = s.bufferManager, renderer = s.renderer) => generation !== s.generation || manager !== s.bufferManager || renderer !== s.renderer;
    const manager = s.bufferManager;
    const renderer = s.renderer;
    if (!manager || !renderer || stale()) return;
    const requested = Object.entries(isPlainObject(map) ? map : {})
      .filter(([, entry]) => isPlainObject(entry))
      .map(([key, entry]) => [key, { ...entry, url: rewriteAssetUrl(entry.url, entry.type, projectMediaOrigin) }]);
    const data = [];
    const others = [];
    for (const [key, entry] of requested) {
      if (isDataUrl(entry.url)) {
        if (!hasLoadedAsset(key)) data.push([key, entry]);
      } else if (!(manager.has(key) && hasLoadedAsset(key))) {
        others.push([key, entry]);
      }
    }
    const decoded = data.map(([key, entry]) => {
      const { bytes, type } = decodeDataUrl(entry.url);
      return [key, { buffer: bytes.buffer, type: entry.type || type, source: 'buffer' }];
    });
    const fresh = Object.fromEntries(others.filter(([key]) => !manager.has(key)));
    if (Object.keys(fresh).length > 0) {
      try {
        await manager.load(fresh).catch(() => manager.load(fresh));
      } finally {
        for (const entry of Object.values(fresh)) if (isBlobUrl(entry.url)) URL.revokeObjectURL(entry.url);
      }
    }
    if (stale(manager, renderer)) return;
    const buffers = manager.getBufferMap();
    const entries = [...others.filter(([key]) => buffers[key]).map(([key]) => [key, buffers[key]]), ...decoded];
    const audio = entries.filter(([, entry]) => assetKindOf(entry.type) === 'audio');
    const rest = entries.filter(([, entry]) => assetKindOf(entry.type) !== 'audio');
    const freshAudio = audio.filter(([key]) => !isDecoded(key));
    await Promise.all(freshAudio.map(([key, entry]) => audioAsset.load(key, entry.buffer)));
    if (stale(manager, renderer)) {
      await releaseStale(freshAudio);
      return;
    }
    let failure = null;
    if (rest.length > 0) {
      try {
        await renderer.loadAssets(Object.fromEntries(rest));
      } catch (error) {
        failure = error;
      }
    }
    // after a teardown, what this load still put into the shared caches is released here
    if (stale(manager, renderer)) {
      await releaseStale([...freshAudio, ...rest]);
      if (failure) throw failure;
      return;
    }
    for (const [key, entry] of decoded) if (assetKindOf(entry.type) === 'audio') s.dataBytes.set(key, entry);
    const typeOf = new Map(entries.map(([key, entry]) => [key, entry.type]));
    // a failed batch is recorded whole: the renderer's other loads may still arrive
    // after the failure, and teardown must find them (a key that never arrived only
    // reads as not loaded)
    for (const [key, entry] of requested) s.loaded.set(key, assetKindOf(typeOf.get(key) ?? entry.type));
    if (failure) throw failure;
  }

  async function releaseStale(list) {
    for (const [key, entry] of list) {
      if (s.loaded.has(key)) continue;
      const kind = assetKindOf(entry.type);
      if (kind === 'audio') audioAsset?.unload?.(key);
      else if (kind === 'font') removeFontFaces(new Set([key]));
      else await releaseTexture(key);
    }
  }

  // ------------------------------------------------------------ engine

  function initQuillEngine(projectData, options = {}) {
    if (!s.renderer || !s.ticker) throw Object.assign(new Error('initQuillEngine requires init first.'), { code: 'graphics_not_initialised' });
    const {
      enableGlobalKeyboardBindings = true, suppressRenderEffects, onRenderState, initialGlobal = {}, namespace, persistence,
    } = options;
    s.ticker.start();
    s.projectData = projectData;
    s.enableGlobalKeyboardBindings = enableGlobalKeyboardBindings !== false;
    const hasNamespace = typeof namespace === 'string' && namespace.trim() !== '';
    let adapter;
    if (persistence === false) adapter = createEmptyPersistence();
    else if (isPlainObject(persistence)) adapter = persistence;
    else adapter = hasNamespace ? undefined : createEmptyPersistence();
    let engine = null;
    const quillGraphics = {
      render(state) {
        if (s.suppressDepth > 0) return;
        renderPath(state);
        if (!onRenderState) return;
        // the whole system state is a deep copy of the story data: made only for a hook that reads it
        const payload = { renderState: state, pointer: engine.selectCurrentPointer()?.pointer };
        let systemState;
        Object.defineProperty(payload, 'systemState', { enumerable: true, get: () => (systemState ??= engine.selectSystemState()) });
        onRenderState(payload);
      },
    };
    const handler = createEffectsHandler({
      getEngine: () => engine, quillGraphics, ticker: s.ticker, persistence: adapter, namespace: hasNamespace ? namespace : undefined,
    });
    engine = createEngine({ handlePendingEffects: handler });
    s.engine = engine;
    s.engineSuppressesRenders = suppressRenderEffects === true;
    const start = () => engine.init({ initialState: { global: initialGlobal, projectData }, namespace: hasNamespace ? namespace : undefined });
    if (suppressRenderEffects === true) suppressed(start);
    else start();
    return engine;
  }

  /**
   * Starts the story of `engine` anew at the start of `projectData` (see the
   * engine's `follow`), with the options it was started with; false, and
   * nothing done, when the service holds another engine or none.
   */
  function followQuillEngine(engine, projectData) {
    if (!engine || s.engine !== engine || !s.renderer || !s.ticker) return false;
    s.ticker.start();
    s.projectData = projectData;
    if (s.engineSuppressesRenders) suppressed(() => engine.follow(projectData));
    else engine.follow(projectData);
    return true;
  }

  const selectOr = (name, fallback) => (...args) => (s.engine ? s.engine[name](...args) : fallback);

  const service = {
    async init(options = {}) {
      const run = initNow(options);
      s.pendingInit = run;
      try {
        await run;
      } finally {
        if (s.pendingInit === run) s.pendingInit = null;
      }
    },

    async waitUntilReady() {
      await s.pendingInit?.catch(() => {});
    },

    async loadAssets(map) {
      await s.pendingInit?.catch(() => {});
      const generation = s.generation;
      const run = s.assetQueue.then(() => loadNow(map, generation));
      s.assetQueue = run.catch(() => {});
      return run;
    },

    hasLoadedAsset,

    async ensureAudioAssetsLoaded(keys) {
      if (!audioAsset || !s.bufferManager) return;
      const list = (Array.isArray(keys) ? keys : [keys]).filter((key) => typeof key === 'string' && hasBytes(key));
      await decodeKeys(list);
    },

    extractBase64: (label) => s.renderer?.extractBase64(label),

    attachCanvas(element) {
      const canvas = s.renderer?.canvas;
      if (!canvas || !element) return;
      if (canvas.parentNode && canvas.parentNode !== element) canvas.parentNode.removeChild(canvas);
      if (element.firstChild && element.firstChild !== canvas) element.removeChild(element.firstChild);
      canvas.style.width = '100%';
      canvas.style.height = '100%';
      canvas.style.display = 'block';
      if (canvas.parentNode !== element) element.appendChild(canvas);
    },

    render: (state) => s.renderer?.render(state),
    parse: (state) => s.renderer?.parse(state),
    setAnimationPlaybackMode: (mode) => s.renderer?.setAnimationPlaybackMode(mode),
    setAnimationTime: (ms) => s.renderer?.setAnimationTime(ms),

    initQuillEngine,
    followQuillEngine,

    engineHandleActions(actions, eventContext, options = {}) {
      const engine = s.engine;
      if (!engine) return;
      if (isPlainObject(actions?.updateProjectData?.projectData)) s.projectData = actions.updateProjectData.projectData;
      if (options?.suppressRenderEffects === true) suppressed(() => engine.handleActions(actions, eventContext));
      else engine.handleActions(actions, eventContext);
    },

    engineRenderCurrentState({ skipAudio = false, skipAnimations = false } = {}) {
      const { engine, renderer } = s;
      if (!engine || !renderer) return;
      renderer.setAnimationPlaybackMode(skipAnimations ? 'manual' : 'auto');
      let state = engine.selectRenderState();
      if (skipAnimations) state = { ...state, animations: [], elements: withoutTextReveal(state.elements) };
      renderPath(state, { skipAudio: skipAudio === true || s.muted });
    },

    engineSelectRenderState: selectOr('selectRenderState', undefined),
    engineSelectPresentationState: selectOr('selectPresentationState', undefined),
    engineSelectPresentationChanges: selectOr('selectPresentationChanges', undefined),
    engineSelectSectionLineChanges: selectOr('selectSectionLineChanges', []),

    setEngineAudioMuted(flag) {
      const muted = flag === true;
      if (muted && !s.muted) resetDeferredAudio();
      s.muted = muted;
    },

    debugQuillEngineDialogueSpriteSupport() {
      probeResult ??= dialogueSpriteProbe();
      return probeResult;
    },

    destroy: () => teardown(),
  };
  return service;
}
