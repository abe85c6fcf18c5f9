// Random source of an emitter (Mulberry32 when seeded, so a seed replays the
// same particles) and sampling of ranges with their distributions.

/** Mulberry32 from `seed`: `next()` in [0, 1), `reset()` back to the seed. */
export function mulberry32(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let z = state;
    z = Math.imul(z ^ (z >>> 15), z | 1);
    z ^= z + Math.imul(z ^ (z >>> 7), z | 61);
    return ((z ^ (z >>> 14)) >>> 0) / 4294967296;
  };
  return { next, reset: () => { state = seed >>> 0; } };
}

/** Seeded generator when a numeric seed is given, else the platform's. */
export function createRandom(seed) {
  if (typeof seed === 'number' && Number.isFinite(seed)) return mulberry32(seed);
  return { next: () => Math.random(), reset: () => {} };
}

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));

/**
 * A value from a number or {min, max, distribution}.
 * @param {number | {min: number, max?: number, distribution?: object}} range
 * @param {() => number} next
 */
export function sampleRange(range, next) {
  if (typeof range === 'number') return range;
  const min = range.min;
  const max = range.max ?? range.min;
  if (min === max) return min;
  const d = range.distribution;
  if (!d || d.kind === 'uniform') return min + next() * (max - min);
  if (d.kind === 'bias') {
    const s = clamp(d.strength ?? 0.5, 0, 1);
    const n = 1 + 4 * s;
    const u = next();
    let t;
    if (d.toward === 'max') t = 1 - (1 - u) ** n;
    else if (d.toward === 'center') t = u * (1 - s) + ((next() + next()) / 2) * s;
    else t = u ** n;
    return min + t * (max - min);
  }
  if (d.kind === 'normal') {
    const mean = d.mean ?? (min + max) / 2;
    const deviation = d.deviation ?? (max - min) / 6;
    const z = Math.sqrt(-2 * Math.log(Math.max(next(), 1e-7))) * Math.cos(2 * Math.PI * next());
    return clamp(mean + z * deviation, min, max);
  }
  return min + next() * (max - min);
}

/** Two sampled bounds as one range (behaviours store min/max/distribution apart). */
export const rangeFrom = (min, max, distribution) => ({ min, max: max ?? min, distribution });
