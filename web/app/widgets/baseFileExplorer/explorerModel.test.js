import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  readFlag, isDragEnabled, iconFor, visibleRows, forbiddenIndices, dropTargetAt, validDropTarget,
  indicatorFor, navigationIndex, contextMenuFor, movedEnough, ancestorIds, rowWindow, viewTopCentring, listView, rowRects,
  ROW_HEIGHT, WINDOW_MIN_ROWS, WINDOW_OVERSCAN, WINDOW_STEP,
} from './explorerModel.js';

// A folder tree: A (folder) > A1 (folder) > a1x (image); A > a2; B (folder) > b1; c (top-level image).
const items = [
  { id: 'A', type: 'folder', _level: 0, parentId: null, hasChildren: true },
  { id: 'A1', type: 'folder', _level: 1, parentId: 'A', hasChildren: true },
  { id: 'a1x', type: 'image', _level: 2, parentId: 'A1' },
  { id: 'a2', type: 'image', _level: 1, parentId: 'A' },
  { id: 'B', type: 'folder', _level: 0, parentId: null, hasChildren: true },
  { id: 'b1', type: 'image', _level: 1, parentId: 'B', dragOptions: { canMoveToRoot: false } },
  { id: 'c', type: 'image', _level: 0, parentId: null },
];
const ids = (rows) => rows.map((r) => r.id);
// Rows 32 px high from y = 100, no gaps.
const rectsFor = (rows, gap = 0) => rows.map((_, i) => ({ top: 100 + i * (32 + gap), bottom: 132 + i * (32 + gap) }));

test('visible rows hide everything under a collapsed folder, at any depth', () => {
  const cases = [
    [[], ['A', 'A1', 'a1x', 'a2', 'B', 'b1', 'c']],
    [['A1'], ['A', 'A1', 'a2', 'B', 'b1', 'c']],
    [['A'], ['A', 'B', 'b1', 'c']],
    [['A', 'B'], ['A', 'B', 'c']],
    [['c', 'unknown'], ['A', 'A1', 'a1x', 'a2', 'B', 'b1', 'c']],
  ];
  for (const [collapsed, want] of cases) assert.deepEqual(ids(visibleRows(items, new Set(collapsed))), want, String(collapsed));
  // A parent chain that loops does not hang and the level-0 rule still holds.
  const looped = [{ id: 'x', _level: 1, parentId: 'y' }, { id: 'y', _level: 1, parentId: 'x' }, { id: 'z', _level: 0, parentId: 'x' }];
  assert.deepEqual(ids(visibleRows(looped, new Set(['x']))), ['x', 'z']);
  assert.deepEqual(ids(visibleRows(null, null)), []);
});

test('icons by type', () => {
  const cases = [
    [{ type: 'folder' }, 'folder'], [{ type: 'image', svg: 'star' }, 'star'], [{ type: 'image', svg: '' }, 'image'],
    [{ type: 'fragment-ref' }, 'fragment'], [{ type: 'layout', isFragment: true }, 'fragment'], [{ type: 'layout' }, 'layout'],
    [{ type: 'particle' }, 'particles'], [{ type: 'spritesheet' }, 'spritesheets'], [{ type: 'sound' }, 'audio'],
    [{ type: 'text-revealing' }, 'text'], [{ type: 'text' }, 'text'], [{ type: 'container-grid' }, 'container'],
    [{ type: 'sprite' }, 'sprite'], [{}, ''], [null, ''],
  ];
  for (const [item, want] of cases) assert.equal(iconFor(item), want, JSON.stringify(item));
});

test('flags: camel, kebab and dashless names; strings on unless "false"', () => {
  const cases = [
    [{}, false], [{ startCollapsed: null }, false], [{ startCollapsed: false }, false], [{ startCollapsed: 'false' }, false],
    [{ startCollapsed: '' }, true], [{ startCollapsed: 'no' }, true], [{ startCollapsed: 0 }, true], [{ startCollapsed: true }, true],
    [{ 'start-collapsed': 'true' }, true], [{ startcollapsed: '' }, true], [{ 'start-collapsed': 'false' }, false],
  ];
  for (const [source, want] of cases) assert.equal(readFlag(source, 'startCollapsed'), want, JSON.stringify(source));
  assert.equal(readFlag({ 'no-empty-message': '' }, 'noEmptyMessage'), true);
  assert.deepEqual([{ draggable: '' }, { allowDrag: true }, { 'allow-drag': 'false' }, {}].map(isDragEnabled), [true, true, false, false]);
});

test('drop targets by pointer height against the recorded rows', () => {
  const rows = visibleRows(items, new Set()); // A A1 a1x a2 B b1 c at 100,132,164,196,228,260,292
  const rects = rectsFor(rows);
  const cases = [
    [90, { index: -1, position: 'above' }],
    [100 + 32 * 0.34, { index: 0, position: 'above' }],
    [100 + 32 * 0.35, { index: 0, position: 'inside' }], // a folder receives
    [100 + 32 * 0.64, { index: 0, position: 'inside' }],
    [100 + 32 * 0.66, { index: 0, position: 'below' }],
    [164 + 16, { index: 2, position: 'below' }], // the middle of an image is below it
    [164 + 5, { index: 2, position: 'above' }],
    [400, { index: 6, position: 'below' }], // below the last row: its parent is the top level
  ];
  for (const [y, want] of cases) assert.deepEqual(dropTargetAt({ rects, rows, y }), want, `y=${y}`);
  // Below the last row when it sits in a folder: below that folder.
  const inFolder = visibleRows(items, new Set()).slice(0, 6);
  assert.deepEqual(dropTargetAt({ rects: rectsFor(inFolder), rows: inFolder, y: 900 }), { index: 4, position: 'below' });
  // Gaps of 10 px between rows: the nearer edge wins, the upper row on a tie.
  const gapped = rectsFor(rows, 10); // row 0 ends 132, row 1 starts 142
  assert.deepEqual(dropTargetAt({ rects: gapped, rows, y: 134 }), { index: 0, position: 'below' });
  assert.deepEqual(dropTargetAt({ rects: gapped, rows, y: 137 }), { index: 0, position: 'below' });
  assert.deepEqual(dropTargetAt({ rects: gapped, rows, y: 140 }), { index: 1, position: 'above' });
  // Rectangles recorded out of order are sorted by top.
  const reversed = [...rects].map((r, i) => ({ ...r, i })).reverse();
  const shuffledRects = rows.map((_, i) => reversed.find((r) => r.i === i));
  assert.deepEqual(dropTargetAt({ rects: shuffledRects, rows, y: 90 }), { index: -1, position: 'above' });
});

test('drop target validity: descendants, the top level, containers and the row itself', () => {
  const rows = visibleRows(items, new Set());
  const check = (sourceId, target) => validDropTarget({ rows, sourceId, target, forbidden: forbiddenIndices(rows, sourceId) });
  const none = { index: -2, position: 'none' };
  const cases = [
    ['A', { index: 1, position: 'inside' }, none], // a folder onto its own descendant
    ['A', { index: 2, position: 'below' }, none],
    ['A', { index: 0, position: 'inside' }, none], // itself
    ['A', { index: 4, position: 'inside' }, { index: 4, position: 'inside' }],
    ['A', { index: -1, position: 'above' }, { index: -1, position: 'above' }],
    ['b1', { index: -1, position: 'above' }, none], // forbids the top level
    ['b1', { index: 6, position: 'below' }, none], // c's parent is the top level too
    ['b1', { index: 3, position: 'above' }, { index: 3, position: 'above' }], // into folder A beside a2
    ['b1', { index: 2, position: 'inside' }, none], // an image receives nothing
    ['c', { index: -1, position: 'above' }, { index: -1, position: 'above' }],
    ['missing', { index: 0, position: 'above' }, none],
  ];
  for (const [source, target, want] of cases) assert.deepEqual(check(source, target), want, `${source} ${JSON.stringify(target)}`);
  assert.deepEqual(forbiddenIndices(rows, 'A'), [0, 1, 2, 3]);
  assert.deepEqual(ancestorIds(items, 'a1x'), ['A1', 'A']);
  // An item that receives children is a container.
  const receiving = [{ id: 'k', type: 'container', _level: 0, dragOptions: { canReceiveChildren: true } }, { id: 'm', type: 'image', _level: 0 }];
  assert.deepEqual(validDropTarget({ rows: receiving, sourceId: 'm', target: { index: 0, position: 'inside' }, forbidden: [1] }), { index: 0, position: 'inside' });
});

test('indicator line: at the target edge, 24 px per level, none for inside drops', () => {
  const rows = visibleRows(items, new Set());
  const rects = rectsFor(rows);
  assert.deepEqual(indicatorFor({ target: { index: 2, position: 'below' }, rects, rows, containerTop: 100 }), { top: 96, left: 48 });
  assert.deepEqual(indicatorFor({ target: { index: -1, position: 'above' }, rects, rows, containerTop: 100 }), { top: 0, left: 0 });
  assert.equal(indicatorFor({ target: { index: 0, position: 'inside' }, rects, rows, containerTop: 100 }), null);
  assert.equal(indicatorFor({ target: { index: -2, position: 'none' }, rects, rows, containerTop: 100 }), null);
});

test('navigation over the visible rows', () => {
  const rows = ['r1', 'r2', 'r3', 'r4', 'r5'].map((id) => ({ id }));
  const cases = [
    [{ selectedId: 'r3', distance: 10, clamp: true }, 4],
    [{ selectedId: 'r3', distance: 10 }, -1],
    [{ selectedId: 'r3', direction: 'previous', distance: 10, clamp: true }, 0],
    [{ selectedId: 'r3' }, 3],
    [{ selectedId: 'r3', distance: 0 }, 3],
    [{ selectedId: 'r3', distance: -4 }, 3],
    [{ selectedId: 'r3', distance: 'x' }, 3],
    [{ selectedId: 'r3', distance: 2 }, 4],
    [{ selectedId: 'r5', clamp: true }, 4],
    [{}, 0],
    [{ direction: 'previous' }, 4],
  ];
  for (const [o, want] of cases) assert.equal(navigationIndex({ rows, ...o }), want, JSON.stringify(o));
  assert.equal(navigationIndex({ rows: [] }), -1);
});

test('context menus: the row\'s own, by kind, the general list, the empty-space list', () => {
  const props = { contextMenuItems: [{ value: 'g' }], folderContextMenuItems: [{ value: 'f' }], itemContextMenuItems: [], emptyContextMenuItems: [{ value: 'e' }] };
  assert.deepEqual(contextMenuFor({ type: 'folder' }, props), [{ value: 'f' }]);
  assert.deepEqual(contextMenuFor({ type: 'image' }, props), [{ value: 'g' }]);
  assert.deepEqual(contextMenuFor({ type: 'image', contextMenuItems: [{ value: 'own' }] }, props), [{ value: 'own' }]);
  assert.deepEqual(contextMenuFor(null, props), [{ value: 'e' }]);
  assert.deepEqual(contextMenuFor({ type: 'image' }, {}), []);
});

test('a drag starts at 4 px of straight-line movement', () => {
  assert.equal(movedEnough({ x: 0, y: 0 }, { x: 3, y: 0 }), false);
  assert.equal(movedEnough({ x: 0, y: 0 }, { x: 2, y: 2 }), false);
  assert.equal(movedEnough({ x: 0, y: 0 }, { x: 0, y: 4 }), true);
  assert.equal(movedEnough({ x: 0, y: 0 }, { x: 3, y: 3 }), true);
});

test('the drawn window: every row of a short list, else the view and its margins in steps', () => {
  const view = (top, height) => ({ count: 2000, viewTop: top, viewHeight: height });
  const cases = [
    // a short list draws whole wherever it is scrolled
    [{ count: WINDOW_MIN_ROWS, viewTop: 5000, viewHeight: 100 }, { start: 0, end: WINDOW_MIN_ROWS }],
    [{ count: 0 }, { start: 0, end: 0 }],
    // the top of a long list: the view (800 px = 25 rows) and the margin below, rounded up to a step
    [view(0, 800), { start: 0, end: 64 }],
    // the middle: rows 1000-1025 in view, margins rounded out to steps
    [view(1000 * ROW_HEIGHT, 800), { start: 976, end: 1056 }],
    // the end, and a view scrolled past it (a list that shrank), still draw the last rows
    [view(1990 * ROW_HEIGHT, 800), { start: 1952, end: 2000 }],
    [view(5000 * ROW_HEIGHT, 800), { start: 1999, end: 2000 }],
    // a list below the view (negative top) starts at the first row; no height draws the margins only
    [view(-300, 800), { start: 0, end: 48 }],
    [view(NaN, NaN), rowWindow(view(0, undefined))],
  ];
  for (const [input, want] of cases) assert.deepEqual(rowWindow(input), want, JSON.stringify(input));
  // every row in view is drawn, with at least the overscan around it, and the edges sit on steps
  for (let top = 0; top < 2000 * ROW_HEIGHT; top += 977) {
    const { start, end } = rowWindow(view(top, 640));
    const first = Math.floor(top / ROW_HEIGHT);
    const last = Math.min(1999, Math.floor((top + 640) / ROW_HEIGHT));
    assert.ok(start <= Math.max(0, first - WINDOW_OVERSCAN) && end >= Math.min(2000, last + WINDOW_OVERSCAN), `${top}: ${start}-${end}`);
    assert.equal(start % WINDOW_STEP, 0);
    assert.ok(end === 2000 || end % WINDOW_STEP === 0);
  }
  // a scroll of a few rows keeps the same window
  assert.deepEqual(rowWindow(view(1000 * ROW_HEIGHT + 40, 800)), rowWindow(view(1000 * ROW_HEIGHT, 800)));
});

test('the view of a list from its and its scroll container\'s viewport boxes', () => {
  const cases = [
    // a panel from y 100 to 700, the list scrolled 2,000 px up inside it
    [{ listTop: -1900, scrollerTop: 100, scrollerBottom: 700, viewportHeight: 800 }, { viewTop: 2000, viewHeight: 600 }],
    // a panel taller than the window: clipped to the window
    [{ listTop: 40, scrollerTop: 0, scrollerBottom: 5000, viewportHeight: 800 }, { viewTop: -40, viewHeight: 800 }],
    // the page scrolls: the window is the view
    [{ listTop: -3200, viewportHeight: 800 }, { viewTop: 3200, viewHeight: 800 }],
    // a panel scrolled out of the window shows nothing
    [{ listTop: 900, scrollerTop: 900, scrollerBottom: 1400, viewportHeight: 800 }, { viewTop: 0, viewHeight: 0 }],
  ];
  for (const [input, want] of cases) assert.deepEqual(listView(input), want, JSON.stringify(input));
  // centring a row: its middle at the view's middle, never above the list
  assert.equal(viewTopCentring(1000, 800), 1000 * ROW_HEIGHT + ROW_HEIGHT / 2 - 400);
  assert.equal(viewTopCentring(3, 800), 0);
  assert.deepEqual(rowWindow({ count: 2000, viewTop: viewTopCentring(1500, 800), viewHeight: 800 }).start <= 1500, true);
});

test('row boxes for a drag: measured where drawn, placed from the pressed row elsewhere', () => {
  const drawn = new Map([[40, { top: 300, bottom: 332 }], [41, { top: 332, bottom: 364 }]]);
  const rects = rowRects({ count: 100, measured: (i) => drawn.get(i) ?? null, anchor: { top: 332, bottom: 364 }, anchorIndex: 41 });
  assert.equal(rects.length, 100);
  assert.deepEqual([rects[0], rects[40], rects[41], rects[42], rects[99]],
    [{ top: 332 - 41 * 32, bottom: 364 - 41 * 32 }, { top: 300, bottom: 332 }, { top: 332, bottom: 364 }, { top: 364, bottom: 396 }, { top: 332 + 58 * 32, bottom: 364 + 58 * 32 }]);
  // the placed boxes lead dropTargetAt to the same rows the drawn ones would
  const rows = Array.from({ length: 100 }, (_, i) => ({ id: `r${i}`, type: 'image', _level: 0, parentId: null }));
  assert.deepEqual(dropTargetAt({ rects, rows, y: 364 + 58 * 32 + 10 }), { index: 99, position: 'below' });
  assert.deepEqual(dropTargetAt({ rects, rows, y: 332 - 41 * 32 + 2 }), { index: 0, position: 'above' });
});
