import { test } from 'node:test';
import assert from 'node:assert/strict';
import { animates, fitFrameBox, frameDrawRect, frameOffsetAt, previewFps, previewFrameAt } from './previewModel.js';

const rect = (x) => ({ frame: { x, y: 0, w: 10, h: 10 }, sourceSize: { w: 10, h: 10 }, spriteSourceSize: { x: 0, y: 0, w: 10, h: 10 } });
const atlas = { frames: { a: rect(0), b: rect(10), c: rect(20) } };

test('the frame at an offset: clip entries index the atlas order, with fallbacks', () => {
  const cases = [
    [{ frames: [2, 0, 1] }, 0, 'c'],
    [{ frames: [2, 0, 1] }, 2, 'b'],
    [{ frames: [2, 0, 1] }, 7, 'c'],
    [{ frames: [9] }, 0, 'a'],
    [{ frames: ['b'] }, 0, 'a'],
    [{}, 3, 'a'],
    [undefined, 0, 'a'],
  ];
  for (const [clip, k, name] of cases) assert.equal(previewFrameAt(atlas, clip, k), atlas.frames[name], JSON.stringify([clip, k]));
  assert.equal(previewFrameAt({ frames: {} }, { frames: [0] }, 0), undefined);
  assert.equal(previewFrameAt(undefined, undefined, 0), undefined);
});

test('fitting: a 300 × 252 canvas leaves 268 × 220; the box is centred; a trimmed frame is offset by its scaled source offset', () => {
  const frame = { frame: { x: 40, y: 0, w: 50, h: 60 }, spriteSourceSize: { x: 10, y: 20, w: 50, h: 60 }, sourceSize: { w: 110, h: 110 } };
  const box = fitFrameBox({ canvasWidth: 300, canvasHeight: 252, frame });
  assert.deepEqual([box.spaceWidth, box.spaceHeight, box.scale, box.width, box.height, box.x, box.y], [268, 220, 2, 220, 220, 40, 16]);
  const draw = frameDrawRect({ frame, box });
  assert.deepEqual(draw, { sx: 40, sy: 0, sw: 50, sh: 60, dx: 40 + 20, dy: 16 + 40, dw: 100, dh: 120 });
  // without a frame the image's natural size is the logical size and the whole image is drawn
  const whole = fitFrameBox({ canvasWidth: 100, canvasHeight: 100, imageWidth: 136, imageHeight: 68 });
  assert.deepEqual(frameDrawRect({ box: whole, imageWidth: 136, imageHeight: 68 }), { sx: 0, sy: 0, sw: 136, sh: 68, dx: 16, dy: 33, dw: 68, dh: 34 });
  // a canvas smaller than the margins still gives a positive scale
  assert.ok(fitFrameBox({ canvasWidth: 10, canvasHeight: 10, frame }).scale > 0);
});

test('timing: a looping clip wraps, a non-looping one stops at its last frame; the rate rule', () => {
  const loop = [0, 99, 100, 250, 300, 1000].map((elapsed) => frameOffsetAt({ elapsed, fps: 10, count: 3, loop: true }).offset);
  assert.deepEqual(loop, [0, 0, 1, 2, 0, 1]);
  const once = (elapsed) => frameOffsetAt({ elapsed, fps: 24, count: 4, loop: false });
  assert.deepEqual([once(124), once(125), once(5000)], [{ offset: 2, done: false }, { offset: 3, done: true }, { offset: 3, done: true }]);
  assert.deepEqual([{ fps: 12.5 }, { fps: 0, animationSpeed: 0.5 }, {}, { fps: 0.2 }].map(previewFps), [12.5, 30, 24, 1]);
  assert.deepEqual([[{ frames: [0, 1] }, false], [{ frames: [0, 1] }, true], [{ frames: [0] }, false], [{}, false]].map(([c, v]) => animates(c, v)), [true, false, false, false]);
});
