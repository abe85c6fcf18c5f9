// The layouts subsystem's views and pages as registry entries.
// -- layout edit panel, element creation dialogs, layouts page
import * as layoutEditPanel from './editPanel/index.js';
import * as layoutEditorSliderCreateDialog from './creation/sliderCreateDialog.js';
import * as layoutEditorSpriteCreateDialog from './creation/spriteCreateDialog.js';
import * as layouts from './layouts/index.js';

export const registryEntries = {
  components: { layoutEditPanel, layoutEditorSliderCreateDialog, layoutEditorSpriteCreateDialog },
  pages: { layouts },
};
