import { test } from 'node:test';
import assert from 'node:assert/strict';
import { store } from './particlesPage.store.js';
import { initialValues } from '../../../ui/components/form/definition.js';

// the store's actions run on a plain object here (the page runs them on a draft)
const run = (state, action, args) => store[action]({ state }, args);
const view = (state) => store.selectViewData({ state, props: {} });

test('every editor tab hands its form the dialog values: the Emission tab shows the rate and its other continuous fields', () => {
  const state = store.createInitialState({});
  run(state, 'openDialog', { step: 'setup', values: state.dialogFormValues });
  run(state, 'setDialogValues', { values: { ...state.dialogFormValues, emissionRate: 37, name: 'Drizzle' } });
  run(state, 'setDialogStep', { step: 'editor' });
  assert.equal(view(state).dialogDefaultValues.name, 'Drizzle');
  run(state, 'setDialogTab', { tab: 'emission' });
  const data = view(state);
  assert.equal(data.particleFormKey, 'particle-form-editor-emission');
  const { values, rendered } = initialValues(data.particleForm, data.dialogDefaultValues, undefined);
  assert.deepEqual(rendered.fields.map((f) => f.name), ['emissionMode', 'emissionRate', 'maxActive', 'durationMode', 'lifetimeMin', 'lifetimeMax']);
  assert.equal(values.emissionRate, 37);
  assert.equal(values.emissionMode, 'continuous');
});
