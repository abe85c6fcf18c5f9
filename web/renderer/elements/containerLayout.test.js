import { test } from 'node:test';
import assert from 'node:assert/strict';
import { captureOffsets, offsetForThumb, parseContainer, scrollbarLayout, viewportGeometry, wheelOffsets } from './containerLayout.js';
import { parseRect } from './leafParsers.js';

const parsers = [{ type: 'rect', parse: parseRect }, { type: 'container', parse: parseContainer }];
const box = (id, width, height, over = {}) => ({ id, type: 'rect', x: 0, y: 0, width, height, ...over });
const container = (over) => ({ id: 'c', type: 'container', x: 0, y: 0, ...over });
const parse = (state) => parseContainer({ state, parserPlugins: parsers });
const placed = (parsed) => parsed.children.map((c) => [c.x, c.y, c.width, c.height]);

test('container layouts: parsed positions and sizes', () => {
  const three = [box('a', 120, 40), box('b', 120, 60), box('d', 120, 30)];
  const cases = [
    ['row that wraps: the third child opens a row under the tallest', { direction: 'horizontal', width: 300, gapX: 10, gapY: 5, children: three },
      [[0, 0, 120, 40], [130, 0, 120, 60], [0, 65, 120, 30]], [300, 0], { width: 300, height: 95 }],
    ['content width counts the gap before the wrap', { direction: 'horizontal', gapX: 10, gapY: 5, width: 300, height: 0, children: three },
      [[0, 0, 120, 40], [130, 0, 120, 60], [0, 65, 120, 30]], null, { width: 300, height: 95 }],
    ['content size when no size is given', { direction: 'horizontal', gapX: 10, children: three },
      [[0, 0, 120, 40], [130, 0, 120, 60], [260, 0, 120, 30]], null, { width: 380, height: 60 }],
    ['a scrolling row never wraps', { direction: 'horizontal', width: 300, height: 60, gapX: 10, scroll: true, children: three },
      [[0, 0, 120, 40], [130, 0, 120, 60], [260, 0, 120, 30]], null, { width: 300, height: 60 }],
    ['an anchored row never wraps', { direction: 'horizontal', width: 300, gapX: 10, anchorToBottom: true, children: three },
      [[0, 0, 120, 40], [130, 0, 120, 60], [260, 0, 120, 30]], null, { width: 300, height: 60 }],
    ['column that wraps into a second column', { direction: 'vertical', height: 100, gapX: 4, gapY: 10, children: [box('a', 50, 40), box('b', 70, 40), box('d', 30, 40)] },
      [[0, 0, 50, 40], [0, 50, 70, 40], [74, 0, 30, 40]], null, { width: 104, height: 100 }],
    ['a flow child keeps its anchor offset; a wrapped one does not', { direction: 'horizontal', width: 100, children: [box('a', 60, 20), box('b', 60, 20, { anchorX: 0.5, anchorY: 0.5 }), box('d', 20, 20, { anchorX: 0.5 })] },
      [[0, 0, 60, 20], [0, 20, 60, 20], [50, 20, 20, 20]], null, { width: 100, height: 40 }],
    ['absolute children keep their positions', { width: 0, children: [box('a', 50, 50, { x: 100, y: 20 }), box('b', 10, 10, { x: -5, y: 90 })] },
      [[100, 20, 50, 50], [-5, 90, 10, 10]], null, { width: 150, height: 100 }],
    ['the container scale reaches the children, not its own size', { direction: 'horizontal', width: 300, scaleX: 2, scaleY: 0.5, children: [box('a', 100, 40), box('b', 100, 40, { scaleX: 0.5 })] },
      [[0, 0, 200, 20], [200, 0, 100, 20]], null, { width: 300, height: 20 }],
    ['nested containers multiply the scale', { direction: 'vertical', scaleX: 2, children: [container({ id: 'inner', direction: 'horizontal', scaleX: 1.5, children: [box('a', 10, 10), box('b', 10, 10)] })] },
      [[0, 0, 60, 10]], null, { width: 60, height: 10 }],
    ['an oversized first child stays in the first row', { direction: 'horizontal', width: 100, gapY: 7, children: [box('a', 150, 10), box('b', 50, 10)] },
      [[0, 0, 150, 10], [0, 17, 50, 10]], null, { width: 100, height: 27 }],
  ];
  for (const [name, state, children, , size] of cases) {
    const parsed = parse(container(state));
    assert.deepEqual(placed(parsed), children, name);
    assert.deepEqual({ width: parsed.width, height: parsed.height }, size, name);
  }
  const nested = parse(container({ scaleX: 2, children: [container({ id: 'inner', scaleX: 1.5, children: [box('a', 10, 10)] })] }));
  assert.equal(nested.children[0].children[0].width, 30, 'grandchildren get the product of both scales');
});

test('container parsing: the parsed fields, copies and failures', () => {
  const input = container({ children: [box('a', 10, 10, { x: 3 }), { id: 'z', type: 'mystery', width: 5, height: 5 }], scrollbar: { vertical: { thickness: 8 } }, anchorToBottom: 1, direction: 'diagonal', rightClick: { payload: {} } });
  const parsed = parse(input);
  assert.equal(input.children[0].x, 3, 'the input is never changed');
  assert.deepEqual(parsed.children[1], { id: 'z', type: 'mystery', width: 5, height: 5 }, 'a child without a parser stays unparsed');
  assert.equal(parsed.direction, 'absolute');
  assert.equal(parsed.anchorToBottom, true);
  assert.equal(parsed.scroll, false);
  assert.notEqual(parsed.scrollbar, input.scrollbar);
  assert.deepEqual(parsed.scrollbar, input.scrollbar);
  assert.deepEqual([parsed.gapX, parsed.gapY, parsed.rotation, parsed.width, parsed.height], [0, 0, 0, 13, 10]);
  assert.ok(!('anchorToBottom' in parse(container({}))));
  assert.throws(() => parse(container({ gap: 4 })), { message: 'Input Error: container.gap is no longer supported. Use gapX and gapY.' });
  assert.throws(() => parse(container({ children: [box('a', '10', 10)] })), { message: 'Input Error: Width or height is missing' });
});

test('viewport offsets: initial, clamped, anchored to the end, wheels', () => {
  const element = { width: 100, height: 100, anchorToBottom: true };
  const fresh = viewportGeometry(element, { width: 100, height: 300 });
  assert.deepEqual([fresh.hasVerticalOverflow, fresh.hasHorizontalOverflow, fresh.minScrollY, fresh.scrollYOffset], [true, false, -200, -200]);
  // content grows: an offset at the end (within 0.5) follows it; one the user moved up stays
  const grown = { width: 100, height: 400 };
  assert.equal(viewportGeometry(element, grown, captureOffsets({ ...fresh, scrollYOffset: -199.6 })).scrollYOffset, -300);
  assert.equal(viewportGeometry(element, grown, captureOffsets({ ...fresh, scrollYOffset: -150 })).scrollYOffset, -150);
  assert.equal(viewportGeometry({ width: 100, height: 100 }, grown, { y: -900 }).scrollYOffset, -300, 'captured offsets are clamped');
  assert.equal(viewportGeometry({ width: 100, height: 100 }, grown).scrollYOffset, 0);
  const wide = viewportGeometry({ width: 300, height: 60 }, { width: 380, height: 60 });
  assert.deepEqual([wide.hasHorizontalOverflow, wide.minScrollX, wide.viewportWidth], [true, -80, 300]);
  const wheels = [
    [{ deltaY: 50 }, { x: 0, y: 0 }],
    [{ deltaY: 50, shiftKey: true }, { x: -50, y: 0 }],
    [{ deltaX: 500 }, { x: -80, y: 0 }],
    [{ deltaX: -30 }, { x: 0, y: 0 }],
  ];
  for (const [wheel, expected] of wheels) assert.deepEqual(wheelOffsets(wide, { x: 0, y: 0 }, wheel), expected, JSON.stringify(wheel));
  assert.deepEqual(wheelOffsets(fresh, { x: 0, y: -200 }, { deltaY: -60 }), { x: 0, y: -140 });
});

test('vertical scrollbar layout and thumb dragging', () => {
  const controller = { viewportWidth: 200, viewportHeight: 100, totalHeight: 400, minScrollY: -300, scrollYOffset: -150, hasVerticalOverflow: true };
  const config = { thickness: 10, startButton: { size: 12 }, endButton: {}, thumb: {} };
  const layout = scrollbarLayout(config, controller, true);
  assert.deepEqual(layout.root, { x: 190, y: 0 });
  assert.deepEqual(layout.track, { x: 0, y: 12, width: 10, height: 78, shown: true });
  assert.deepEqual(layout.thumb, { x: 0, y: 12 + (78 - 24) * 0.5, width: 10, height: 24, shown: true }, 'the computed length 20 is raised to 24');
  assert.deepEqual(layout.endButton, { x: 0, y: 90, width: 10, height: 10, shown: true });
  assert.equal(layout.visible, true);
  assert.equal(scrollbarLayout(config, controller, false).visible, false, 'anchoring alone shows no bar');
  assert.equal(scrollbarLayout({ thickness: 10, thumb: { length: 500 } }, controller, true).thumbLength, 100);
  assert.equal(scrollbarLayout({ thickness: 10 }, { ...controller, totalHeight: 200 }, true).thumbLength, 50);
  assert.equal(offsetForThumb(layout, controller, 12), 0);
  assert.equal(offsetForThumb(layout, controller, 12 + 54), -300);
  assert.equal(offsetForThumb(layout, controller, 500), -300, 'the thumb stays within the track');
  assert.equal(offsetForThumb(layout, controller, 12 + 27), -150);
});
