// Shortcut strings and key codes as the keyboard bindings see them: a string
// splits into alternatives (commas may be keys themselves), names map to codes
// through hotkeys-js's own tables so matching agrees with the library.

import hotkeys from 'hotkeys-js';
import { isObject, own } from '../state/shape.js';

const META = 91;
const metaAlias = (code) => (code === 93 || code === 224 ? META : code);
const MODIFIER_CODES = new Set(Object.values(hotkeys.modifier).map(metaAlias));

/** Code of a key name, or undefined when the name is not a key. */
export function keyCodeOf(name) {
  if (typeof name !== 'string' || name === '') return undefined;
  const lower = name.toLowerCase();
  const mapped = own(hotkeys.modifier, lower) ?? own(hotkeys.keyMap, lower);
  if (mapped !== undefined) return metaAlias(mapped);
  if ([...name].length === 1) return metaAlias(name.toUpperCase().charCodeAt(0));
  return undefined;
}

export const isModifierCode = (code) => MODIFIER_CODES.has(code);

/** Key code of a keyboard event (letters by their physical key). */
export function eventKeyCode(event) {
  let code = [event.keyCode, event.which, event.charCode].find((c) => typeof c === 'number' && c > 0);
  const letter = /^Key([A-Z])$/.exec(event.code ?? '');
  if (letter) code = letter[1].charCodeAt(0);
  if (code !== undefined) return metaAlias(code);
  return keyCodeOf(event.key);
}

/** Pieces of a shortcut string; an empty piece is the comma key of the piece before it. */
export function splitShortcut(text) {
  const pieces = String(text).replace(/\s/g, '').split(',');
  for (let i = pieces.length - 1; i >= 0; i -= 1) {
    if (pieces[i] !== '') continue;
    pieces.splice(i, 1);
    if (i > 0) pieces[i - 1] += ',';
  }
  return pieces.filter((piece) => piece !== '');
}

/**
 * Alternatives of a shortcut string.
 * @returns {{shortcut: string, codes: number[], modifierOnly: boolean}[]}
 */
export function parseShortcut(text) {
  const alternatives = [];
  for (const shortcut of splitShortcut(text)) {
    // "ctrl+," splits into "ctrl" and ","; a "+" inside a token is never a key here
    const codes = [...new Set(shortcut.split('+').map(keyCodeOf).filter((c) => c !== undefined))];
    if (codes.length === 0) continue;
    alternatives.push({ shortcut, codes, modifierOnly: codes.every(isModifierCode) });
  }
  return alternatives;
}

/** Binding map with only well-formed phases: {shortcut: {keydown?: {payload}, keyup?: {payload}}}. */
export function normaliseBindings(map) {
  const out = {};
  if (!isObject(map)) return out;
  for (const shortcut of Object.keys(map)) {
    const binding = map[shortcut];
    if (!isObject(binding)) continue;
    const phases = {};
    for (const phase of ['keydown', 'keyup']) {
      const value = own(binding, phase);
      if (!isObject(value)) continue;
      phases[phase] = { payload: isObject(own(value, 'payload')) ? value.payload : {} };
    }
    if (phases.keydown || phases.keyup) out[shortcut] = phases;
  }
  return out;
}
