// Registry entries of the scene subsystem, for the app registry to take in.
import * as sceneDocumentEditorLexical from './documentEditor/wrapper/index.js';

export const registryEntries = {
  components: {
    sceneDocumentEditorLexical,
  },
};
