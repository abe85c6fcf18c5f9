// Validation and parsing of a whole render state without drawing: envelope,
// animations, audio, then each top-level element through the parser of its
// type. Parsers are the `parse` operations of the element plug-ins, given
// {state, parserPlugins, previous} so that containers can parse their children.
//
// With the last parse given as `previous` ({input, parsed}), an element that
// is the same object as the last input's element at its place is not parsed
// again: its last parsed form is handed on as it is, so that what did not
// change keeps its identity all the way to the diff. A changed element gets
// the last {input, parsed} of its id as its own `previous` (containers reuse
// their unchanged children through it). Inputs are never changed, so an
// object seen again means the same description.
//
// When the list carries a change note against the last input list, only the
// noted places are looked at, and each changed element's parser learns the
// keys that may differ (`previous.changed`). A parsed list of the same length as the last
// gets a note of its own naming the places whose parsed forms are new, so the
// diff after it walks those only; where a parser left the exact differing keys
// (`previous.differing`), the note carries them, so the diff need not compare.

import { validateAnimations } from './animations.js';
import { validateAudioState } from './audio.js';
import { checkEnvelope } from './envelope.js';
import { fail, isObject, own } from './shape.js';
import { changeOf, noteChange } from '../../values/changes.js';

/**
 * @typedef {{type: string, parse: (args: {state: object, parserPlugins: ParserPlugin[]}) => object}} ParserPlugin
 */

/**
 * Parser plug-in for a type, or undefined.
 * @param {ParserPlugin[]} parserPlugins
 * @param {unknown} type
 */
export function findParser(parserPlugins, type) {
  return parserPlugins.find((plugin) => plugin.type === type);
}

/**
 * Parses one element with the parser of its type.
 * @param {unknown} element
 * @param {ParserPlugin[]} parserPlugins
 */
export function parseElement(element, parserPlugins, previous) {
  const fields = isObject(element) ? element : {};
  const type = own(fields, 'type');
  const parser = findParser(parserPlugins, type);
  if (!parser) {
    const id = own(fields, 'id');
    fail(`No parser plugin found for element type: ${type} (id: ${id === undefined ? 'unknown' : id})`, 'no_parser_plugin');
  }
  return parser.parse({ state: element, parserPlugins, previous });
}

/**
 * Parses a list of elements, handing on the last parsed form of every element
 * that is the same object as the last input's at its place.
 * @param {unknown[]} inputs
 * @param {(input: unknown, previous: {input: object, parsed: object} | undefined) => object} parseOne
 * @param {{input: unknown[], parsed: object[]} | undefined} previous  the last inputs and their parsed forms
 * @returns {object[]}
 */
export function parseList(inputs, parseOne, previous) {
  const lastIn = previous?.input;
  const lastOut = previous?.parsed;
  const noted = lastIn === undefined ? undefined : changeOf(inputs, lastIn);
  if (noted !== undefined && lastOut.length === inputs.length) return parseNoted(inputs, noted, parseOne, lastIn, lastOut);
  const out = new Array(inputs.length);
  let byId = null;
  const hintOf = (input, i) => {
    if (lastIn === undefined || input === null || typeof input !== 'object') return undefined;
    const id = Object.hasOwn(input, 'id') ? input.id : undefined;
    let at = lastIn[i]?.id === id ? i : -1;
    if (at === -1 && id !== undefined) {
      byId ??= new Map(lastIn.map((e, k) => [e?.id, k]).reverse());
      at = byId.get(id) ?? -1;
    }
    return at === -1 ? undefined : { input: lastIn[at], parsed: lastOut[at] };
  };
  for (let i = 0; i < inputs.length; i += 1) {
    const input = inputs[i];
    out[i] = lastIn !== undefined && lastIn[i] === input ? lastOut[i] : parseOne(input, hintOf(input, i));
  }
  if (lastOut !== undefined) noteNewPlaces(out, lastOut);
  return out;
}

/** The inputs parsed at the noted places only; everywhere else they are the last inputs. */
function parseNoted(inputs, noted, parseOne, lastIn, lastOut) {
  const out = lastOut.slice();
  const places = [];
  const keys = [];
  for (let n = 0; n < noted.places.length; n += 1) {
    const i = noted.places[n];
    const input = inputs[i];
    const before = lastIn[i];
    if (input === before) continue;
    const same = isObject(input) && isObject(before) && own(input, 'id') === own(before, 'id');
    const hint = same ? { input: before, parsed: lastOut[i], changed: noted.keys?.[n] ?? null } : undefined;
    out[i] = parseOne(input, hint);
    if (out[i] === lastOut[i]) continue;
    places.push(i);
    keys.push(hint?.differing ?? null);
  }
  noteChange(out, lastOut, places, keys);
  return out;
}

/** Notes the places of a parsed list whose forms are not the last list's (same length only). */
export function noteNewPlaces(out, lastOut) {
  if (out.length !== lastOut.length) return;
  const places = [];
  for (let i = 0; i < out.length; i += 1) if (out[i] !== lastOut[i]) places.push(i);
  noteChange(out, lastOut, places);
}

/**
 * Validates a render state and returns it with `elements` parsed and
 * `animations` normalised; `audio` and `audioEffects` pass on as given.
 * Throws the first failure; the input is never changed.
 * @param {unknown} state
 * @param {ParserPlugin[]} parserPlugins
 * @param {{input: object, parsed: object}} [previous]  the last state parsed with the same plug-ins, and its result
 */
export function parseRenderState(state, parserPlugins, previous) {
  const checked = checkEnvelope(state);
  const animations = validateAnimations(checked.animations);
  validateAudioState(checked.audio, checked.audioEffects);
  const last = previous ? checkEnvelope(previous.input).elements : undefined;
  const elements = last === checked.elements
    ? previous.parsed.elements
    : parseList(checked.elements, (element, hint) => parseElement(element, parserPlugins, hint), last && { input: last, parsed: previous.parsed.elements });
  return { ...checked, elements, animations };
}
