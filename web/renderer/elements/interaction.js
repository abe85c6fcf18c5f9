// Pointer interaction shared by the drawn element types: raising configured
// events, the inherited hover/press state receivers containers broadcast to,
// and the teardown every re-configuration and destruction runs first.

import { Rectangle } from 'pixi.js';
import { createEventPayload } from '../state/eventPayload.js';
import { roundHalfUp } from '../state/round.js';

const SCROLL_CLEANUP = Symbol('quillGraphics.scrollCleanup');
/** Set on a native wheel event once one element has answered it. */
export const SCROLL_HANDLED = '__tslnScrollHandled';

/** Receiver keys shared by every copy of the renderer in one page. */
export const INHERITED_KEYS = Object.freeze({
  hover: Symbol.for('quillGraphics.setInheritedHover'),
  press: Symbol.for('quillGraphics.setInheritedPress'),
  rightPress: Symbol.for('quillGraphics.setInheritedRightPress'),
});
export const TREE_FLAGS = Object.freeze({
  hover: Symbol.for('quillGraphics.treeInheritedHoverActive'),
  press: Symbol.for('quillGraphics.treeInheritedPressActive'),
  rightPress: Symbol.for('quillGraphics.treeInheritedRightPressActive'),
});

const POINTER_EVENTS = [
  'pointerover', 'pointerout', 'pointerdown', 'pointerupoutside', 'pointerup', 'rightdown', 'rightclick', 'rightup',
  'rightupoutside', 'wheel', 'globalpointermove',
];

/** Raises `name` when the configuration has a payload (element events). */
export function raise(eventHandler, name, id, config, extra = {}) {
  if (!config || config.payload === undefined) return;
  eventHandler?.(name, createEventPayload({ id, ...extra }, config.payload));
}

/**
 * Plays a configured `soundSrc` once as a direct sound of the application's
 * audio stage (id "{kind}-{now ms}"); the click sound at `soundVolume` / 100.
 * @param {{audioStage?: {add: Function}} | undefined} app
 * @param {'hover' | 'click' | 'rightClick'} kind
 */
export function playInteractionSound(app, kind, config) {
  const src = config?.soundSrc;
  const stage = app?.audioStage;
  if (!src || !stage) return;
  const sound = { id: `${kind}-${Date.now()}`, src, loop: false };
  if (kind === 'click') {
    const level = Number(config.soundVolume ?? 100);
    sound.volume = Math.min(100, Math.max(0, Number.isFinite(level) ? level : 100)) / 100;
  }
  stage.add(sound);
}

/** Raises `name` whenever the configuration is present (drag events). */
export function raiseAlways(eventHandler, name, id, config, extra = {}) {
  if (!config) return;
  eventHandler?.(name, createEventPayload({ id, ...extra }, config.payload ?? {}));
}

/**
 * Installs the three inherited-state receivers; `onChange` runs whenever an
 * effective state (direct or inherited) changes.
 */
export function installStateReceivers(object, onChange) {
  const sources = { hover: new Set(), press: new Set(), rightPress: new Set() };
  for (const kind of Object.keys(INHERITED_KEYS)) {
    object[INHERITED_KEYS[kind]] = (source, active) => {
      const before = sources[kind].size > 0;
      if (active) sources[kind].add(source);
      else sources[kind].delete(source);
      if (before !== sources[kind].size > 0) onChange();
    };
  }
  return (kind) => sources[kind].size > 0;
}

/**
 * Wheel scrolling for elements with `scrollUp`/`scrollDown`. Pointer events
 * reach the innermost object first, and the marker on the native event lets
 * one wheel raise at most one scroll event on the whole stage. The canvas
 * listener catches wheels the display library does not route while the
 * pointer is inside.
 * @param {object} object
 * @param {{id: string, scrollUp?: object, scrollDown?: object}} element
 * @param {Function} eventHandler
 * @param {HTMLCanvasElement | undefined} canvas
 * @param {{width?: number, height?: number}} [size]  rectangles pass theirs as hit area
 */
export function installWheelScrolling(object, element, eventHandler, canvas, size = {}) {
  const { id, scrollUp, scrollDown } = element;
  if (!scrollUp && !scrollDown) return;
  object.eventMode = 'static';
  const setsHitArea = Number.isFinite(size.width) && size.width > 0 && Number.isFinite(size.height) && size.height > 0;
  if (setsHitArea) object.hitArea = new Rectangle(0, 0, roundHalfUp(size.width), roundHalfUp(size.height));
  let inside = false;
  const handle = (native) => {
    if (!native || native[SCROLL_HANDLED]) return;
    native[SCROLL_HANDLED] = true;
    if (native.deltaY < 0) raise(eventHandler, 'scrollUp', id, scrollUp);
    else if (native.deltaY > 0) raise(eventHandler, 'scrollDown', id, scrollDown);
  };
  object.on('pointerover', () => { inside = true; });
  object.on('pointerout', () => { inside = false; });
  object.on('wheel', (event) => {
    event.preventDefault?.();
    handle(event.nativeEvent);
  });
  const onCanvasWheel = (event) => {
    if (!inside) return;
    event.preventDefault();
    handle(event);
  };
  canvas?.addEventListener('wheel', onCanvasWheel, { passive: false });
  object[SCROLL_CLEANUP] = () => {
    canvas?.removeEventListener('wheel', onCanvasWheel);
    if (setsHitArea) object.hitArea = null;
  };
}

/** Removes listeners, receivers and interactivity before re-configuring or destroying. */
export function teardownInteraction(object) {
  object[SCROLL_CLEANUP]?.();
  delete object[SCROLL_CLEANUP];
  for (const name of POINTER_EVENTS) object.removeAllListeners?.(name);
  for (const key of Object.values(INHERITED_KEYS)) delete object[key];
  object.cursor = 'auto';
  object.eventMode = 'auto';
}
