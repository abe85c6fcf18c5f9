// The display-free part of transitions: the `prev`/`next` tweens of a
// snapshot (timelines from base values, applied to a wrapper), the sample
// times that bound an effect's area, and the mask frame pair at a progress.

import { createTimeline, sampleTimeline, timelinesDuration } from '../state/timeline.js';

const DEG = Math.PI / 180;

export const CHANNEL_WEIGHTS = Object.freeze({
  red: [1, 0, 0, 0], green: [0, 1, 0, 0], blue: [0, 0, 1, 0], alpha: [0, 0, 0, 1],
});
export const channelWeights = (channel) => [...(CHANNEL_WEIGHTS[channel] ?? CHANNEL_WEIGHTS.red)];

/** Softness of a mask: its own (default 0.001), never below 0.0001. */
export const maskSoftness = (mask) => Math.max(mask?.softness ?? 0.001, 0.0001);

function startValue(property, base) {
  if (property === 'x') return base.x;
  if (property === 'y') return base.y;
  if (property === 'alpha' || property === 'scaleX' || property === 'scaleY') return 1;
  return 0;
}

/**
 * Base values of a wrapper: {x, y, alpha, scaleX, scaleY, rotation (radians), width, height}.
 * @param {{x: number, y: number, alpha: number, rotation: number, scale: {x: number, y: number}}} wrapper
 */
export const baseOf = (wrapper, { width, height }) => ({
  x: wrapper.x, y: wrapper.y, alpha: wrapper.alpha, scaleX: wrapper.scale.x, scaleY: wrapper.scale.y,
  rotation: wrapper.rotation, width, height,
});

/**
 * The tween of one side. Without a tween (or wrapper) the duration is 0 and
 * applying changes nothing.
 * @param {Record<string, {initialValue?: number, keyframes: object[]}> | undefined} tween
 * @param {object | null} wrapper
 * @param {{width: number, height: number}} size
 */
export function createLookTween(tween, wrapper, size) {
  if (!tween || !wrapper) return { duration: 0, timelines: [], apply() {} };
  const base = baseOf(wrapper, size);
  const timelines = Object.entries(tween).map(([property, animation]) => [
    property, createTimeline(animation, typeof animation.initialValue === 'number' ? animation.initialValue : startValue(property, base)),
  ]);
  return {
    duration: timelinesDuration(timelines.map(([, points]) => points)),
    timelines,
    base,
    apply(t) {
      wrapper.x = base.x;
      wrapper.y = base.y;
      wrapper.alpha = base.alpha;
      wrapper.scale.x = base.scaleX;
      wrapper.scale.y = base.scaleY;
      wrapper.rotation = base.rotation;
      for (const [property, points] of timelines) {
        const value = sampleTimeline(points, t);
        if (property === 'x') wrapper.x = value;
        else if (property === 'y') wrapper.y = value;
        else if (property === 'translateX') wrapper.x = base.x + value * base.width;
        else if (property === 'translateY') wrapper.y = base.y + value * base.height;
        else if (property === 'alpha') wrapper.alpha = base.alpha * value;
        else if (property === 'scaleX') wrapper.scale.x = base.scaleX * value;
        else if (property === 'scaleY') wrapper.scale.y = base.scaleY * value;
        else if (property === 'rotation') wrapper.rotation = base.rotation + value * DEG;
      }
    },
  };
}

/** Times at which an effect's area is measured: ends, points and quarter points of segments. */
export function sampleTimes(tweens) {
  const times = [0];
  for (const tween of tweens) {
    times.push(tween.duration);
    for (const [, points] of tween.timelines) {
      points.forEach((point, i) => {
        times.push(point.time);
        const before = points[i - 1];
        if (before && point.time > before.time) {
          const length = point.time - before.time;
          times.push(before.time + length * 0.25, before.time + length * 0.5, before.time + length * 0.75);
        }
      });
    }
  }
  return [...new Set(times)].sort((a, b) => a - b);
}

/**
 * Frame indices and mix of a mask at progress p (a single mask: frame 0).
 * @returns {{a: number, b: number, mix: number}}
 */
export function maskFramePair(mask, p) {
  if (!mask || mask.kind !== 'sequence') return { a: 0, b: 0, mix: 0 };
  const frames = mask.frames;
  const last = frames.length - 1;
  if (mask.sample === 'linear') {
    if (p <= frames[0].at) return { a: 0, b: 0, mix: 0 };
    if (p >= frames[last].at) return { a: last, b: last, mix: 0 };
    let i = 0;
    while (i < last - 1 && p > frames[i + 1].at) i += 1;
    const span = frames[i + 1].at - frames[i].at;
    return { a: i, b: i + 1, mix: span === 0 ? 0 : (p - frames[i].at) / span };
  }
  let index = 0;
  frames.forEach((frame, i) => { if (frame.at <= p) index = i; });
  return { a: index, b: index, mix: 0 };
}

/** Progress timeline of a mask or compositor from its keyframe animation (initial value default 0). */
export function progressTimeline(animation) {
  if (!animation) return null;
  return createTimeline(animation, typeof animation.initialValue === 'number' ? animation.initialValue : 0);
}
