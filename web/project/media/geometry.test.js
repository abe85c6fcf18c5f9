import { test } from 'node:test';
import assert from 'node:assert/strict';
import { coverPlacement, fitWithin, squareCropGeometry } from './geometry.js';

test('fitWithin keeps the aspect ratio, never enlarges and keeps each side at least 1', () => {
  const cases = [
    [{ sourceWidth: 1000, sourceHeight: 500 }, { width: 320, height: 160 }],
    [{ sourceWidth: 100, sourceHeight: 50 }, { width: 100, height: 50 }],
    [{ sourceWidth: 1, sourceHeight: 5000 }, { width: 1, height: 320 }],
    [{ sourceWidth: 5000, sourceHeight: 1 }, { width: 320, height: 1 }],
    [{ sourceWidth: 100000, sourceHeight: 3 }, { width: 320, height: 1 }],
    [{ sourceWidth: 641, sourceHeight: 641 }, { width: 320, height: 320 }],
    [{ sourceWidth: 333, sourceHeight: 1000 }, { width: 107, height: 320 }],
    [{ sourceWidth: 1920, sourceHeight: 1080, maxWidth: 48, maxHeight: 27 }, { width: 48, height: 27 }],
    [{ sourceWidth: 1000, sourceHeight: 1000, maxWidth: 320, maxHeight: 90 }, { width: 90, height: 90 }],
    [{ sourceWidth: 0.4, sourceHeight: 0.4 }, { width: 1, height: 1 }],
  ];
  for (const [input, want] of cases) assert.deepEqual(fitWithin(input), want, JSON.stringify(input));
});

test('fitWithin refuses sizes that are not above 0', () => {
  for (const [w, h] of [[0, 10], [10, 0], [-1, 10], [NaN, 10], [undefined, 10], [10, Infinity - Infinity]]) {
    assert.throws(() => fitWithin({ sourceWidth: w, sourceHeight: h }), { message: 'Unable to read source dimensions' }, `${w}x${h}`);
  }
});

test('square crops stay inside the image', () => {
  const at = (o) => squareCropGeometry({ naturalWidth: 200, naturalHeight: 100, ...o });
  const cases = [
    [{}, { sourceX: 0, sourceY: 0, sourceSide: 100, outputSide: 100 }],
    [{ sourceSize: 500 }, { sourceX: 0, sourceY: 0, sourceSide: 100, outputSide: 100 }],
    [{ sourceX: 1000, sourceY: 1000 }, { sourceX: 100, sourceY: 0, sourceSide: 100, outputSide: 100 }],
    [{ sourceX: -20, sourceSize: 50, outputSize: 64 }, { sourceX: 0, sourceY: 0, sourceSide: 50, outputSide: 64 }],
    [{ sourceX: 180, sourceY: 70, sourceSize: 40 }, { sourceX: 160, sourceY: 60, sourceSide: 40, outputSide: 40 }],
    [{ sourceX: '30', sourceY: null, sourceSize: 0, outputSize: 0 }, { sourceX: 0, sourceY: 0, sourceSide: 100, outputSide: 100 }],
    [{ sourceSize: NaN, outputSize: NaN }, { sourceX: 0, sourceY: 0, sourceSide: 100, outputSide: 100 }],
    [{ sourceSize: -5, outputSize: 10.5 }, { sourceX: 0, sourceY: 0, sourceSide: 1, outputSide: 11 }],
  ];
  for (const [input, want] of cases) assert.deepEqual(at(input), want, JSON.stringify(input));
});

test('cover placement fills the canvas and centres the overflow', () => {
  const cases = [
    [[160, 90, 48, 48], [-18.667, 0, 85.333, 48]],
    [[90, 160, 48, 27], [0, -29.167, 48, 85.333]],
    [[1920, 1080, 48, 27], [0, 0, 48, 27]],
    [[1, 5000, 48, 27], [0, -119986.5, 48, 240000]],
  ];
  for (const [[sourceWidth, sourceHeight, canvasWidth, canvasHeight], want] of cases) {
    const r = coverPlacement({ sourceWidth, sourceHeight, canvasWidth, canvasHeight });
    assert.deepEqual([r.x, r.y, r.width, r.height].map((v) => Math.round(v * 1000) / 1000), want);
  }
});
