// The line action elements as registry entries of the group "components":
// the host and its dialog surface, the two choosers and every editor of the
// kinds this folder edits.
import * as systemActions from './host/systemActions.js';
import * as systemActionsDialogSurface from './host/dialogSurface.js';
import { chooser, systemChooser } from './editors/chooser/chooser.js';
import * as conditional from './editors/logic/conditionalEditor.js';
import * as updateVariable from './editors/logic/updateVariableEditor.js';
import * as showConfirmDialog from './editors/logic/confirmDialogEditor.js';
import * as choices from './editors/choices/choicesEditor.js';
import { flagEditors, popOverlayEditor } from './editors/flags.js';
import {
  controlEditor, loadSlotEditor, nextLineConfigEditor, pushOverlayEditor, resetStoryEditor, rollbackEditor, runtimeActionEditor, saveSlotEditor,
  sectionTransitionEditor,
} from './editors/navigation/editors.js';
import { screenEditor } from './editors/presentation/screenEditor.js';
import * as bgm from './editors/presentation/bgmEditor.js';
import * as background from './editors/presentation/backgroundEditor.js';
import * as dialogueBox from './editors/presentation/dialogueBoxEditor.js';
import * as soundEffects from './editors/presentation/soundEffectsEditor.js';
import * as resourceGallery from './shared/resourceGallery.js';
import * as characters from './editors/presentation/charactersEditor.js';
import * as visual from './editors/presentation/visualsEditor.js';

const byKey = (entries) => Object.fromEntries(entries.map((entry) => [
  entry.schema.componentName.replace(/^qmw-/, '').replace(/-([a-z])/g, (_, c) => c.toUpperCase()), entry,
]));

export const registryEntries = {
  components: byKey([
    systemActions, systemActionsDialogSurface, chooser, systemChooser, conditional, updateVariable, showConfirmDialog, choices,
    ...Object.values(flagEditors), popOverlayEditor, controlEditor, loadSlotEditor, nextLineConfigEditor, pushOverlayEditor, resetStoryEditor,
    rollbackEditor, runtimeActionEditor, saveSlotEditor, sectionTransitionEditor, screenEditor, background, dialogueBox, bgm, soundEffects,
    resourceGallery, characters, visual,
  ]),
};
