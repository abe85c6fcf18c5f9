import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EASINGS, getEasing } from './easings.js';
import { createTimeline, sampleTimeline, timelinesDuration } from './timeline.js';

const close = (actual, expected, label) => assert.ok(Math.abs(actual - expected) < 1e-9, `${label}: ${actual} != ${expected}`);

test('every easing runs from 0 to 1; in-out curves pass the middle at 0.5', () => {
  assert.equal(EASINGS.length, 31);
  for (const name of EASINGS) {
    const ease = getEasing(name);
    close(ease(0), 0, `${name}(0)`);
    close(ease(1), 1, `${name}(1)`);
    if (name.startsWith('easeInOut')) close(ease(0.5), 0.5, `${name}(0.5)`);
  }
  for (const name of ['easeInExpo', 'easeOutExpo', 'easeInOutExpo', 'easeInElastic', 'easeOutElastic', 'easeInOutElastic']) {
    assert.equal(getEasing(name)(0), 0, name);
    assert.equal(getEasing(name)(1), 1, name);
  }
});

test('reference values per family', () => {
  const cases = [
    ['linear', 0.3, 0.3],
    ['easeInQuad', 0.5, 0.25], ['easeOutQuad', 0.5, 0.75], ['easeInOutQuad', 0.25, 0.125],
    ['easeInCubic', 0.5, 0.125], ['easeInOutCubic', 0.75, 0.9375],
    ['easeInQuart', 0.5, 0.0625], ['easeOutQuart', 0.5, 0.9375],
    ['easeInQuint', 0.5, 0.03125], ['easeInOutQuint', 0.25, 0.015625],
    ['easeInSine', 0.5, 1 - Math.SQRT1_2], ['easeOutSine', 0.5, Math.SQRT1_2],
    ['easeInExpo', 0.5, 0.03125], ['easeOutExpo', 0.5, 0.96875], ['easeInOutExpo', 0.25, 0.015625],
    ['easeInCirc', 0.5, 1 - Math.sqrt(0.75)], ['easeOutCirc', 0.5, Math.sqrt(0.75)],
    // back: overshoot 1.70158, in-out 2.5949095
    ['easeInBack', 0.5, -0.0876975], ['easeOutBack', 0.5, 1.0876975], ['easeInOutBack', 0.25, -0.0996818437],
    // bounce: one value inside each of the four segments
    ['easeOutBounce', 0.2, 0.3025], ['easeOutBounce', 0.5, 0.765625], ['easeOutBounce', 0.9, 0.988125], ['easeOutBounce', 0.95, 0.98453125],
    ['easeInBounce', 0.5, 0.234375], ['easeInOutBounce', 0.25, 0.1171875],
    // elastic: periods 2*pi/3 and 2*pi/4.5
    ['easeOutElastic', 0.5, 1.015625], ['easeInElastic', 0.5, -0.015625], ['easeInOutElastic', 0.25, Math.sin((50 * Math.PI) / 180) / 64], // 2^-5 * sin(50 deg) / 2
  ];
  for (const [name, t, expected] of cases) close(getEasing(name)(t), expected, `${name}(${t})`);
});

test('unknown easing names fail when sampled', () => {
  for (const name of ['bounce', 'toString', '__proto__', undefined]) {
    assert.throws(() => getEasing(name), { message: `Unsupported easing: ${name}`, code: 'unsupported_easing' });
  }
  const points = createTimeline({ keyframes: [{ value: 1, duration: 100, easing: 'wobble' }] }, 0);
  assert.equal(sampleTimeline(points, 100), 1);
  assert.throws(() => sampleTimeline(points, 50), { message: 'Unsupported easing: wobble' });
});

test('timelines: relative keyframes, sampling at, between and beyond points', () => {
  const points = createTimeline({
    keyframes: [
      { value: 10, duration: 200, easing: 'linear', relative: true },
      { value: 0, duration: 100, easing: 'easeInQuad' },
      { value: 4, duration: 0, easing: 'linear' },
      { value: -2, duration: 100, easing: 'linear', relative: true },
    ],
  }, 5);
  assert.deepEqual(points.map((p) => [p.time, p.value]), [[0, 5], [200, 15], [300, 0], [300, 4], [400, 2]]);
  const cases = [[-50, 5], [0, 5], [100, 10], [200, 15], [250, 15 - 15 * 0.25], [300, 4], [350, 3], [400, 2], [5000, 2]];
  for (const [t, expected] of cases) close(sampleTimeline(points, t), expected, `t=${t}`);
  // a zero-length timeline shows its end at once (the default mask progress)
  const instant = createTimeline({ initialValue: 0, keyframes: [{ duration: 0, value: 1, easing: 'linear' }] }, 0);
  assert.equal(sampleTimeline(instant, 0), 1);
  assert.equal(timelinesDuration([points, instant]), 400);
  assert.equal(timelinesDuration([]), 0);
});
