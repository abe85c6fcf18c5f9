// The table of command definitions the engine runs, one entry per command type.

import { ELEMENT_COMMANDS } from './elements.js';
import { PROJECT_COMMANDS } from './project.js';
import { RESOURCE_COMMANDS } from './resources.js';
import { SPRITE_COMMANDS } from './sprites.js';
import { STORY_COMMANDS } from './story.js';
import { TAG_COMMANDS } from './tags.js';

/** @type {import('../engine.js').CommandDefinition[]} */
export const COMMAND_DEFINITIONS = Object.freeze([
  ...PROJECT_COMMANDS,
  ...STORY_COMMANDS,
  ...ELEMENT_COMMANDS,
  ...TAG_COMMANDS,
  ...RESOURCE_COMMANDS,
  ...SPRITE_COMMANDS,
]);
