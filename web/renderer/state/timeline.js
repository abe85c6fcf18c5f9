// Keyframe timelines: what every keyframe animation becomes before it is
// sampled. Points are {time, value, easing}; the first point sits at time 0
// with the initial value. Sampling is a linear scan: timelines hold a handful
// of keyframes, and callers sample once per frame.

import { getEasing } from './easings.js';

/**
 * @param {{keyframes: {value: number, duration: number, easing?: string, relative?: boolean}[]}} animation
 * @param {number} initialValue  the animation's `initialValue` or, without one, the current value
 * @returns {{time: number, value: number, easing: string}[]}
 */
export function createTimeline(animation, initialValue) {
  const points = [{ time: 0, value: initialValue, easing: 'linear' }];
  for (const keyframe of animation.keyframes) {
    if (typeof keyframe.duration !== 'number') continue;
    const previous = points[points.length - 1];
    const value = keyframe.relative === true ? previous.value + keyframe.value : keyframe.value;
    points.push({ time: previous.time + keyframe.duration, value, easing: keyframe.easing ?? 'linear' });
  }
  return points;
}

/**
 * Value at time t. From the last point's time on the last value holds, so a
 * zero-length timeline shows its end at once; up to the first point's time
 * the first value holds.
 * @param {{time: number, value: number, easing: string}[]} points
 * @param {number} t
 */
export function sampleTimeline(points, t) {
  const last = points[points.length - 1];
  if (t >= last.time) return last.value;
  if (t <= points[0].time) return points[0].value;
  let next = 1;
  while (points[next].time <= t) next += 1;
  const a = points[next - 1];
  const b = points[next];
  const progress = (t - a.time) / (b.time - a.time);
  return a.value + (b.value - a.value) * getEasing(b.easing)(progress);
}

/** Length of a set of timelines: the latest last point among them (0 for none). */
export function timelinesDuration(timelines) {
  let duration = 0;
  for (const points of timelines) duration = Math.max(duration, points[points.length - 1].time);
  return duration;
}
