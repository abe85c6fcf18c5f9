import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindingRows, controlFormData, createControlTemplate, editorModeFor, freeKeys, mergeSubmitted, rewritePhaseMap } from './controlRules.js';

const control = {
  type: 'control', name: 'C',
  keyboard: { space: { payload: { actions: { toggleDialogueUI: {} } } }, enter: { payload: { actions: { nextLine: {}, sectionTransition: { sceneId: 's' } } } }, esc: {} },
};

test('a new control covers the project and advances on click', () => {
  const elements = createControlTemplate({ width: 1280, height: 720 }, { createId: () => 'e1' });
  assert.deepEqual(elements.tree, [{ id: 'e1', children: [] }]);
  const sprite = elements.items.e1;
  assert.deepEqual([sprite.type, sprite.name, sprite.x, sprite.y, sprite.width, sprite.height], ['sprite', 'Control Sprite', 0, 0, 1280, 720]);
  assert.deepEqual(sprite.click, { payload: { actions: { nextLine: {} } } });
  assert.throws(() => createControlTemplate({ width: 0, height: 720 }));
});

test('binding rows in key order, free keys per phase', () => {
  assert.deepEqual(bindingRows(control, 'keydown').map((r) => [r.label, r.actionsText]), [['Enter', 'Next Line, Transition'], ['Space', 'Toggle Dialogue Box Visibility'], ['Escape', 'No action']]);
  assert.deepEqual(bindingRows(control, 'keyup'), []);
  assert.deepEqual(freeKeys(control, 'keydown').map((k) => k.value), ['ctrl', 'left', 'right', 'up', 'down']);
  const all = { keyboard: Object.fromEntries(['enter', 'space', 'esc', 'ctrl', 'left', 'right', 'up', 'down'].map((k) => [k, {}])) };
  assert.deepEqual([freeKeys(all, 'keydown').length, freeKeys(all, 'keyup').length], [0, 8]);
});

test('the phase map is rewritten whole and absent when empty', () => {
  const added = rewritePhaseMap(control, 'keydown', 'ctrl', mergeSubmitted({}, { startSkipMode: {} }));
  assert.equal(added.field, 'keyboard');
  assert.deepEqual(Object.keys(added.map), ['space', 'enter', 'esc', 'ctrl']);
  assert.deepEqual(added.map.enter, control.keyboard.enter);
  const second = mergeSubmitted({ nextLine: {} }, { toggleAutoMode: {} });
  assert.deepEqual(rewritePhaseMap({}, 'keyup', 'up', second), { field: 'keyup', map: { up: { payload: { actions: { nextLine: {}, toggleAutoMode: {} } } } } });
  assert.deepEqual(rewritePhaseMap({ keyup: { up: {} } }, 'keyup', 'up', undefined), { field: 'keyup', map: undefined });
  assert.equal(editorModeFor({ nextLine: {} }), 'nextLine');
  assert.equal(editorModeFor({ a: {}, b: {} }), 'actions');
  assert.equal(editorModeFor({}), 'actions');
});

test('the dialog data leaves an empty tag list out', () => {
  assert.deepEqual(controlFormData({ name: '  ' }), { warning: 'Please enter a control name' });
  assert.deepEqual(controlFormData({ name: ' Pad ', tagIds: [] }), { name: 'Pad', data: { description: '' } });
  assert.deepEqual(controlFormData({ name: 'Pad', description: 'd', tagIds: ['t'] }).data, { description: 'd', tagIds: ['t'] });
});
