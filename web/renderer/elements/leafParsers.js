// Parsed forms of the leaf elements `rect`, `sprite` and `video`: the common
// attributes plus each type's own, with defaults. No display library here, so
// the parsers run (and are tested) anywhere.

import { movedOnly, parseCommonAttributes } from '../state/commonAttributes.js';
import { validateBlur } from '../state/blur.js';
import { has, isFiniteNumber, own } from '../state/shape.js';

function copyPresent(parsed, element, keys) {
  for (const key of keys) if (has(element, key)) parsed[key] = element[key];
  return parsed;
}

const rotationOf = (element) => (isFiniteNumber(own(element, 'rotation')) ? element.rotation : 0);

/** @param {{state: object, previous?: {input: object, parsed: object}}} args */
export function parseRect({ state, previous }) {
  const moved = movedOnly(state, previous);
  if (moved !== undefined) return moved;
  const parsed = parseCommonAttributes(state);
  if (has(state, 'fill')) parsed.fill = state.fill;
  const border = own(state, 'border');
  if (border && isFiniteNumber(own(border, 'width')) && border.width > 0) {
    parsed.border = {
      width: border.width,
      color: has(border, 'color') ? border.color : 'black',
      alpha: isFiniteNumber(own(border, 'alpha')) ? border.alpha : 1,
    };
  }
  copyPresent(parsed, state, ['scaleX', 'scaleY']);
  parsed.rotation = rotationOf(state);
  return copyPresent(parsed, state, ['rightClick', 'scrollUp', 'scrollDown', 'drag']);
}

/** @param {{state: object, previous?: {input: object, parsed: object}}} args */
export function parseSprite({ state, previous }) {
  const moved = movedOnly(state, previous);
  if (moved !== undefined) return moved;
  const parsed = parseCommonAttributes(state);
  parsed.src = typeof own(state, 'src') === 'string' ? state.src : '';
  parsed.rotation = rotationOf(state);
  if (has(state, 'blur')) parsed.blur = validateBlur(state.blur);
  return copyPresent(parsed, state, ['rightClick', 'scrollUp', 'scrollDown']);
}

/** @param {{state: object}} args */
export function parseVideo({ state }) {
  const parsed = parseCommonAttributes(state);
  parsed.src = own(state, 'src');
  parsed.volume = isFiniteNumber(own(state, 'volume')) ? state.volume : 100;
  parsed.loop = own(state, 'loop') === true;
  if (has(state, 'blur')) parsed.blur = validateBlur(state.blur);
  return parsed;
}

/**
 * The texture key a sprite shows: right-press, then press, then hover looks
 * (each only when its configuration has a `src`), else the base picture.
 * @param {{src: string, hover?: object, click?: object, rightClick?: object}} element
 * @param {{hovered: boolean, pressed: boolean, rightPressed: boolean}} state  inherited states included
 */
export function spriteLook(element, { hovered, pressed, rightPressed }) {
  const srcOf = (config) => (config && typeof config.src === 'string' && config.src !== '' ? config.src : null);
  if (rightPressed && srcOf(element.rightClick)) return element.rightClick.src;
  if (pressed && srcOf(element.click)) return element.click.src;
  if (hovered && srcOf(element.hover)) return element.hover.src;
  return element.src;
}
