import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  caretIndexAt, horizontalScroll, lineHeightOf, lineOfIndex, parseInput, parsePadding, selectionSpans, splitLines, verticalScroll,
} from './inputLayout.js';

// every character 10 pixels wide, "W" 30
const measure = (text) => [...text].reduce((sum, c) => sum + (c === 'W' ? 30 : 10), 0);

test('padding forms and line heights', () => {
  const cases = [
    [undefined, { top: 10, right: 12, bottom: 10, left: 12 }],
    [5, { top: 5, right: 5, bottom: 5, left: 5 }],
    [[4, 8], { top: 4, right: 8, bottom: 4, left: 8 }],
    [[4], { top: 4, right: 4, bottom: 4, left: 4 }],
    [[4, 8, 2], { top: 4, right: 8, bottom: 2, left: 8 }],
    [[1, 2, 3, 4], { top: 1, right: 2, bottom: 3, left: 4 }],
    [[], { top: 0, right: 0, bottom: 0, left: 0 }],
    [{ left: 0 }, { top: 10, right: 12, bottom: 10, left: 0 }],
    ['wide', { top: 10, right: 12, bottom: 10, left: 12 }],
  ];
  for (const [given, expected] of cases) assert.deepEqual(parsePadding(given), expected, JSON.stringify(given));
  assert.deepEqual([lineHeightOf(20, 30), lineHeightOf(20, 1.5), lineHeightOf(20, undefined), lineHeightOf(16, 'x'), lineHeightOf(10, 8)], [30, 30, 24, 19, 80]);
});

test('parsed input: value line breaks, defaults, origins dropped', () => {
  const parsed = parseInput({ state: { id: 'i', type: 'input', x: 1, y: 2, width: 100, height: 30, value: 'a\r\nb\rc', maxLength: 4.6, textStyle: { fontSize: 20, lineHeight: 1.5 }, submit: { payload: {} } } });
  assert.equal(parsed.value, 'a\nb\nc');
  assert.equal(parsed.maxLength, 5);
  assert.deepEqual([parsed.placeholder, parsed.multiline, parsed.disabled], ['', false, false]);
  assert.deepEqual([parsed.textStyle.lineHeight, parsed.textStyle.align, parsed.textStyle.fontFamily], [30, 'left', 'Arial']);
  assert.equal('originX' in parsed, false);
  assert.deepEqual(parsed.submit, { payload: {} });
  assert.equal(parseInput({ state: { id: 'i', type: 'input', width: 1, height: 1, value: 42 } }).value, '42');
});

test('lines, caret lines and selection spans', () => {
  const lines = splitLines('ab\n\ncdef', true);
  assert.deepEqual(lines, [{ text: 'ab', start: 0 }, { text: '', start: 3 }, { text: 'cdef', start: 4 }]);
  assert.deepEqual([2, 3, 4, 6, 8].map((i) => lineOfIndex(lines, i)), [
    { line: 0, column: 2 }, { line: 1, column: 0 }, { line: 2, column: 0 }, { line: 2, column: 2 }, { line: 2, column: 4 },
  ]);
  assert.deepEqual(selectionSpans(lines, 6, 1, measure), [
    { line: 0, x: 10, width: 10 }, { line: 1, x: 0, width: 1 }, { line: 2, x: 0, width: 20 },
  ]);
  assert.deepEqual(selectionSpans(splitLines('aWb', false), 1, 2, measure), [{ line: 0, x: 10, width: 30 }]);
  assert.deepEqual(selectionSpans(lines, 2, 2, measure), []);
});

test('caret index under a point', () => {
  const single = { lines: splitLines('aWb', false), multiline: false, textX: 12 };
  // boundaries at 12, 22, 52, 62: the midpoint decides
  const cases = [[0, 0], [12, 0], [16, 0], [17.5, 1], [36, 1], [38, 2], [58, 3], [100, 3]];
  for (const [x, expected] of cases) assert.equal(caretIndexAt({ x, y: 0 }, single, measure), expected, `x ${x}`);
  const multi = { lines: splitLines('ab\n\ncdef', true), multiline: true, lineXs: [12, 12, 12], top: 10, scrollY: 10, lineHeight: 20 };
  assert.deepEqual([[30, 0], [30, 35], [14, 45], [100, 90], [25, -50]].map(([x, y]) => caretIndexAt({ x, y }, multi, measure)), [2, 3, 4, 8, 1]);
});

test('scrolling keeps the caret in view', () => {
  const h = (caretX, scroll, active = true) => horizontalScroll({ caretX, lineWidth: 300, contentWidth: 100, scroll, active });
  assert.deepEqual([h(50, 0), h(95, 0), h(150, 0), h(120, 100), h(300, 0), h(150, 0, false)], [0, 3, 58, 100, 200, 0]);
  assert.equal(horizontalScroll({ caretX: 90, lineWidth: 90, contentWidth: 100, scroll: 40, active: true }), 0, 'a fitting line never scrolls');
  const v = (caretLine, scroll) => verticalScroll({ caretLine, lineHeight: 20, totalHeight: 100, contentHeight: 50, scroll, active: true });
  assert.deepEqual([v(0, 0), v(2, 0), v(4, 0), v(1, 50), v(4, 999)], [0, 10, 50, 20, 50]);
});
