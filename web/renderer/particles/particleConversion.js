// Conversion of a validated structured `particles` element (modules) into the
// legacy form the emitter runs: emitter configuration, behaviour list,
// texture and count.

import { has, isFiniteNumber } from '../state/shape.js';

const rangeOf = (range) => (isFiniteNumber(range) ? { min: range, max: range } : {
  min: range.min, max: has(range, 'max') ? range.max : range.min, ...(range.distribution ? { distribution: range.distribution } : {}),
});

function emitterOf(element, emission) {
  const emitter = {};
  if (has(emission, 'particleLifetime')) emitter.lifetime = rangeOf(emission.particleLifetime);
  if (emission.mode === 'burst') {
    emitter.maxParticles = Math.max(emission.maxActive ?? emission.burstCount, emission.burstCount);
    emitter.frequency = 0;
    emitter.particlesPerWave = emission.burstCount;
  } else {
    emitter.maxParticles = emission.maxActive ?? 100;
    emitter.frequency = 1 / emission.rate;
    emitter.particlesPerWave = 1;
  }
  emitter.emitterLifetime = !has(emission, 'duration') || emission.duration === 'infinite' ? -1 : emission.duration;
  if (has(element, 'seed')) emitter.seed = element.seed;
  return emitter;
}

function spawnShapeOf(source) {
  const data = source.kind === 'rect'
    ? { x: source.data.x, y: source.data.y, w: source.data.width, h: source.data.height }
    : { ...source.data };
  return { type: 'spawnShape', config: { type: source.kind, data } };
}

function movementOf(movement) {
  const config = { maxSpeed: movement.maxSpeed ?? 0, faceVelocity: movement.faceVelocity ?? false };
  if (movement.velocity) {
    const { kind, speed } = movement.velocity;
    config.velocity = kind === 'radial'
      ? { kind, speed, angle: movement.velocity.angle ?? { min: 0, max: 360 } }
      : { kind, speed, direction: movement.velocity.direction };
  }
  if (movement.acceleration) config.acceleration = { x: movement.acceleration.x, y: movement.acceleration.y };
  return { type: 'movement', config };
}

const keysOf = (value) => value.keys.map(({ time, value: v }) => ({ time, value: v }));

function appearanceBehaviors({ scale, alpha, color, rotation }) {
  const list = [];
  if (scale?.mode === 'curve') list.push({ type: 'scale', config: { list: keysOf(scale) } });
  if (scale?.mode === 'single') list.push({ type: 'scaleStatic', config: { min: scale.value, max: scale.value } });
  if (scale?.mode === 'range') list.push({ type: 'scaleStatic', config: { min: scale.min, max: scale.max, ...(scale.distribution ? { distribution: scale.distribution } : {}) } });
  if (alpha?.mode === 'curve') list.push({ type: 'alpha', config: { list: keysOf(alpha) } });
  if (alpha?.mode === 'single') list.push({ type: 'alphaStatic', config: { alpha: alpha.value } });
  if (color?.mode === 'gradient') list.push({ type: 'color', config: { list: keysOf(color) } });
  if (color?.mode === 'single') list.push({ type: 'colorStatic', config: { color: color.value } });
  if (rotation?.mode === 'fixed') list.push({ type: 'noRotation', config: { rotation: rotation.value } });
  if (rotation?.mode === 'random') {
    const range = rangeOf(rotation);
    list.push({ type: 'rotationStatic', config: { min: range.min, max: range.max, distribution: range.distribution } });
  }
  if (rotation?.mode === 'spin') {
    const start = rangeOf(rotation.start);
    const speed = rangeOf(rotation.speed);
    list.push({
      type: 'rotation',
      config: {
        minStart: start.min, maxStart: start.max, startDistribution: start.distribution,
        minSpeed: speed.min, maxSpeed: speed.max, speedDistribution: speed.distribution, accel: rotation.accel ?? 0,
      },
    });
  }
  return list;
}

function spawnBoundsOf(element, bounds) {
  if (bounds.source === 'custom') {
    const { x, y, width, height } = bounds.custom;
    return { x, y, width, height };
  }
  const padding = bounds.padding ?? 0;
  const { top, right, bottom, left } = isFiniteNumber(padding)
    ? { top: padding, right: padding, bottom: padding, left: padding }
    : padding;
  return { x: -left, y: -top, width: element.width + left + right, height: element.height + top + bottom };
}

function textureOf(texture) {
  if (typeof texture === 'string' || has(texture, 'shape')) return texture;
  if (texture.mode === 'single' && texture.items.length === 1) {
    const item = texture.items[0];
    if (has(item, 'src')) return item.src;
    const { weight: _weight, ...shape } = item;
    return shape;
  }
  return { mode: texture.mode, pick: texture.pick ?? 'perParticle', items: texture.items };
}

/** @param {object} element  a validated structured element */
export function convertStructured(element) {
  const { emission, movement, appearance, bounds } = element.modules;
  const emitter = emitterOf(element, emission);
  const behaviors = [];
  if (emission.source) behaviors.push(spawnShapeOf(emission.source));
  if (movement) behaviors.push(movementOf(movement));
  behaviors.push(...appearanceBehaviors(appearance));
  if (bounds?.mode === 'recycle') {
    emitter.spawnBounds = spawnBoundsOf(element, bounds);
    emitter.recycleOnBounds = true;
  }
  return {
    id: element.id, type: element.type, count: emitter.maxParticles, texture: textureOf(appearance.texture), behaviors, emitter,
    x: has(element, 'x') ? element.x : 0, y: has(element, 'y') ? element.y : 0,
    width: element.width, height: element.height, alpha: has(element, 'alpha') ? element.alpha : 1,
  };
}
