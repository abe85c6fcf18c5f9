import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waveformBars } from './geometry.js';

test('bars: one slot per amplitude, at least 1px, centred, 85% of the height at full amplitude', () => {
  const cases = [
    // amplitudes, W, H, expected first bar, count
    [[255, 0, 127.5], 300, 200, { x: 0, y: 15, w: 80, h: 170 }, 3],
    [Array(1000).fill(255), 250, 100, { x: 0, y: 7.5, w: 1, h: 85 }, 1000],
    [[51], 10, 100, { x: 0, y: 41.5, w: 8, h: 17 }, 1],
  ];
  for (const [amps, W, H, first, count] of cases) {
    const bars = waveformBars(amps, W, H);
    assert.equal(bars.length, count);
    assert.deepEqual(bars[0], first);
  }
  const many = waveformBars(Array(1000).fill(10), 250, 100);
  assert.equal(many[999].x, 999, 'slots of 1px when there are more amplitudes than pixels');
  const three = waveformBars([255, 0, 127.5], 300, 200);
  assert.deepEqual(three.map((b) => [b.x, b.h]), [[0, 170], [100, 0], [200, 85]]);
  assert.deepEqual(waveformBars([], 100, 100), []);
});
