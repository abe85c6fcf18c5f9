import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waveformBuckets } from './waveform.js';

test('waveform buckets: mean absolute value per bucket, scaled to the loudest', () => {
  const cases = [
    [[0.5, -0.5, 1, -1], 2, [0.5, 1]],
    [[0.5, -0.5, 1, -1], 1000, [0.5, 0.5, 1, 1]],
    // 7 samples into 3 buckets of 2: the last sample is not used.
    [[1, 1, 0.5, 0.5, 0.25, 0.25, 9], 3, [1, 0.5, 0.25]],
    [[0, 0, 0], 2, [0, 0]],
    [[], 1000, [0]],
    [[-0.2], 1000, [1]],
    // A count that is no number of buckets means the default.
    [[0.1, 0.3], 0, [1 / 3, 1]],
    [[0.1, 0.3], NaN, [1 / 3, 1]],
    // 2.9 buckets are 2, of one sample each; the third sample is left over.
    [[0.1, 0.3, 0.2], 2.9, [1 / 3, 1]],
  ];
  for (const [samples, count, want] of cases) {
    const got = waveformBuckets(Float32Array.from(samples), count);
    assert.equal(got.length, want.length, JSON.stringify(samples));
    got.forEach((v, i) => assert.ok(Math.abs(v - want[i]) < 1e-6, `${JSON.stringify(samples)}/${count}: ${got} != ${want}`));
  }
});

test('a long sound gives 1000 buckets that sum as its shape says', () => {
  // One second of a sine at 44.1 kHz whose loudness rises linearly.
  const n = 44100;
  const samples = Float32Array.from({ length: n }, (_, i) => (i / n) * Math.sin(i / 7));
  const got = waveformBuckets(samples);
  assert.equal(got.length, 1000);
  assert.equal(Math.max(...got), 1);
  assert.ok(got.every((v) => v >= 0 && v <= 1));
  // Loudness rises, so the second half holds about three quarters of the sum.
  const sum = (a) => a.reduce((s, v) => s + v, 0);
  const share = sum(got.slice(500)) / sum(got);
  assert.ok(share > 0.73 && share < 0.77, String(share));
});
