// Registry entries of the scene subsystem, for the app registry to take in.
import * as sceneDocumentEditorLexical from './documentEditor/wrapper/index.js';
import { whiteboard } from './whiteboard/index.js';
import { sceneEditorLexical } from './sceneEditor/index.js';

export const registryEntries = {
  components: {
    sceneDocumentEditorLexical,
    whiteboard,
  },
  pages: {
    sceneEditorLexical,
  },
};
