// The input element without a display library: its parsed form (padding
// forms, line height rule), lines of the value, scrolling that keeps the
// caret in view, caret index under a point and selection rectangles. Text
// widths come from a `measure(text)` function the caller supplies.

import { parseCommonAttributes } from '../state/commonAttributes.js';
import { has, isFiniteNumber, isObject, own } from '../state/shape.js';

export const INPUT_PADDING = Object.freeze({ top: 10, right: 12, bottom: 10, left: 12 });
/** Distance the caret keeps from the content's left and right edges while scrolling. */
export const CARET_MARGIN = 8;

const num = (value) => (isFiniteNumber(value) ? value : undefined);

/** Padding from a number, a list [top, right, bottom, left] or an object. */
export function parsePadding(padding) {
  if (isFiniteNumber(padding)) return { top: padding, right: padding, bottom: padding, left: padding };
  if (Array.isArray(padding)) {
    const top = num(padding[0]) ?? 0;
    const right = num(padding[1]) ?? top;
    const bottom = num(padding[2]) ?? top;
    const left = num(padding[3]) ?? right;
    return { top, right, bottom, left };
  }
  if (isObject(padding)) {
    const out = {};
    for (const side of Object.keys(INPUT_PADDING)) out[side] = num(own(padding, side)) ?? INPUT_PADDING[side];
    return out;
  }
  return { ...INPUT_PADDING };
}

/** Line height in pixels: a value above 8 is pixels, a smaller one a multiple of the font size. */
export function lineHeightOf(fontSize, lineHeight) {
  if (!isFiniteNumber(lineHeight)) return Math.round(fontSize * 1.2);
  return lineHeight > 8 ? lineHeight : Math.round(fontSize * lineHeight);
}

export const normaliseLineBreaks = (text) => String(text).replace(/\r\n?/g, '\n');

const EVENT_KEYS = ['change', 'submit', 'focusEvent', 'blurEvent', 'selectionChange', 'compositionStart', 'compositionUpdate', 'compositionEnd'];

/** @param {{state: object}} args */
export function parseInput({ state }) {
  const parsed = parseCommonAttributes(state);
  delete parsed.originX;
  delete parsed.originY;
  parsed.value = has(state, 'value') ? normaliseLineBreaks(state.value) : '';
  parsed.placeholder = has(state, 'placeholder') ? String(state.placeholder) : '';
  parsed.multiline = own(state, 'multiline') === true;
  parsed.disabled = own(state, 'disabled') === true;
  if (isFiniteNumber(own(state, 'maxLength'))) parsed.maxLength = Math.round(state.maxLength);
  const given = isObject(own(state, 'textStyle')) ? state.textStyle : {};
  const style = { fill: 'black', fontFamily: 'Arial', fontSize: 16, ...given };
  if (!isFiniteNumber(style.fontSize)) style.fontSize = 16;
  style.align = has(given, 'align') ? given.align : 'left';
  style.lineHeight = lineHeightOf(style.fontSize, own(given, 'lineHeight'));
  style.wordWrap = false;
  style.whiteSpace = 'pre';
  parsed.textStyle = style;
  parsed.padding = parsePadding(own(state, 'padding'));
  for (const key of EVENT_KEYS) if (has(state, key)) parsed[key] = state[key];
  return parsed;
}

/** Content box inside the padding. */
export function contentBox({ width, height, padding }) {
  return {
    x: padding.left, y: padding.top,
    width: Math.max(0, width - padding.left - padding.right),
    height: Math.max(0, height - padding.top - padding.bottom),
  };
}

/** Lines of the value, each with its start index in the value. */
export function splitLines(value, multiline) {
  if (!multiline) return [{ text: value, start: 0 }];
  let start = 0;
  return value.split('\n').map((text) => {
    const line = { text, start };
    start += text.length + 1;
    return line;
  });
}

/** The line holding an index and the column in it. */
export function lineOfIndex(lines, index) {
  for (let n = lines.length - 1; n >= 0; n -= 1) {
    if (index >= lines[n].start) return { line: n, column: Math.min(index - lines[n].start, lines[n].text.length) };
  }
  return { line: 0, column: 0 };
}

export function alignOffset(width, contentWidth, align) {
  if (align === 'center') return (contentWidth - width) / 2;
  if (align === 'right') return contentWidth - width;
  return 0;
}

const clamp = (value, low, high) => Math.min(Math.max(value, low), Math.max(low, high));

/** Horizontal scroll keeping the caret CARET_MARGIN pixels inside the content. */
export function horizontalScroll({ caretX, lineWidth, contentWidth, scroll, active }) {
  if (!active || !(lineWidth > contentWidth)) return 0;
  let next = scroll;
  if (caretX - next > contentWidth - CARET_MARGIN) next = caretX - (contentWidth - CARET_MARGIN);
  if (caretX - next < CARET_MARGIN) next = caretX - CARET_MARGIN;
  return clamp(next, 0, lineWidth - contentWidth);
}

/** Vertical scroll bringing the caret's line into view (bottom edge first). */
export function verticalScroll({ caretLine, lineHeight, totalHeight, contentHeight, scroll, active }) {
  if (!active || !(totalHeight > contentHeight)) return 0;
  const top = caretLine * lineHeight;
  let next = scroll;
  if (top + lineHeight - next > contentHeight) next = top + lineHeight - contentHeight;
  if (top - next < 0) next = top;
  return clamp(next, 0, totalHeight - contentHeight);
}

/** Boundary nearest to x (relative to the line's start) within a line of text. */
export function nearestBoundary(text, x, measure) {
  if (x <= 0) return 0;
  if (x >= measure(text)) return text.length;
  let previous = 0;
  for (let i = 1; i <= text.length; i += 1) {
    const width = measure(text.slice(0, i));
    if ((previous + width) / 2 > x) return i - 1;
    previous = width;
  }
  return text.length;
}

/**
 * Caret index under a point in the element's coordinates.
 * @param {{x: number, y: number}} point
 * @param {{lines: object[], multiline: boolean, textX: number, lineXs?: number[], top: number, scrollY: number, lineHeight: number}} layout
 *   `textX`: where the (single) line starts; `lineXs`: where each line starts (multi-line)
 */
export function caretIndexAt(point, layout, measure) {
  const { lines } = layout;
  if (!layout.multiline) return nearestBoundary(lines[0].text, point.x - layout.textX, measure);
  const n = clamp(Math.floor((point.y - layout.top + layout.scrollY) / layout.lineHeight), 0, lines.length - 1);
  return lines[n].start + nearestBoundary(lines[n].text, point.x - layout.lineXs[n], measure);
}

/**
 * Selection rectangles, one per covered line, in line-relative form:
 * {line, x (from the line's start), width (at least 1)}.
 */
export function selectionSpans(lines, start, end, measure) {
  const low = Math.min(start, end);
  const high = Math.max(start, end);
  if (low === high) return [];
  const first = lineOfIndex(lines, low);
  const last = lineOfIndex(lines, high);
  const spans = [];
  for (let n = first.line; n <= last.line; n += 1) {
    const text = lines[n].text;
    const from = n === first.line ? first.column : 0;
    const to = n === last.line ? last.column : text.length;
    const x = measure(text.slice(0, from));
    spans.push({ line: n, x, width: Math.max(1, measure(text.slice(0, to)) - x) });
  }
  return spans;
}
