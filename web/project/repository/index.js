// Public names of the project repository: partitions and views, the model
// adapter, scene projection, scene overviews and the repository itself.

export * from './partitions.js';
export { openProjectRepository } from './openRepository.js';
export { CreatorModelAdapterError, cloneCommandObject, projectCommandIntoRepository, projectCommandsIntoRepository, applyCommandsToRepositoryState, applyRepositoryEvents, assertRepositoryState, commandToRepositoryEvent, createEmptyRepositoryState, createProjectCreateCommand, createProjectCreateEvent, normalizeRepositoryEvent, reduceEventToState, reduceEventsToState, repositoryEventToCommand, systemActor } from './modelAdapter.js';
export { createProjectRepository, createReplayError, isHarmlessDuplicateCreate } from './projectRepository.js';
export { buildSceneOverview, collectTargets, createSceneOverviewRuntime } from './sceneOverviews.js';
export { applySceneEventsToValue, composeSceneState, composeScenesState, emptySceneValue, findLine, findSection, isObsoleteFailure, isSceneEvent, isValidSceneValue, loadSceneProjection, sceneSlice } from './sceneProjection.js';
export { assertReconstructedEvent, readProjectEvents, storedRowToRepositoryEvent } from './projectEvents.js';
export { createRepositoryManager, getOrCreateLocked, NO_PROJECT_SELECTED } from './manager.js';
