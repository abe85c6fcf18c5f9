import { test } from 'node:test';
import assert from 'node:assert/strict';
import { maxZoom, scaleOf, initialView, zoomTo, panBy, cropSelection, clampOffset } from './cropGeometry.js';

const near = (a, b, msg) => assert.ok(Math.abs(a - b) < 1e-9, `${msg}: ${a} vs ${b}`);

test('maximum zoom from the shorter side, between 1 and 4', () => {
  const cases = [[200, 200, 3.125], [100, 100, 1.5625], [1000, 300, 4], [2000, 2000, 4], [50, 50, 1], [640, 64, 1]];
  for (const [width, height, want] of cases) assert.equal(maxZoom({ width, height }), want, `${width}x${height}`);
  // Zooming in step by step stops at the maximum.
  let view = initialView({ width: 200, height: 200 });
  for (let i = 0; i < 40; i += 1) view = zoomTo(view, view.zoom + 0.1, { width: 200, height: 200 });
  assert.equal(view.zoom, 3.125);
  assert.equal(zoomTo(view, 0.2, { width: 200, height: 200 }).zoom, 1);
});

test('the image covers the viewport at every zoom and pan', () => {
  const size = { width: 640, height: 320 };
  assert.equal(scaleOf(size, 1), 1);
  assert.deepEqual(initialView(size), { zoom: 1, offset: { x: -160, y: 0 } });
  assert.deepEqual(panBy(initialView(size), 500, 40, size).offset, { x: 0, y: 0 });
  assert.deepEqual(panBy(initialView(size), -500, -40, size).offset, { x: -320, y: 0 });
  assert.deepEqual(clampOffset({ x: 10, y: 10 }, { width: 100, height: 100 }, 3.2), { x: 0, y: 0 });
});

test('zoom keeps the point under the centre', () => {
  const size = { width: 400, height: 400 };
  const zoomed = zoomTo(initialView(size), 2, size); // centre point (200, 200) of the image stays at 160
  near(zoomed.offset.x, 160 - 200 * 1.6, 'x');
  near(zoomed.offset.y, 160 - 200 * 1.6, 'y');
});

test('crop selection and output side', () => {
  const cases = [
    [{ width: 640, height: 320 }, initialView({ width: 640, height: 320 }), { sourceX: 160, sourceY: 0, sourceSize: 320, outputSize: 320 }],
    [{ width: 2000, height: 1000 }, initialView({ width: 2000, height: 1000 }), { sourceX: 500, sourceY: 0, sourceSize: 1000, outputSize: 512 }],
    [{ width: 40, height: 40 }, initialView({ width: 40, height: 40 }), { sourceX: 0, sourceY: 0, sourceSize: 40, outputSize: 64 }],
  ];
  for (const [size, view, want] of cases) assert.deepEqual(cropSelection(view, size), want, JSON.stringify(size));
  // Zoomed 2x into a 400 × 400 image, panned to the top-left corner: a 200 px square at 0, 0.
  const size = { width: 400, height: 400 };
  const corner = panBy(zoomTo(initialView(size), 2, size), 1000, 1000, size);
  assert.deepEqual(cropSelection(corner, size), { sourceX: 0, sourceY: 0, sourceSize: 200, outputSize: 200 });
});
