// The scene editor preview: the canvas component's modules (as the registry and
// fixture pages take them) and the controller the page drives it with.
import view from './sceneEditorPreviewCanvas.view.yaml';
import { schema } from './sceneEditorPreviewCanvas.schema.js';
import * as store from './sceneEditorPreviewCanvas.store.js';
import * as methods from './sceneEditorPreviewCanvas.methods.js';

export const sceneEditorPreviewCanvas = Object.freeze({ schema, view, store, methods });
export { createScenePreviewController } from './previewController.js';
export { buildPreviewProjectData, repairPreviewProjectData } from './previewData.js';
