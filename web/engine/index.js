// Public names of the story engine.
export { createEngine, findUnrenderableLine } from './engine.js';
export { createEffectsHandler } from './effects.js';
export { createIndexedDbPersistence, createEmptyPersistence, createMemoryPersistence, applyScopedDataUpdatesToRecord, EMPTY_RECORD_FIELDS } from './persistence.js';
export { resolveLayoutElementResources, formatDate, objectValues } from './layoutPipeline.js';
export { buildRenderState, VISUAL_LAYERS } from './renderState.js';
export { fold as foldPresentation } from './presentation.js';
