// The layouts subsystem's elements as registry entries.
import * as layoutEditorCanvas from './canvas/index.js';
import * as layoutEditorPreview from './preview/index.js';
import * as layoutEditor from './editor/index.js';
import * as layoutEditPanel from './editPanel/index.js';
import * as layoutEditorSliderCreateDialog from './creation/sliderCreateDialog.js';
import * as layoutEditorSpriteCreateDialog from './creation/spriteCreateDialog.js';
import * as layouts from './layouts/index.js';

export const registryEntries = {
  components: {
    // the layout editor's canvas and preview panel
    layoutEditorCanvas, layoutEditorPreview,
    // the layout edit panel and the element creation dialogs
    layoutEditPanel, layoutEditorSliderCreateDialog, layoutEditorSpriteCreateDialog,
  },
  pages: {
    // the layout editor page
    layoutEditor,
    // the layouts page
    layouts,
  },
};
