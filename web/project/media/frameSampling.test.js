import { test } from 'node:test';
import assert from 'node:assert/strict';
import { sampleVideoTimes, scoreVideoFrame } from './frameSampling.js';

test('sample times of short, long and odd videos', () => {
  const cases = [
    [{ duration: 0.05 }, [0]],
    [{ duration: 0.1 }, [0]],
    [{ duration: NaN }, [0]],
    [{ duration: Infinity }, [0]],
    [{ duration: -3 }, [0]],
    [{ duration: 10, timeOffset: 2 }, [2, 3.15, 4.3, 5.45, 6.6, 7.75, 8.9]],
    [{ duration: 10 }, [1, 2.317, 3.633, 4.95, 6.267, 7.583, 8.9]],
    [{ duration: 3, timeOffset: 1 }, [1, 1.267, 1.533, 1.8, 2.067, 2.333, 2.6]],
    // The offset is held to half of the end.
    [{ duration: 3, timeOffset: 100 }, [1.45, 1.642, 1.833, 2.025, 2.217, 2.408, 2.6]],
    // Margins meet in the middle: one time only.
    [{ duration: 0.3 }, [0.1]],
    [{ duration: 0.35 }, [0.125]],
    [{ duration: 0.5, sampleCount: 3 }, [0.2]],
    [{ duration: 0.6, sampleCount: 3 }, [0.2, 0.25, 0.3]],
    [{ duration: 3600, timeOffset: 2, sampleCount: 3 }, [360, 1799.95, 3239.9]],
    [{ duration: 10, sampleCount: 1 }, [1]],
    [{ duration: 10, sampleCount: 0.4 }, [1]],
    [{ duration: 10, sampleCount: 2.6 }, [1, 4.95, 8.9]],
    [{ duration: 10, timeOffset: -5, sampleCount: 2 }, [1, 8.9]],
    [{ duration: 10, timeOffset: 'x', sampleCount: 'y' }, [1, 2.317, 3.633, 4.95, 6.267, 7.583, 8.9]],
  ];
  for (const [input, want] of cases) assert.deepEqual(sampleVideoTimes(input), want, JSON.stringify(input));
});

test('many samples over a short range are rounded to three decimals without duplicates', () => {
  const times = sampleVideoTimes({ duration: 0.6, sampleCount: 500 });
  assert.equal(times.length, 101);
  assert.deepEqual([times[0], times[1], times[100]], [0.2, 0.201, 0.3]);
  assert.ok(times.every((t, i) => i === 0 || t > times[i - 1]));
});

function frame(pixel, width = 48, height = 27) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) data.set([...pixel(x, y), 255], (y * width + x) * 4);
  }
  return { data, width, height };
}

test('frame scores of synthetic frames', () => {
  const stripes = (x) => (Math.floor(x / 2) % 2 ? [255, 255, 255] : [0, 0, 0]);
  const checker = (level) => (x, y) => ((x + y) % 2 ? [level, level, level] : [0, 0, 0]);
  const cases = [
    ['black', () => [0, 0, 0], { lowValue: true, score: 63, meanLuma: 0, lumaDeviation: 0, meanChroma: 0, meanEdge: 0 }],
    ['mid grey', () => [128, 128, 128], { lowValue: true, score: 255, meanLuma: 128, meanEdge: 0 }],
    ['white', () => [255, 255, 255], { lowValue: true, score: 64.5, meanLuma: 255 }],
    // Dark but colourful: flat-and-grey does not hold, dark-and-flat does.
    ['blue', () => [0, 0, 255], { lowValue: true, meanChroma: 255, meanLuma: 18.411 }],
    ['red', () => [255, 0, 0], { lowValue: false, meanEdge: 0, meanLuma: 54.213 }],
    // 23 of the 47 steps along each row jump by 255.
    ['stripes', stripes, { lowValue: false, meanLuma: 127.5, lumaDeviation: 127.5, meanEdge: (23 * 255) / 48, score: 1125.5 }],
    // Dark, but strong edges keep it.
    ['dim checker', checker(40), { lowValue: false, meanLuma: 20, lumaDeviation: 20 }],
    ['faint checker', checker(10), { lowValue: true, meanLuma: 5, lumaDeviation: 5 }],
  ];
  for (const [name, pixel, want] of cases) {
    const got = scoreVideoFrame(frame(pixel));
    for (const [k, v] of Object.entries(want)) {
      assert.ok(typeof v === 'boolean' ? got[k] === v : Math.abs(got[k] - v) < 1e-4, `${name} ${k}: ${got[k]} != ${v}`);
    }
  }
  const score = (p) => scoreVideoFrame(frame(p)).score;
  assert.ok(score(stripes) > score(checker(40)) && score(checker(40)) > score(() => [0, 0, 0]));
});

test('an empty frame scores 0 and is low value', () => {
  assert.deepEqual(scoreVideoFrame({ data: new Uint8ClampedArray(0), width: 0, height: 0 }),
    { score: 0, lowValue: true, meanLuma: 0, lumaDeviation: 0, meanChroma: 0, meanEdge: 0 });
});
