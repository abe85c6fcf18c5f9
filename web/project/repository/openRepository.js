// Opening a project repository with the model adapter's reducers and checks.

import { normalizeRepositoryState } from '../model/index.js';
import { adoptRepositoryState, assertRepositoryState, createEmptyRepositoryState, reduceEventToState, reduceEventsToState } from './modelAdapter.js';
import { createProjectRepository } from './projectRepository.js';

/**
 * @param {{ projectId: string, store: any, events?: any[], historyLoaded?: boolean, initialRevision?: number,
 *   historyStats?: object, mainCheckpoint?: object, mainCheckpointChecked?: boolean, loadEvents?: Function,
 *   loadChecksEvents?: boolean, takeReplayedScenes?: () => any[], onHydrationProgress?: Function, logger?: Console,
 *   assertState?: Function }} options
 */
export function openProjectRepository(options) {
  return createProjectRepository({
    ...options,
    createInitialState: createEmptyRepositoryState,
    reduceEventToState,
    reduceEventsToState,
    normalizeState: normalizeRepositoryState,
    assertState: options.assertState ?? assertRepositoryState,
    adoptState: adoptRepositoryState,
  });
}
