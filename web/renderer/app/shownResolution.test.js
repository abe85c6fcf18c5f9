// The resolution that draws the stage at its shown size, and the observer
// that applies it, on a stand-in ResizeObserver.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { followShownSize, shownResolution } from './shownResolution.js';

const game = { width: 1920, height: 1080 };

test('the resolution follows the shown size in device pixels, never above the game', () => {
  const cases = [
    [{ shownWidth: 480, shownHeight: 270, pixelRatio: 1 }, 0.25],
    [{ shownWidth: 480, shownHeight: 270, pixelRatio: 2 }, 0.5],
    // letterboxed: the side that needs more pixels decides
    [{ shownWidth: 480, shownHeight: 540, pixelRatio: 1 }, 0.5],
    [{ shownWidth: 3840, shownHeight: 2160, pixelRatio: 1 }, 1],
    [{ shownWidth: 4, shownHeight: 2, pixelRatio: 1 }, 0.05],
    [{ shownWidth: 0, shownHeight: 270, pixelRatio: 1 }, undefined],
    [{ shownWidth: 480, shownHeight: 270, pixelRatio: 0 }, 0.25],
    // whole steps of 16 x 9 pixels: 481 wide takes 496
    [{ shownWidth: 481, shownHeight: 270, pixelRatio: 1 }, 496 / 1920],
  ];
  for (const [shown, want] of cases) assert.equal(shownResolution({ ...shown, ...game }), want, JSON.stringify(shown));
  // both sides of the buffer whole (as the display library rounds them), the screen they make the game's size
  for (let shownWidth = 100; shownWidth < 1920; shownWidth += 37) {
    const r = shownResolution({ shownWidth, shownHeight: 1, pixelRatio: 1, ...game });
    assert.ok(Math.abs(1920 * r - Math.round(1920 * r)) < 1e-9 && Math.abs(1080 * r - Math.round(1080 * r)) < 1e-9, `${shownWidth}: ${r}`);
    assert.ok(Math.abs(Math.round(1080 * r) / r - 1080) < 1e-9 && Math.round(1920 * r) % 16 === 0, `${shownWidth}: ${r}`);
  }
  // a side with no whole step of the other (1366 x 768) goes by the pixel
  assert.equal(shownResolution({ shownWidth: 700, shownHeight: 1, pixelRatio: 1, width: 1366, height: 768 }), 700 / 1366);
});

test('a size change is applied once it asks for another resolution, and not after the stop', () => {
  let observed;
  class StandIn {
    constructor(callback) { this.callback = callback; observed = this; }
    observe(target) { this.target = target; }
    disconnect() { this.stopped = true; }
  }
  let resolution = 1;
  const applied = [];
  const canvas = {};
  const stop = followShownSize(canvas, { ...game, current: () => resolution, apply: (r) => { resolution = r; applied.push(r); }, ResizeObserver: StandIn });
  assert.equal(observed.target, canvas);
  const shown = (inlineSize, blockSize) => observed.callback([{ devicePixelContentBoxSize: [{ inlineSize, blockSize }] }]);
  shown(480, 270);
  shown(470, 264);
  shown(0, 0);
  shown(960, 540);
  shown(2000, 1200);
  shown(3000, 2000);
  assert.deepEqual(applied, [0.25, 0.5, 1]);
  stop();
  assert.equal(observed.stopped, true);
});
