// project.create: replaces the whole document with a validated one.

import { deepCopy } from '../copy.js';
import { normalizeRepositoryState } from '../document.js';
import { validateRepositoryState } from '../validators/state.js';
import { validatePayloadKeys } from './payloadKeys.js';

/** @type {import('../engine.js').CommandDefinition} */
export const projectCreate = {
  type: 'project.create',
  validatePayload(payload) {
    // The document check's own kind is turned into "payload" by the engine.
    return validatePayloadKeys('project.create', payload) ?? validateRepositoryState({ state: payload.state });
  },
  validateAgainstState() {
    return undefined;
  },
  reduce({ payload }) {
    return deepCopy(normalizeRepositoryState(payload.state));
  },
};

export const PROJECT_COMMANDS = [projectCreate];
