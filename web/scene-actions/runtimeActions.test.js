import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  EVENT_VALUE, RUNTIME_ACTION_CATALOG, RUNTIME_ACTION_DEFINITIONS, RUNTIME_ACTION_LABELS, buildRuntimeActionForm,
  buildRuntimeActionPayload, engineRuntimeSettingsSchema, getNumericRuntimeFieldOptions, getRuntimeActionDefinition,
  getRuntimeActionFormValues, getRuntimeActionModes, getRuntimeConditionTargets, getRuntimeField, getRuntimeFieldMap,
  isRuntimeAction, parseRuntimeTemplateRef, summarizeRuntimeAction, toRuntimeTarget, toRuntimeTemplateRef,
} from './runtimeActions.js';
import { RUNTIME_CONDITION_IDS } from '../project/model/document.js';
import { isRuntimeConditionTarget } from '../project/model/runtimeConditions.js';

test('one runtime field table behind the settings schema, the field map and the condition targets', () => {
  assert.equal(engineRuntimeSettingsSchema.id, 'quillEngine');
  assert.equal(engineRuntimeSettingsSchema.name, 'Quill Engine');
  const ids = engineRuntimeSettingsSchema.fields.map((field) => field.id);
  assert.deepEqual(ids, [...RUNTIME_CONDITION_IDS]);
  assert.deepEqual(Object.keys(engineRuntimeSettingsSchema.fields[0]), ['id', 'name', 'type', 'scope', 'default', 'description']);
  assert.throws(() => { engineRuntimeSettingsSchema.fields[0].default = 1; }, TypeError);

  const map = getRuntimeFieldMap();
  assert.equal(Object.isFrozen(map), true);
  assert.deepEqual(Object.keys(map), ids);
  assert.deepEqual(getRuntimeField('soundVolume'), {
    id: 'soundVolume', name: 'Sound Volume', scope: 'device', type: 'number', default: 500, value: 500,
    description: 'Controls the effective sound effects volume.', source: 'runtime', readOnly: true,
  });
  assert.equal(getRuntimeField('toString'), undefined);

  const targets = getRuntimeConditionTargets();
  assert.deepEqual(Object.keys(targets), ids.map(toRuntimeTarget));
  for (const id of ids) {
    assert.deepEqual(targets[toRuntimeTarget(id)], { ...map[id], target: 'runtime.' + id });
    assert.equal(isRuntimeConditionTarget('runtime.' + id), true);
  }
  assert.deepEqual(getNumericRuntimeFieldOptions().map((option) => option.value),
    ['dialogueTextSpeed', 'autoForwardDelay', 'soundVolume', 'musicVolume', 'saveLoadPagination']);
  assert.deepEqual(getNumericRuntimeFieldOptions()[0], { label: 'Dialogue Text Speed', value: 'dialogueTextSpeed' });
});

test('runtime references: builders and the strict parser', () => {
  assert.equal(toRuntimeTemplateRef('menuPage'), '${runtime.menuPage}');
  for (const bad of ['', undefined, 3]) {
    assert.equal(toRuntimeTarget(bad), undefined);
    assert.equal(toRuntimeTemplateRef(bad), undefined);
  }
  const cases = [
    ['${runtime.menuPage}', 'menuPage'], ['${runtime.abc123}', 'abc123'], ['${runtime.menu_page}', undefined],
    ['${runtime.menu-page}', undefined], [' ${runtime.menuPage}', undefined], ['${runtime.}', undefined],
    ['${variables.x}', undefined], [42, undefined], [null, undefined],
  ];
  for (const [text, expected] of cases) assert.equal(parseRuntimeTemplateRef(text), expected, String(text));
});

test('runtime action definitions: twelve modes, ids in order, descriptions and defaults from the fields', () => {
  assert.deepEqual(RUNTIME_ACTION_CATALOG.map((entry) => entry.id), Array.from({ length: 12 }, (_, i) => `runtime-${String(i + 1).padStart(2, '0')}`));
  assert.deepEqual(getRuntimeActionModes(), RUNTIME_ACTION_CATALOG.map((entry) => entry.mode));
  assert.equal(RUNTIME_ACTION_LABELS.incrementSaveLoadPagination, 'Next Save/Load Page');
  assert.deepEqual(RUNTIME_ACTION_DEFINITIONS.setSaveLoadPagination, {
    mode: 'setSaveLoadPagination', label: 'Set Save/Load Pagination', icon: 'settings', runtimeId: 'saveLoadPagination', inputType: 'number',
    description: 'Tracks the current save/load pagination page for the active context.', defaultValue: 1, valueLabel: 'Value',
    placeholder: undefined, min: 1, step: 1,
  });
  assert.equal(getRuntimeActionDefinition('decrementSaveLoadPagination').description, 'Decrement the current save/load pagination page.');
  assert.equal(isRuntimeAction('setMuteAll'), true);
  assert.equal(isRuntimeAction('bgm'), false);
  assert.equal(isRuntimeAction('constructor'), false);
});

test('runtime action form per input type', () => {
  const fieldOf = (mode) => buildRuntimeActionForm(mode).fields[1];
  const when = "values.valueSource == 'fixed'";
  const cases = [
    ['setMuteAll', { name: 'value', label: 'Value', description: 'Controls whether all audio output is muted.', $when: when, type: 'select', clearable: false,
      options: [{ label: 'True', value: true }, { label: 'False', value: false }] }],
    ['setAutoForwardDelay', { name: 'value', label: 'Value', description: 'Controls the default auto mode delay in milliseconds.', $when: when, type: 'input-number', min: 0, step: 1 }],
    ['setMenuEntryPoint', { name: 'value', label: 'Value', description: 'Tracks how the current menu flow was opened for the active context.', $when: when, type: 'input-text', placeholder: 'entry-point' }],
  ];
  for (const [mode, expected] of cases) {
    const form = buildRuntimeActionForm(mode);
    assert.equal(form.title, RUNTIME_ACTION_LABELS[mode]);
    assert.deepEqual(form.actions, { layout: '', buttons: [{ id: 'submit', variant: 'pr', label: 'Submit' }] });
    assert.deepEqual(form.fields[0], {
      name: 'valueSource', type: 'segmented-control', label: 'Set To',
      description: 'Specific Value lets you enter a value. Current Value uses the value from the triggering control.',
      options: [{ label: 'Specific Value', value: 'fixed' }, { label: 'Current Value', value: 'event' }],
    });
    assert.deepEqual(fieldOf(mode), expected, mode);
  }
  assert.deepEqual(buildRuntimeActionForm('incrementSaveLoadPagination'), {
    title: 'Next Save/Load Page', description: 'Increment the current save/load pagination page.', fields: [],
    actions: { layout: '', buttons: [{ id: 'submit', variant: 'pr', label: 'Apply' }] },
  });
  assert.equal(buildRuntimeActionForm('nope'), undefined);
  // each call is a fresh definition the form may keep
  buildRuntimeActionForm('setMuteAll').fields[0].options.pop();
  assert.equal(buildRuntimeActionForm('setMuteAll').fields[0].options.length, 2);
});

test('runtime action values, payloads and summaries', () => {
  const cases = [
    // mode, stored, form values, summary
    ['setSoundVolume', { value: EVENT_VALUE }, { valueSource: 'event', value: 500 }, 'Set Sound Volume: Current Value'],
    ['setSoundVolume', { value: 20 }, { valueSource: 'fixed', value: 20 }, 'Set Sound Volume: 20'],
    ['setSoundVolume', {}, { valueSource: 'fixed', value: 500 }, 'Set Sound Volume: '],
    ['setMuteAll', { value: false }, { valueSource: 'fixed', value: false }, 'Set Mute All: false'],
    ['setMenuPage', { value: 'options' }, { valueSource: 'fixed', value: 'options' }, 'Set Current Menu Page: options'],
    ['setMenuPage', 'not an object', { valueSource: 'fixed', value: '' }, 'Set Current Menu Page: '],
    ['incrementSaveLoadPagination', {}, {}, 'Next Save/Load Page'],
  ];
  for (const [mode, stored, values, text] of cases) {
    assert.deepEqual(getRuntimeActionFormValues(mode, stored), values, `${mode} values`);
    const row = summarizeRuntimeAction(mode, stored);
    assert.deepEqual(row, { mode, icon: RUNTIME_ACTION_DEFINITIONS[mode].icon, label: RUNTIME_ACTION_LABELS[mode], summary: text });
  }
  assert.deepEqual(getRuntimeActionFormValues('nope', { value: 1 }), {});
  assert.equal(summarizeRuntimeAction('nope', {}), undefined);

  const payloads = [
    ['incrementSaveLoadPagination', { value: 3 }, { incrementSaveLoadPagination: {} }],
    ['setSoundVolume', { valueSource: 'event', value: 3 }, { setSoundVolume: { value: EVENT_VALUE } }],
    ['setSoundVolume', { valueSource: 'fixed', value: 30 }, { setSoundVolume: { value: 30 } }],
    ['setSoundVolume', { valueSource: 'fixed', value: '42' }, { setSoundVolume: { value: 42 } }],
    ['setSoundVolume', { valueSource: 'fixed', value: null }, { setSoundVolume: { value: 500 } }],
    ['setMuteAll', { valueSource: 'fixed', value: true }, { setMuteAll: { value: true } }],
    ['setMuteAll', { valueSource: 'fixed', value: 'false' }, { setMuteAll: { value: false } }],
    ['setMuteAll', { value: 'true' }, { setMuteAll: { value: true } }],
    ['setMenuPage', { valueSource: 'fixed', value: 'options' }, { setMenuPage: { value: 'options' } }],
    ['setMenuPage', null, { setMenuPage: { value: '' } }],
  ];
  for (const [mode, values, expected] of payloads) assert.deepEqual(buildRuntimeActionPayload(mode, values), expected, JSON.stringify([mode, values]));
  assert.equal(buildRuntimeActionPayload('nope', {}), undefined);
  // the form values of a stored action submit it unchanged
  for (const stored of [{ value: EVENT_VALUE }, { value: 7 }]) {
    assert.deepEqual(buildRuntimeActionPayload('setMusicVolume', getRuntimeActionFormValues('setMusicVolume', stored)), { setMusicVolume: stored });
  }
});
