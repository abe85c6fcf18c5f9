// The attributes every element type shares (all but `particles`): their checks
// in a fixed order (size, type, id, filters) and their parsed form, in which
// (x, y) is the element's top-left corner after scale and anchor.
//
// Sizes: `container`, `text` and `text-revealing` may leave `width`/`height`
// out and measure themselves; their parsers pass the measured (unscaled) size
// in `measured`. A size that is present must still be a number.

import { COMPUTED_SIZE_TYPES, ELEMENT_TYPES, FILTER_ELEMENT_TYPES } from './elementTypes.js';
import { roundHalfUp } from './round.js';
import { validateFilters } from './shader.js';
import { fail, has, isFiniteNumber, isNonEmptyString, isObject, own } from './shape.js';

const TYPE_MESSAGE = `Input Error: Type must be one of ${ELEMENT_TYPES.join(', ')}`;

const SIZE_KEYS = ['width', 'height'];

const numberOr = (value, fallback) => (isFiniteNumber(value) ? value : fallback);

/**
 * Runs the shared checks in order and returns the validated filters (or undefined).
 * @param {object} element
 */
export function validateCommonAttributes(element) {
  const source = isObject(element) ? element : {};
  const type = own(source, 'type');
  const mayMeasure = COMPUTED_SIZE_TYPES.includes(type);
  for (const key of SIZE_KEYS) {
    const value = own(source, key);
    if (value === undefined && mayMeasure) continue;
    if (!isFiniteNumber(value)) fail('Input Error: Width or height is missing');
  }
  if (!ELEMENT_TYPES.includes(type)) fail(TYPE_MESSAGE);
  if (!isNonEmptyString(own(source, 'id'))) fail('Input Error: Id is missing');
  if (!has(source, 'filters')) return undefined;
  if (!FILTER_ELEMENT_TYPES.includes(type)) fail(`Input Error: filters are not supported on ${type} elements`);
  return validateFilters(source.filters);
}

// A container's scale applies to its children, not to its own size.
const scaledAlong = (type, size, scale) => (type !== 'container' && isFiniteNumber(scale) && scale !== 0 ? size * scale : size);
const scaledSize = (element, size, scaleKey) => scaledAlong(own(element, 'type'), size, own(element, scaleKey));

/** The parsed top-left coordinate on one axis, from the scaled size along it. */
const cornerOf = (element, axis, scaled, anchor) => roundHalfUp(numberOr(own(element, axis), 0) - scaled * anchor);

/**
 * The parsed corner on one axis (`x` or `y`) of an element of `type` whose
 * unscaled size along it is `size`, placed as `parseCommonAttributes` places
 * it: for the patch of a frame that moves an element without parsing it
 * again. The axis must be an own key of the element holding a number (the
 * hand-over's notes name own keys only).
 */
export function cornerAlong(element, axis, size, type) {
  const isX = axis === 'x';
  // named reads, confirmed as own only when present: the same answers as `own`, at a frame's pace
  const scale = present(element, isX ? 'scaleX' : 'scaleY', isX ? element.scaleX : element.scaleY);
  const anchor = present(element, isX ? 'anchorX' : 'anchorY', isX ? element.anchorX : element.anchorY);
  return roundHalfUp((isX ? element.x : element.y) - scaledAlong(type, size, scale) * numberOr(anchor, 0));
}

const present = (element, key, value) => (value !== undefined && Object.hasOwn(element, key) ? value : undefined);

const X = Object.freeze(['x']);
const Y = Object.freeze(['y']);
const XY = Object.freeze(['x', 'y']);

/**
 * The parsed form of a fixed-size element (`width` and `height` given) that
 * differs from the last input in `x` or `y` only (`previous.changed`, from
 * the hand-over's change note, names the keys that may differ): the last parsed
 * form with its corner moved, or that form itself when the corner stays; the
 * other fields came from inputs that are the same objects, so they stand as
 * validated. Undefined when that does not hold (then it is parsed in full).
 * Only for types in which x and y reach the parsed form through the corner alone.
 * A moved copy's differing keys are left in `previous.differing` (exactly
 * those, for the diff to use without comparing).
 * @param {object} element
 * @param {{input: object, parsed: object, changed?: string[] | null, differing?: string[]} | undefined} previous
 */
export function movedOnly(element, previous) {
  const changed = previous?.changed;
  if (changed === undefined || changed === null) return undefined;
  for (let i = 0; i < changed.length; i += 1) if (changed[i] !== 'x' && changed[i] !== 'y') return undefined;
  const width = own(element, 'width');
  const height = own(element, 'height');
  if (!isFiniteNumber(width) || !isFiniteNumber(height)) return undefined;
  const last = previous.parsed;
  const x = cornerOf(element, 'x', scaledSize(element, width, 'scaleX'), numberOr(own(element, 'anchorX'), 0));
  const y = cornerOf(element, 'y', scaledSize(element, height, 'scaleY'), numberOr(own(element, 'anchorY'), 0));
  const movedX = x !== last.x;
  const movedY = y !== last.y;
  if (!movedX && !movedY) return last;
  const parsed = { ...last };
  parsed.x = x;
  parsed.y = y;
  previous.differing = movedX ? (movedY ? XY : X) : Y;
  return parsed;
}

/**
 * Scaled size, top-left position and origin of an element whose unscaled size
 * is known.
 * @param {object} element
 * @param {number} width   unscaled width
 * @param {number} height  unscaled height
 */
export function placeElement(element, width, height) {
  const w = scaledSize(element, width, 'scaleX');
  const h = scaledSize(element, height, 'scaleY');
  const anchorX = numberOr(own(element, 'anchorX'), 0);
  const anchorY = numberOr(own(element, 'anchorY'), 0);
  const originX = own(element, 'originX');
  const originY = own(element, 'originY');
  return {
    width: roundHalfUp(w),
    height: roundHalfUp(h),
    x: cornerOf(element, 'x', w, anchorX),
    y: cornerOf(element, 'y', h, anchorY),
    originX: roundHalfUp(isFiniteNumber(originX) ? originX : w * anchorX),
    originY: roundHalfUp(isFiniteNumber(originY) ? originY : h * anchorY),
  };
}

/**
 * The common part of a parsed element. Throws the first failing check.
 * @param {object} element  the input element (never changed)
 * @param {{width?: number, height?: number}} [measured]  unscaled size a
 *   self-measuring type computed, used where the input gives none
 */
export function parseCommonAttributes(element, measured = {}) {
  const filters = validateCommonAttributes(element);
  const width = numberOr(own(element, 'width'), measured.width ?? 0);
  const height = numberOr(own(element, 'height'), measured.height ?? 0);
  const place = placeElement(element, width, height);
  // one literal of fixed shape: every parsed element starts alike
  const parsed = {
    id: element.id,
    type: element.type,
    width: place.width,
    height: place.height,
    x: place.x,
    y: place.y,
    originX: place.originX,
    originY: place.originY,
    alpha: numberOr(own(element, 'alpha'), 1),
  };
  if (has(element, 'hover')) parsed.hover = element.hover;
  if (has(element, 'click')) parsed.click = element.click;
  if (filters !== undefined) parsed.filters = filters;
  return parsed;
}
