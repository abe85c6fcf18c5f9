import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  appendTagIdToFormValues, buildCreateTagForm, createTagSelectField, filterGroupsByActiveTags, keepKnownTagIds, matchesActiveTags,
  matchesResourceSearch, selectTagsCollectionByScope, toTagFilterOptions, withResolvedTags,
} from './tags.js';

const tags = {
  items: { t2: { type: 'tag', name: 'Night', color: '#000' }, t1: { type: 'tag', name: 'Warm' }, loose: { type: 'tag', name: 'Loose' }, f: { type: 'folder', name: 'Group' } },
  tree: [{ id: 'f', children: [{ id: 't1' }] }, { id: 't2' }, { id: 'missing' }],
};

test('tag collections by scope, filter options in tree order, known ids only', () => {
  assert.deepEqual(selectTagsCollectionByScope({ tags: { images: tags } }, 'images'), tags);
  for (const [state, scope] of [[{ tags: { images: tags } }, 'sounds'], [{ tags: { images: tags } }, '__proto__'], [{}, 'images'], [{ tags: { images: { items: null } } }, 'images']]) {
    assert.deepEqual(selectTagsCollectionByScope(state, scope), { items: {}, tree: [] }, scope);
  }
  assert.deepEqual(toTagFilterOptions(tags), [{ label: 'Warm', value: 't1' }, { label: 'Night', value: 't2' }, { label: 'Loose', value: 'loose' }]);
  assert.deepEqual(keepKnownTagIds(['t2', 'f', 't2', 'missing', 't1', 'constructor', 7], tags), ['t2', 't1']);
});

test('resolved tags feed the search; the active filter keeps tagged items and drops empty groups', () => {
  const collection = { items: { a: { type: 'image', name: 'Street', tagIds: ['t2', 'gone'] }, b: { type: 'image', name: 'Beach', description: 'Sunny shore' }, f: { type: 'folder', name: 'All' } }, tree: [] };
  const resolved = withResolvedTags(collection, tags, 'image');
  assert.deepEqual(resolved.items.a.resolvedTags, [{ id: 't2', name: 'Night', color: '#000' }]);
  assert.equal('resolvedTags' in resolved.items.f, false);
  assert.equal('resolvedTags' in collection.items.a, false);
  const cases = [['', 'a', true], ['NIGHT', 'a', true], ['stre', 'a', true], ['shore', 'b', true], ['night', 'b', false], ['gone', 'a', false]];
  for (const [q, id, want] of cases) assert.equal(matchesResourceSearch(resolved.items[id], q), want, `${q} ${id}`);

  assert.equal(matchesActiveTags({ tagIds: ['t1'] }, []), true);
  assert.equal(matchesActiveTags({}, ['t1']), false);
  const groups = [{ id: 'g1', children: [{ id: 'a', tagIds: ['t1'] }, { id: 'b' }] }, { id: 'g2', children: [{ id: 'c', tagIds: ['t2'] }] }];
  assert.deepEqual(filterGroupsByActiveTags(groups, ['t1']), [{ id: 'g1', children: [{ id: 'a', tagIds: ['t1'] }] }]);
  assert.equal(filterGroupsByActiveTags(groups, []), groups);
});

test('tag forms and adding a created tag to an open form', () => {
  assert.deepEqual(createTagSelectField(), { name: 'tagIds', type: 'tag-select', label: 'Tags', placeholder: 'Select tags', addOption: { label: 'Add tag' }, required: false });
  assert.equal(createTagSelectField({ label: 'Labels' }).label, 'Labels');
  const form = buildCreateTagForm();
  assert.deepEqual([form.title, form.fields[0], form.actions.buttons[0].label], ['Create Tag', { name: 'name', type: 'input-text', label: 'Tag Name', required: true }, 'Create Tag']);
  assert.deepEqual(appendTagIdToFormValues({ name: 'x', tagIds: ['t1'] }, 't2'), { name: 'x', tagIds: ['t1', 't2'] });
  assert.deepEqual(appendTagIdToFormValues({ tagIds: ['t1'] }, 't1'), { tagIds: ['t1'] });
  let values = { name: 'y' };
  const element = { getValues: () => values, setValues: ({ values: v }) => { values = v; } };
  appendTagIdToFormValues(element, 't9');
  assert.deepEqual(values, { name: 'y', tagIds: ['t9'] });
});

test('tag names in a form field render back as typed, whatever template syntax they hold', async () => {
  const { renderDefinition } = await import('../../ui/components/form/definition.js');
  const { spriteGroupForm } = await import('../characters/characterRules.js');
  const names = ['${formValues.name}', '#{1}', 'a\\${b}', 'Plain'];
  const options = names.map((name, i) => ({ label: name, value: `t${i}` }));
  const { textStyleForm } = await import('../style/textStyles/textStyleRules.js');
  const { variableForm } = await import('../style/variables/variableRules.js');
  const items = (type) => Object.fromEntries(names.map((name, i) => [`${type}${i}`, { type, name, fontFamily: name }]));
  const ids = (type) => names.map((_, i) => `${type}${i}`);
  const cases = [
    [{ fields: [{ name: 'name', type: 'input-text' }, createTagSelectField({ options })] }, 'tagIds', ['t0', 't1', 't2', 't3']],
    [spriteGroupForm(false, options), 'tags', ['t0', 't1', 't2', 't3']],
    [textStyleForm({ colors: { items: items('color') }, fonts: { items: items('font') } }), 'fontColor', ids('color')],
    [textStyleForm({ colors: { items: items('color') }, fonts: { items: items('font') } }), 'fontStyle', ids('font')],
    // an enum's values are what gets stored, so they come back as typed too
    [variableForm({ mode: 'add', values: { variableType: 'string', isEnum: true, enumValues: names } }), 'default', names],
  ];
  for (const [form, name, values] of cases) {
    const rendered = renderDefinition(form, {}, { name: 'typed' });
    const field = rendered.fields.find((f) => f.name === name);
    assert.deepEqual(field.options.map((o) => o.label), names, name);
    assert.deepEqual(field.options.map((o) => o.value), values, name);
  }
  // the field's own texts are still the form's
  assert.equal(createTagSelectField().addOption.label, 'Add tag');
});
