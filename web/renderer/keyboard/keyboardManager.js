// Keyboard bindings of one renderer: hotkeys-js matches the shortcuts; this
// manager re-binds only what changed between renders, pairs each press with
// its release, and handles modifier-only shortcuts (holding Ctrl) through
// its own listeners, since a held modifier alone is not a hotkeys-js press.

import hotkeys from 'hotkeys-js';
import { deepEqual } from '../core/deepEqual.js';
import { createEventPayload } from '../state/eventPayload.js';
import { isObject } from '../state/shape.js';
import { eventKeyCode, normaliseBindings, parseShortcut } from './shortcuts.js';

const entryKey = (shortcut, alternative) => `${shortcut}\u0000${alternative.shortcut}`;

/**
 * @param {(name: string, detail: object) => void} eventHandler
 * @param {{hotkeys?: Function, document?: Document, window?: Window}} [env]
 */
export function createKeyboardManager(eventHandler, env = {}) {
  const keys = env.hotkeys ?? hotkeys;
  const doc = env.document ?? globalThis.document;
  const win = env.window ?? globalThis.window;
  const bindings = new Map(); // shortcut → phases
  const alternatives = new Map(); // shortcut → parsed alternatives
  const methods = new Map(); // shortcut → the function bound with hotkeys-js
  const armed = new Map(); // entry key → {shortcut, codes}
  const held = new Map(); // entry key → codes of a held modifier-only alternative
  const heldCodes = new Set();

  const raise = (name, shortcut) => {
    const phase = bindings.get(shortcut)?.[name];
    if (phase) eventHandler?.(name, createEventPayload({ key: shortcut }, phase.payload));
  };

  function arm(shortcut, alternative) {
    if (!bindings.get(shortcut)?.keyup) return;
    armed.set(entryKey(shortcut, alternative), { shortcut, codes: alternative.codes });
  }

  function press(shortcut, alternative) {
    const key = entryKey(shortcut, alternative);
    if (alternative.modifierOnly) {
      const already = held.has(key);
      held.set(key, alternative.codes);
      arm(shortcut, alternative);
      if (!already) raise('keydown', shortcut);
      return;
    }
    arm(shortcut, alternative);
    raise('keydown', shortcut);
  }

  function forgetEntries(shortcut) {
    const prefix = `${shortcut}\u0000`;
    for (const map of [armed, held]) for (const key of [...map.keys()]) if (key.startsWith(prefix)) map.delete(key);
  }

  function unbind(shortcut) {
    const method = methods.get(shortcut);
    if (method) keys.unbind(shortcut, 'all', method);
    methods.delete(shortcut);
  }

  function bind(shortcut) {
    forgetEntries(shortcut);
    const list = parseShortcut(shortcut);
    alternatives.set(shortcut, list);
    const method = (event, handler) => {
      const fired = handler?.shortcut ?? handler?.key;
      const alternative = list.find((a) => a.shortcut === fired) ?? list[0];
      if (alternative) press(shortcut, alternative);
    };
    methods.set(shortcut, method);
    keys(shortcut, { keydown: true, scope: 'all' }, method);
  }

  const onKeyDown = (event) => {
    if (typeof keys.filter === 'function' && !keys.filter(event)) return;
    const code = eventKeyCode(event);
    if (code === undefined) return;
    heldCodes.add(code);
    for (const [shortcut, list] of alternatives) {
      for (const alternative of list) {
        if (alternative.modifierOnly && alternative.codes.every((c) => heldCodes.has(c))) press(shortcut, alternative);
      }
    }
  };
  const onKeyUp = (event) => {
    const code = eventKeyCode(event);
    if (code === undefined) return;
    for (const [key, entry] of [...armed]) {
      if (!entry.codes.includes(code)) continue;
      armed.delete(key);
      raise('keyup', entry.shortcut);
    }
    for (const [key, codes] of [...held]) if (codes.includes(code)) held.delete(key);
    heldCodes.delete(code);
  };
  const onBlur = () => {
    armed.clear();
    held.clear();
    heldCodes.clear();
  };
  doc?.addEventListener('keydown', onKeyDown);
  doc?.addEventListener('keyup', onKeyUp);
  win?.addEventListener('blur', onBlur);

  return {
    /** Applies the bindings of a render; unchanged shortcuts keep their armed releases. */
    registerHotkeys(map) {
      if (!isObject(map)) return;
      const next = normaliseBindings(map);
      const toBind = [];
      for (const shortcut of [...bindings.keys()]) {
        if (Object.hasOwn(next, shortcut)) continue;
        unbind(shortcut);
        forgetEntries(shortcut);
        bindings.delete(shortcut);
        alternatives.delete(shortcut);
      }
      for (const [shortcut, phases] of Object.entries(next)) {
        if (!bindings.has(shortcut)) toBind.push(shortcut);
        else if (!deepEqual(bindings.get(shortcut), phases)) {
          unbind(shortcut);
          toBind.push(shortcut);
        }
        bindings.set(shortcut, phases);
      }
      toBind.forEach(bind);
    },
    destroy() {
      doc?.removeEventListener('keydown', onKeyDown);
      doc?.removeEventListener('keyup', onKeyUp);
      win?.removeEventListener('blur', onBlur);
      for (const shortcut of [...methods.keys()]) unbind(shortcut);
      bindings.clear();
      alternatives.clear();
      onBlur();
    },
  };
}
