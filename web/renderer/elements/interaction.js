// Pointer interaction shared by the drawn element types: raising configured
// events, the inherited hover/press state receivers containers broadcast to,
// and the teardown every re-configuration and destruction runs first.

import { createEventPayload } from '../state/eventPayload.js';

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

/** Removes listeners, receivers and interactivity before re-configuring or destroying. */
export function teardownInteraction(object) {
  for (const name of POINTER_EVENTS) object.removeAllListeners?.(name);
  for (const key of Object.values(INHERITED_KEYS)) delete object[key];
  object.cursor = 'auto';
  object.eventMode = 'auto';
}
