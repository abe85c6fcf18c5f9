import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isSwitchOn, isPagerOn, clampIndex, targetPosition, nearestIndex, scrollDuration, easeInOut } from './carouselMath.js';

test('switch words', () => {
  for (const v of ['false', '0', 'no', ' OFF ', 'None']) assert.equal(isSwitchOn(v), false, v);
  for (const v of [null, undefined, '', 'true', 'yes', 'maybe']) assert.equal(isSwitchOn(v), true, String(v));
  assert.deepEqual([null, '', 'on', 'off'].map(isPagerOn), [false, true, true, false]);
});

test('index clamping', () => {
  const cases = [[9, 3, 2], [-4, 3, 0], [1.9, 3, 1], ['2', 3, 2], [Infinity, 3, 0], [NaN, 3, 0], ['x', 3, 0], [5, 0, 0]];
  for (const [i, count, expected] of cases) assert.equal(clampIndex(i, count), expected, `${i} of ${count}`);
});

test('target positions per alignment, clamped to the scroll range', () => {
  const base = { left: 600, width: 200, viewport: 500, padStart: 20, padEnd: 40, maxScroll: 1000, current: 77 };
  const cases = [
    [{ align: 'start' }, 580], [{ align: 'end' }, 340], [{ align: 'center' }, 460], [{ align: 'other' }, 460],
    [{ align: 'start', left: 10 }, 0], [{ align: 'start', left: 1200 }, 1000], [{ align: 'start', viewport: 0 }, 77], [{ align: 'start', width: 0 }, 77],
  ];
  for (const [over, expected] of cases) assert.equal(targetPosition({ ...base, ...over }), expected, JSON.stringify(over));
  assert.deepEqual([nearestIndex([0, 100, 200], 149), nearestIndex([0, 100, 200], 150), nearestIndex([0, 100, 200], 400)], [1, 1, 2]);
});

test('animation duration and easing', () => {
  const durations = [[0, 420], [1000, 420], [1600, 560], [3000, 720], [-1600, 560]];
  for (const [d, expected] of durations) assert.equal(scrollDuration(d), expected, String(d));
  const ease = [[0, 0], [0.25, 0.125], [0.5, 0.5], [0.75, 0.875], [1, 1]];
  for (const [t, expected] of ease) assert.equal(easeInOut(t), expected, String(t));
});
