import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildCharacterPayload, buildVisualPayload, canMoveVisual, changeVisualLayer, groupVisuals, moveCharacterEntry, moveVisualEntry, newCharacterEntry,
  applyStageEntryChange, normalizeStageEntry, normalizeVisualEntry, spriteChoicesOf, stageEntryValues, spritesFromChoices, storedStageItems, visualPreviewPayload,
} from './stagePayloads.js';

const animations = { items: { fade: { id: 'fade', type: 'animation', animation: { type: 'transition' } }, bob: { id: 'bob', type: 'animation' } } };
const twoGroups = { id: 'alice', spriteGroups: [{ id: 'body', name: 'Body' }, { id: 'face', name: 'Face', tags: ['t-face'] }] };
const legacyGroups = { id: 'bob', spriteGroups: [{}, { name: 'Face' }] };

test('stage entries: opacity, blur and animation kind as opened', () => {
  const cases = [
    [{ id: 'a', opacity: 3, blur: { kernelSize: 8 } }, { id: 'a', opacity: 1, blur: { x: 6, y: 9, quality: 3, kernelSize: 9, repeatEdgePixels: true }, animationMode: 'none' }],
    [{ id: 'a', opacity: '', blur: 'yes' }, { id: 'a', animationMode: 'none' }],
    [{ id: 'a', animations: { resourceId: 'fade' } }, { id: 'a', animations: { resourceId: 'fade' }, animationMode: 'transition' }],
    [{ id: 'a', animations: { resourceId: 'bob' } }, { id: 'a', animations: { resourceId: 'bob' }, animationMode: 'update' }],
    [{ id: 'a', animations: { resourceId: 'deleted' } }, { id: 'a', animations: { resourceId: 'deleted' }, animationMode: 'update' }],
  ];
  for (const [entry, expected] of cases) assert.deepEqual(normalizeStageEntry(entry, animations), expected, JSON.stringify(entry));
  assert.deepEqual(storedStageItems('character', { items: [{ id: 'stored' }] }, { character: { items: [{ id: 'stage' }] } }), [{ id: 'stage' }]);
  assert.deepEqual(storedStageItems('character', { items: [{ id: 'stored' }] }, {}), [{ id: 'stored' }]);
});

test('sprite choices per group, including older data', () => {
  const cases = [
    ['own groups', twoGroups, [{ id: 'face', resourceId: 's2' }, { id: 'body', resourceId: 's1' }], { body: 's1', face: 's2' }],
    ['unknown group id goes to the first group', twoGroups, [{ id: 'gone', resourceId: 's9' }], { body: 's9' }],
    ['first group has its own', twoGroups, [{ id: 'gone', resourceId: 's9' }, { id: 'body', resourceId: 's1' }], { body: 's1' }],
    ['no groups: base', { id: 'c' }, [{ id: 'x', resourceId: 's1' }], { base: 's1' }],
    ['groups without ids', legacyGroups, [{ id: 'legacy-sprite-group-2', resourceId: 's5' }], { 'legacy-sprite-group-1': 's5', 'legacy-sprite-group-2': 's5' }],
    ['nothing stored', twoGroups, undefined, {}],
  ];
  for (const [name, character, stored, expected] of cases) assert.deepEqual(spriteChoicesOf(character, stored), expected, name);
  assert.deepEqual(spritesFromChoices(twoGroups, { face: 's2', body: 's1', stray: 's3' }), [{ id: 'body', resourceId: 's1' }, { id: 'face', resourceId: 's2' }]);
  assert.deepEqual(spritesFromChoices(twoGroups, { face: 's2' }), [{ id: 'face', resourceId: 's2' }]);
});

test('characters: new entries, payload with temporary sprites, moves', () => {
  const transforms = { items: { left: { id: 'left', type: 'transform' }, right: { id: 'right', type: 'transform' } } };
  assert.deepEqual(newCharacterEntry('alice', { transforms }), { id: 'alice', transformId: 'left', sprites: [], spriteName: '', animationMode: 'none' });
  assert.equal(newCharacterEntry('alice', { transforms, transformId: 'right' }).transformId, 'right');
  assert.equal('transformId' in newCharacterEntry('alice', { transforms: { items: {} } }), false);
  const entries = [normalizeStageEntry({ id: 'a', sprites: [{ id: 'base', resourceId: 's1' }], spriteName: 'old', opacity: 0.5 }, animations), newCharacterEntry('b', {})];
  assert.deepEqual(buildCharacterPayload(entries), { items: [{ id: 'a', sprites: [{ id: 'base', resourceId: 's1' }], spriteName: 'old', opacity: 0.5 }, { id: 'b', sprites: [], spriteName: '' }] });
  assert.deepEqual(buildCharacterPayload(entries, { editing: { index: 1, sprites: [{ id: 'base', resourceId: 'tmp' }] } }).items[1].sprites, [{ id: 'base', resourceId: 'tmp' }]);
  const three = [{ id: 'a' }, { id: 'b' }, { id: 'c' }];
  assert.deepEqual(moveCharacterEntry(three, 0, 1).map((e) => e.id), ['b', 'a', 'c']);
  assert.equal(moveCharacterEntry(three, 2, 1), three);
  assert.equal(moveCharacterEntry(three, 0, -1), three);
});

const collections = {
  animations,
  images: { items: { i1: { id: 'i1', type: 'image' } } },
  videos: { items: { v1: { id: 'v1', type: 'video' }, i1: { id: 'i1', type: 'video' } } },
  layouts: { items: { l1: { id: 'l1', type: 'layout', layoutType: 'general' }, l2: { id: 'l2', type: 'layout', layoutType: 'choice' } } },
};

test('visuals: layer rule and resource type lookup', () => {
  const cases = [
    [{ id: 'a', resourceId: 'i1', layer: 40 }, { layer: 50, resourceType: 'image' }],
    [{ id: 'a', resourceId: 'v1', layer: '90' }, { layer: 90, resourceType: 'video' }],
    [{ id: 'a', resourceId: 'l1', layer: 10 }, { layer: 10, resourceType: 'layout' }],
    [{ id: 'a', resourceId: 'l2', layer: null }, { layer: 50, resourceType: undefined }],
    [{ id: 'a', resourceId: 'i1', resourceType: 'video', layer: 70 }, { layer: 70, resourceType: 'video' }],
  ];
  for (const [entry, expected] of cases) {
    const e = normalizeVisualEntry(entry, collections);
    assert.deepEqual({ layer: e.layer, resourceType: e.resourceType }, expected, JSON.stringify(entry));
  }
});

test('visuals: grouping, layer changes, moves within a layer and payload order', () => {
  const list = groupVisuals([{ id: 'low', layer: 10 }, { id: 'a', layer: 50 }, { id: 'top', layer: 90 }, { id: 'b', layer: 50 }, { id: 'odd', layer: 33 }]);
  assert.deepEqual(list.map((e) => e.id), ['top', 'a', 'b', 'odd', 'low']);
  assert.deepEqual(changeVisualLayer(list, 0, 50).map((e) => e.id), ['top', 'a', 'b', 'odd', 'low'], 'from higher: first of the new layer');
  assert.deepEqual(changeVisualLayer(list, 4, 50).map((e) => e.id), ['top', 'a', 'b', 'odd', 'low'], 'from lower: last of the new layer');
  assert.deepEqual(changeVisualLayer(list, 1, 10).map((e) => e.id), ['top', 'b', 'odd', 'a', 'low'], 'from higher: first of the lower layer');
  const moves = [[1, 1, ['top', 'b', 'a', 'odd', 'low']], [3, 1, null], [0, 1, null], [1, -1, null], [2, -1, ['top', 'b', 'a', 'odd', 'low']], [4, 1, null]];
  for (const [index, step, expected] of moves) {
    const moved = moveVisualEntry(list, index, step);
    if (expected === null) {
      assert.equal(moved, list, `${index} ${step}`);
      assert.equal(canMoveVisual(list, index, step), false);
    } else assert.deepEqual(moved.map((e) => e.id), expected, `${index} ${step}`);
  }
  assert.deepEqual(buildVisualPayload([{ id: 'x', layer: 10, animationMode: 'none' }, { id: 'y', layer: 90 }]), { items: [{ id: 'y', layer: 90 }, { id: 'x', layer: 10 }] });
});

test('visuals: the preview carries the temporary choice', () => {
  const entries = [{ id: 'visual-1', resourceId: 'i1', resourceType: 'image', layer: 50 }];
  assert.deepEqual(visualPreviewPayload(entries, { isNew: true, resourceId: 'v1', resourceType: 'video', transformId: 't', layer: 90 }).items, [
    { id: 'temporary-visual-preview-video', resourceId: 'v1', resourceType: 'video', transformId: 't', layer: 90 }, entries[0],
  ]);
  const cases = [[{ resourceId: 'i2', resourceType: 'image' }, 'visual-1'], [{ resourceId: 'v1', resourceType: 'video' }, 'visual-1-video-preview']];
  for (const [temp, id] of cases) {
    const [item] = visualPreviewPayload(entries, { isNew: false, entryId: 'visual-1', ...temp }).items;
    assert.deepEqual(item, { ...entries[0], ...temp, id });
  }
  assert.deepEqual(visualPreviewPayload(entries, { isNew: true }), { items: entries });
});

test('a row field change applied to its entry', () => {
  const base = { id: 'a', transformId: 'left', opacity: 0.5, animationMode: 'none' };
  const blur = { x: 6, y: 9, quality: 3, kernelSize: 9, repeatEdgePixels: true };
  const cases = [
    ['transform', base, 'transformId', 'right', { ...base, transformId: 'right' }],
    ['transform cannot be cleared', base, 'transformId', '', base],
    ['opacity clamped', base, 'opacity', '1.7', { ...base, opacity: 1 }],
    ['opacity emptied is unset', base, 'opacity', '', { id: 'a', transformId: 'left', animationMode: 'none' }],
    ['blur on gives the defaults', base, 'blur', true, { ...base, blur }],
    ['blur off removes it', { ...base, blur }, 'blur', false, base],
    ['blur field snaps the kernel', { ...base, blur }, 'blurKernelSize', '12', { ...base, blur: { ...blur, kernelSize: 11 } }],
    ['transition animation', base, 'animationId', 'fade', { ...base, animations: { resourceId: 'fade' }, animationMode: 'transition' }],
    ['cleared animation', { ...base, animations: { resourceId: 'fade' }, animationMode: 'transition' }, 'animationId', undefined, base],
    ['layer rule', { ...base, layer: 90 }, 'layer', '40', { ...base, layer: 50 }],
    ['unknown field', base, 'nonsense', 1, base],
  ];
  for (const [name, entry, field, value, expected] of cases) assert.deepEqual(applyStageEntryChange(entry, field, value, animations), expected, name);
  assert.deepEqual(stageEntryValues({ id: 'a', layer: 40 }), {
    transformId: undefined, opacity: 1, blur: false, blurX: 6, blurY: 9, blurQuality: 3, blurKernelSize: 9, blurRepeatEdgePixels: true, animationId: undefined, layer: 50,
  });
});
