import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cleanMenu, prepareMenus } from './menus.js';

const labels = (list) => list.map((e) => (e.type === 'separator' ? '---' : e.label));
const created = (list) => list.filter((e) => e.value?.action === 'new-child-item').map((e) => e.label);

test('menus per owner kind and layout type', () => {
  const choice = prepareMenus({ layoutType: 'choice' });
  assert.ok(created(choice.element).includes('Container (Choice Item)') && created(choice.element).includes('Text (Choice Item)'));
  assert.ok(!created(choice.empty).some((l) => l.includes('Choice')), 'the empty area offers no choice entries');
  assert.deepEqual(labels(choice.leaf), ['Edit', 'Rename', 'Delete'], 'a text element gets only the Edit group');

  const general = prepareMenus({ layoutType: 'general' });
  assert.deepEqual(created(general.element), ['Container', 'Sprite', 'Spritesheet Animation', 'Particle', 'Text', 'Slider', 'Fragment']);
  assert.deepEqual(labels(general.element).slice(-4), ['---', 'Edit', 'Rename', 'Delete']);

  const saveLoad = prepareMenus({ layoutType: 'save-load' });
  assert.deepEqual(created(saveLoad.empty).slice(7), ['Container (Save/Load Slot)', 'Sprite (Save Image)', 'Text (Save Date)']);

  const control = prepareMenus({ resourceType: 'controls', layoutType: 'general' });
  assert.deepEqual(labels(control.empty), ['Add Element', 'Rect']);
  assert.deepEqual(labels(control.element), ['Edit', 'Rename', 'Delete']);
  assert.deepEqual(control.empty[1].value, { action: 'new-child-item', type: 'rect', name: 'Rect', x: 0, y: 0, width: 100, height: 100 });
});

test('a creation entry carries its template for the project resolution', () => {
  const { empty } = prepareMenus({ layoutType: 'save-load', projectResolution: { width: 1280, height: 720 } });
  const image = empty.find((e) => e.label === 'Sprite (Save Image)').value;
  assert.equal(image.type, 'sprite-ref-save-load-slot-image');
  assert.deepEqual([image.width, image.height], [213, 120]);
  const text = empty.find((e) => e.label === 'Text').value;
  assert.deepEqual([text.action, text.type, text.name], ['new-child-item', 'text', 'Text']);
});

test('cleaning drops empty labels and stray separators', () => {
  const L = (label) => ({ type: 'label', label });
  const I = (label) => ({ type: 'item', label });
  const S = { type: 'separator' };
  assert.deepEqual(labels(cleanMenu([S, L('a'), S, L('b'), I('x'), S, S, L('c'), S])), ['b', 'x'], 'labels without items go; end separators go');
  assert.deepEqual(labels(cleanMenu([L('a'), I('x'), S, S, I('y'), S])), ['a', 'x', '---', 'y']);
});
