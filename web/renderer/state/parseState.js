// Validation and parsing of a whole render state without drawing: envelope,
// animations, audio, then each top-level element through the parser of its
// type. Parsers are the `parse` operations of the element plug-ins, given
// {state, parserPlugins} so that containers can parse their children.

import { validateAnimations } from './animations.js';
import { validateAudioState } from './audio.js';
import { checkEnvelope } from './envelope.js';
import { fail, isObject, own } from './shape.js';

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
export function parseElement(element, parserPlugins) {
  const fields = isObject(element) ? element : {};
  const type = own(fields, 'type');
  const parser = findParser(parserPlugins, type);
  if (!parser) {
    const id = own(fields, 'id');
    fail(`No parser plugin found for element type: ${type} (id: ${id === undefined ? 'unknown' : id})`, 'no_parser_plugin');
  }
  return parser.parse({ state: element, parserPlugins });
}

/**
 * Validates a render state and returns it with `elements` parsed and
 * `animations` normalised; `audio` and `audioEffects` pass on as given.
 * Throws the first failure; the input is never changed.
 * @param {unknown} state
 * @param {ParserPlugin[]} parserPlugins
 */
export function parseRenderState(state, parserPlugins) {
  const checked = checkEnvelope(state);
  const animations = validateAnimations(checked.animations);
  validateAudioState(checked.audio, checked.audioEffects);
  const elements = checked.elements.map((element) => parseElement(element, parserPlugins));
  return { ...checked, elements, animations };
}
