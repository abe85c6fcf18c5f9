// Plain rules of the controls page: the template of a new control (one
// full-screen sprite whose click advances the story, rescaled to the
// project), the keyboard binding rows, the free keys of a phase, the whole
// phase map rewritten after an edit (absent when empty), the card, detail
// fields and the add and edit forms.
import { generateId } from '../../../project/model/ids.js';
import { KEYBOARD_KEY_OPTIONS } from '../../../project/model/keyboardBindings.js';
import { getPayloadActions } from '../../../project/model/lineActions.js';
import { requireProjectResolution, scaleCollectionToResolution } from '../../../project/model/resolution.js';
import { RUNTIME_ACTION_LABELS } from '../../../scene-actions/runtimeActions.js';
import { createTagSelectField } from '../../pageKit/index.js';
import { isPlainObject } from '../../../values/values.js';

export const CONTROL_TAG_SCOPE_KEY = 'controls';
export const PHASES = Object.freeze({ keydown: 'keyboard', keyup: 'keyup' });

export const MESSAGES = Object.freeze({
  nameRequired: 'Please enter a control name',
  create: 'Failed to create control.',
  update: 'Failed to update control.',
  updateKeyboard: 'Failed to update keyboard action.',
  updateTags: 'Failed to update control tags.',
  keysTaken: 'All available keyboard keys are already assigned',
  inUse: 'Cannot delete resource, it is currently in use.',
  deleteFailed: 'Failed to delete resource.',
});

const ACTION_LABELS = Object.freeze({
  nextLine: 'Next Line', sectionTransition: 'Transition', resetStoryAtSection: 'Reset Story At Section', toggleAutoMode: 'Toggle Auto Mode',
  toggleSkipMode: 'Toggle Skip Mode', startSkipMode: 'Start Skip Mode', stopSkipMode: 'Stop Skip Mode', toggleDialogueUI: 'Toggle Dialogue Box Visibility',
  pushOverlay: 'Push Overlay', popOverlay: 'Pop Overlay', updateVariable: 'Update Variable', ...RUNTIME_ACTION_LABELS,
});
const actionLabel = (key) => (Object.hasOwn(ACTION_LABELS, key) ? ACTION_LABELS[key] : key);
const fieldOf = (phase) => (phase === 'keyup' ? 'keyup' : 'keyboard');
const mapOf = (control, phase) => (isPlainObject(control?.[fieldOf(phase)]) ? control[fieldOf(phase)] : {});

/** The elements of a new control for the project's resolution (an invalid resolution throws). */
export function createControlTemplate(resolution, { createId = generateId } = {}) {
  const target = requireProjectResolution(resolution, 'Project resolution');
  const id = createId();
  const sprite = {
    id, type: 'sprite', name: 'Control Sprite', x: 0, y: 0, width: 1920, height: 1080, anchorX: 0, anchorY: 0, rotation: 0, scaleX: 1, scaleY: 1,
    click: { payload: { actions: { nextLine: {} } } },
  };
  return scaleCollectionToResolution({ items: { [id]: sprite }, tree: [{ id, children: [] }] }, target);
}

/** The rows of one phase in key order: key, label and the action labels. */
export function bindingRows(control, phase) {
  const map = mapOf(control, phase);
  return KEYBOARD_KEY_OPTIONS.filter((o) => Object.hasOwn(map, o.value)).map((o) => {
    const labels = Object.keys(getPayloadActions(map[o.value])).map(actionLabel);
    return { phase, key: o.value, label: o.label, actionsText: labels.length > 0 ? labels.join(', ') : 'No action' };
  });
}

/** The keys not yet bound in a phase, as menu items. */
export function freeKeys(control, phase) {
  const map = mapOf(control, phase);
  return KEYBOARD_KEY_OPTIONS.filter((o) => !Object.hasOwn(map, o.value)).map((o) => ({ label: o.label, type: 'item', key: o.value, value: o.value }));
}

/** The normalised actions bound to a key ({} when none). */
export const bindingActions = (control, phase, key) => {
  const map = mapOf(control, phase);
  return Object.hasOwn(map, key) ? getPayloadActions(map[key]) : {};
};

/**
 * The whole phase map after one key's binding changed (`actions` undefined
 * removes the key): every other binding copied, undefined when empty.
 * @returns {{field: string, map: object|undefined}}
 */
export function rewritePhaseMap(control, phase, key, actions) {
  const map = mapOf(control, phase);
  const next = {};
  for (const k of Object.keys(map)) if (k !== key) next[k] = structuredClone(map[k]);
  if (actions !== undefined) next[key] = { payload: { actions: structuredClone(actions) } };
  return { field: fieldOf(phase), map: Object.keys(next).length > 0 ? next : undefined };
}

/** The actions after a submit: the key's current actions with the submitted ones winning. */
export const mergeSubmitted = (current, submitted) => ({ ...current, ...(isPlainObject(submitted) ? submitted : {}) });

/** The mode the editor opens in for a binding: its only action, else the list. */
export const editorModeFor = (actions) => {
  const keys = Object.keys(actions);
  return keys.length === 1 ? keys[0] : 'actions';
};

/** The card of a control. */
export const controlCard = (item) => ({ id: item.id, name: item.name ?? '', cardKind: 'layout', tagIds: item.tagIds, description: item.description });

/** The detail fields of a control (none for folders). */
export function controlDetailFields(item) {
  if (!item || item.type !== 'control') return [];
  return [
    { type: 'description', value: item.description ?? '' },
    { type: 'slot', slot: 'control-tags', label: 'Tags' },
    { type: 'slot', slot: 'control-keyboard' },
  ];
}

/** The "Add Control" or "Edit Control" form. */
export const controlForm = (mode, tagOptions = []) => ({
  title: mode === 'edit' ? 'Edit Control' : 'Add Control',
  fields: [
    { name: 'name', type: 'input-text', label: 'Control Name', required: true },
    { name: 'description', type: 'input-textarea', label: 'Description', required: false },
    createTagSelectField({ options: tagOptions, label: 'Tags', placeholder: 'Select tags', addOption: { label: 'Add tag' } }),
  ],
  actions: { buttons: [{ id: 'submit', variant: 'pr', label: mode === 'edit' ? 'Update Control' : 'Add Control', validate: true }] },
});

/** The name and data of the dialog's values, or the warning that stops it; an empty tag list is left out. */
export function controlFormData(values) {
  const name = typeof values?.name === 'string' ? values.name.trim() : '';
  if (name === '') return { warning: MESSAGES.nameRequired };
  const tagIds = Array.isArray(values?.tagIds) ? values.tagIds.filter((t) => typeof t === 'string') : [];
  return { name, data: { description: typeof values?.description === 'string' ? values.description : '', ...(tagIds.length > 0 ? { tagIds } : {}) } };
}
