// Engine runtime settings as the action editors see them, and the twelve
// runtime actions that write them: definitions, chooser entries, the form of
// the one runtime action editor, its payload and its summary. Pure data and
// functions; the field table itself lives with the project model.
import { isPlainObject as isObject, isNonEmptyString } from '../values/values.js';
import { RUNTIME_FIELD_DEFINITIONS, createRuntimeField } from '../project/model/runtimeFields.js';
import { getRuntimeConditionTargets } from '../project/model/runtimeConditions.js';

export { createRuntimeField, getRuntimeConditionTargets };

/** The value a control-bound action reads from the control that triggered it. */
export const EVENT_VALUE = '_event.value';

/** The engine's runtime settings group. */
export const engineRuntimeSettingsSchema = Object.freeze({
  id: 'quillEngine',
  name: 'Quill Engine',
  fields: RUNTIME_FIELD_DEFINITIONS,
});

const RUNTIME_FIELD_MAP = Object.freeze(Object.fromEntries(
  RUNTIME_FIELD_DEFINITIONS.map((definition) => [definition.id, Object.freeze(createRuntimeField(definition))]),
));


/** "runtime." + id; undefined unless the id is a non-empty string. @param {unknown} id */
export function toRuntimeTarget(id) {
  return isNonEmptyString(id) ? 'runtime.' + id : undefined;
}

/** "${runtime." + id + "}"; undefined unless the id is a non-empty string. @param {unknown} id */
export function toRuntimeTemplateRef(id) {
  return isNonEmptyString(id) ? '${runtime.' + id + '}' : undefined;
}

const TEMPLATE_REF = /^\$\{runtime\.([A-Za-z0-9]+)\}$/;

/** The id of a whole-text "${runtime.<id>}" (ASCII letters and digits only), else undefined. @param {unknown} text */
export function parseRuntimeTemplateRef(text) {
  if (typeof text !== 'string') return undefined;
  return TEMPLATE_REF.exec(text)?.[1];
}

/** The frozen runtime field map, keyed by id. */
export function getRuntimeFieldMap() {
  return RUNTIME_FIELD_MAP;
}

/** One runtime field, or undefined. @param {unknown} id */
export function getRuntimeField(id) {
  return typeof id === 'string' && Object.hasOwn(RUNTIME_FIELD_MAP, id) ? RUNTIME_FIELD_MAP[id] : undefined;
}

/** A select option per number field, in field order. */
export function getNumericRuntimeFieldOptions() {
  return RUNTIME_FIELD_DEFINITIONS.filter((field) => field.type === 'number').map((field) => ({ label: field.name, value: field.id }));
}

// [catalogue id, mode, label, icon, runtimeId, inputType, extra]
const RUNTIME_ACTION_ROWS = [
  ['runtime-01', 'setDialogueTextSpeed', 'Set Dialogue Text Speed', 'settings', 'dialogueTextSpeed', 'number', { min: 0, step: 1 }],
  ['runtime-02', 'setAutoForwardDelay', 'Set Auto Forward Delay', 'play', 'autoForwardDelay', 'number', { min: 0, step: 1 }],
  ['runtime-03', 'setSkipUnseenText', 'Set Skip Unseen Text', 'next-line', 'skipUnseenText', 'boolean', {}],
  ['runtime-04', 'setSkipTransitionsAndAnimations', 'Set Skip Transitions And Animations', 'transition', 'skipTransitionsAndAnimations', 'boolean', {}],
  ['runtime-05', 'setSoundVolume', 'Set Sound Volume', 'audio', 'soundVolume', 'number', { min: 0, step: 1 }],
  ['runtime-06', 'setMusicVolume', 'Set Music Volume', 'music', 'musicVolume', 'number', { min: 0, step: 1 }],
  ['runtime-07', 'setMuteAll', 'Set Mute All', 'audio', 'muteAll', 'boolean', {}],
  ['runtime-08', 'setSaveLoadPagination', 'Set Save/Load Pagination', 'settings', 'saveLoadPagination', 'number', { min: 1, step: 1 }],
  ['runtime-09', 'incrementSaveLoadPagination', 'Next Save/Load Page', 'settings', undefined, 'none', { description: 'Increment the current save/load pagination page.' }],
  ['runtime-10', 'decrementSaveLoadPagination', 'Previous Save/Load Page', 'settings', undefined, 'none', { description: 'Decrement the current save/load pagination page.' }],
  ['runtime-11', 'setMenuPage', 'Set Current Menu Page', 'settings', 'menuPage', 'text', { placeholder: 'menu-page-id' }],
  ['runtime-12', 'setMenuEntryPoint', 'Set Menu Entry Point', 'settings', 'menuEntryPoint', 'text', { placeholder: 'entry-point' }],
];

/** Definitions keyed by mode: mode, label, icon, runtimeId, inputType, description, defaultValue, valueLabel, placeholder, min, step. */
export const RUNTIME_ACTION_DEFINITIONS = Object.freeze(Object.fromEntries(RUNTIME_ACTION_ROWS.map(
  ([, mode, label, icon, runtimeId, inputType, extra]) => {
    const field = runtimeId === undefined ? undefined : RUNTIME_FIELD_MAP[runtimeId];
    return [mode, Object.freeze({
      mode, label, icon, runtimeId, inputType,
      description: extra.description ?? field?.description,
      defaultValue: field?.default,
      valueLabel: 'Value',
      placeholder: extra.placeholder,
      min: extra.min,
      step: extra.step,
    })];
  },
)));

/** The twelve chooser entries {id, mode, label, icon}, in id order. */
export const RUNTIME_ACTION_CATALOG = Object.freeze(RUNTIME_ACTION_ROWS.map(
  ([id, mode, label, icon]) => Object.freeze({ id, mode, label, icon }),
));

/** Mode → label. */
export const RUNTIME_ACTION_LABELS = Object.freeze(Object.fromEntries(RUNTIME_ACTION_ROWS.map(([, mode, label]) => [mode, label])));

const RUNTIME_MODES = Object.freeze(RUNTIME_ACTION_ROWS.map(([, mode]) => mode));

/** The definition of a runtime mode, or undefined. @param {unknown} mode */
export function getRuntimeActionDefinition(mode) {
  return typeof mode === 'string' && Object.hasOwn(RUNTIME_ACTION_DEFINITIONS, mode) ? RUNTIME_ACTION_DEFINITIONS[mode] : undefined;
}

/** @param {unknown} mode */
export function isRuntimeAction(mode) {
  return getRuntimeActionDefinition(mode) !== undefined;
}

/** The twelve modes in definition order. */
export function getRuntimeActionModes() {
  return [...RUNTIME_MODES];
}

const VALUE_SOURCE_FIELD = Object.freeze({
  name: 'valueSource',
  type: 'segmented-control',
  label: 'Set To',
  description: 'Specific Value lets you enter a value. Current Value uses the value from the triggering control.',
  options: [{ label: 'Specific Value', value: 'fixed' }, { label: 'Current Value', value: 'event' }],
});

function valueField(definition) {
  const base = { name: 'value', label: definition.valueLabel, description: definition.description, $when: "values.valueSource == 'fixed'" };
  if (definition.inputType === 'boolean') {
    return { ...base, type: 'select', clearable: false, options: [{ label: 'True', value: true }, { label: 'False', value: false }] };
  }
  if (definition.inputType === 'number') return { ...base, type: 'input-number', min: definition.min, step: definition.step };
  return { ...base, type: 'input-text', placeholder: definition.placeholder };
}

/**
 * The form of the runtime action editor for a mode, or undefined for an
 * unknown mode. A fresh definition on every call.
 * @param {unknown} mode
 */
export function buildRuntimeActionForm(mode) {
  const definition = getRuntimeActionDefinition(mode);
  if (definition === undefined) return undefined;
  if (definition.inputType === 'none') {
    return {
      title: definition.label,
      description: definition.description,
      fields: [],
      actions: { layout: '', buttons: [{ id: 'submit', variant: 'pr', label: 'Apply' }] },
    };
  }
  return {
    title: definition.label,
    fields: [structuredClone(VALUE_SOURCE_FIELD), valueField(definition)],
    actions: { layout: '', buttons: [{ id: 'submit', variant: 'pr', label: 'Submit' }] },
  };
}

/**
 * Form values for a stored action: {valueSource, value}; {} for unknown and
 * "none" modes.
 * @param {unknown} mode
 * @param {unknown} action the stored payload
 */
export function getRuntimeActionFormValues(mode, action) {
  const definition = getRuntimeActionDefinition(mode);
  if (definition === undefined || definition.inputType === 'none') return {};
  const stored = isObject(action) && Object.hasOwn(action, 'value') ? action.value : undefined;
  if (stored === EVENT_VALUE) return { valueSource: 'event', value: definition.defaultValue };
  return { valueSource: 'fixed', value: stored === undefined ? definition.defaultValue : stored };
}

// The stored value keeps the field's type: the engine compares it as such.
function typedValue(definition, value) {
  if (definition.inputType === 'boolean') return value === true || value === 'true';
  if (definition.inputType === 'number') {
    if (typeof value === 'number' && Number.isFinite(value)) return value;
    if (typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value))) return Number(value);
    return definition.defaultValue;
  }
  return typeof value === 'string' ? value : value === undefined || value === null ? '' : String(value);
}

/**
 * The submitted object {[mode]: payload} for the form's values, or undefined
 * for an unknown mode.
 * @param {unknown} mode
 * @param {unknown} values
 */
export function buildRuntimeActionPayload(mode, values) {
  const definition = getRuntimeActionDefinition(mode);
  if (definition === undefined) return undefined;
  if (definition.inputType === 'none') return { [definition.mode]: {} };
  const form = isObject(values) ? values : {};
  const value = form.valueSource === 'event' ? EVENT_VALUE : typedValue(definition, form.value);
  return { [definition.mode]: { value } };
}

/**
 * The summary row of a stored runtime action: {mode, icon, label, summary};
 * undefined for an unknown mode.
 * @param {unknown} mode
 * @param {unknown} action
 */
export function summarizeRuntimeAction(mode, action) {
  const definition = getRuntimeActionDefinition(mode);
  if (definition === undefined) return undefined;
  const { label, icon } = definition;
  if (definition.inputType === 'none') return { mode: definition.mode, icon, label, summary: label };
  const value = isObject(action) && Object.hasOwn(action, 'value') ? action.value : undefined;
  let shown;
  if (value === EVENT_VALUE) shown = 'Current Value';
  else if (typeof value === 'boolean') shown = value ? 'true' : 'false';
  else if (value === undefined || value === null) shown = '';
  else shown = typeof value === 'object' ? JSON.stringify(value) : String(value);
  return { mode: definition.mode, icon, label, summary: `${label}: ${shown}` };
}
