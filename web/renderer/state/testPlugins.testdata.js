// Minimal parser plug-ins for tests of the parse driver: every type parses
// through the common attributes; containers also parse their children.
import { ELEMENT_TYPES } from './elementTypes.js';
import { parseCommonAttributes } from './commonAttributes.js';
import { parseElement } from './parseState.js';

export const parserPlugins = ELEMENT_TYPES.filter((type) => type !== 'input').map((type) => ({
  type,
  parse: ({ state, parserPlugins: plugins }) => {
    const parsed = parseCommonAttributes(state);
    if (type === 'container') parsed.children = (state.children ?? []).map((child) => parseElement(child, plugins));
    return parsed;
  },
}));
