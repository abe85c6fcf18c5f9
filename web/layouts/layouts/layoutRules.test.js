import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildLayoutEditorPayload, lastOfTypeRefusal, layoutCard, layoutCreateArgs, layoutDetailFields, layoutTypeLabel, layoutUpdateData } from './layoutRules.js';

const layouts = {
  items: {
    adv: { type: 'layout', name: 'ADV', layoutType: 'dialogue-adv' },
    nvl: { type: 'layout', name: 'NVL', layoutType: 'dialogue-nvl' },
    nvl2: { type: 'layout', name: 'NVL 2', layoutType: 'dialogue-nvl' },
    title: { type: 'layout', name: 'Title', layoutType: 'general' },
    folder: { type: 'folder', name: 'F' },
  },
  tree: [],
};

test('the last layout of a dialogue or choice type stays', () => {
  assert.equal(lastOfTypeRefusal(layouts, 'adv'), 'Cannot delete the last Dialogue ADV layout. At least one Dialogue ADV layout must remain.');
  assert.equal(lastOfTypeRefusal(layouts, 'nvl'), undefined, 'another NVL remains');
  assert.equal(lastOfTypeRefusal(layouts, ['nvl', 'nvl2']), 'Cannot delete the last Dialogue NVL layout. At least one Dialogue NVL layout must remain.', 'a folder holding every NVL layout');
  assert.equal(lastOfTypeRefusal(layouts, 'title'), undefined, 'the last General layout can go');
  assert.equal(lastOfTypeRefusal(layouts, 'folder'), undefined);
  assert.equal(lastOfTypeRefusal(layouts, '__proto__'), undefined);
});

test('the editor query, cards, details and form data', () => {
  assert.deepEqual(buildLayoutEditorPayload({ p: 'p1', layoutId: 'old', l: 'x', c: 'y', q: 1 }, { ownerId: 'L1' }), { p: 'p1', q: 1, l: 'L1' });
  assert.deepEqual(buildLayoutEditorPayload({ p: 'p1', l: 'x' }, { ownerId: 'C1', resourceType: 'controls' }), { p: 'p1', c: 'C1' });
  assert.equal(layoutTypeLabel('save-load'), 'Save / Load');
  assert.equal(layoutTypeLabel('odd'), 'odd');
  assert.deepEqual(layoutCard({ id: 'a', name: 'A', layoutType: 'choice', isFragment: true, thumbnailFileId: 'f' }), {
    id: 'a', name: 'A', cardKind: 'layout', cardVariant: 'thumbnail', previewFileId: 'f', typeInfo: 'Choice', typeInfoSvg: 'fragment', tagIds: undefined, description: undefined,
  });
  assert.deepEqual(layoutDetailFields({ type: 'layout', layoutType: 'general', isFragment: true }).map((f) => f.value ?? f.slot), ['actions', 'General', 'Yes', 'layout-tags']);
  assert.deepEqual(layoutDetailFields({ type: 'folder' }), []);
  assert.equal(layoutCreateArgs({ name: '  ' }).warning, 'Please enter a layout name');
  assert.equal(layoutCreateArgs({ name: 'A', layoutType: '' }).warning, 'Please select a layout type');
  assert.deepEqual(layoutCreateArgs({ name: ' A ', layoutType: 'choice', isFragment: 'true', tagIds: [] }).args, {
    name: 'A', layoutType: 'choice', data: { description: '', isFragment: true, layoutSchemaVersion: 2 }, elements: { items: {}, tree: [] },
  });
  assert.deepEqual(layoutUpdateData({ name: 'B', tagIds: ['t'], isFragment: false }).data, { name: 'B', description: '', tagIds: ['t'], isFragment: false });
});
