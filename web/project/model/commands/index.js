// The table of command definitions the engine runs, one entry per command type.

import { PROJECT_COMMANDS } from './project.js';
import { RESOURCE_COMMANDS } from './resources.js';

/** @type {import('../engine.js').CommandDefinition[]} */
export const COMMAND_DEFINITIONS = Object.freeze([
  ...PROJECT_COMMANDS,
  ...RESOURCE_COMMANDS,
]);
