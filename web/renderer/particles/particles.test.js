import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseParticles } from './particleValidation.js';
import { createRandom, mulberry32, sampleRange } from './random.js';
import { createCurve } from './valueCurve.js';
import { createBehaviors } from './behaviors.js';
import { createEmitter, frameStep, prefill } from './emitter.js';

const base = { id: 'p', type: 'particles', width: 100, height: 50 };
const legacy = {
  ...base, texture: 'circle', behaviors: [{ type: 'alphaStatic', config: { alpha: 1 } }], emitter: { lifetime: { min: 1, max: 2 } },
};
const structured = {
  ...base,
  modules: {
    emission: { mode: 'continuous', rate: 20 },
    appearance: { texture: 'snowflake' },
  },
};
const parse = (state) => parseParticles({ state });
const withEmission = (emission) => ({ ...structured, modules: { ...structured.modules, emission: { ...structured.modules.emission, ...emission } } });
const withModules = (modules) => ({ ...structured, modules: { ...structured.modules, ...modules } });
const withAppearance = (appearance) => withModules({ appearance: { texture: 'snowflake', ...appearance } });

test('legacy validation reports the first fault in order', () => {
  const cases = [
    [{ ...base, id: '' }, 'Input Error: Id is missing'],
    [{ ...base, type: 'smoke' }, /^Input Error: Type must be one of rect, /],
    [{ ...base, width: '1' }, 'Input Error: Width and height must be numbers'],
    [{ ...base, height: 0 }, 'Input Error: Width and height must be positive'],
    [{ ...legacy, texture: undefined }, "Input Error: Particles require 'texture'"],
    [{ ...legacy, texture: 5 }, 'Input Error: texture must be a string or shape object'],
    [{ ...legacy, texture: { color: 1 } }, "Input Error: texture object must have 'shape' property"],
    [{ ...legacy, texture: { shape: 'star' } }, "Input Error: texture.shape must be 'circle', 'ellipse', or 'rect', got 'star'"],
    [{ ...legacy, behaviors: undefined }, "Input Error: Particles require 'behaviors'"],
    [{ ...legacy, behaviors: {} }, "Input Error: 'behaviors' must be an array"],
    [{ ...legacy, behaviors: [] }, "Input Error: 'behaviors' array cannot be empty"],
    [{ ...legacy, behaviors: [{ type: 'a' }, 3] }, 'Input Error: behaviors[1] must be an object'],
    [{ ...legacy, behaviors: [{ config: {} }] }, "Input Error: behaviors[0] must have a 'type' string property"],
    [{ ...legacy, emitter: undefined }, "Input Error: Particles require 'emitter'"],
    [{ ...legacy, emitter: [] }, "Input Error: 'emitter' must be an object"],
    [{ ...legacy, emitter: {} }, 'Input Error: emitter.lifetime is required'],
    [{ ...legacy, emitter: { lifetime: 1 } }, 'Input Error: emitter.lifetime must be an object'],
    [{ ...legacy, emitter: { lifetime: { min: 1 } } }, 'Input Error: emitter.lifetime.min and max must be numbers'],
    [{ ...legacy, emitter: { lifetime: { min: -1, max: 1 } } }, 'Input Error: emitter.lifetime.min and max must be non-negative'],
    [{ ...legacy, emitter: { lifetime: { min: 2, max: 1 } } }, 'Input Error: emitter.lifetime.min cannot be greater than max'],
    [{ ...legacy, emitter: { lifetime: { min: 1, max: 1 }, frequency: '1' } }, 'Input Error: emitter.frequency must be a number'],
    [{ ...legacy, emitter: { lifetime: { min: 1, max: 1 }, frequency: -1 } }, 'Input Error: emitter.frequency must be non-negative'],
    [{ ...legacy, emitter: { lifetime: { min: 1, max: 1 }, particlesPerWave: 0 } }, 'Input Error: emitter.particlesPerWave must be positive'],
    [{ ...legacy, emitter: { lifetime: { min: 1, max: 1 }, particlesPerWave: 1.5 } }, 'Input Error: emitter.particlesPerWave must be an integer'],
    [{ ...legacy, emitter: { lifetime: { min: 1, max: 1 }, maxParticles: null } }, 'Input Error: emitter.maxParticles must be a number'],
    [{ ...legacy, emitter: { lifetime: { min: 1, max: 1 }, maxParticles: 2.5 } }, 'Input Error: emitter.maxParticles must be an integer'],
    [{ ...legacy, count: 'x' }, 'Input Error: count must be a number'],
    [{ ...legacy, count: -3 }, 'Input Error: count must be positive'],
    [{ ...legacy, count: 0.5 }, 'Input Error: count must be an integer'],
    [{ ...legacy, alpha: '1' }, 'Input Error: alpha must be a number'],
    [{ ...legacy, alpha: 1.5 }, 'Input Error: alpha must be between 0 and 1'],
    [{ ...legacy, x: '1' }, 'Input Error: x must be a number'],
    [{ ...legacy, y: null }, 'Input Error: y must be a number'],
  ];
  for (const [state, message] of cases) assert.throws(() => parse(state), { message }, JSON.stringify(state));
});

test('legacy parse: count from maxParticles, else count (copied to the emitter), else 100', () => {
  const cases = [
    [{}, undefined, 100, undefined],
    [{ count: 7 }, undefined, 7, 7],
    [{ count: 7 }, 30, 30, 30],
  ];
  for (const [extra, maxParticles, count, emitterMax] of cases) {
    const emitter = { lifetime: { min: 1, max: 2 }, ...(maxParticles ? { maxParticles } : {}) };
    const parsed = parse({ ...legacy, ...extra, emitter });
    assert.equal(parsed.count, count);
    assert.equal(parsed.emitter.maxParticles, emitterMax);
  }
  const parsed = parse({ ...legacy, x: 5, alpha: 0.5 });
  assert.deepEqual({ x: parsed.x, y: parsed.y, alpha: parsed.alpha }, { x: 5, y: 0, alpha: 0.5 });
});

test('structured validation reports the first fault in order', () => {
  const cases = [
    [{ ...structured, texture: 'circle' }, "Input Error: Structured particles cannot mix 'modules' with legacy texture/behaviors/emitter fields"],
    [{ ...structured, count: 3 }, "Input Error: Structured particles do not support legacy 'count'"],
    [{ ...structured, seed: '1' }, 'Input Error: seed must be a number'],
    [{ ...structured, modules: null }, "Input Error: Particles require 'modules'"],
    [withModules({ emission: 1 }), 'Input Error: modules.emission must be an object'],
    [withModules({ appearance: undefined }), 'Input Error: modules.appearance must be an object'],
    [withEmission({ mode: 'drip' }), "Input Error: modules.emission.mode must be 'continuous' or 'burst'"],
    [withEmission({ rate: 0 }), 'Input Error: modules.emission.rate must be positive'],
    [withEmission({ mode: 'burst' }), 'Input Error: modules.emission.burstCount must be positive'],
    [withEmission({ mode: 'burst', burstCount: 2.5 }), 'Input Error: modules.emission.burstCount must be an integer'],
    [withEmission({ maxActive: 0 }), 'Input Error: modules.emission.maxActive must be positive'],
    [withEmission({ duration: -1 }), 'Input Error: modules.emission.duration must be non-negative'],
    [withEmission({ particleLifetime: { min: 2, max: 1 } }), 'Input Error: modules.emission.particleLifetime.min cannot be greater than max'],
    [withEmission({ particleLifetime: -1 }), 'Input Error: modules.emission.particleLifetime must be non-negative'],
    [withEmission({ particleLifetime: 'long' }), 'Input Error: modules.emission.particleLifetime must be a number or range object'],
    [withEmission({ particleLifetime: { min: 1, distribution: { kind: 'wide' } } }), 'Input Error: modules.emission.particleLifetime.distribution.kind must be one of uniform, normal, bias'],
    [withEmission({ particleLifetime: { min: 1, distribution: { kind: 'bias', toward: 'up' } } }), 'Input Error: modules.emission.particleLifetime.distribution.toward must be one of min, max, center'],
    [withEmission({ source: 'here' }), 'Input Error: modules.emission.source must be an object'],
    [withEmission({ source: { kind: 'star', data: {} } }), 'Input Error: modules.emission.source.kind must be one of point, rect, circle, line'],
    [withEmission({ source: { kind: 'point' } }), 'Input Error: modules.emission.source.data must be an object'],
    [withEmission({ source: { kind: 'line', data: { x1: 0, y1: 0, x2: 1 } } }), 'Input Error: modules.emission.source.data.y2 must be a number'],
    [withEmission({ source: { kind: 'rect', data: { x: 0, y: 0, width: 0, height: 1 } } }), 'Input Error: modules.emission.source.data.width and height must be positive'],
    [withEmission({ source: { kind: 'circle', data: { x: 0, y: 0, radius: 0 } } }), 'Input Error: modules.emission.source.data.radius must be positive'],
    [withEmission({ source: { kind: 'circle', data: { x: 0, y: 0, radius: 4, innerRadius: 5 } } }), 'Input Error: modules.emission.source.data.innerRadius must be between 0 and radius'],
    [withEmission({ source: { kind: 'circle', data: { x: 0, y: 0, radius: 4, affectRotation: 1 } } }), 'Input Error: modules.emission.source.data.affectRotation must be a boolean'],
    [withModules({ movement: 1 }), 'Input Error: modules.movement must be an object'],
    [withModules({ movement: { velocity: 1 } }), 'Input Error: modules.movement.velocity must be an object'],
    [withModules({ movement: { velocity: { kind: 'up' } } }), "Input Error: modules.movement.velocity.kind must be 'directional' or 'radial'"],
    [withModules({ movement: { velocity: { kind: 'radial', speed: -1 } } }), 'Input Error: modules.movement.velocity.speed must be non-negative'],
    [withModules({ movement: { acceleration: { x: 1 } } }), 'Input Error: modules.movement.acceleration.y must be a number'],
    [withModules({ movement: { acceleration: 3 } }), 'Input Error: modules.movement.acceleration must be an object'],
    [withModules({ movement: { acceleration: { x: 0, y: 1 }, maxSpeed: -1 } }), 'Input Error: modules.movement.maxSpeed must be non-negative'],
    [withModules({ movement: { acceleration: { x: 0, y: 1 }, faceVelocity: 'yes' } }), 'Input Error: modules.movement.faceVelocity must be a boolean'],
    [withModules({ movement: { maxSpeed: 3 } }), 'Input Error: modules.movement must define velocity, acceleration, or both'],
    [withAppearance({ texture: undefined }), 'Input Error: modules.appearance.texture is required'],
    [withAppearance({ texture: 4 }), 'Input Error: modules.appearance.texture must be a string or object'],
    [withAppearance({ texture: { shape: 'star' } }), "Input Error: modules.appearance.texture.shape must be 'circle', 'ellipse', or 'rect'"],
    [withAppearance({ texture: { shape: 'rect', color: [] } }), 'Input Error: modules.appearance.texture.color must be a string or number'],
    [withAppearance({ texture: { mode: 'all', items: [] } }), "Input Error: modules.appearance.texture.mode must be 'single', 'random', or 'cycle'"],
    [withAppearance({ texture: { mode: 'cycle', pick: 'each', items: [] } }), "Input Error: modules.appearance.texture.pick must be 'perParticle' or 'perWave'"],
    [withAppearance({ texture: { mode: 'cycle', items: [] } }), 'Input Error: modules.appearance.texture.items must be a non-empty array'],
    [withAppearance({ texture: { mode: 'single', items: [{ src: 'a' }, { src: 'b' }] } }), "Input Error: modules.appearance.texture.mode 'single' requires exactly one item"],
    [withAppearance({ texture: { mode: 'cycle', items: [{ src: 'a' }, 2] } }), 'Input Error: modules.appearance.texture.items[1] must be an object'],
    [withAppearance({ texture: { mode: 'cycle', items: [{ src: '' }] } }), 'Input Error: modules.appearance.texture.items[0].src must be a non-empty string'],
    [withAppearance({ texture: { mode: 'cycle', items: [{ weight: 1 }] } }), "Input Error: modules.appearance.texture.items[0] must define either 'src' or shape fields"],
    [withAppearance({ texture: { mode: 'cycle', items: [{ src: 'a', weight: 0 }] } }), 'Input Error: modules.appearance.texture.items[0].weight must be positive'],
    [withAppearance({ scale: 2 }), 'Input Error: modules.appearance.scale must be an object'],
    [withAppearance({ scale: { mode: 'gradient' } }), 'Input Error: modules.appearance.scale.mode must be one of single, range, curve'],
    [withAppearance({ scale: { mode: 'single', value: -1 } }), 'Input Error: modules.appearance.scale.value must be non-negative'],
    [withAppearance({ alpha: { mode: 'single', value: 2 } }), 'Input Error: modules.appearance.alpha.value must be at most 1'],
    [withAppearance({ alpha: { mode: 'curve', keys: [] } }), 'Input Error: modules.appearance.alpha.keys must be a non-empty array'],
    [withAppearance({ alpha: { mode: 'curve', keys: [1] } }), 'Input Error: modules.appearance.alpha.keys[0] must be an object'],
    [withAppearance({ alpha: { mode: 'curve', keys: [{ time: 1.5, value: 0 }] } }), 'Input Error: modules.appearance.alpha.keys[0].time must be between 0 and 1'],
    [withAppearance({ alpha: { mode: 'curve', keys: [{ time: 0.5, value: 0 }, { time: 0.2, value: 1 }] } }), 'Input Error: modules.appearance.alpha.keys must be sorted by time'],
    [withAppearance({ color: { mode: 'curve' } }), "Input Error: modules.appearance.color.mode must be 'single' or 'gradient'"],
    [withAppearance({ color: { mode: 'gradient', keys: [{ time: 0, value: null }] } }), 'Input Error: modules.appearance.color.keys[0].value must be a string or number'],
    [withAppearance({ rotation: 'spin' }), 'Input Error: modules.appearance.rotation must be an object'],
    [withAppearance({ rotation: { mode: 'wobble' } }), "Input Error: modules.appearance.rotation.mode must be 'none', 'fixed', 'random', or 'spin'"],
    [{ ...withAppearance({ rotation: { mode: 'fixed', value: 0 } }), modules: { ...withAppearance({ rotation: { mode: 'fixed', value: 0 } }).modules, movement: { acceleration: { x: 0, y: 1 }, faceVelocity: true } } },
      'Input Error: modules.appearance.rotation cannot be combined with modules.movement.faceVelocity'],
    [withModules({ bounds: 1 }), 'Input Error: modules.bounds must be an object'],
    [withModules({ bounds: { mode: 'wrap' } }), "Input Error: modules.bounds.mode must be 'none' or 'recycle'"],
    [withModules({ bounds: { mode: 'recycle', source: 'screen' } }), "Input Error: modules.bounds.source must be 'area' or 'custom'"],
    [withModules({ bounds: { mode: 'recycle', source: 'area', padding: '4' } }), 'Input Error: modules.bounds.padding must be a number or object'],
    [withModules({ bounds: { mode: 'recycle', source: 'area', padding: { top: 1 } } }), 'Input Error: modules.bounds.padding.right must be a number'],
    [withModules({ bounds: { mode: 'recycle', source: 'custom' } }), 'Input Error: modules.bounds.custom must be an object'],
  ];
  for (const [state, message] of cases) assert.throws(() => parse(state), { message }, JSON.stringify(state.modules ?? state));
});

test('structured conversion: emitter, behaviours in order, bounds, textures', () => {
  const snow = parse({
    ...base, seed: 7, x: 3,
    modules: {
      emission: { mode: 'continuous', rate: 20, maxActive: 40, particleLifetime: { min: 2, max: 4 }, source: { kind: 'rect', data: { x: 0, y: -5, width: 100, height: 1 } } },
      movement: { velocity: { kind: 'radial', speed: 10 }, maxSpeed: 50 },
      appearance: {
        texture: { mode: 'single', items: [{ shape: 'circle', radius: 2, weight: 3 }] },
        scale: { mode: 'range', min: 0.5, max: 1 }, alpha: { mode: 'single', value: 0.8 },
        color: { mode: 'gradient', keys: [{ time: 0, value: '#ffffff' }, { time: 1, value: '#0000ff' }] },
        rotation: { mode: 'spin', start: { min: 0, max: 90 }, speed: 30 },
      },
      bounds: { mode: 'recycle', source: 'area', padding: { top: 10, right: 2, bottom: 3, left: 4 } },
    },
  });
  assert.deepEqual(snow.emitter, {
    lifetime: { min: 2, max: 4 }, maxParticles: 40, frequency: 0.05, particlesPerWave: 1, emitterLifetime: -1, seed: 7,
    spawnBounds: { x: -4, y: -10, width: 106, height: 63 }, recycleOnBounds: true,
  });
  assert.deepEqual(snow.behaviors.map((b) => b.type), ['spawnShape', 'movement', 'scaleStatic', 'alphaStatic', 'color', 'rotation']);
  assert.deepEqual(snow.behaviors[0].config, { type: 'rect', data: { x: 0, y: -5, w: 100, h: 1 } });
  assert.deepEqual(snow.behaviors[1].config, { maxSpeed: 50, faceVelocity: false, velocity: { kind: 'radial', speed: 10, angle: { min: 0, max: 360 } } });
  assert.deepEqual(snow.behaviors[5].config, { minStart: 0, maxStart: 90, startDistribution: undefined, minSpeed: 30, maxSpeed: 30, speedDistribution: undefined, accel: 0 });
  assert.deepEqual(snow.texture, { shape: 'circle', radius: 2 });
  assert.equal(snow.count, 40);
  assert.equal(snow.x, 3);

  const burst = parse(withEmission({ mode: 'burst', burstCount: 30, maxActive: 10, duration: 2 }));
  assert.deepEqual([burst.emitter.maxParticles, burst.emitter.frequency, burst.emitter.particlesPerWave, burst.emitter.emitterLifetime, burst.count], [30, 0, 30, 2, 30]);
  assert.equal(parse(structured).emitter.maxParticles, 100);
  const cycle = parse(withAppearance({ texture: { mode: 'cycle', items: [{ src: 'a' }, { src: 'b' }] } }));
  assert.deepEqual(cycle.texture, { mode: 'cycle', pick: 'perParticle', items: [{ src: 'a' }, { src: 'b' }] });
  assert.equal(parse(withAppearance({ texture: { mode: 'single', items: [{ src: 'flake' }] } })).texture, 'flake');
  const fixed = parse(withAppearance({ rotation: { mode: 'fixed', value: 45 }, scale: { mode: 'curve', keys: [{ time: 0, value: 1 }] } }));
  assert.deepEqual(fixed.behaviors, [{ type: 'scale', config: { list: [{ time: 0, value: 1 }] } }, { type: 'noRotation', config: { rotation: 45 } }]);
  const custom = parse(withModules({ bounds: { mode: 'recycle', source: 'custom', custom: { x: 1, y: 2, width: 3, height: 4 } } }));
  assert.deepEqual(custom.emitter.spawnBounds, { x: 1, y: 2, width: 3, height: 4 });
  assert.equal(parse(withModules({ bounds: { mode: 'none' } })).emitter.recycleOnBounds, undefined);
});

test('Mulberry32 matches the published generator and restarts at its seed', () => {
  // outputs of the reference C implementation for these seeds
  const reference = {
    0: [1144304738, 1416247, 958946056, 627933444],
    1: [2693262067, 11749833, 2265367787, 4213581821],
    42: [2581720956, 1925393290, 3661312704, 2876485805],
    123456789: [1107202814, 4169434471, 3372958138, 885470128],
  };
  for (const [seed, outputs] of Object.entries(reference)) {
    const random = mulberry32(Number(seed));
    assert.deepEqual(outputs.map(() => random.next() * 2 ** 32), outputs, `seed ${seed}`);
    random.reset();
    assert.equal(random.next() * 2 ** 32, outputs[0]);
  }
});

test('range sampling stays within bounds and repeats with a seed', () => {
  const ranges = [
    { min: 2, max: 5 },
    { min: 2, max: 5, distribution: { kind: 'uniform' } },
    { min: -10, max: 10, distribution: { kind: 'normal' } },
    { min: 0, max: 1, distribution: { kind: 'normal', mean: 0.9, deviation: 2 } },
    { min: 0, max: 100, distribution: { kind: 'bias', toward: 'min', strength: 1 } },
    { min: 0, max: 100, distribution: { kind: 'bias', toward: 'max' } },
    { min: 0, max: 100, distribution: { kind: 'bias', toward: 'center', strength: 2 } },
  ];
  for (const range of ranges) {
    const a = createRandom(99);
    const b = createRandom(99);
    const first = Array.from({ length: 500 }, () => sampleRange(range, a.next));
    assert.ok(first.every((v) => v >= range.min && v <= range.max), JSON.stringify(range));
    assert.deepEqual(Array.from({ length: 500 }, () => sampleRange(range, b.next)), first);
  }
  const mean = (range) => {
    const r = createRandom(5);
    return Array.from({ length: 2000 }, () => sampleRange(range, r.next)).reduce((s, v) => s + v, 0) / 2000;
  };
  assert.ok(mean(ranges[4]) < 25, 'bias toward min pulls low');
  assert.ok(mean(ranges[5]) > 70, 'bias toward max pulls high');
  assert.equal(sampleRange(3, Math.random), 3);
  assert.equal(sampleRange({ min: 4 }, Math.random), 4);
});

test('value curves: before, between and past keys; colours per channel', () => {
  const curve = createCurve([{ time: 1, value: 0 }, { time: 0.5, value: 10 }]);
  assert.deepEqual([0, 0.5, 0.75, 1, 2].map(curve), [10, 10, 5, 0, 0]);
  const color = createCurve([{ time: 0, value: '#ff0000' }, { time: 1, value: '0x0000ff' }], { color: true });
  assert.equal(color(0.5), 0x800080);
  assert.equal(createCurve([{ time: 0.3, value: 0x123456 }], { color: true })(0.9), 0x123456);
});

// a stand-in sprite with the fields the emitter and behaviours touch
function fakeSprite(texture) {
  return {
    texture, x: 0, y: 0, rotation: 0, alpha: 1, tint: 0xffffff, visible: true, destroyed: false,
    scale: { x: 1, y: 1, set(x, y = x) { this.x = x; this.y = y; } },
    anchor: { set() {} }, destroy() { this.destroyed = true; },
  };
}
function fakeContainer() {
  const children = new Set();
  return { children, addChild: (c) => children.add(c), removeChild: (c) => children.delete(c) };
}
const emitterWith = (config, behaviors = [], extra = {}) => {
  const container = fakeContainer();
  const created = [];
  const emitter = createEmitter({
    container, texture: 'tex', config, behaviors,
    createSprite: (t) => { const s = fakeSprite(t); created.push(s); return s; }, ...extra,
  });
  return { emitter, container, created };
};

test('emitter: rate to frequency, waves, maxParticles, emitter lifetime', () => {
  const rate = parse({ ...structured, modules: { ...structured.modules, emission: { mode: 'continuous', rate: 20, particleLifetime: 10 } } });
  const { emitter, container } = emitterWith(rate.emitter, rate.behaviors);
  emitter.update(0.05);
  assert.equal(emitter.particleCount, 1);
  emitter.update(0.1);
  assert.equal(emitter.particleCount, 3);
  assert.equal(container.children.size, 3);

  const burst = parse(withEmission({ mode: 'burst', burstCount: 30, maxActive: 10 }));
  const b = emitterWith(burst.emitter, burst.behaviors);
  b.emitter.update(0.016);
  assert.equal(b.emitter.particleCount, 30);
  assert.equal(b.emitter.emit, false);
  b.emitter.update(0.016);
  assert.equal(b.emitter.particleCount, 30);

  const capped = emitterWith({ lifetime: { min: 10, max: 10 }, frequency: 0.1, particlesPerWave: 4, maxParticles: 6 });
  capped.emitter.update(0.1);
  capped.emitter.update(0.1);
  assert.equal(capped.emitter.particleCount, 6);
  assert.deepEqual(capped.emitter.spawn(3), []);

  const limited = emitterWith({ lifetime: { min: 10, max: 10 }, frequency: 0.1, emitterLifetime: 0.25 });
  for (let i = 0; i < 10; i += 1) limited.emitter.update(0.1);
  assert.equal(limited.emitter.particleCount, 2);
  assert.equal(limited.emitter.emit, false);
  limited.emitter.restart();
  limited.emitter.update(0.1);
  assert.equal(limited.emitter.particleCount, 3);
});

test('emitter: dead particles are pooled and reused; destroy clears every list', () => {
  const { emitter, container, created } = emitterWith({ lifetime: { min: 0.2, max: 0.2 }, frequency: 0.1, maxParticles: 100 },
    [{ type: 'alphaStatic', config: { alpha: 0.5 } }]);
  for (let i = 0; i < 20; i += 1) emitter.update(0.1);
  assert.ok(created.length <= 3, `created ${created.length}`);
  assert.equal(emitter.particleCount, container.children.size);
  assert.ok([...emitter.active()].every((p) => p.alpha === 0.5 && p.age < p.maxLife));
  emitter.stop(true);
  assert.equal(emitter.particleCount, 0);
  assert.equal(container.children.size, 0);
  assert.equal(emitter.poolSize(), created.length);
  emitter.destroy();
  assert.ok(created.every((s) => s.destroyed));
  assert.deepEqual(emitter.spawn(2), []);
});

test('emitter: recycling on bounds, the pre-filled area and the frame step cap', () => {
  const snow = parse({
    ...base, width: 200, height: 100, seed: 3,
    modules: {
      emission: { mode: 'continuous', rate: 10, maxActive: 30, particleLifetime: 100, source: { kind: 'line', data: { x1: 0, y1: 0, x2: 200, y2: 0 } } },
      movement: { velocity: { kind: 'directional', direction: 90, speed: 50 } },
      appearance: { texture: 'snowflake' },
      bounds: { mode: 'recycle', source: 'area', padding: 5 },
    },
  });
  const { emitter } = emitterWith(snow.emitter, snow.behaviors);
  const filled = prefill(emitter, { count: snow.count, maxParticles: snow.emitter.maxParticles, height: 100 });
  assert.equal(filled.length, 30);
  const heights = filled.map((p) => p.y);
  assert.ok(Math.min(...heights) < 30 && Math.max(...heights) > 70, 'spread over the area');
  assert.ok(filled.every((p) => p.age > 0 && p.age <= 0.8 * p.maxLife));
  // at 50 px/s everything falls out of the 5 px padded area within 2.2 s though its life is 100 s
  for (let i = 0; i < 22; i += 1) emitter.update(0.1);
  const active = [...emitter.active()];
  assert.ok(active.length > 0 && active.every((p) => p.age <= 2.2 + 1e-9), 'every pre-filled flake was recycled and its sprite reused');
  assert.ok(active.every((p) => p.y >= -5 && p.y <= 105));

  assert.equal(frameStep(2000), 0.1);
  assert.equal(frameStep(16), 0.016);
  assert.equal(frameStep(-5), 0);
});

test('behaviours: spawn shapes, movement, rotation, unknown types', () => {
  const warnings = [];
  const list = createBehaviors([{ type: 'sparkle' }, { type: 'gravity', config: { gravity: 10 } }], (m) => warnings.push(m));
  assert.deepEqual(warnings, ['Unknown behavior type: sparkle']);
  assert.deepEqual(list.map((b) => b.type), ['gravity']);
  assert.throws(() => createBehaviors([{ type: 'spawnShape', config: { type: 'star', data: {} } }]), { message: 'Unknown spawn shape type: star' });

  const random = createRandom(11);
  const sprites = Array.from({ length: 200 }, () => ({ ...fakeSprite(), velocity: { x: 0, y: 0 }, config: {} }));
  const shapes = [
    [{ type: 'rect', data: { x: 10, y: 20, w: 5, h: 6 } }, (p) => p.x >= 10 && p.x <= 15 && p.y >= 20 && p.y <= 26],
    [{ type: 'torus', data: { x: 0, y: 0, radius: 10, innerRadius: 8 } }, (p) => Math.hypot(p.x, p.y) >= 8 - 1e-9 && Math.hypot(p.x, p.y) <= 10 + 1e-9],
    [{ type: 'point', data: { x: 3, y: 4 } }, (p) => p.x === 3 && p.y === 4],
    [{ type: 'line', data: { x1: 0, y1: 0, x2: 10, y2: 10 } }, (p) => Math.abs(p.x - p.y) < 1e-9 && p.x >= 0 && p.x <= 10],
  ];
  for (const [config, inside] of shapes) {
    createBehaviors([{ type: 'spawnShape', config }])[0].init(sprites, random.next);
    assert.ok(sprites.every(inside), config.type);
  }
  const [circle] = createBehaviors([{ type: 'spawnShape', config: { type: 'circle', data: { x: 0, y: 0, radius: 5, affectRotation: true } } }]);
  circle.init(sprites.slice(0, 1), random.next);
  assert.ok(Math.abs(Math.atan2(sprites[0].y, sprites[0].x) - (sprites[0].rotation > Math.PI ? sprites[0].rotation - 2 * Math.PI : sprites[0].rotation)) < 1e-9);

  const [burst] = createBehaviors([{ type: 'spawnBurst', config: { x: 1, y: 2, spacing: 90, startAngle: 0 } }]);
  burst.init(sprites.slice(0, 3), random.next);
  assert.deepEqual(sprites.slice(0, 3).map((p) => Math.round(p.rotation * 180 / Math.PI)), [0, 90, 180]);

  const p = { ...fakeSprite(), velocity: { x: 0, y: 0 }, config: {} };
  const [move] = createBehaviors([{ type: 'movement', config: { velocity: { kind: 'directional', direction: 90, speed: 10 }, acceleration: { x: 0, y: 10 }, maxSpeed: 15, faceVelocity: true } }]);
  move.init([p], random.next);
  assert.ok(Math.abs(p.velocity.y - 10) < 1e-9 && Math.abs(p.rotation - Math.PI / 2) < 1e-9);
  move.update(p, 1);
  assert.ok(Math.abs(p.velocity.y - 15) < 1e-9, 'capped at maxSpeed');
  assert.ok(Math.abs(p.y - 12.5) < 1e-9, 'moves by the mean velocity');

  const spin = { ...fakeSprite(), velocity: { x: 0, y: 0 }, config: {} };
  const [rotation] = createBehaviors([{ type: 'rotation', config: { minStart: 90, maxStart: 90, minSpeed: 180, maxSpeed: 180, accel: 180 } }]);
  rotation.init([spin], random.next);
  rotation.update(spin, 1);
  assert.ok(Math.abs(spin.rotation - (Math.PI / 2 + 1.5 * Math.PI)) < 1e-9);
});

test('texture selectors: cycle in turn, random by weight, per wave', () => {
  const items = [{ texture: 'a', weight: 1 }, { texture: 'b', weight: 3 }];
  const cycle = emitterWith({ lifetime: { min: 9, max: 9 }, seed: 1 }, [], { selector: { mode: 'cycle', pick: 'perParticle', items } });
  assert.deepEqual(cycle.emitter.spawn(3).map((p) => p.texture), ['a', 'b', 'a']);
  const weighted = emitterWith({ lifetime: { min: 9, max: 9 }, seed: 2, maxParticles: 4000 }, [], { selector: { mode: 'random', pick: 'perParticle', items } });
  const bs = weighted.emitter.spawn(4000).filter((p) => p.texture === 'b').length;
  assert.ok(bs > 2800 && bs < 3200, `b picked ${bs} times`);
  const wave = emitterWith({ lifetime: { min: 9, max: 9 } }, [], { selector: { mode: 'cycle', pick: 'perWave', items } });
  assert.deepEqual(wave.emitter.spawn(3).map((p) => p.texture), ['a', 'a', 'a']);
  assert.deepEqual(wave.emitter.spawn(2).map((p) => p.texture), ['b', 'b']);
});
