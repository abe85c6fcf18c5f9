import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  stepZoom, wheelZoom, buttonZoom, toWorld, gridSpacing, dragPosition, snap, facingSide, arrowGeometry,
  collectArrows, arrowsByItem, roundedPath, selectMinimapData, minimapLayout, minimapViewport, minimapDragPan,
  shownWorld, rectsMeet, rectInside, boxRect,
} from './geometry.js';

const near = (actual, expected, label) => assert.ok(Math.abs(actual - expected) < 1e-9, `${label}: ${actual} vs ${expected}`);

test('zoom buttons step from a step, from between steps and at the ends', () => {
  const cases = [
    [1, 1, 1.25], [1, -1, 0.75], [1.1, 1, 1.25], [1.1, -1, 0.75], [1.005, 1, 1.25],
    [2, 1, 2], [0.2, -1, 0.2], [1.95, 1, 2], [0.25, 1, 0.3], [0.25, -1, 0.2], [0.4, 1, 0.5],
    [1.125, 1, 1.25], [0.1, 1, 0.3], [3, -1, 1.5],
  ];
  for (const [zoom, direction, expected] of cases) assert.equal(stepZoom(zoom, direction), expected, `${zoom} ${direction}`);
});

test('the wheel keeps the world point under the pointer and clamps', () => {
  const views = [
    { zoomLevel: 1, panX: 0, panY: 0 }, { zoomLevel: 0.5, panX: -120, panY: 35 }, { zoomLevel: 1.95, panX: 300, panY: -40 },
  ];
  for (const view of views) {
    for (const deltaY of [-100, 100]) {
      const [px, py] = [237, 111];
      const before = toWorld(view, px, py);
      const next = wheelZoom(view, deltaY, px, py);
      const after = toWorld(next, px, py);
      near(after.x, before.x, 'x');
      near(after.y, before.y, 'y');
      assert.ok(next.zoomLevel <= 2 && next.zoomLevel >= 0.2);
    }
  }
  assert.equal(wheelZoom({ zoomLevel: 1.95, panX: 0, panY: 0 }, -1, 0, 0).zoomLevel, 2);
  assert.deepEqual(wheelZoom({ zoomLevel: 2, panX: 7, panY: 9 }, -1, 50, 50), { zoomLevel: 2, panX: 7, panY: 9 });
  assert.deepEqual(wheelZoom({ zoomLevel: 0.2, panX: 7, panY: 9 }, 1, 50, 50), { zoomLevel: 0.2, panX: 7, panY: 9 });
  // buttons keep the container centre's world point
  const view = { zoomLevel: 1, panX: 40, panY: -10 };
  const size = { width: 800, height: 600 };
  const next = buttonZoom(view, 1, size);
  assert.equal(next.zoomLevel, 1.25);
  near(toWorld(next, 400, 300).x, toWorld(view, 400, 300).x, 'centre x');
  near(toWorld(next, 400, 300).y, toWorld(view, 400, 300).y, 'centre y');
});

test('grid spacing is the smallest multiple of 20 × zoom of at least 28 px', () => {
  for (const [zoom, spacing] of [[0.5, 30], [2, 40], [1, 40], [0.7, 28], [0.2, 28], [1.4, 28], [0.3, 30]]) near(gridSpacing(zoom), spacing, `zoom ${zoom}`);
});

test('a dragged box is clamped into the view, then snapped to 5', () => {
  const size = { width: 800, height: 600 };
  const cases = [
    ['snap', { zoomLevel: 1, panX: 0, panY: 0 }, size, [103, 47], [105, 45]],
    ['past the right and bottom edges', { zoomLevel: 1, panX: 0, panY: 0 }, size, [5000, 5000], [640, 520]],
    ['past the left and top edges', { zoomLevel: 1, panX: 0, panY: 0 }, size, [-50, -3], [0, 0]],
    ['panned and zoomed', { zoomLevel: 2, panX: -200, panY: 100 }, size, [9999, -9999], [340, -50]],
    ['a view smaller than a box keeps the top-left', { zoomLevel: 1, panX: -100, panY: -50 }, { width: 100, height: 40 }, [300, 300], [100, 50]],
  ];
  for (const [label, view, containerSize, [x, y], expected] of cases) {
    assert.deepEqual(dragPosition(x, y, view, containerSize), { x: expected[0], y: expected[1] }, label);
  }
  for (const [v, expected] of [[102.5, 105], [-2.4, 0], [-2.6, -5], [7.49, 5]]) assert.equal(snap(v), expected, String(v));
  assert.ok(Object.is(snap(-1), 0), 'no negative zero');
});

test('arrow sides follow the centre vector, diagonals included', () => {
  const cases = [
    [[0, 100], 'bottom'], [[0, -100], 'top'], [[100, 0], 'right'], [[-100, 0], 'left'],
    [[50, 50], 'right'], [[-50, 50], 'left'], [[50, -50], 'right'], [[-50, -50], 'left'],
    [[50, 51], 'bottom'], [[-50, -51], 'top'], [[0, 0], 'right'],
  ];
  for (const [[dx, dy], side] of cases) assert.equal(facingSide(dx, dy), side, `${dx},${dy}`);
  // a diagonal pair always faces each other
  const g = arrowGeometry({ x: 0, y: 0 }, { x: 300, y: 300 });
  assert.deepEqual([g.sourceSide, g.targetSide], ['right', 'left']);
});

test('arrows: straight legs, a turn in the middle, the SVG box around both anchors', () => {
  const g = arrowGeometry({ x: 0, y: 0 }, { x: 400, y: 200 });
  // anchors (160, 40) and (400, 240); SVG at (130, 10) sized 300 × 260
  assert.deepEqual([g.left, g.top, g.width, g.height], [130, 10, 300, 260]);
  assert.deepEqual(g.points, [{ x: 30, y: 30 }, { x: 150, y: 30 }, { x: 150, y: 230 }, { x: 270, y: 230 }]);
  assert.equal(g.path, 'M30 30 L145 30 Q150 30 150 35 L150 225 Q150 230 155 230 L270 230');
  // aligned boxes draw a straight line
  assert.equal(arrowGeometry({ x: 0, y: 0 }, { x: 400, y: 0 }).path, 'M30 30 L270 30');
  // close boxes: both 20-unit legs kept, the path turns back at the middle height
  const close = arrowGeometry({ x: 0, y: 0 }, { x: 170, y: 100 });
  const p = close.points;
  assert.equal(p[1].x - p[0].x, 20);
  assert.equal(p[p.length - 1].x - p[p.length - 2].x, 20);
});

test('corners take at most half of each short neighbouring segment', () => {
  // a 4-unit jog: radius 2, not 5
  assert.equal(roundedPath([{ x: 0, y: 0 }, { x: 20, y: 0 }, { x: 20, y: 4 }, { x: 40, y: 4 }]),
    'M0 0 L18 0 Q20 0 20 2 L20 2 Q20 4 22 4 L40 4');
  assert.equal(roundedPath([{ x: 0, y: 0 }, { x: 6, y: 0 }, { x: 6, y: 30 }]), 'M0 0 L3 0 Q6 0 6 3 L6 30');
});

test('arrows only to other known items, once per pair, indexed by both ends', () => {
  const items = [
    { id: 'a', x: 0, y: 0, transitions: ['a', 'b', 'b', 'zz'] },
    { id: 'b', x: 300, y: 0, transitions: ['c'] },
    { id: 'c', x: 600, y: 0 },
  ];
  const arrows = collectArrows(items);
  assert.deepEqual(arrows.map((a) => a.id), ['arrow-a-to-b', 'arrow-b-to-c']);
  const index = arrowsByItem(arrows);
  assert.deepEqual(index.get('b').map((a) => a.id), ['arrow-a-to-b', 'arrow-b-to-c']);
  assert.deepEqual(index.get('c').map((a) => a.id), ['arrow-b-to-c']);
});

test('minimap: bounds widened, centred in 200 × 150, viewport clipped with slivers', () => {
  // one box 160 × 80 widened by 30: 220 × 140, scale min(200/220, 150/140) = 200/220, centred vertically
  const data = selectMinimapData([{ id: 'a', x: 0, y: 0 }], { zoomLevel: 1, panX: 0, panY: 0 }, { width: 0, height: 0 });
  near(data.layout.scale, 200 / 220, 'scale');
  near(data.layout.offsetX, 0, 'offsetX');
  near(data.layout.offsetY, (150 - 140 * (200 / 220)) / 2, 'offsetY');
  near(data.items[0].x, 30 * (200 / 220), 'item x');
  near(data.items[0].y, data.layout.offsetY + 30 * (200 / 220), 'item y');
  assert.equal(data.viewport.visible, false, 'no container size, no viewport');

  // the visible area is part of the bounds, so the viewport lies inside
  const size = { width: 800, height: 600 };
  const shown = selectMinimapData([{ id: 'a', x: 0, y: 0 }, { id: 'b', x: 2000, y: 900 }], { zoomLevel: 1, panX: 0, panY: 0 }, size);
  assert.equal(shown.viewport.visible, true);
  assert.ok(shown.viewport.x >= 0 && shown.viewport.x + shown.viewport.width <= 200);

  // a layout kept from before a pan: the viewport leaves the map and shows as a 1 px sliver at the nearest edge
  const layout = minimapLayout([{ id: 'a', x: 0, y: 0 }], { zoomLevel: 1, panX: 0, panY: 0 }, size);
  const cases = [
    [{ zoomLevel: 1, panX: -100000, panY: 0 }, 'x', 199],
    [{ zoomLevel: 1, panX: 100000, panY: 0 }, 'x', 0],
    [{ zoomLevel: 1, panX: 0, panY: -100000 }, 'y', 149],
    [{ zoomLevel: 1, panX: 0, panY: 100000 }, 'y', 0],
  ];
  for (const [view, axis, edge] of cases) {
    const vp = minimapViewport(layout, view, size);
    assert.equal(vp[axis], edge, `${axis} ${view.panX},${view.panY}`);
    assert.equal(vp[axis === 'x' ? 'width' : 'height'], 1);
    assert.equal(vp.visible, true);
  }
  assert.deepEqual(minimapDragPan({ panX: 10, panY: 20 }, 5, -10, 0.5, 2), { panX: -10, panY: 60 });
});

test('the drawn area: the view widened by half its size, boxes and arrows in it or not', () => {
  const size = { width: 800, height: 600 };
  // at zoom 2 and pan (-200, 100) the view is world x 100..500, y -50..250
  assert.deepEqual(shownWorld({ zoomLevel: 2, panX: -200, panY: 100 }, size), { x: -100, y: -200, width: 800, height: 600 });
  assert.equal(shownWorld({ zoomLevel: 1, panX: 0, panY: 0 }, { width: 0, height: 0 }), null, 'unmeasured: everything drawn');
  const area = shownWorld({ zoomLevel: 1, panX: 0, panY: 0 }, size); // x -400..1200, y -300..900
  const cases = [
    [{ x: 0, y: 0 }, true], [{ x: -560, y: 0 }, false], [{ x: -559, y: 0 }, true], [{ x: 1200, y: 0 }, false],
    [{ x: 1199, y: 899 }, true], [{ x: 0, y: -380 }, false], [{ x: 0, y: 900 }, false], [{ x: -5000, y: 5000 }, false],
  ];
  for (const [at, meets] of cases) assert.equal(rectsMeet(boxRect(at), area), meets, JSON.stringify(at));
  // an arrow from a box far left to one far right crosses the area without either box in it
  assert.equal(rectsMeet({ x: -3000, y: 100, width: 6000, height: 40 }, area), true);
  // a pan stays inside the drawn area until the view reaches its edge
  const visible = (panX, panY) => ({ x: -panX, y: -panY, width: 800, height: 600 });
  for (const [panX, panY, inside] of [[0, 0, true], [-400, 0, true], [-401, 0, false], [400, 300, true], [0, 301, false]]) {
    assert.equal(rectInside(visible(panX, panY), area), inside, `${panX},${panY}`);
  }
});
