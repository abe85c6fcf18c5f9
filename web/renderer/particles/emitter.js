// The particle emitter: spawns waves of pooled particles, ages them, runs the
// behaviours and recycles particles that die or leave the spawn bounds.
// Active particles form a doubly linked list, recycled ones a singly linked
// pool. The display library stays outside: sprites come from `createSprite`,
// and the container only needs addChild/removeChild.

import { createBehaviors } from './behaviors.js';
import { createRandom, sampleRange } from './random.js';

/** Longest step one display frame may advance an emitter by, in seconds. */
export const MAX_FRAME_STEP = 0.1;

/** Seconds an emitter advances for a frame that took `elapsedMs`. */
export const frameStep = (elapsedMs) => Math.min(Math.max(elapsedMs, 0) / 1000, MAX_FRAME_STEP);

function resetParticle(p) {
  p.age = 0;
  p.agePercent = 0;
  p.rotation = 0;
  p.x = 0;
  p.y = 0;
  p.scale.set(1);
  p.tint = 0xffffff;
  p.alpha = 1;
  p.visible = true;
  p.velocity = { x: 0, y: 0 };
  p.rotationSpeed = 0;
  p.config = {};
}

/**
 * @param {{
 *   container: {addChild: Function, removeChild: Function},
 *   createSprite: (texture: unknown) => object,
 *   texture?: unknown,
 *   selector?: {mode: string, pick: string, items: {texture: unknown, weight?: number}[]},
 *   config?: object,
 *   behaviors?: {type: string, config?: object}[],
 *   warn?: (message: string) => void,
 * }} options
 */
export function createEmitter({ container, createSprite, texture, selector, config = {}, behaviors = [], warn }) {
  const random = createRandom(config.seed);
  const next = () => random.next();
  const list = createBehaviors(behaviors, warn);
  const initialisers = list.filter((b) => typeof b.init === 'function');
  const updaters = list.filter((b) => typeof b.update === 'function');
  const lifetime = config.lifetime ?? { min: 1, max: 2 };
  const bounds = config.spawnBounds;

  const state = {
    first: null,
    last: null,
    pool: null,
    count: 0,
    cycleIndex: 0,
    maxParticles: config.maxParticles ?? 1000,
    frequency: config.frequency ?? 0.1,
    particlesPerWave: config.particlesPerWave ?? 1,
    emitterLifetime: config.emitterLifetime ?? -1,
    recycleOnBounds: Boolean(config.recycleOnBounds && bounds),
    spawnTimer: 0,
    age: 0,
    emit: config.emit ?? true,
    destroyed: false,
  };

  function pickTexture() {
    if (!selector) return texture;
    const items = selector.items;
    if (selector.mode === 'cycle') {
      const item = items[state.cycleIndex % items.length];
      state.cycleIndex += 1;
      return item.texture;
    }
    if (selector.mode === 'random') {
      const total = items.reduce((sum, item) => sum + (item.weight ?? 1), 0);
      const target = next() * total;
      let sum = 0;
      for (const item of items) {
        sum += item.weight ?? 1;
        if (sum >= target) return item.texture;
      }
      return items[items.length - 1].texture;
    }
    return items[0].texture;
  }

  function unlink(p) {
    if (p.prev) p.prev.next = p.next;
    else state.first = p.next;
    if (p.next) p.next.prev = p.prev;
    else state.last = p.prev;
    p.prev = null;
    p.next = null;
    state.count -= 1;
  }

  function recycle(p) {
    unlink(p);
    container.removeChild(p);
    p.next = state.pool;
    state.pool = p;
  }

  /** Spawns up to n particles (bounded by `maxParticles`); returns the new ones. */
  function spawn(n) {
    if (state.destroyed || !(n > 0)) return [];
    const room = state.maxParticles - state.count;
    if (room <= 0) return [];
    const wanted = Math.min(n, room);
    const waveTexture = selector?.pick === 'perWave' ? pickTexture() : undefined;
    const fresh = [];
    for (let i = 0; i < wanted; i += 1) {
      let p = state.pool;
      const chosen = waveTexture ?? pickTexture();
      if (p) {
        state.pool = p.next;
        p.next = null;
        p.texture = chosen;
      } else {
        p = createSprite(chosen);
        p.anchor?.set?.(0.5);
      }
      p.maxLife = sampleRange(lifetime, next);
      resetParticle(p);
      container.addChild(p);
      fresh.push(p);
    }
    for (const behavior of initialisers) behavior.init(fresh, next);
    for (const p of fresh) {
      p.prev = state.last;
      p.next = null;
      if (state.last) state.last.next = p;
      else state.first = p;
      state.last = p;
      state.count += 1;
    }
    return fresh;
  }

  const outside = (p) => p.x < bounds.x || p.x > bounds.x + bounds.width || p.y < bounds.y || p.y > bounds.y + bounds.height;

  function update(dt) {
    if (state.destroyed) return;
    if (state.emitterLifetime > 0 && state.emit) {
      state.age += dt;
      if (state.age >= state.emitterLifetime) state.emit = false;
    }
    if (state.emit) {
      if (state.frequency <= 0) {
        spawn(state.particlesPerWave);
        state.emit = false;
      } else {
        state.spawnTimer += dt;
        while (state.spawnTimer >= state.frequency) {
          state.spawnTimer -= state.frequency;
          spawn(state.particlesPerWave);
        }
      }
    }
    let p = state.first;
    while (p) {
      const following = p.next;
      if (p.destroyed) unlink(p);
      else {
        p.age += dt;
        p.agePercent = p.maxLife > 0 ? p.age / p.maxLife : 1;
        if (p.age >= p.maxLife || (state.recycleOnBounds && outside(p))) recycle(p);
        else for (const behavior of updaters) behavior.update(p, dt);
      }
      p = following;
    }
  }

  function* active() {
    for (let p = state.first; p; p = p.next) yield p;
  }

  function poolSize() {
    let n = 0;
    for (let p = state.pool; p; p = p.next) n += 1;
    return n;
  }

  return {
    spawn,
    update,
    random: next,
    active,
    poolSize,
    get particleCount() { return state.count; },
    get maxParticles() { return state.maxParticles; },
    get frequency() { return state.frequency; },
    get particlesPerWave() { return state.particlesPerWave; },
    get emit() { return state.emit; },
    get destroyed() { return state.destroyed; },
    get recycleOnBounds() { return state.recycleOnBounds; },
    stop(recycleAll = false) {
      state.emit = false;
      if (recycleAll) for (const p of [...active()]) recycle(p);
    },
    restart() {
      state.age = 0;
      state.spawnTimer = 0;
      state.emit = true;
    },
    destroy() {
      if (state.destroyed) return;
      state.destroyed = true;
      for (const p of [...active()]) {
        unlink(p);
        p.destroy?.();
      }
      for (let p = state.pool; p;) {
        const following = p.next;
        p.destroy?.();
        p = following;
      }
      state.first = null;
      state.last = null;
      state.pool = null;
      state.count = 0;
    },
  };
}

/**
 * Spawns the pre-filled area of a recycling continuous emitter: particles at
 * random heights of the element, each already part-way through its life.
 */
export function prefill(emitter, { count, maxParticles, height }) {
  const fresh = emitter.spawn(Math.min(count || 100, maxParticles));
  for (const p of fresh) {
    p.y = emitter.random() * height;
    p.age = emitter.random() * 0.8 * p.maxLife;
    p.agePercent = p.maxLife > 0 ? p.age / p.maxLife : 1;
  }
  return fresh;
}
