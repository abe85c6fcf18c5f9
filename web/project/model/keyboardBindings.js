// A control's keyboard maps turned into the binding form the renderer's
// keyboard input expects, and the key names it understands.
import { cloneJson, defineOwn, isPlainObject } from './plainValues.js';
import { getPayloadActions } from './lineActions.js';

export const KEYBOARD_KEY_OPTIONS = Object.freeze([
  ['enter', 'Enter'], ['space', 'Space'], ['esc', 'Escape'], ['ctrl', 'Ctrl'],
  ['left', 'Left Arrow'], ['right', 'Right Arrow'], ['up', 'Up Arrow'], ['down', 'Down Arrow'],
].map(([value, label]) => Object.freeze({ value, label })));

export const KEYBOARD_KEY_LABELS = Object.freeze(Object.fromEntries(KEYBOARD_KEY_OPTIONS.map((o) => [o.value, o.label])));

export const KEYBOARD_KEY_ALIASES = Object.freeze({
  enter: 'enter', space: 'space', esc: 'escape', escape: 'escape', ctrl: 'ctrl', control: 'ctrl',
  left: 'arrowleft', arrowleft: 'arrowleft', right: 'arrowright', arrowright: 'arrowright',
  up: 'arrowup', arrowup: 'arrowup', down: 'arrowdown', arrowdown: 'arrowdown',
});

/** The renderer's name of a key; names without an alias stay as they are. */
export function normalizeKeyboardKey(key) {
  return Object.hasOwn(KEYBOARD_KEY_ALIASES, key) ? KEYBOARD_KEY_ALIASES[key] : key;
}

/** Normalised key → {actions}. */
export function buildKeyboardActionsMap(keyMap) {
  const out = {};
  if (!isPlainObject(keyMap)) return out;
  for (const [key, binding] of Object.entries(keyMap)) defineOwn(out, normalizeKeyboardKey(key), { actions: cloneJson(getPayloadActions(binding)) });
  return out;
}

function payloadOf(binding) {
  if (isPlainObject(binding?.payload)) return cloneJson(binding.payload);
  if (isPlainObject(binding?.actions)) return { actions: cloneJson(binding.actions) };
  return { actions: getPayloadActions(binding) };
}

/** Normalised key → {keydown?: {payload}, keyup?: {payload}, actions?}. */
export function buildControlKeyboardBindings(keydownMap, keyupMap) {
  const out = {};
  if (!isPlainObject(keydownMap) && !isPlainObject(keyupMap)) return out;
  const entry = (key) => {
    const name = normalizeKeyboardKey(key);
    if (!Object.hasOwn(out, name)) defineOwn(out, name, {});
    return out[name];
  };
  for (const [key, binding] of Object.entries(isPlainObject(keydownMap) ? keydownMap : {})) {
    const payload = payloadOf(binding);
    const target = entry(key);
    target.keydown = { payload };
    target.actions = cloneJson(payload.actions);
  }
  for (const [key, binding] of Object.entries(isPlainObject(keyupMap) ? keyupMap : {})) entry(key).keyup = { payload: payloadOf(binding) };
  return out;
}

function bindingPayload(binding) {
  if (isPlainObject(binding?.payload)) return binding.payload;
  if (isPlainObject(binding?.actions)) return { actions: binding.actions };
  return {};
}

/**
 * The render state with its global keyboard bindings normalised, or cleared
 * when they are disabled. The state itself comes back when there is nothing
 * to change.
 * @param {{renderState: object, enableGlobalKeyboardBindings?: boolean}} options
 */
export function applyKeyboardBindings({ renderState, enableGlobalKeyboardBindings = true }) {
  const keyboard = renderState?.global?.keyboard;
  if (!isPlainObject(keyboard)) return renderState;
  if (!enableGlobalKeyboardBindings) {
    const global = { ...renderState.global };
    delete global.keyboard;
    return { ...renderState, global };
  }
  const next = {};
  for (const [key, entry] of Object.entries(keyboard)) {
    const name = normalizeKeyboardKey(key);
    const bindings = {};
    if (isPlainObject(entry?.keydown)) bindings.keydown = { payload: bindingPayload(entry.keydown) };
    if (isPlainObject(entry?.keyup)) bindings.keyup = { payload: bindingPayload(entry.keyup) };
    if (!bindings.keydown && !bindings.keyup) bindings.keydown = { payload: bindingPayload(entry) };
    defineOwn(next, name, bindings);
  }
  return { ...renderState, global: { ...renderState.global, keyboard: next } };
}
