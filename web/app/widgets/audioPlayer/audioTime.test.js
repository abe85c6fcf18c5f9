import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatTime, clampTime, seekTime, progressPercent } from './audioTime.js';

test('times read "m:ss", zero and non-finite values "0:00"', () => {
  const cases = [[0, '0:00'], [0.4, '0:00'], [5, '0:05'], [59.9, '0:59'], [60, '1:00'], [754, '12:34'], [-3, '0:00'], [Number.NaN, '0:00'], [Number.POSITIVE_INFINITY, '0:00'], [undefined, '0:00']];
  for (const [s, want] of cases) assert.equal(formatTime(s), want, String(s));
});

test('positions stay within the duration; a click seeks to its share of the bar', () => {
  assert.deepEqual([clampTime(5, 3), clampTime(-1, 3), clampTime(2, Number.NaN), clampTime(Number.NaN, 3)], [3, 0, 0, 0]);
  assert.equal(seekTime({ offsetX: 50, width: 200, duration: 8 }), 2);
  assert.equal(seekTime({ offsetX: 50, width: 0, duration: 8 }), 0);
  assert.equal(seekTime({ offsetX: 500, width: 200, duration: 8 }), 8);
  assert.equal(progressPercent(2, 8), 25);
  assert.equal(progressPercent(2, 0), 0);
});
