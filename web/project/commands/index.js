// The command operations of projectService: the submission core with the
// story and resource families built on it.

import { createResourceCommandApi } from './resourceCommands.js';
import { createStoryCommandApi } from './storyCommands.js';
import { createCommandSubmitter } from './submitter.js';

export { RESOURCE_COMMAND_FAMILIES, createResourceCommandApi } from './resourceCommands.js';
export { createStoryCommandApi, sectionLineIds } from './storyCommands.js';
export {
  APPLY_MODE, buildPlacementPayload, createCommandSubmitter, findLineLocation, findSectionLocation, normalizeParentId,
  ownItem, resolvePlacementIndex,
} from './submitter.js';

/**
 * Every command operation over one submitter: its own members, then the story
 * and resource operations.
 * @param {Parameters<typeof createCommandSubmitter>[0]} deps
 */
export function createCommandApi(deps) {
  const submitter = createCommandSubmitter(deps);
  return { ...submitter, ...createStoryCommandApi({ submitter }), ...createResourceCommandApi({ submitter }) };
}
