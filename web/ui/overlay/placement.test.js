import { test } from 'node:test';
import assert from 'node:assert/strict';
import { placePopover } from './placement.js';

test('placement: every place, clamping on each side, content larger than the viewport', () => {
  const view = { viewportWidth: 1000, viewportHeight: 800 };
  const at = (x, y, place, width = 200, height = 100) => placePopover({ x, y, place, width, height, ...view });
  const cases = [
    // place, x, y -> left, top (200 x 100 content, anchor well inside)
    ['t', 500, 400, 400, 292], ['ts', 500, 400, 500, 292], ['te', 500, 400, 300, 292],
    ['b', 500, 400, 400, 408], ['bs', 500, 400, 500, 408], ['be', 500, 400, 300, 408],
    ['l', 500, 400, 292, 350], ['ls', 500, 400, 292, 400], ['le', 500, 400, 292, 300],
    ['r', 500, 400, 508, 350], ['rs', 500, 400, 508, 400], ['re', 500, 400, 508, 300],
    ['nowhere', 500, 400, 500, 408], [undefined, 500, 400, 500, 408],
    // clamped at the left/top, right, bottom
    ['t', 10, 10, 8, 8], ['bs', 990, 400, 792, 408], ['bs', 500, 790, 500, 692],
    // not-a-number anchors count as 0
    ['bs', 'abc', null, 8, 8],
  ];
  for (const [place, x, y, left, top] of cases) assert.deepEqual(at(x, y, place), { left, top }, `${place} at ${x},${y}`);
  assert.deepEqual(at(990, 400, 'be', 300), { left: 690, top: 408 });
  assert.deepEqual(at(500, 400, 'b', 1200, 900), { left: 8, top: 8 }, 'larger than the viewport: the lower bound wins');
});
