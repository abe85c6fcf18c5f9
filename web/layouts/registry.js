// The layouts subsystem's elements as registry entries.
import * as layoutEditorCanvas from './canvas/index.js';
import * as layoutEditorPreview from './preview/index.js';
import * as layoutEditor from './editor/index.js';

export const registryEntries = {
  components: {
    // the layout editor's canvas and preview panel
    layoutEditorCanvas, layoutEditorPreview,
  },
  pages: {
    // the layout editor page
    layoutEditor,
  },
};
