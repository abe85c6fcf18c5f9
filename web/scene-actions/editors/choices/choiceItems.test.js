import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EMPTY_CHOICE_FORM, buildChoiceItem, choiceFormError, choiceFormOf, choicePreview, deleteChoiceItem, saveChoiceItem } from './choiceItems.js';

test('"Save Choice" checks in order, then writes only content and click actions', () => {
  const form = (o) => ({ ...EMPTY_CHOICE_FORM, content: 'Go', ...o });
  const cases = [
    [form({ content: '  ' }), 'Choice content cannot be empty'],
    [form({ actionType: '' }), 'Please select an action type'],
    [form({ actionType: 'sectionTransition' }), 'Please select a scene'],
    [form({ actionType: 'sectionTransition', sceneId: 's' }), 'Please select a section'],
    [form({}), { content: 'Go', events: { click: { actions: { nextLine: {} } } } }],
    [form({ actionType: 'sectionTransition', sceneId: 's', sectionId: 'a' }), { content: 'Go', events: { click: { actions: { sectionTransition: { sceneId: 's', sectionId: 'a' } } } } }],
    [form({ actionType: 'sectionTransition', sceneId: 's', sectionId: 'a', transitionAnimationId: 'fade' }),
      { content: 'Go', events: { click: { actions: { sectionTransition: { sceneId: 's', sectionId: 'a', screen: { animations: { resourceId: 'fade' } } } } } } }],
  ];
  for (const [f, expected] of cases) {
    const error = choiceFormError(f);
    if (typeof expected === 'string') assert.equal(error, expected);
    else {
      assert.equal(error, null);
      assert.deepEqual(buildChoiceItem(f), expected);
    }
  }
});

test('options: edited ones replaced whole, the last one never deleted, the draft previewed in place', () => {
  const stored = [{ content: 'A', extra: 1, events: { click: { actions: { sectionTransition: { sceneId: 's', sectionId: 'x', screen: { animations: { resourceId: 'fade' } } } } } } }, { content: 'B' }];
  const form = choiceFormOf(stored[0]);
  assert.deepEqual(form, { content: 'A', actionType: 'sectionTransition', sceneId: 's', sectionId: 'x', transitionAnimationId: 'fade' });
  const saved = saveChoiceItem(stored, 0, buildChoiceItem({ ...form, actionType: 'nextLine' }));
  assert.deepEqual(saved[0], { content: 'A', events: { click: { actions: { nextLine: {} } } } });
  assert.equal(saved[1], stored[1]);
  assert.equal(saveChoiceItem(stored, -1, { content: 'C' }).length, 3);
  assert.equal(deleteChoiceItem([stored[1]], 0).length, 1);
  assert.deepEqual(deleteChoiceItem(stored, 0), [stored[1]]);
  const draft = choicePreview({ resourceId: 'L', items: stored, editing: true, editingIndex: -1, form: { ...EMPTY_CHOICE_FORM, content: 'New' } });
  assert.deepEqual(draft.choice.items.map((i) => i.content), ['A', 'B', 'New']);
  assert.deepEqual(choicePreview({ resourceId: '', items: stored }), {});
});
