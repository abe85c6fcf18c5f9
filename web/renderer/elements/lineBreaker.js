// The rich-text line breaker shared by `text` and `text-revealing`: segments
// (each with its own style and optional furigana) are cut into parts that fit
// the space left on the current line, using the display library's own
// wrapping of one segment at a time. Measurement is injected, so the breaker
// itself is pure.
//
// Each step either finishes a line or consumes at least one character; a
// step limit of max(10, 4 x characters) turns a measurement that stops
// making progress into an error instead of a hang.

import { roundHalfUp } from '../state/round.js';
import { fail } from '../state/shape.js';

const NO_PROGRESS = '[parseTextRevealing] Failed to make progress while wrapping text.';
const NO_CONSUME = '[parseTextRevealing] Failed to consume text while wrapping.';

/**
 * @typedef {{width: number, height: number, lines: string[], lineWidths: number[]}} Measured
 * @typedef {{measure: (text: string, style: object, wrap: boolean) => Measured, isBreakingSpace: (ch: string) => boolean}} Metrics
 * @typedef {{text: string, style: object, furigana?: {text: string, style: object, placement: 'top'|'bottom', gap: number}}} Segment
 */

const LINE_BREAK = /^(\r\n|\r|\n)/;
const leadingPiece = (text) => /^\s+/.exec(text)?.[0] ?? text.slice(0, 1);

/**
 * @param {Segment[]} segments
 * @param {number} wrapWidth
 * @param {number} [minWidth]
 * @param {Metrics} metrics
 * @returns {{lines: object[], width: number, height: number}}
 */
export function breakLines(segments, wrapWidth, minWidth = wrapWidth, metrics) {
  const { measure, isBreakingSpace } = metrics;
  const total = segments.reduce((n, s) => n + s.text.length, 0);
  const limit = Math.max(10, 4 * total);
  const queue = segments.map((s) => ({ ...s, rest: s.text, furiganaPlaced: false }));
  const lines = [];
  let parts = [];
  let heights = [];
  let cursorX = 0;
  let lineTop = 0;
  let lineHeight = 0;
  let widest = 0;
  let steps = 0;
  const finishLine = () => {
    lines.push({ lineParts: parts, y: lineTop, lineMaxHeight: lineHeight, heights });
    parts = [];
    heights = [];
    cursorX = 0;
    lineTop += lineHeight;
    lineHeight = 0;
  };

  while (queue.length > 0) {
    steps += 1;
    if (steps > limit) fail(NO_PROGRESS, 'text_wrap_failed');
    const segment = queue[0];
    const text = segment.rest;
    if (text === '') {
      queue.shift();
      continue;
    }
    const spaceLeft = Math.max(1, wrapWidth - roundHalfUp(cursorX));
    const wraps = segment.style.wordWrap === true;
    const measured = measure(text, wraps ? { ...segment.style, wordWrapWidth: spaceLeft } : segment.style, wraps);
    const firstWidth = measured.lineWidths[0] ?? 0;
    if (firstWidth > spaceLeft && parts.length > 0) {
      finishLine();
      continue;
    }
    const several = measured.lines.length > 1;
    let partText = measured.lines[0] ?? '';
    if (!several && text.endsWith(' ') && !partText.endsWith(' ') && text.startsWith(partText)) partText += ' ';

    // how much of the segment this part consumes, and what it shows
    let shown = '';
    let consumed = 0;
    let explicitEnd = false;
    if (partText !== '' && text.startsWith(partText)) {
      let i = partText.length;
      while (i < text.length && isBreakingSpace(text[i])) i += 1;
      const lineBreak = LINE_BREAK.exec(text.slice(i));
      if (lineBreak) {
        shown = text.slice(0, i);
        consumed = i + lineBreak[0].length;
        explicitEnd = true;
      } else if (several) {
        shown = text.slice(0, i);
        consumed = i;
      } else {
        shown = partText;
        consumed = partText.length;
      }
    } else if (partText !== '') {
      consumed = [...partText].length;
      shown = [...text].slice(0, consumed).join('');
      consumed = shown.length;
    } else {
      const lineBreak = LINE_BREAK.exec(text);
      if (lineBreak) {
        consumed = lineBreak[0].length;
        explicitEnd = true;
      } else {
        shown = leadingPiece(text);
        consumed = shown.length;
      }
    }
    if (consumed === 0) {
      shown = leadingPiece(text);
      consumed = shown.length;
      if (consumed === 0) fail(NO_CONSUME, 'text_wrap_failed');
    }

    const size = measure(shown, segment.style, false);
    const partWidth = Math.max(0, roundHalfUp(size.width));
    const partHeight = size.height;
    const part = { text: shown, textStyle: segment.style, x: cursorX, y: lineTop };
    if (segment.furigana && !segment.furiganaPlaced) {
      segment.furiganaPlaced = true;
      const f = segment.furigana;
      const fSize = measure(f.text, f.style, false);
      part.furigana = {
        text: f.text,
        textStyle: f.style,
        x: roundHalfUp(cursorX + (partWidth - fSize.width) / 2),
        y: f.placement === 'bottom' ? lineTop + partHeight + f.gap : lineTop - fSize.height + 2 - f.gap,
      };
    }
    parts.push(part);
    heights.push(partHeight);
    lineHeight = Math.max(lineHeight, partHeight);
    cursorX += partWidth;
    widest = Math.max(widest, cursorX);
    segment.rest = text.slice(consumed);
    if (segment.rest === '') queue.shift();
    if ((several || explicitEnd) && cursorX > 0) finishLine();
  }
  if (parts.length > 0) finishLine();

  for (const line of lines) {
    line.lineParts.forEach((part, i) => {
      const y = line.y + line.lineMaxHeight - line.heights[i];
      const shift = y - part.y;
      part.y = y;
      if (part.furigana) part.furigana.y += shift;
    });
    delete line.heights;
  }
  const last = lines[lines.length - 1];
  return { lines, width: Math.max(widest, minWidth), height: last ? last.y + last.lineMaxHeight : 0 };
}

/** Characters of a laid-out line list (what a reveal counts). */
export function characterCount(lines) {
  return lines.reduce((n, line) => n + line.lineParts.reduce((m, part) => m + part.text.length, 0), 0);
}
