import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startStory, storyProjectData, findElement, PROLOGUE, MENU_LAYOUT } from '../../tests/js/lib/engineStory.js';

function formStory() {
  const pd = storyProjectData({
    lines: [
      {
        id: 'f1',
        actions: {
          form: {
            resourceId: MENU_LAYOUT,
            id: 'who',
            fields: { nick: { variableId: 'name', required: true, trim: true, placeholder: 'Your name', maxLength: 12.4 }, age: { variableId: 'age' } },
            submitActions: { nextLine: {} },
          },
        },
      },
      { id: 'f2', actions: {} },
    ],
  });
  pd.resources.variables.age = { type: 'number', scope: 'context', default: 7 };
  pd.resources.layouts[MENU_LAYOUT].elements = [{ id: 'nick-input', type: 'input', field: 'nick', width: 100, height: 20 }];
  const s = startStory({ projectData: pd });
  s.engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
  return s;
}

test('form drafts, required fields with trim, submit writes the variables and moves on', async () => {
  const s = formStory();
  const key = `${PROLOGUE}:f1:who`;
  assert.deepEqual(s.engine.selectActiveInteraction(), { source: 'form', formId: 'who', formKey: key });
  const input = findElement(s.last().elements, 'nick-input');
  assert.deepEqual([input.value, input.placeholder, input.maxLength], ['Ann', 'Your name', 12]);
  assert.deepEqual(input.change.payload.actions.updateFormField, { formId: 'who', formKey: key, field: 'nick', value: '_event.value', _interactionSource: 'form' });
  assert.equal(input.change.payload._formKey, key);

  // a click elsewhere does not pass the form gate; the input's change does, with its _event value
  const events = s.handler.createQuillGraphicsEventHandler();
  await events('click', { _event: { id: 'x' }, actions: { nextLine: {} } });
  assert.equal(s.pointer().lineId, 'f1');
  await events('change', { _event: { id: 'nick-input', value: '   ' }, ...input.change.payload });
  s.engine.handleActions({ submitForm: { formId: 'who', formKey: key, actions: { pushOverlay: { resourceId: 'never' } } } });
  const form = () => s.engine.selectSystemState().global.formDrafts[key];
  assert.deepEqual(form().errors, { nick: 'required' });
  assert.equal(s.engine.selectSystemState().global.overlayStack.length, 0, 'actions do not run after a refused submit');
  await events('change', { _event: { id: 'nick-input', value: '  Bo ' }, ...input.change.payload });
  assert.deepEqual(form().errors, {});
  const other = s.engine.handleAction('submitForm', { formKey: 'other' });
  assert.deepEqual(other, { submitted: false, valid: false, reason: 'inactive' });
  s.complete();
  const submit = findElement(s.last().elements, 'nick-input').submit.payload;
  await events('submit', { _event: { id: 'nick-input', value: '  Bo ' }, ...submit });
  const state = s.engine.selectSystemState();
  assert.equal(state.global.variables.name, 'Bo', 'the trimmed value is written');
  assert.equal(state.contexts[0].variables.age, '7', 'a number variable receives the text');
  assert.equal(s.pointer().lineId, 'f2', 'the submit actions move on through the form gate');
});

test('cancel and the choice visibility walk', () => {
  const s = formStory();
  const result = s.engine.handleAction('cancelForm', {});
  assert.equal(result.cancelled, true);
  assert.equal(s.engine.handleAction('cancelForm', { formId: 'nope' }).reason, 'inactive');
  const pd = storyProjectData({
    lines: [
      { id: 'c1', actions: { choice: { resourceId: 'ch' } } },
      { id: 'c2', actions: { choice: { animations: { resourceId: 'a' } } } },
      { id: 'c3', actions: {} },
    ],
  });
  const c = startStory({ projectData: pd });
  c.engine.handleActions({ sectionTransition: { sectionId: PROLOGUE } });
  const visible = [];
  for (let i = 0; i < 3; i += 1) {
    visible.push(c.engine.selectIsChoiceVisible());
    c.engine.handleActions({ nextLine: {} }, undefined, { bypassChoice: true });
    c.engine.handleActions({ nextLine: {} }, undefined, { bypassChoice: true });
  }
  assert.deepEqual(visible, [true, true, false]);
});

test('typed text reaches the draft as data, never as a template', () => {
  const s = formStory();
  const key = `${PROLOGUE}:f1:who`;
  const input = findElement(s.last().elements, 'nick-input');
  s.engine.handleActions(input.change.payload.actions, { _event: { id: 'nick-input', value: '${variables.score}' } }, { interactionSource: 'form' });
  assert.equal(s.engine.selectSystemState().global.formDrafts[key].values.nick, '${variables.score}');
});
