// Particle behaviours: what each type does when particles spawn (`init`, over
// the new particles of a wave) and every frame (`update`, per particle, dt in
// seconds). Angles in configurations are degrees. Built from the legacy
// behaviour list; unknown types are skipped with a warning.

import { rangeFrom, sampleRange } from './random.js';
import { colorNumber, createCurve } from './valueCurve.js';

const RAD = Math.PI / 180;
const SHAPE_TYPES = ['rect', 'rectangle', 'circle', 'torus', 'point', 'line'];

function spawnPoint(type, data, next) {
  if (type === 'rect' || type === 'rectangle') return { x: data.x + next() * data.w, y: data.y + next() * data.h };
  if (type === 'circle' || type === 'torus') {
    const angle = next() * Math.PI * 2;
    const inner = data.innerRadius ?? 0;
    const distance = inner + next() * (data.radius - inner);
    return { x: data.x + Math.cos(angle) * distance, y: data.y + Math.sin(angle) * distance, angle: data.affectRotation ? angle : undefined };
  }
  if (type === 'point') return { x: data.x, y: data.y };
  if (type === 'line') {
    const t = next();
    return { x: data.x1 + (data.x2 - data.x1) * t, y: data.y1 + (data.y2 - data.y1) * t };
  }
  const error = new Error(`Unknown spawn shape type: ${type}`);
  error.code = 'unknown_spawn_shape';
  throw error;
}

const multiplier = (minMult, next) => (minMult !== undefined && minMult < 1 ? next() * (1 - minMult) + minMult : 1);

function setVelocityAlong(p, speed, angle) {
  p.velocity.x = Math.cos(angle) * speed;
  p.velocity.y = Math.sin(angle) * speed;
}

function move(p, dt) {
  p.x += p.velocity.x * dt;
  p.y += p.velocity.y * dt;
}

function cap(v, maxSpeed) {
  if (!(maxSpeed > 0)) return;
  const speed = Math.hypot(v.x, v.y);
  if (speed > maxSpeed) {
    v.x *= maxSpeed / speed;
    v.y *= maxSpeed / speed;
  }
}

function accelerate(p, ax, ay, dt, maxSpeed) {
  const ox = p.velocity.x;
  const oy = p.velocity.y;
  p.velocity.x += ax * dt;
  p.velocity.y += ay * dt;
  cap(p.velocity, maxSpeed);
  p.x += ((ox + p.velocity.x) / 2) * dt;
  p.y += ((oy + p.velocity.y) / 2) * dt;
}

const faceAlong = (p) => {
  if (p.velocity.x !== 0 || p.velocity.y !== 0) p.rotation = Math.atan2(p.velocity.y, p.velocity.x);
};

/** Behaviour factories by type: (config) => {init?(particles, next), update?(p, dt)}. */
const FACTORIES = {
  alpha: ({ list }) => {
    const curve = createCurve(list);
    return { init: (ps) => ps.forEach((p) => { p.alpha = curve(0); }), update: (p) => { p.alpha = curve(p.agePercent); } };
  },
  alphaStatic: ({ alpha }) => ({ init: (ps) => ps.forEach((p) => { p.alpha = alpha; }) }),
  scale: ({ list, minMult }) => {
    const curve = createCurve(list);
    return {
      init: (ps, next) => ps.forEach((p) => {
        p.config.scaleMult = multiplier(minMult, next);
        p.scale.set(curve(0) * p.config.scaleMult);
      }),
      update: (p) => p.scale.set(curve(p.agePercent) * p.config.scaleMult),
    };
  },
  scaleStatic: ({ min, max, distribution }) => ({
    init: (ps, next) => ps.forEach((p) => p.scale.set(sampleRange(rangeFrom(min, max, distribution), next))),
  }),
  speed: ({ list, minMult }) => {
    const curve = createCurve(list);
    return {
      init: (ps, next) => ps.forEach((p) => {
        p.config.speedMult = multiplier(minMult, next);
        setVelocityAlong(p, curve(0) * p.config.speedMult, p.rotation);
      }),
      update: (p, dt) => {
        const speed = Math.hypot(p.velocity.x, p.velocity.y);
        const wanted = curve(p.agePercent) * p.config.speedMult;
        if (speed > 0) {
          p.velocity.x *= wanted / speed;
          p.velocity.y *= wanted / speed;
        } else setVelocityAlong(p, wanted, p.rotation);
        move(p, dt);
      },
    };
  },
  speedStatic: ({ min, max, distribution }) => ({
    init: (ps, next) => ps.forEach((p) => setVelocityAlong(p, sampleRange(rangeFrom(min, max, distribution), next), p.rotation)),
    update: move,
  }),
  movePoint: ({ speed, direction }) => ({
    init: (ps, next) => ps.forEach((p) => setVelocityAlong(p, sampleRange(speed ?? 0, next), sampleRange(direction ?? 0, next) * RAD)),
    update: move,
  }),
  acceleration: ({ accel = { x: 0, y: 0 }, minStart = 0, maxStart = minStart, rotate = false, maxSpeed = 0 }) => ({
    init: (ps, next) => ps.forEach((p) => setVelocityAlong(p, minStart + next() * (maxStart - minStart), p.rotation)),
    update: (p, dt) => {
      accelerate(p, accel.x, accel.y, dt, maxSpeed);
      if (rotate) faceAlong(p);
    },
  }),
  gravity: ({ gravity = 0 }) => ({
    update: (p, dt) => {
      p.velocity.y += gravity * dt;
      move(p, dt);
    },
  }),
  rotation: ({ minStart = 0, maxStart, startDistribution, minSpeed = 0, maxSpeed, speedDistribution, accel = 0 }) => ({
    init: (ps, next) => ps.forEach((p) => {
      p.rotation = sampleRange(rangeFrom(minStart, maxStart, startDistribution), next) * RAD;
      p.rotationSpeed = sampleRange(rangeFrom(minSpeed, maxSpeed, speedDistribution), next) * RAD;
    }),
    update: (p, dt) => {
      if (accel) {
        const old = p.rotationSpeed;
        p.rotationSpeed += accel * RAD * dt;
        p.rotation += ((old + p.rotationSpeed) / 2) * dt;
      } else p.rotation += p.rotationSpeed * dt;
    },
  }),
  rotationStatic: ({ min = 0, max, distribution }) => ({
    init: (ps, next) => ps.forEach((p) => { p.rotation = sampleRange(rangeFrom(min, max, distribution), next) * RAD; }),
  }),
  noRotation: ({ rotation = 0 }) => ({
    init: (ps) => ps.forEach((p) => { p.rotation = rotation * RAD; }),
    update: (p) => { p.rotation = rotation * RAD; },
  }),
  color: ({ list }) => {
    const curve = createCurve(list, { color: true });
    return { init: (ps) => ps.forEach((p) => { p.tint = curve(0); }), update: (p) => { p.tint = curve(p.agePercent); } };
  },
  colorStatic: ({ color }) => {
    const tint = colorNumber(color);
    return { init: (ps) => ps.forEach((p) => { p.tint = tint; }) };
  },
  spawnShape: ({ type, data = {} }) => {
    if (!SHAPE_TYPES.includes(type)) spawnPoint(type, data, () => 0);
    return {
      init: (ps, next) => ps.forEach((p) => {
        const point = spawnPoint(type, data, next);
        p.x = point.x;
        p.y = point.y;
        if (point.angle !== undefined) p.rotation = point.angle;
      }),
    };
  },
  spawnBurst: ({ x = 0, y = 0, spacing = 0, startAngle = 0 }) => ({
    init: (ps) => ps.forEach((p, i) => {
      p.x = x;
      p.y = y;
      p.rotation = (startAngle + spacing * i) * RAD;
    }),
  }),
  movement: ({ velocity, acceleration, maxSpeed = 0, faceVelocity = false }) => ({
    init: velocity ? (ps, next) => ps.forEach((p) => {
      const angle = sampleRange((velocity.kind === 'radial' ? velocity.angle : velocity.direction) ?? 0, next) * RAD;
      const speed = sampleRange(velocity.speed ?? 0, next);
      setVelocityAlong(p, speed, angle);
      if (faceVelocity && speed > 0) p.rotation = angle;
    }) : undefined,
    update: (p, dt) => {
      if (acceleration) accelerate(p, acceleration.x, acceleration.y, dt, maxSpeed);
      else {
        cap(p.velocity, maxSpeed);
        move(p, dt);
      }
      if (faceVelocity) faceAlong(p);
    },
  }),
};

/**
 * Behaviours of a legacy list, in order; unknown types warn and are left out.
 * @param {{type: string, config?: object}[]} list
 * @param {(message: string) => void} [warn]
 */
export function createBehaviors(list, warn = (message) => console.warn(message)) {
  const behaviors = [];
  for (const { type, config } of list ?? []) {
    if (!Object.hasOwn(FACTORIES, type)) {
      warn(`Unknown behavior type: ${type}`);
      continue;
    }
    behaviors.push({ type, ...FACTORIES[type](config ?? {}) });
  }
  return behaviors;
}
