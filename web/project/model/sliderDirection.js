// Slider helpers: the direction switch of the layout editor and the variable
// id cleaning the compiler applies to a slider's updateVariable action.
//
// The switch remembers the look of the direction being left (bar and thumb
// images and the size) so that switching back restores it. That stash is
// kept beside the element, never on it: the element record refuses unknown
// keys, so the editor holds it in memory for as long as the element is open.
import { isPlainObject, itemsOf } from './plainValues.js';

const LOOK_FIELDS = Object.freeze(['barImageId', 'hoverBarImageId', 'thumbImageId', 'hoverThumbImageId', 'width', 'height']);

/** "vertical" for "vertical", else "horizontal". */
export function normalizeSliderDirection(value) {
  return value === 'vertical' ? 'vertical' : 'horizontal';
}

/**
 * The text without any character outside A-Z, a-z and 0-9, or the fallback
 * when nothing is left.
 */
export function sanitizeSliderVariableId(value, fallback = 'sliderUpdate') {
  const cleaned = typeof value === 'string' ? value.replace(/[^A-Za-z0-9]/g, '') : '';
  return cleaned || fallback;
}

const stashKey = (direction) => '_saved' + direction[0].toUpperCase() + direction.slice(1);

function findImageIdByName(images, ...names) {
  const items = itemsOf(images);
  for (const name of names) {
    const id = Object.keys(items).find((key) => isPlainObject(items[key]) && items[key].type === 'image' && items[key].name === name);
    if (id !== undefined) return id;
  }
  return undefined;
}

function lookOf(element) {
  const look = {};
  for (const field of LOOK_FIELDS) look[field] = element[field];
  return look;
}

function setOrDelete(target, field, value) {
  if (value === undefined) delete target[field];
  else target[field] = value;
}

/**
 * The slider direction switch.
 * @param {{current: object, next: object, value: unknown, images?: object, stash?: object}} change
 *   `current` the element before the edit, `next` the edited copy, `stash`
 *   the editor's remembered looks ({_savedHorizontal?, _savedVertical?}).
 * @returns {{element: object, stash: object}} the element (never carrying a
 *   stash key) and the new stash.
 */
export function switchSliderDirection({ current, next, value, images, stash = {} }) {
  const oldDirection = normalizeSliderDirection(current?.direction);
  const newDirection = normalizeSliderDirection(value);
  const element = { ...next };
  delete element._savedHorizontal;
  delete element._savedVertical;
  if (value === null) delete element.direction;
  else element.direction = newDirection;
  const base = isPlainObject(current) ? current : {};
  const nextStash = { ...stash, [stashKey(oldDirection)]: lookOf(base) };
  // a record left on the element by older data is read, but not kept there
  const saved = stash[stashKey(newDirection)] ?? base[stashKey(newDirection)];
  // staying in the same direction changes no look (and must not swap the size)
  if (oldDirection === newDirection) return { element, stash: nextStash };
  if (isPlainObject(saved)) {
    for (const field of LOOK_FIELDS) setOrDelete(element, field, saved[field]);
    return { element, stash: nextStash };
  }
  const vertical = newDirection === 'vertical';
  const lookup = {
    barImageId: [vertical ? 'slider_bar_vertical' : 'slider_bar'],
    hoverBarImageId: [vertical ? 'slider_bar_vertical_hover' : 'slider_bar_hover'],
    thumbImageId: ['slider_thumb'],
    hoverThumbImageId: ['slider_thumb_hover'],
  };
  for (const [field, names] of Object.entries(lookup)) {
    const found = findImageIdByName(images, ...names);
    setOrDelete(element, field, found ?? base[field]);
  }
  setOrDelete(element, 'width', base.height);
  setOrDelete(element, 'height', base.width);
  return { element, stash: nextStash };
}
