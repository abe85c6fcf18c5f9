// Parsed forms of `text` and `text-revealing`: styles merged and converted,
// content measured with PixiJS's CanvasTextMetrics (in the style without its
// shadow) and rich content broken into lines. The text element also keeps
// three hidden values beside its keys, out of equality: the anchor ratios and
// whether the width was fixed.

import { CanvasTextMetrics, TextStyle } from 'pixi.js';
import { parseCommonAttributes } from '../state/commonAttributes.js';
import { roundHalfUp } from '../state/round.js';
import { fail, has, isFiniteNumber, isObject, own } from '../state/shape.js';
import { breakLines } from './lineBreaker.js';
import { TEXT_DEFAULTS, mergeTextStyle, pixelStyle, pixiTextStyleOptions } from './textStyle.js';
import { normalizeSoftWipe } from './revealTiming.js';

export const TEXT_LAYOUT = Symbol.for('quillGraphics.textLayout');

const styles = new Map();
/** A PixiJS TextStyle for a style, without shadow (what layout measures). */
export function measurementStyle(style) {
  const key = JSON.stringify(style);
  let result = styles.get(key);
  if (!result) {
    if (styles.size > 500) styles.clear();
    result = new TextStyle(pixiTextStyleOptions(style, { shadow: false }));
    styles.set(key, result);
  }
  return result;
}

/** Measures a string in a style; `wrap` wraps at the style's wordWrapWidth. */
export function measureText(text, style, wrap = style.wordWrap === true) {
  const m = CanvasTextMetrics.measureText(text, measurementStyle(style), undefined, wrap);
  return { width: m.width, height: m.height, lines: m.lines, lineWidths: m.lineWidths };
}

export const textMetrics = Object.freeze({
  measure: measureText,
  isBreakingSpace: (ch) => CanvasTextMetrics.isBreakingSpace(ch),
});

const hideLayout = (parsed, layout) => Object.defineProperty(parsed, TEXT_LAYOUT, { value: layout, enumerable: false });

function segmentsOf(content, baseStyle, width) {
  return content.map((item, n) => {
    const entry = isObject(item) ? item : {};
    const segment = {
      text: typeof entry.text === 'string' ? entry.text : String(entry.text ?? ''),
      style: pixelStyle(mergeTextStyle(baseStyle, entry.textStyle), width),
    };
    if (isObject(entry.furigana)) {
      const f = entry.furigana;
      const placement = own(f, 'placement') ?? 'top';
      if (placement !== 'top' && placement !== 'bottom') fail(`Input Error: content[${n}].furigana.placement must be one of top, bottom.`);
      const gap = own(f, 'gap') ?? 0;
      if (!isFiniteNumber(gap) || gap < 0) fail(`Input Error: content[${n}].furigana.gap must be a finite number >= 0.`);
      segment.furigana = {
        text: typeof f.text === 'string' ? f.text : String(f.text ?? ''),
        style: pixelStyle(mergeTextStyle(baseStyle, f.textStyle), undefined),
        placement,
        gap,
      };
    }
    return segment;
  });
}

/** @param {{state: object}} args */
export function parseText({ state }) {
  const width = isFiniteNumber(own(state, 'width')) ? roundHalfUp(state.width) : undefined;
  const merged = mergeTextStyle(TEXT_DEFAULTS, own(state, 'textStyle'));
  const textStyle = pixelStyle(merged, width);
  const content = own(state, 'content');
  let measured;
  let parsedContent;
  if (Array.isArray(content)) {
    const wrapWidth = width ?? (textStyle.wordWrap === true && isFiniteNumber(textStyle.wordWrapWidth) && textStyle.wordWrapWidth > 0 ? textStyle.wordWrapWidth : 100000);
    const laidOut = breakLines(segmentsOf(content, merged, width), wrapWidth, 0, textMetrics);
    parsedContent = laidOut.lines;
    measured = { width: roundHalfUp(laidOut.width), height: roundHalfUp(laidOut.height) };
  } else {
    parsedContent = content === undefined || content === null ? '' : String(content);
    const m = measureText(parsedContent, textStyle);
    measured = { width: roundHalfUp(m.width), height: roundHalfUp(m.height) };
  }
  const { height: _ignored, ...sized } = state;
  const parsed = parseCommonAttributes({ ...sized, width: width ?? measured.width }, { height: measured.height });
  parsed.content = parsedContent;
  parsed.measuredWidth = measured.width;
  parsed.textStyle = textStyle;
  for (const key of ['rightClick', 'scrollUp', 'scrollDown']) if (has(state, key)) parsed[key] = state[key];
  return hideLayout(parsed, {
    anchorX: isFiniteNumber(own(state, 'anchorX')) ? state.anchorX : 0,
    anchorY: isFiniteNumber(own(state, 'anchorY')) ? state.anchorY : 0,
    fixedWidth: width !== undefined,
  });
}

const INDICATOR_PART = (part) => ({
  src: typeof part?.src === 'string' ? part.src : '',
  width: isFiniteNumber(part?.width) ? part.width : 12,
  height: isFiniteNumber(part?.height) ? part.height : 12,
});

/** @param {{state: object}} args */
export function parseTextRevealing({ state }) {
  const width = isFiniteNumber(own(state, 'width')) ? state.width : undefined;
  const wrapWidth = width ?? 500;
  const merged = mergeTextStyle({ ...TEXT_DEFAULTS, wordWrap: true }, own(state, 'textStyle'));
  const content = Array.isArray(own(state, 'content')) ? state.content : [];
  const laidOut = breakLines(segmentsOf(content, merged, width), wrapWidth, wrapWidth, textMetrics);
  const { height: _ignored, ...sized } = state;
  const parsed = parseCommonAttributes({ ...sized, width: width ?? roundHalfUp(laidOut.width) }, { height: roundHalfUp(laidOut.height) });
  parsed.alpha = isFiniteNumber(own(state, 'alpha')) ? state.alpha : 1;
  parsed.content = laidOut.lines;
  parsed.textStyle = pixelStyle(merged, width);
  parsed.speed = own(state, 'speed') ?? 50;
  parsed.revealEffect = own(state, 'revealEffect') ?? 'typewriter';
  if (has(state, 'softWipe')) parsed.softWipe = normalizeSoftWipe(state.softWipe);
  if (has(state, 'initialRevealedCharacters')) {
    const n = state.initialRevealedCharacters;
    parsed.initialRevealedCharacters = isFiniteNumber(n) ? Math.max(0, Math.trunc(n)) : 0;
  }
  if (width !== undefined) parsed.width = width;
  if (has(state, 'complete')) parsed.complete = state.complete;
  if (has(state, 'indicator')) {
    const indicator = isObject(state.indicator) ? state.indicator : {};
    parsed.indicator = {
      revealing: INDICATOR_PART(indicator.revealing),
      complete: INDICATOR_PART(indicator.complete),
      offset: isFiniteNumber(indicator.offset) ? indicator.offset : 12,
    };
  }
  return parsed;
}
