import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addEnumValue, applyFormChange, buildVariableData, buildVariableUpdateData, checkVariableSubmit, editValuesOf, freshFormValues, removeEnumValue,
  shownVariableGroups, variableForm,
} from './variableRules.js';

const enumForm = (over = {}) => ({ ...freshFormValues(), isEnum: true, enumValues: ['a', 'b'], default: 'b', ...over });

test('form changes: a type change in add mode resets the default and the enum; the edit dialog keeps them; an enum default stays a value', () => {
  const cases = [
    ['string to number (add)', enumForm(), { variableType: 'number' }, 'add', { variableType: 'number', default: 0, isEnum: false, enumValues: [] }],
    ['number to boolean (add)', { ...freshFormValues(), variableType: 'number', default: 5 }, { variableType: 'boolean' }, 'add', { default: false }],
    ['boolean to string (add)', { ...freshFormValues(), variableType: 'boolean', default: true }, { variableType: 'string' }, 'add', { default: '', isEnum: false }],
    ['same type keeps the default', enumForm(), { name: 'x' }, 'add', { default: 'b', enumValues: ['a', 'b'] }],
    ['edit mode keeps the default', { ...freshFormValues(), variableType: 'number', default: 5 }, { name: 'y' }, 'edit', { default: 5 }],
    ['a default outside the values takes the first', enumForm(), { default: 'zzz' }, 'add', { default: 'a' }],
    ['enum switched on without values', freshFormValues(), { isEnum: true }, 'add', { isEnum: true, default: '' }],
  ];
  for (const [label, current, changed, mode, want] of cases) {
    const got = applyFormChange(current, changed, mode);
    for (const [k, v] of Object.entries(want)) assert.deepEqual(got[k], v, `${label}: ${k}`);
  }
});

test('enum values: required, unique, added as default only when the default is not a value; removing the default takes the first left', () => {
  assert.deepEqual(addEnumValue(freshFormValues(), '  '), { warning: 'Enum value is required.' });
  const one = addEnumValue(freshFormValues(), ' a ').values;
  assert.deepEqual([one.isEnum, one.enumValues, one.default], [true, ['a'], 'a']);
  assert.deepEqual(addEnumValue(one, 'a'), { warning: 'Enum value must be unique.' });
  const two = addEnumValue(one, 'b').values;
  assert.deepEqual([two.enumValues, two.default], [['a', 'b'], 'a']);
  assert.deepEqual(removeEnumValue({ ...two, default: 'b' }, 0), { ...two, default: 'b', enumValues: ['b'] });
  assert.equal(removeEnumValue(two, 0).default, 'b');
  assert.equal(removeEnumValue(removeEnumValue(two, 0), 0).default, '');
  assert.equal(removeEnumValue(two, 7), two);
});

test('the submit checks, in order', () => {
  const base = { stored: freshFormValues(), mode: 'add', targetGroupId: 'g1', variables: {} };
  const cases = [
    ['name of blanks', { ...base, submitted: { name: '  ' } }, 'Variable name is required.'],
    ['edit without an id, nameless first', { ...base, mode: 'edit', submitted: { name: '' } }, 'Variable name is required.'],
    ['edit without an id', { ...base, mode: 'edit', submitted: { name: 'x' } }, 'Unable to update variable. Please reopen the editor and try again.'],
    ['add without a group', { ...base, targetGroupId: undefined, submitted: { name: 'x' } }, 'Unable to add variable. Please select a group and try again.'],
    ['enum without values', { ...base, submitted: { name: 'x', isEnum: true } }, 'Enum variables need at least one value.'],
    ['enum default outside', { ...base, stored: enumForm(), submitted: { name: 'x', default: 'c', enumValues: ['a', 'b'] } }, 'Choose a default value from the enum list.'],
    ['same name in another folder', { ...base, variables: { v9: { type: 'variable', name: 'Score', parentId: 'g2' } }, submitted: { name: ' Score ' } }, 'Variable name must be unique.'],
    ['same name at the top level', { ...base, variables: { v9: { type: 'variable', name: 'Score ' } }, submitted: { name: 'Score' } }, 'Variable name must be unique.'],
  ];
  for (const [label, args, want] of cases) assert.deepEqual(checkVariableSubmit(args), { warning: want }, label);
  // a variable keeps its own name; a folder of that name does not count
  const own = checkVariableSubmit({ ...base, mode: 'edit', editingItemId: 'v9', variables: { v9: { type: 'variable', name: 'Score' }, f: { type: 'folder', name: 'Other' } }, submitted: { name: 'Score' } });
  assert.equal(own.detail.itemId, 'v9');
  assert.ok(checkVariableSubmit({ ...base, variables: { f: { type: 'folder', name: 'Other' } }, submitted: { name: 'Other' } }).detail);
});

test('the submitted default: the zero value when empty, a number or boolean of its type; stored enum values survive a form without them', () => {
  const base = { stored: freshFormValues(), mode: 'add', targetGroupId: 'g1', variables: {} };
  const cases = [
    [{ variableType: 'number', default: null }, 0], [{ variableType: 'number', default: '' }, 0], [{ variableType: 'number', default: 12 }, 12],
    [{ variableType: 'boolean', default: 'false' }, false], [{ variableType: 'boolean', default: 'true' }, true], [{ variableType: 'boolean' }, false],
    [{ variableType: 'string' }, ''], [{ variableType: 'string', default: 'hi' }, 'hi'],
  ];
  for (const [submitted, want] of cases) assert.deepEqual(checkVariableSubmit({ ...base, submitted: { name: 'n', ...submitted } }).detail.default, want, JSON.stringify(submitted));
  const kept = checkVariableSubmit({ ...base, stored: enumForm(), submitted: { name: 'n', default: 'a' } }).detail;
  assert.deepEqual([kept.isEnum, kept.enumValues, kept.default, kept.groupId, kept.scope], [true, ['a', 'b'], 'a', 'g1', 'context']);
});

test('buildVariableData per type, and the update data', () => {
  const cases = [
    [{ name: 'S', variableType: 'string', default: 'x', scope: 'context' }, { name: 'S', description: '', scope: 'context', type: 'variable', variableType: 'string', default: 'x', value: 'x', isEnum: false, enumValues: [] }],
    [{ name: 'E', variableType: 'string', isEnum: true, enumValues: [' a', 'a', 'b', ''], default: 'a', tagIds: ['t'] }, { name: 'E', description: '', scope: 'device', type: 'variable', variableType: 'string', default: 'a', value: 'a', isEnum: true, enumValues: ['a', 'b'], tagIds: ['t'] }],
    [{ name: 'N', variableType: 'number', default: 0, scope: 'account', isEnum: true }, { name: 'N', description: '', scope: 'account', type: 'variable', variableType: 'number', default: 0, value: 0 }],
    [{ name: 'B', variableType: 'boolean', default: false, tagIds: [] }, { name: 'B', description: '', scope: 'device', type: 'variable', variableType: 'boolean', default: false, value: false }],
    [{ name: 'D' }, { name: 'D', description: '', scope: 'device', type: 'variable', variableType: 'string', default: '', value: '', isEnum: false, enumValues: [] }],
  ];
  for (const [detail, want] of cases) assert.deepEqual(buildVariableData(detail), want, detail.name);
  assert.deepEqual(buildVariableUpdateData({ itemId: 'v', name: 'N', scope: 'device', default: 3, tagIds: [] }, 'number'), { name: 'N', description: '', scope: 'device', default: 3, value: 3 });
  assert.deepEqual(buildVariableUpdateData({ itemId: 'v', name: 'S', scope: 'context', default: 'b', isEnum: true, enumValues: ['a', 'b'], tagIds: ['t'] }, 'string'),
    { name: 'S', description: '', scope: 'context', default: 'b', value: 'b', isEnum: true, enumValues: ['a', 'b'], tagIds: ['t'] });
});

test('the form: the default field follows the type and enum; the type is read-only in edit mode', () => {
  const field = (values, mode = 'add') => variableForm({ mode, values }).fields.find((f) => f.name === 'default');
  assert.equal(field({ ...freshFormValues(), variableType: 'boolean' }).type, 'select');
  assert.equal(field({ ...freshFormValues(), variableType: 'number' }).type, 'input-number');
  assert.equal(field(freshFormValues()).type, 'input-text');
  assert.deepEqual(field(enumForm()).options.map((o) => o.value), ['a', 'b']);
  const edit = variableForm({ mode: 'edit', values: { ...freshFormValues(), variableType: 'number' } });
  assert.deepEqual([edit.title, edit.fields.find((f) => f.label === 'Type').type, edit.fields.some((f) => f.name === 'isEnum')], ['Edit Variable', 'read-only-text', false]);
  assert.equal(variableForm({ mode: 'add', values: enumForm() }).fields.filter((f) => f.slot === 'enum-values').length, 1);
});

test('groups under a search and tag filter; edit values of a stored variable', () => {
  const groups = [
    { id: 'g1', children: [{ id: 'a', name: 'Score', variableType: 'number', scope: 'context', default: 0 }, { id: 'b', name: 'Flag', variableType: 'boolean', default: true, tagIds: ['t1'] }] },
    { id: 'g2', children: [] },
  ];
  assert.deepEqual(shownVariableGroups(groups, '', []).map((g) => g.children.length), [2, 0]);
  assert.deepEqual(shownVariableGroups(groups, 'TRUE', []).map((g) => g.children.map((c) => c.id)), [['b']]);
  assert.deepEqual(shownVariableGroups(groups, 'number', []).map((g) => g.children.map((c) => c.id)), [['a']]);
  assert.deepEqual(shownVariableGroups(groups, '', ['t1']).map((g) => g.children.map((c) => c.id)), [['b']]);
  assert.deepEqual(shownVariableGroups(groups, 'zzz', []), []);
  assert.deepEqual(editValuesOf({ name: 'N', variableType: 'number' }), { name: 'N', description: '', tagIds: [], scope: 'context', variableType: 'number', isEnum: false, enumValues: [], default: 0 });
});
