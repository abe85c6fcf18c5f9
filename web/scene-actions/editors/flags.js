// The editors of the actions that carry no settings: each shows what the
// action does and submits an empty object under its key.
import { formEditor } from './kit.js';

// [element, key, breadcrumb label, field label, description]
const FLAGS = [
  ['qmw-command-line-next-line', 'nextLine', 'Next Line', 'Next Line Action', 'This action will advance to the next line'],
  ['qmw-command-line-toggle-auto-mode', 'toggleAutoMode', 'Toggle Auto Mode', 'Toggle Auto Mode Action', 'This action will toggle auto-advance mode on/off'],
  ['qmw-command-line-toggle-skip-mode', 'toggleSkipMode', 'Toggle Skip Mode', 'Toggle Skip Mode Action', 'This action will toggle skip mode on/off'],
  ['qmw-command-line-start-skip-mode', 'startSkipMode', 'Start Skip Mode', 'Start Skip Mode Action', 'This action will turn skip mode on'],
  ['qmw-command-line-stop-skip-mode', 'stopSkipMode', 'Stop Skip Mode', 'Stop Skip Mode Action', 'This action will turn skip mode off'],
  ['qmw-command-line-toggle-dialogue-ui', 'toggleDialogueUI', 'Toggle Dialogue Box Visibility', 'Toggle Dialogue Box Visibility Action', 'This action will show or hide the dialogue box'],
  ['qmw-command-line-hide-confirm-dialog', 'hideConfirmDialog', 'Hide Confirm Dialog', 'Hide Confirm Dialog', 'This action hides the current confirm dialog'],
];

/** Module sets by element name. */
export const flagEditors = Object.fromEntries(FLAGS.map(([componentName, key, crumb, label, description]) => [componentName, formEditor({
  componentName,
  props: { [key]: { type: 'object' } },
  crumbs: () => [crumb],
  fields: () => [{ name: `${key}Info`, type: 'read-only-text', label, description, content: '' }],
  submit: () => ({ payload: { [key]: {} } }),
})]));

export const popOverlayEditor = formEditor({
  componentName: 'qmw-command-line-pop-overlay',
  props: { popOverlay: { type: 'object' } },
  crumbs: () => ['Pop Overlay'],
  fields: () => [{ name: 'popInfo', type: 'read-only-text', content: 'Pop the current overlay and return to the previous view.' }],
  submit: () => ({ payload: { popOverlay: {} } }),
  bubbles: true,
});
