// The `particles` element on PixiJS: a container holding a pooled emitter's
// sprites, advanced by the ticker (at most 0.1 s per frame) or, in debug
// mode, by the "snapShotKeyFrame" window event. Textures are presets, drawn
// shapes or loaded images; an image that is not loaded abandons the element.

import { Assets, Container, Graphics, Sprite, UPDATE_PRIORITY } from 'pixi.js';
import { createElementPlugin } from '../core/plugins.js';
import { deepEqual } from '../core/deepEqual.js';
import { applyAfterUpdateAnimations, startUpdateAnimations, removeAfterExitAnimations } from '../core/updateAnimations.js';
import { parseParticles } from '../particles/particleValidation.js';
import { createEmitter, frameStep, prefill } from '../particles/emitter.js';
import { colorNumber } from '../particles/valueCurve.js';
import { childByLabel } from '../core/displayChildIndex.js';

const RUNTIME = Symbol('quillGraphics.particles');
export const DEBUG_FRAME_EVENT = 'snapShotKeyFrame';

const PRESETS = {
  circle: { shape: 'circle', radius: 4, color: 0xffffff },
  snowflake: { shape: 'circle', radius: 3, color: 0xffffff },
  raindrop: { shape: 'rect', width: 1, height: 8, color: 0x88ccff },
};

const shapeCache = new WeakMap();

/** Texture of a shape description, drawn once per renderer. */
function shapeTexture(app, shape) {
  let cache = shapeCache.get(app.renderer);
  if (!cache) shapeCache.set(app.renderer, (cache = new Map()));
  const color = colorNumber(shape.color ?? '#ffffff');
  const key = JSON.stringify([shape.shape, shape.radius, shape.width, shape.height, color]);
  if (cache.has(key)) return cache.get(key);
  const g = new Graphics();
  if (shape.shape === 'circle') {
    const r = shape.radius ?? 3;
    g.circle(r, r, r);
  } else if (shape.shape === 'ellipse') {
    const w = shape.width ?? 2;
    const h = shape.height ?? 6;
    g.ellipse(w / 2, h / 2, w / 2, h / 2);
  } else g.rect(0, 0, shape.width ?? 4, shape.height ?? 4);
  g.fill(color);
  const texture = app.renderer.generateTexture(g);
  g.destroy();
  cache.set(key, texture);
  return texture;
}

/** A texture for a string or shape, or null (logged) when an image key is not loaded. */
function resolveTexture(app, texture) {
  if (typeof texture === 'object' && texture !== null) return shapeTexture(app, texture);
  const key = texture ?? 'circle';
  if (Object.hasOwn(PRESETS, key)) return shapeTexture(app, PRESETS[key]);
  if (Assets.cache.has(key)) return Assets.cache.get(key);
  console.error(`Failed to load particle texture: ${key}`);
  return null;
}

function resolveTextures(app, texture) {
  if (typeof texture === 'object' && texture !== null && Array.isArray(texture.items)) {
    const items = [];
    for (const item of texture.items) {
      const resolved = resolveTexture(app, Object.hasOwn(item, 'src') ? item.src : item);
      if (!resolved) return null;
      items.push({ texture: resolved, weight: item.weight });
    }
    return { selector: { mode: texture.mode, pick: texture.pick ?? 'perParticle', items } };
  }
  const single = resolveTexture(app, texture);
  return single ? { texture: single } : null;
}

function emitterConfig(element) {
  const e = element.emitter ?? {};
  return {
    ...e,
    lifetime: e.lifetime ?? { min: 1, max: 2 },
    frequency: e.frequency ?? 0.1,
    particlesPerWave: e.particlesPerWave ?? 1,
    maxParticles: e.maxParticles ?? element.count ?? 100,
    emitterLifetime: e.emitterLifetime ?? -1,
    recycleOnBounds: e.recycleOnBounds ?? false,
  };
}

const renderStage = (app) => app?.renderer?.render(app.stage);

/** Starts advancing the emitter: the ticker, or the debug frame event. */
function startTicking(container, app) {
  const runtime = container[RUNTIME];
  if (!runtime?.emitter || runtime.emitter.destroyed || runtime.started) return;
  runtime.started = true;
  if (app?.debug) {
    runtime.listener = (event) => {
      const delta = Number(event?.detail?.deltaMS);
      if (runtime.emitter.destroyed) return;
      if (!delta) return;
      runtime.emitter.update(frameStep(delta));
      renderStage(app);
    };
    window.addEventListener(DEBUG_FRAME_EVENT, runtime.listener);
    return;
  }
  runtime.tick = (ticker) => {
    if (runtime.emitter.destroyed) {
      app.ticker.remove(runtime.tick);
      return;
    }
    const before = runtime.emitter.particleCount;
    runtime.emitter.update(frameStep(ticker.deltaMS));
    // drawn while particles move, and once more when the last one went
    if (before > 0 || runtime.emitter.particleCount > 0) app.frameScheduler?.requestDraw();
  };
  // ahead of the stage render the application's own ticker callback does
  app?.ticker.add(runtime.tick, undefined, UPDATE_PRIORITY.HIGH);
}

function burstRetries(runtime, wave) {
  const retry = () => {
    if (!runtime.emitter.destroyed && runtime.emitter.particleCount === 0) runtime.emitter.spawn(wave);
  };
  runtime.frame = requestAnimationFrame(() => {
    runtime.frame = null;
    retry();
    runtime.timer = setTimeout(() => {
      retry();
      runtime.timer = setTimeout(() => { runtime.timer = null; retry(); }, 150);
    }, 50);
  });
}

function stopAll(container, app) {
  const runtime = container[RUNTIME];
  if (!runtime) return;
  if (runtime.listener) window.removeEventListener(DEBUG_FRAME_EVENT, runtime.listener);
  if (runtime.tick) app?.ticker?.remove(runtime.tick);
  if (runtime.frame) cancelAnimationFrame(runtime.frame);
  if (runtime.timer) clearTimeout(runtime.timer);
  runtime.emitter?.destroy();
  container[RUNTIME] = null;
}

function destroy(container, app) {
  stopAll(container, app);
  container.destroy({ children: true });
}

/** Builds the emitter of a container; false when a texture cannot be found. */
function buildEmitter(container, element, app) {
  const textures = resolveTextures(app, element.texture);
  if (!textures) return false;
  const config = emitterConfig(element);
  const emitter = createEmitter({
    container, config, behaviors: element.behaviors, ...textures, createSprite: (texture) => new Sprite(texture),
  });
  container[RUNTIME] = { emitter, started: false };
  if (config.frequency <= 0) {
    emitter.spawn(config.particlesPerWave);
    emitter.stop();
    if (emitter.particleCount === 0) burstRetries(container[RUNTIME], config.particlesPerWave);
  } else if (config.recycleOnBounds && config.spawnBounds) {
    prefill(emitter, { count: element.count, maxParticles: config.maxParticles, height: element.height });
  }
  return true;
}

function add({ parent, element, zIndex, renderContext, ...rest }) {
  const app = rest.app;
  const container = new Container();
  container.label = element.id;
  container.zIndex = zIndex;
  container.position.set(element.x, element.y);
  parent.addChild(container);
  if (!buildEmitter(container, element, app)) return;
  if (renderContext?.suppressAnimations) {
    renderContext.deferredMountOperations.push({
      kind: 'start-particles', app, emitter: container[RUNTIME].emitter, container,
      start: () => { if (!container.destroyed) startTicking(container, app); },
    });
  } else startTicking(container, app);
  container.alpha = element.alpha;
  startUpdateAnimations({ ...rest, renderContext, element, displayObject: container, targetState: { x: element.x, y: element.y, alpha: element.alpha } });
}

const RESTART_KEYS = ['count', 'texture', 'behaviors', 'emitter', 'width', 'height'];

export const particlesPlugin = createElementPlugin({
  type: 'particles',
  parse: parseParticles,
  add,
  update(context) {
    const { parent, prevElement: prev, nextElement: next, zIndex } = context;
    const container = childByLabel(parent, prev.id);
    if (!container) {
      add({ ...context, element: next });
      return;
    }
    container.zIndex = zIndex;
    if (RESTART_KEYS.some((key) => !deepEqual(prev[key], next[key]))) {
      destroy(container, context.app);
      add({ ...context, element: next });
      return;
    }
    const apply = () => {
      if (container.destroyed) return;
      container.alpha = next.alpha;
      container.position.set(next.x, next.y);
    };
    applyAfterUpdateAnimations({ ...context, element: next, displayObject: container, targetState: { x: next.x, y: next.y, alpha: next.alpha } }, apply);
  },
  delete({ parent, element, ...rest }) {
    removeAfterExitAnimations({ parent, element, rest, destroy: (o) => destroy(o, rest.app) });
  },
});

/** The emitter of a particles container (for inspection), or null. */
export const emitterOf = (container) => container?.[RUNTIME]?.emitter ?? null;

/** Stops every particle emitter in a subtree (before the subtree is destroyed). */
export function stopParticlesInSubtree(object, app) {
  if (!object || object.destroyed) return;
  if (object[RUNTIME]) stopAll(object, app);
  for (const child of object.children ?? []) stopParticlesInSubtree(child, app);
}
