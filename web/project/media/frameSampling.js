// Which moments of a video are sampled for its thumbnail and how a frame is
// scored, over plain numbers and pixel arrays so it runs under node.
//
// A frame is "low value" when it is dark and flat, or flat and grey; among
// the rest the score prefers contrast (luma spread), detail (edges) and a
// middle exposure, with a little weight on colour.

export const VIDEO_SAMPLE_COUNT = 7;
export const SCORING_WIDTH = 48;
export const SCORING_HEIGHT = 27;

const clamp = (value, low, high) => Math.min(Math.max(value, low), high);
const round3 = (t) => Math.round(t * 1000) / 1000;
const finiteOr = (value, fallback) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);

/** The last moment that still has a frame: 0.1 s before the end, never below 0. */
export const lastFrameTime = (duration) => Math.max(0, (Number.isFinite(duration) && duration >= 0 ? duration : 0) - 0.1);

/**
 * Evenly spaced sample times (seconds, three decimals, no duplicates), kept a
 * margin away from both ends.
 * @param {{ duration: number, timeOffset?: number, sampleCount?: number }} input
 * @returns {number[]}
 */
export function sampleVideoTimes({ duration, timeOffset = 0, sampleCount = VIDEO_SAMPLE_COUNT } = {}) {
  const d = Number.isFinite(duration) && duration >= 0 ? duration : 0;
  const end = Math.max(0, d - 0.1);
  if (end === 0) return [0];
  const offset = clamp(Math.min(finiteOr(timeOffset, 0), end / 2), 0, end);
  const margin = Math.min(Math.max(d * 0.1, 0.2), end / 2);
  const start = clamp(Math.max(offset, margin), 0, end);
  const stop = clamp(end - margin, start, end);
  const count = Math.max(1, Math.round(finiteOr(sampleCount, VIDEO_SAMPLE_COUNT)));
  if (count === 1 || start === stop) return [round3(start)];
  const times = [];
  for (let i = 0; i < count; i++) {
    const t = round3(start + ((stop - start) * i) / (count - 1));
    if (!times.includes(t)) times.push(t);
  }
  return times;
}

/**
 * Scores one frame.
 * @param {{ data: ArrayLike<number>, width: number, height: number }} frame  RGBA pixels (an ImageData)
 * @returns {{ score: number, lowValue: boolean, meanLuma: number, lumaDeviation: number, meanChroma: number, meanEdge: number }}
 */
export function scoreVideoFrame({ data, width, height }) {
  const count = width * height;
  if (!(count > 0)) return { score: 0, lowValue: true, meanLuma: 0, lumaDeviation: 0, meanChroma: 0, meanEdge: 0 };
  const luma = new Float64Array(count);
  let sum = 0;
  let squares = 0;
  let chroma = 0;
  let edges = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const p = y * width + x;
      const r = data[p * 4];
      const g = data[p * 4 + 1];
      const b = data[p * 4 + 2];
      const l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
      luma[p] = l;
      sum += l;
      squares += l * l;
      chroma += Math.sqrt((r - g) ** 2 + ((r + g) / 2 - b) ** 2);
      if (x > 0) edges += Math.abs(l - luma[p - 1]);
      if (y > 0) edges += Math.abs(l - luma[p - width]);
    }
  }
  const m = sum / count;
  const s = Math.sqrt(Math.max(0, squares / count - m * m));
  const c = chroma / count;
  const e = edges / count;
  const lowValue = (m < 35 && e < 24) || (s < 18 && e < 20 && c < 18);
  const exposure = Math.max(0, 255 - Math.abs(m - 128) * 1.5);
  return { score: 3 * s + 4 * e + 0.25 * c + exposure, lowValue, meanLuma: m, lumaDeviation: s, meanChroma: c, meanEdge: e };
}
