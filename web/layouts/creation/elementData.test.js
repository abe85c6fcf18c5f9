import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  fragmentElementData, fragmentLayoutOptions, particleElementData, sliderDialogWarning, sliderElementData, spriteDialogWarning,
  spriteElementData, spritesheetElementData,
} from './elementData.js';

const collection = (items) => ({ items, tree: Object.keys(items).map((id) => ({ id, children: [] })) });

test('created elements take their resource size and an aspect lock', () => {
  const images = collection({ wide: { id: 'wide', type: 'image', name: 'Wide', width: 640, height: 360 }, bare: { id: 'bare', type: 'image', name: 'Bare' } });
  const wide = spriteElementData({ name: 'Hero', imageId: 'wide', images });
  assert.deepEqual([wide.type, wide.name, wide.imageId, wide.width, wide.height], ['sprite', 'Hero', 'wide', 640, 360]);
  assert.equal(wide.aspectRatioLock, 640 / 360);
  const bare = spriteElementData({ name: 'Hero', imageId: 'bare', images });
  assert.deepEqual([bare.width, bare.height, bare.aspectRatioLock], [0, 0, 1], 'no stored size: 0 × 0 with lock 1');

  const sheets = collection({ s1: { id: 's1', type: 'spritesheet', name: 'Run', width: 64, height: 32, animations: { loop: {} } } });
  const sheet = spritesheetElementData({ name: ' Runner ', selection: 's1::loop', spritesheets: sheets });
  assert.deepEqual([sheet.name, sheet.resourceId, sheet.animationName, sheet.width, sheet.height, sheet.aspectRatioLock], ['Runner', 's1', 'loop', 64, 32, 2]);

  const particles = collection({ p1: { id: 'p1', type: 'particle', name: 'Snow', width: 300 } });
  const particle = particleElementData({ name: 'Snow', particleId: 'p1', particles });
  assert.deepEqual([particle.width, particle.height, 'aspectRatioLock' in particle], [300, 0, false], 'one size known: no lock');
});

test('sliders: the direction picks the template, hover images only when chosen', () => {
  const vertical = sliderElementData({ values: { name: 'Volume', direction: 'vertical', barImageId: 'b', thumbImageId: 't', hoverBarImageId: '' } });
  assert.deepEqual([vertical.width, vertical.height, vertical.direction, vertical.min, vertical.max, vertical.step, vertical.initialValue], [20, 400, 'vertical', 0, 100, 1, 0]);
  assert.ok(!('hoverBarImageId' in vertical) && !('hoverThumbImageId' in vertical));
  const horizontal = sliderElementData({ values: { name: 'V', direction: 'sideways', barImageId: 'b', thumbImageId: 't', hoverThumbImageId: 'h' } });
  assert.deepEqual([horizontal.width, horizontal.height, horizontal.hoverThumbImageId], [400, 20, 'h']);
});

test('fragments: options leave the edited layout out and sort by name', () => {
  const layouts = collection({
    me: { type: 'layout', name: 'Me', isFragment: true }, b: { type: 'layout', name: 'Beta', isFragment: true },
    a: { type: 'layout', isFragment: true }, plain: { type: 'layout', name: 'Plain' }, f: { type: 'folder', name: 'F', isFragment: true },
  });
  assert.deepEqual(fragmentLayoutOptions(layouts, { excludeId: 'me' }), [{ label: 'Beta', value: 'b' }, { label: 'a', value: 'a' }]);
  assert.deepEqual(fragmentLayoutOptions(collection({ me: { type: 'layout', isFragment: true } }), { excludeId: 'me' }), []);
  const ref = fragmentElementData({ layout: layouts.items.b, layoutId: 'b' });
  assert.deepEqual([ref.type, ref.name, ref.fragmentLayoutId], ['fragment-ref', 'Beta', 'b']);
});

test('dialog warnings in their order', () => {
  assert.equal(spriteDialogWarning({ name: ' ', imageId: 'i' }), 'Sprite name is required.');
  assert.equal(spriteDialogWarning({ name: 'S' }), 'Image is required.');
  assert.equal(spriteDialogWarning({ name: 'S', imageId: 'i' }), undefined);
  assert.equal(sliderDialogWarning({ name: 'S', thumbImageId: 't' }), 'Bar image is required.');
  assert.equal(sliderDialogWarning({ name: 'S', barImageId: 'b' }), 'Thumb image is required.');
});
