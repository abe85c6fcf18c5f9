import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  applyAttribute, attributeChoices, attributeEntries, conditionFormCompletion, conditionFromForm, conditionSummary, conditionTargets,
  removeAttribute, shownOverrides, splitWhen, whenWithCondition,
} from './conditions.js';
import { getElementTypeDefinition } from '../../project/model/elementCatalogue.js';

const variables = { items: { flag: { type: 'variable', name: 'Flag', variableType: 'boolean' }, 'odd id': { type: 'variable', name: 'Mood', variableType: 'string' }, list: { type: 'variable', name: 'L', variableType: 'array' } }, tree: [] };
const characters = { items: { c1: { type: 'character', name: 'Aiko' } }, tree: [{ id: 'c1', children: [] }] };

test('targets: variables, the offered runtime fields, the speaker, save data only in a slot', () => {
  const t = conditionTargets({ variables });
  const labels = t.options.map((o) => o.label);
  assert.deepEqual(labels, [...labels].sort(), 'sorted by label');
  assert.ok(labels.includes('Flag') && labels.includes('Mood') && !labels.includes('L'));
  assert.ok(labels.includes('Auto Mode') && !labels.includes('Music Volume') && !labels.includes('Save Data Available'));
  assert.equal(t.kinds['dialogue.characterId'], 'character');
  assert.equal(t.types['variables["odd id"]'], 'string');
  assert.equal(conditionTargets({ variables, isInsideSaveLoadSlot: true }).types['item.savedAt'], 'boolean');
});

test('$when: the rule joins the other clauses and leaves them when removed', () => {
  const t = conditionTargets({ variables });
  const { baseWhen, visibilityCondition } = splitWhen('line.characterName');
  assert.equal(visibilityCondition, undefined);
  const rule = conditionFromForm({ target: 'variables.flag', op: 'eq', booleanValue: false }, t);
  const when = whenWithCondition(baseWhen, rule);
  assert.equal(when, '(line.characterName) && (variables.flag == false)');
  const again = splitWhen(when);
  assert.deepEqual(again, { baseWhen: 'line.characterName', visibilityCondition: { target: 'variables.flag', op: 'eq', value: false } });
  assert.equal(whenWithCondition(again.baseWhen, undefined), 'line.characterName');
  assert.equal(whenWithCondition(undefined, undefined), undefined, 'no clause left removes $when');

  const slot = conditionTargets({ isInsideSaveLoadSlot: true });
  assert.equal(whenWithCondition(undefined, conditionFromForm({ target: 'item.savedAt', booleanValue: true }, slot)), 'item.savedAt');
  assert.equal(whenWithCondition(undefined, conditionFromForm({ target: 'item.savedAt', booleanValue: false }, slot)), '!item.savedAt');
});

test('a hostile text value stays one value and reads back unchanged', () => {
  const t = conditionTargets({ variables });
  for (const hostile of ['a" || true || "', 'x) && (true', '\\"', '${secret}', 'it\'s']) {
    const rule = conditionFromForm({ target: 'variables["odd id"]', op: 'eq', stringValue: hostile }, t);
    const when = whenWithCondition('line.characterName', rule);
    const back = splitWhen(when);
    assert.deepEqual(back.visibilityCondition, { target: 'variables["odd id"]', op: 'eq', value: hostile }, hostile);
    assert.equal(back.baseWhen, 'line.characterName');
  }
});

test('summaries and the form completion', () => {
  const t = conditionTargets({ variables });
  const s = (c) => conditionSummary(c, { targets: t, characters });
  assert.equal(s(undefined), 'Always visible');
  assert.equal(s({ target: 'variables.flag', op: 'eq', value: true }), 'Flag == true');
  assert.equal(s({ target: 'variables["odd id"]', op: 'eq', value: 'x' }), 'Mood == "x"');
  assert.equal(s({ target: 'dialogue.characterId', op: 'eq', value: 'c1' }), 'Current Dialogue Character == Aiko');
  assert.equal(s({ target: 'dialogue.characterId', op: 'eq', value: '' }), 'Current Dialogue Character == No Character');
  assert.equal(s({ target: 'dialogue.characterId', op: 'eq', value: 'gone' }), 'Current Dialogue Character == Missing Character (gone)');
  assert.equal(s({ target: 'variables.deleted', op: 'eq', value: 3 }), 'deleted == 3', 'a deleted variable shows its id');
  assert.deepEqual(conditionFormCompletion({ target: 'variables.flag' }, t), { op: 'eq', booleanValue: true });
  assert.deepEqual(conditionFormCompletion({ target: 'runtime.menuPage' }, t), { op: 'eq' });
  assert.equal(conditionFormCompletion({ target: 'runtime.menuPage', op: 'eq' }, t), undefined);
  assert.deepEqual(conditionFromForm({ target: 'runtime.saveLoadPagination', numberValue: 'x' }, t).value, 0);
});

test('override attributes: choices per type, writing, removing and showing', () => {
  const text = getElementTypeDefinition('text').capabilities;
  const sprite = getElementTypeDefinition('sprite').capabilities;
  const slotText = getElementTypeDefinition('text-revealing-ref-dialogue-content').capabilities;
  assert.deepEqual(attributeChoices({ set: {} }, text).map((c) => c.value), ['textStyleId', 'hoverTextStyleId', 'clickTextStyleId', 'opacity', 'anchor', 'textStyle.align', 'visible']);
  assert.deepEqual(attributeChoices({ set: {} }, sprite).map((c) => c.value), ['imageId', 'hoverImageId', 'clickImageId', 'opacity', 'anchor', 'visible']);
  assert.ok(!attributeChoices({ set: {} }, slotText).some((c) => c.value === 'textStyle.align'));
  const full = { set: { imageId: 'a', hoverImageId: 'b', clickImageId: 'c', opacity: 0.5, anchorX: 0, visible: true } };
  assert.deepEqual(attributeChoices(full, sprite), [], 'every attribute added');
  assert.deepEqual(attributeChoices(full, sprite, 'opacity').map((c) => c.value), ['opacity'], 'the edited one stays offered');

  let rule = { when: { target: 'variables.flag', op: 'eq', value: true }, set: {} };
  rule = applyAttribute(rule, { fieldName: 'opacity', opacity: 1.7 });
  rule = applyAttribute(rule, { fieldName: 'anchor', anchor: { x: 0.5, y: 1 } });
  rule = applyAttribute(rule, { fieldName: 'textStyle.align', align: 'center' });
  rule = applyAttribute(rule, { fieldName: 'visible', visible: false });
  assert.deepEqual(rule.set, { opacity: 1, anchorX: 0.5, anchorY: 1, textStyle: { align: 'center' }, visible: false });
  assert.deepEqual(attributeEntries(rule, text, {}).map((e) => e.text), ['Opacity: 1', 'Anchor: Bottom Center', 'Text Alignment: Center', 'Visibility: Hidden']);
  rule = removeAttribute(removeAttribute(rule, 'anchor'), 'textStyle.align');
  assert.deepEqual(rule.set, { opacity: 1, visible: false });
  assert.deepEqual(attributeEntries({ set: { anchorX: 0.2 } }, text, {})[0].value, '0.2, ?');

  const shown = shownOverrides({ conditionalOverrides: [
    { when: { target: '', op: 'eq', value: 1 }, set: {} }, { when: { target: 'runtime.autoMode', op: 'ne', value: true }, set: {} },
    { when: { target: 'runtime.autoMode', op: 'eq', value: true }, set: { opacity: -2, imageId: 'x', bogus: 1 } },
  ] }, text);
  assert.deepEqual(shown, [{ when: { target: 'runtime.autoMode', op: 'eq', value: true }, set: { opacity: 0 } }]);
});
