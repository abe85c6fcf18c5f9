import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatFileSize, shouldStartCollapsedFileExplorer, toParentFolderId } from './mediaHelpers.js';
import {
  acceptText, clampColumns, columnsFromSlider, columnsSliderValue, emptyText, findCard, gridTemplate, readFlag, splitDroppedFiles, zoomStep,
} from './viewProps.js';
import { cardsNeededFor, countOpenCards, createFrameSlots, grow, groupsSignature, planProgressive, scrollTarget, visibleCounts } from './progressive.js';

test('formatFileSize: units up to GB, which stays the largest', () => {
  const cases = [
    [0, '0 B'], [1, '1 B'], [1023, '1023 B'], [1024, '1 KB'], [1536, '1.5 KB'], [1048576, '1 MB'], [1048575, '1024 KB'],
    [5 * 1024 ** 3, '5 GB'], [1024 ** 4, '1024 GB'], [3 * 1024 ** 4, '3072 GB'], ['2048', '2 KB'],
    [-1, ''], [undefined, ''], [null, ''], ['', ''], ['big', ''], [NaN, ''], [Infinity, ''], [true, ''],
  ];
  for (const [bytes, text] of cases) assert.equal(formatFileSize(bytes), text, String(bytes));
  assert.equal(shouldStartCollapsedFileExplorer(new Array(100)), false);
  assert.equal(shouldStartCollapsedFileExplorer(new Array(101)), true);
  assert.deepEqual(['_root', '', undefined, 'f1'].map(toParentFolderId), [undefined, undefined, undefined, 'f1']);
});

test('a drop splits into accepted and rejected files by ending, case-insensitively', () => {
  const f = (name) => ({ name });
  const drop = [f('a.PNG'), f('notes.txt'), f('b.png'), f('png'), f('c.webp.exe')];
  const { files, rejectedFiles } = splitDroppedFiles(drop, '.png, .webp');
  assert.deepEqual(files.map((x) => x.name), ['a.PNG', 'b.png']);
  assert.deepEqual(rejectedFiles.map((x) => x.name), ['notes.txt', 'png', 'c.webp.exe']);
  assert.deepEqual(splitDroppedFiles(drop, []).files.length, 5);
  assert.equal(acceptText([]), '*/*');
  assert.equal(acceptText(['.JPG', ' .png ', '']), '.jpg,.png');
});

test('flags, columns and zoom steps', () => {
  const flags = [[true, true], ['', true], [' TRUE ', true], ['1', true], ['false', false], ['0', false], [false, false], ['maybe', 'fb'], [undefined, 'fb']];
  for (const [v, want] of flags) assert.equal(readFlag(v, 'fb'), want, String(v));
  assert.deepEqual([clampColumns('7.6'), clampColumns(0), clampColumns(40), clampColumns('x'), clampColumns(Infinity)], [8, 1, 12, 6, 6]);
  assert.equal(columnsSliderValue(6), 7);
  assert.equal(columnsFromSlider(7), 6);
  const columns = (itemsPerRow, dir) => zoomStep({ mode: 'columns', zoomLevel: 1, itemsPerRow }, dir).itemsPerRow;
  assert.deepEqual([columns(1, 'in'), columns(12, 'out'), columns(6, 'in'), columns(6, 'out')], [1, 12, 5, 7]);
  let z = 1;
  for (let i = 0; i < 15; i++) z = zoomStep({ mode: 'scale', zoomLevel: z, itemsPerRow: 6 }, 'in').zoomLevel;
  assert.equal(z, 2);
  for (let i = 0; i < 5; i++) z = zoomStep({ mode: 'scale', zoomLevel: z, itemsPerRow: 6 }, 'out').zoomLevel;
  assert.equal(z, 1.5);
  assert.equal(gridTemplate({ single: false, width: 399.6 }), 'repeat(auto-fill, minmax(min(400px, 100%), 400px))');
  assert.equal(gridTemplate({ single: false, width: 0.2 }), 'repeat(auto-fill, minmax(min(1px, 100%), 1px))');
  assert.equal(gridTemplate({ single: false, columns: 3 }), 'repeat(3, minmax(0, 1fr))');
});

test('empty texts name the query, the tags or nothing', () => {
  assert.equal(emptyText({ searchQuery: 'sky <b>' }), 'No items found matching "sky <b>"');
  assert.equal(emptyText({ searchQuery: ' ', tagCount: 2 }), 'No items found for the selected tags');
  assert.equal(emptyText({ noun: 'characters' }), 'No characters found');
});

const groupsOf = (...sizes) => sizes.map((n, g) => ({ id: `g${g}`, children: Array.from({ length: n }, (_, i) => ({ id: `g${g}i${i}` })) }));

test('progressive rendering: 8 first, then 24 a frame, kept across a changed list; collapsed groups take none', () => {
  const groups = groupsOf(100);
  let plan = planProgressive({ enabled: true, total: 100, signature: groupsSignature(groups), stored: '', count: 8, framePending: false });
  assert.deepEqual([plan.step, plan.count, plan.schedule], ['changed', 8, true]);
  const seen = [plan.count];
  let count = plan.count;
  while (count < 100) seen.push((count = grow(count, 100)));
  assert.deepEqual(seen, [8, 32, 56, 80, 100]);
  // the same groups again: nothing changes; a frame is asked for only while cards remain and none is pending
  assert.deepEqual(planProgressive({ enabled: true, total: 100, signature: 's', stored: 's', count: 32, framePending: true }).schedule, false);
  assert.deepEqual(planProgressive({ enabled: true, total: 100, signature: 's', stored: 's', count: 32, framePending: false }).schedule, true);
  // a new item list keeps what is shown
  assert.equal(planProgressive({ enabled: true, total: 101, signature: 'b', stored: 'a', count: 80, framePending: false }).count, 80);
  assert.equal(planProgressive({ enabled: true, total: 3, signature: 'b', stored: 'a', count: 80, framePending: false }).count, 3);
  assert.deepEqual(planProgressive({ enabled: false, total: 40, signature: 'b', stored: 'a', count: 8, framePending: true }), { step: 'off', count: 40, signature: '', cancel: true, schedule: false });

  const three = groupsOf(5, 10, 20);
  assert.deepEqual(visibleCounts(three, [], 12), [5, 7, 0]);
  assert.deepEqual(visibleCounts(three, ['g1'], 12), [5, 0, 7]);
  assert.equal(countOpenCards(three, ['g1']), 25);
  assert.equal(cardsNeededFor(three, ['g1'], 'g2i3'), 9);
  assert.equal(cardsNeededFor(three, ['g1'], 'g1i0'), undefined);
  assert.equal(cardsNeededFor(three, [], 'nope'), undefined);
  assert.equal(cardsNeededFor(groupsOf(100), [], 'g0i89'), 90);
});

test('scrolling a card into the usable area', () => {
  const box = { scrollTop: 500, usableTop: 100, bottom: 600 };
  assert.equal(scrollTarget({ ...box, cardTop: 120, cardBottom: 300 }), undefined);
  assert.equal(scrollTarget({ ...box, cardTop: 40, cardBottom: 200 }), 440);
  assert.equal(scrollTarget({ ...box, cardTop: 550, cardBottom: 700 }), 600);
  assert.equal(scrollTarget({ scrollTop: 20, usableTop: 100, bottom: 600, cardTop: 0, cardBottom: 90 }), 0);
  // a card taller than the area counts as visible while it overlaps it
  assert.equal(scrollTarget({ ...box, cardTop: 50, cardBottom: 900 }), undefined);
  assert.equal(scrollTarget({ ...box, cardTop: 700, cardBottom: 1400 }), 1300);
});

test('frame slots: one pending frame per name, all cancelled at clean-up; cards found by own id only', () => {
  const queued = new Map();
  let next = 1;
  const slots = createFrameSlots({ request: (fn) => { queued.set(next, fn); return next++; }, cancel: (id) => queued.delete(id) });
  const ran = [];
  assert.equal(slots.request('grow', () => ran.push('grow')), true);
  assert.equal(slots.request('grow', () => ran.push('again')), false);
  slots.request('render', () => ran.push('render'));
  slots.cancelAll();
  assert.equal(queued.size, 0);
  slots.request('render', () => ran.push('render'));
  for (const fn of queued.values()) fn();
  assert.deepEqual(ran, ['render']);
  assert.equal(slots.isPending('render'), false);
  const groups = groupsOf(2);
  assert.equal(findCard(groups, 'g0i1').item.id, 'g0i1');
  for (const id of ['__proto__', 'constructor', '', undefined, 'x']) assert.equal(findCard(groups, id), undefined);
});
