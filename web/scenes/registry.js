// Registry entries of the scene subsystem, for the app registry to take in.
import * as sceneDocumentEditorLexical from './documentEditor/editorComponent/index.js';
import { whiteboard } from './whiteboard/index.js';
import { sceneEditorPreviewCanvas } from './preview/index.js';
import { scenesPage } from './scenesPage/index.js';
import { sceneEditorLexical } from './sceneEditor/index.js';

export const registryEntries = {
  components: {
    sceneDocumentEditorLexical,
    sceneEditorPreviewCanvas,
    whiteboard,
  },
  pages: {
    sceneEditorLexical,
    scenes: scenesPage,
  },
};
