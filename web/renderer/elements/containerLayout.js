// Container layout without the display library: parsing a `container` lays
// its children out (flow cursors, wrapping, gaps, the scale handed down, the
// content size for a missing size), and the viewport's scroll offsets and
// vertical scrollbar geometry are plain arithmetic over that layout.
//
// The row wrap rule compares the child's width with the previous child's
// right edge (not the row cursor), and the content width counts the gap after
// the last child before a wrap: layouts are authored against exactly this.

import { parseCommonAttributes } from '../state/commonAttributes.js';
import { validateBlur } from '../state/blur.js';
import { findParser, noteNewPlaces } from '../state/parseState.js';
import { changeOf, noteChange } from '../../values/changes.js';
import { copyData, fail, has, isFiniteNumber, isObject, own } from '../state/shape.js';

const numberOr = (value, fallback) => (isFiniteNumber(value) ? value : fallback);
const sizeOf = (child, key) => numberOr(child?.[key], 0);

/** "horizontal", "vertical" or "absolute". */
export function directionOf(value) {
  return value === 'horizontal' || value === 'vertical' ? value : 'absolute';
}

/**
 * Lays the (copied) children out and parses them.
 * @returns {{children: object[], contentWidth: number, contentHeight: number}}
 */
export function layoutChildren(state, parserPlugins, previous) {
  const direction = directionOf(own(state, 'direction'));
  const gapX = numberOr(own(state, 'gapX'), 0);
  const gapY = numberOr(own(state, 'gapY'), 0);
  const width = own(state, 'width');
  const height = own(state, 'height');
  const mayWrap = !own(state, 'scroll') && !own(state, 'anchorToBottom');
  const wrapsRows = mayWrap && isFiniteNumber(width) && width !== 0;
  const wrapsColumns = mayWrap && isFiniteNumber(height) && height !== 0;
  const inputs = Array.isArray(own(state, 'children')) ? state.children : [];
  const reusable = reusableChildren(state, direction, previous);
  if (reusable !== null) return layoutReusing(state, inputs, parserPlugins, reusable);
  const children = [];
  let contentWidth = 0;
  let contentHeight = 0;
  // row state (horizontal) / column state (vertical)
  let cursor = 0;
  let lineStart = 0;
  let lineSize = 0;
  let previousEdge = 0;
  let inLine = 0;

  for (let index = 0; index < inputs.length; index += 1) {
    const input = copyData(inputs[index]);
    const child = input && typeof input === 'object' ? input : {};
    if (direction === 'horizontal') {
      child.x = index === 0 ? 0 : cursor;
      child.y = index === 0 ? 0 : lineStart;
    } else if (direction === 'vertical') {
      child.x = index === 0 ? 0 : lineStart;
      child.y = index === 0 ? 0 : cursor;
    }
    const parsed = parseChild(state, child, parserPlugins);
    const last = index === inputs.length - 1;
    const w = sizeOf(parsed, 'width');
    const h = sizeOf(parsed, 'height');
    if (direction === 'horizontal') {
      const gap = last ? 0 : gapX;
      // an oversized first child of a row stays in its row instead of opening an empty one
      if (wrapsRows && inLine > 0 && w + previousEdge > width) {
        cursor = 0;
        lineStart += lineSize + gapY;
        lineSize = h;
        parsed.x = 0;
        parsed.y = lineStart;
        inLine = 0;
      } else {
        lineSize = Math.max(lineSize, h);
      }
      inLine += 1;
      cursor += w + gap;
      previousEdge = sizeOf(parsed, 'x') + w;
      contentWidth = Math.max(contentWidth, cursor);
      contentHeight = Math.max(contentHeight, sizeOf(parsed, 'y') + h);
    } else if (direction === 'vertical') {
      const gap = last ? 0 : gapY;
      if (wrapsColumns && inLine > 0 && h + previousEdge > height) {
        cursor = 0;
        lineStart += lineSize + gapX;
        lineSize = w;
        parsed.x = lineStart;
        parsed.y = 0;
        inLine = 0;
      } else {
        lineSize = Math.max(lineSize, w);
      }
      inLine += 1;
      cursor += h + gap;
      previousEdge = sizeOf(parsed, 'y') + h;
      contentWidth = Math.max(contentWidth, sizeOf(parsed, 'x') + w);
      contentHeight = Math.max(contentHeight, cursor);
    } else {
      contentWidth = Math.max(contentWidth, sizeOf(parsed, 'x') + w);
      contentHeight = Math.max(contentHeight, sizeOf(parsed, 'y') + h);
    }
    children.push(parsed);
  }
  if (direction === 'absolute') contentSizes.set(children, { width: contentWidth, height: contentHeight });
  return { children, contentWidth, contentHeight };
}

/** A (copied) child with the container's scale handed down, parsed by its type. */
function parseChild(state, child, parserPlugins, previous) {
  for (const key of ['scaleX', 'scaleY']) {
    if (has(child, key) || has(state, key)) child[key] = numberOr(child[key], 1) * numberOr(own(state, key), 1);
  }
  const parser = findParser(parserPlugins, own(child, 'type'));
  return parser ? parser.parse({ state: child, parserPlugins, previous }) : child;
}

/**
 * The last input and parsed children when a child that is the same object can
 * take its last parsed form: absolute placement, and the scale handed down the
 * same, in both parses.
 * @returns {{input: unknown[], parsed: object[]} | null}
 */
function reusableChildren(state, direction, previous) {
  if (direction !== 'absolute' || !previous) return null;
  const { input, parsed } = previous;
  if (!isObject(input) || !isObject(parsed) || directionOf(own(input, 'direction')) !== 'absolute') return null;
  if (own(input, 'scaleX') !== own(state, 'scaleX') || own(input, 'scaleY') !== own(state, 'scaleY')) return null;
  const lastInputs = own(input, 'children');
  if (!Array.isArray(lastInputs) || !Array.isArray(parsed.children) || lastInputs.length !== parsed.children.length) return null;
  return { input: lastInputs, parsed: parsed.children };
}

/**
 * The child as the parser may take it: a copy where the container's scale is
 * written into it, else the child itself (parsers never change their input).
 */
function scalable(state, input) {
  if (!input || typeof input !== 'object') return {};
  const scaled = has(state, 'scaleX') || has(state, 'scaleY') || has(input, 'scaleX') || has(input, 'scaleY');
  return scaled ? { ...input } : input;
}

// content size of every absolutely laid-out list of parsed children
const contentSizes = new WeakMap();

/** The content size of an absolutely laid-out list of parsed children, as last worked out. */
export const contentSizeOf = (children) => contentSizes.get(children);

/** Records the content size of such a list after its children were patched in place. */
export function setContentSize(children, width, height) {
  contentSizes.set(children, { width, height });
}

const rightEdge = (parsed) => sizeOf(parsed, 'x') + sizeOf(parsed, 'width');
const bottomEdge = (parsed) => sizeOf(parsed, 'y') + sizeOf(parsed, 'height');

/**
 * Absolute layout that hands on the last parsed form of every child that is
 * the same object as at its place last time. The content size is carried over
 * from the last layout while no child that left or changed could have set it,
 * so unchanged children are not looked at.
 */
function layoutReusing(state, inputs, parserPlugins, reusable) {
  const last = contentSizes.get(reusable.parsed);
  let carried = last !== undefined && inputs.length >= reusable.parsed.length;
  let contentWidth = carried ? last.width : 0;
  let contentHeight = carried ? last.height : 0;
  // with a change note on the inputs, the places it names are the only ones to look at
  const noted = inputs.length === reusable.parsed.length ? changeOf(inputs, reusable.input) : undefined;
  const children = noted === undefined ? new Array(inputs.length) : reusable.parsed.slice();
  const count = noted === undefined ? inputs.length : noted.places.length;
  const places = noted === undefined ? null : [];
  const keys = [];
  for (let n = 0; n < count; n += 1) {
    const index = noted === undefined ? n : noted.places[n];
    const input = inputs[index];
    const lastInput = reusable.input[index];
    if (lastInput === input) {
      children[index] = reusable.parsed[index];
      continue;
    }
    const lastParsed = reusable.parsed[index];
    const same = isObject(lastInput) && isObject(input) && own(lastInput, 'id') === own(input, 'id');
    const hint = same ? { input: lastInput, parsed: lastParsed, changed: noted?.keys?.[n] ?? null } : undefined;
    const parsed = parseChild(state, scalable(state, input), parserPlugins, hint);
    children[index] = parsed;
    if (parsed === lastParsed) continue;
    if (places !== null) {
      places.push(index);
      keys.push(hint?.differing ?? null);
    }
    if (carried && lastParsed !== undefined && (rightEdge(lastParsed) >= last.width || bottomEdge(lastParsed) >= last.height)) carried = false;
    contentWidth = Math.max(contentWidth, rightEdge(parsed));
    contentHeight = Math.max(contentHeight, bottomEdge(parsed));
  }
  if (!carried) {
    contentWidth = 0;
    contentHeight = 0;
    for (const parsed of children) {
      contentWidth = Math.max(contentWidth, rightEdge(parsed));
      contentHeight = Math.max(contentHeight, bottomEdge(parsed));
    }
  }
  contentSizes.set(children, { width: contentWidth, height: contentHeight });
  if (places === null) noteNewPlaces(children, reusable.parsed);
  else noteChange(children, reusable.parsed, places, keys);
  return { children, contentWidth, contentHeight };
}

/** @param {{state: object, parserPlugins: object[], previous?: {input: object, parsed: object}}} args */
export function parseContainer({ state, parserPlugins = [], previous }) {
  if (has(state, 'gap')) fail('Input Error: container.gap is no longer supported. Use gapX and gapY.');
  const { children, contentWidth, contentHeight } = layoutChildren(state, parserPlugins, previous);
  const sized = { ...state };
  for (const [key, content] of [['width', contentWidth], ['height', contentHeight]]) {
    if (own(state, key) === undefined || own(state, key) === 0) delete sized[key];
    else sized[key] = state[key];
    if (!has(sized, key)) sized[key] = content;
  }
  const parsed = parseCommonAttributes(sized);
  parsed.children = children;
  parsed.direction = directionOf(own(state, 'direction'));
  parsed.gapX = numberOr(own(state, 'gapX'), 0);
  parsed.gapY = numberOr(own(state, 'gapY'), 0);
  parsed.scroll = own(state, 'scroll') === true;
  if (own(state, 'anchorToBottom')) parsed.anchorToBottom = true;
  if (has(state, 'scrollbar')) parsed.scrollbar = copyData(state.scrollbar);
  if (has(state, 'blur')) parsed.blur = validateBlur(state.blur);
  parsed.rotation = numberOr(own(state, 'rotation'), 0);
  for (const key of ['rightClick', 'scrollUp', 'scrollDown']) if (has(state, key)) parsed[key] = state[key];
  return parsed;
}

/** Largest right and bottom edge among laid-out children. */
export function contentSize(children) {
  let width = 0;
  let height = 0;
  for (const child of children ?? []) {
    width = Math.max(width, sizeOf(child, 'x') + sizeOf(child, 'width'));
    height = Math.max(height, sizeOf(child, 'y') + sizeOf(child, 'height'));
  }
  return { width, height };
}

const AT_END = 0.5;
const clamp = (value, min, max) => Math.min(max, Math.max(min, value));

/**
 * Viewport geometry and the initial offsets (captured offsets of a viewport
 * being rebuilt, or none). An offset within 0.5 of its minimum counts as at
 * the end, which keeps an anchored viewport following growing content.
 * @param {{width: number, height: number, anchorToBottom?: boolean}} element
 * @param {{width: number, height: number}} content
 * @param {{x?: number, y?: number} | null} captured
 */
export function viewportGeometry(element, content, captured = null) {
  const hasVerticalOverflow = element.height > 0 && content.height > element.height;
  const hasHorizontalOverflow = element.width > 0 && content.width > element.width;
  const viewportWidth = element.width > 0 ? element.width : content.width;
  const viewportHeight = element.height > 0 ? element.height : content.height;
  const minScrollX = hasHorizontalOverflow ? -(content.width - viewportWidth) : 0;
  const minScrollY = hasVerticalOverflow ? -(content.height - viewportHeight) : 0;
  const initial = (overflow, min, previous, previousAtEnd) => {
    if (!overflow) return 0;
    if (element.anchorToBottom && (!isFiniteNumber(previous) || previousAtEnd)) return min;
    if (isFiniteNumber(previous)) return clamp(previous, min, 0);
    return 0;
  };
  return {
    totalWidth: content.width,
    totalHeight: content.height,
    viewportWidth,
    viewportHeight,
    hasHorizontalOverflow,
    hasVerticalOverflow,
    minScrollX,
    minScrollY,
    scrollXOffset: initial(hasHorizontalOverflow, minScrollX, captured?.x, captured?.atEndX),
    scrollYOffset: initial(hasVerticalOverflow, minScrollY, captured?.y, captured?.atEndY),
  };
}

/** The offsets of a viewport about to be rebuilt, each noting whether it was at the end of its own range. */
export function captureOffsets(controller) {
  if (!controller) return null;
  return {
    x: controller.scrollXOffset,
    y: controller.scrollYOffset,
    atEndX: Math.abs(controller.scrollXOffset - controller.minScrollX) <= AT_END,
    atEndY: Math.abs(controller.scrollYOffset - controller.minScrollY) <= AT_END,
  };
}

/** Clamps requested offsets into the viewport's range (0 on an axis without overflow). */
export function clampOffsets(geometry, { x, y }) {
  return {
    x: geometry.hasHorizontalOverflow ? clamp(x, geometry.minScrollX, 0) : 0,
    y: geometry.hasVerticalOverflow ? clamp(y, geometry.minScrollY, 0) : 0,
  };
}

/**
 * New offsets for a wheel over an interactive viewport. Shift turns a purely
 * vertical wheel sideways.
 */
export function wheelOffsets(geometry, offsets, { deltaX = 0, deltaY = 0, shiftKey = false }) {
  let { x, y } = offsets;
  const sideways = shiftKey && !deltaX && deltaY;
  if (geometry.hasVerticalOverflow && deltaY && !sideways) y -= deltaY;
  const dx = deltaX || (sideways ? deltaY : 0);
  if (geometry.hasHorizontalOverflow && dx) x -= dx;
  return clampOffsets(geometry, { x, y });
}

const box = (x, y, width, height) => ({ x, y, width, height, shown: width > 0 && height > 0 });

/**
 * Vertical scrollbar layout in the bar's own coordinates.
 * @param {object} config  the `vertical` part of `scrollbar`
 * @param {object} controller  viewport geometry with the current `scrollYOffset`
 * @param {boolean} scroll  the element scrolls (a bar is never shown for anchoring alone)
 */
export function scrollbarLayout(config, controller, scroll) {
  const t = Math.max(numberOr(config?.thickness, 0), 0);
  const sizeOfButton = (button) => (button ? Math.max(numberOr(button.size, t), 0) : 0);
  const s = sizeOfButton(config?.startButton);
  const e = sizeOfButton(config?.endButton);
  const { viewportWidth, viewportHeight, totalHeight, minScrollY, scrollYOffset } = controller;
  const p = Math.max(viewportHeight - s - e, 0);
  const minimum = Math.min(24, p);
  let thumb = 0;
  if (p > 0) {
    const given = config?.thumb?.length;
    if (typeof given === 'number' && !Number.isNaN(given)) thumb = clamp(given, 0, p);
    else thumb = clamp(totalHeight === 0 ? p : Math.round((viewportHeight / totalHeight) * p), minimum, p);
  }
  const ratio = minScrollY === 0 ? 0 : clamp(scrollYOffset / minScrollY, 0, 1);
  return {
    visible: controller.hasVerticalOverflow && scroll && t > 0 && viewportHeight > 0,
    root: { x: Math.max(viewportWidth - t, 0), y: 0 },
    track: box(0, s, t, p),
    thumb: box(0, s + (p - thumb) * ratio, t, thumb),
    startButton: config?.startButton ? box(0, 0, t, s) : null,
    endButton: config?.endButton ? box(0, viewportHeight - e, t, e) : null,
    trackLength: p,
    thumbLength: thumb,
  };
}

/** Offset y for a thumb whose top is at `thumbTop` (bar coordinates). */
export function offsetForThumb(layout, controller, thumbTop) {
  const free = layout.trackLength - layout.thumbLength;
  if (free <= 0 || !controller.hasVerticalOverflow) return 0;
  const top = clamp(thumbTop, layout.track.y, layout.track.y + free);
  return (controller.minScrollY * (top - layout.track.y)) / free + 0;
}

/** Scroll step of a scrollbar button (default 24, at least 0). */
export const buttonStep = (button) => Math.max(numberOr(button?.step, 24), 0);
