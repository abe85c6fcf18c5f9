import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildTransformPreviewElements, duplicateTransformData, parseTransformValues, previewImagesOf, toTransformFormValues } from './transformRules.js';

const form = (over = {}) => ({ ...toTransformFormValues(undefined), name: ' Left ', ...over });

test('form values become the stored data: whole pixels, numbers, the anchor, the rotation', () => {
  const cases = [
    ['960.7 stores 960', form({ x: '960.7', y: '-3.9' }), undefined, { x: 960, y: -3 }],
    ['defaults of a new transform', form(), undefined, { name: 'Left', x: 0, y: 0, scaleX: 1, scaleY: 1, anchorX: 0, anchorY: 0, rotation: 0 }],
    ['Bottom Center', form({ anchor: { anchorX: 0.5, anchorY: 1 } }), undefined, { anchorX: 0.5, anchorY: 1 }],
    ['typed text that is no number falls back', form({ x: 'abc', scaleX: '', scaleY: 'Infinity' }), undefined, { x: 0, scaleX: 1, scaleY: 1 }],
    ['an edit keeps the stored rotation', form(), { rotation: 15 }, { rotation: 15 }],
    ['a stored rotation is made whole', form(), { rotation: -15.8 }, { rotation: -15 }],
    ['values carrying a rotation win', form({ rotation: '30.5' }), { rotation: 15 }, { rotation: 30 }],
    ['a new transform gets 0', form(), undefined, { rotation: 0 }],
  ];
  for (const [name, values, base, expected] of cases) {
    const got = parseTransformValues(values, base);
    assert.deepEqual(Object.fromEntries(Object.keys(expected).map((k) => [k, got[k]])), expected, name);
  }
  assert.deepEqual(parseTransformValues(undefined), {
    name: '', description: '', tagIds: [], x: 0, y: 0, scaleX: 1, scaleY: 1, anchorX: 0, anchorY: 0, rotation: 0,
  });
});

test('the preview: a grey screen and a white 200 × 200 box without images, the marker centred on x, y', () => {
  const parsed = parseTransformValues(form({ x: '960', y: '540', anchor: { anchorX: 0.5, anchorY: 1 } }));
  const [bg, target, marker] = buildTransformPreviewElements(parsed, { width: 1920, height: 1080 });
  assert.deepEqual(bg, { id: 'bg', type: 'rect', x: 0, y: 0, width: 1920, height: 1080, fill: '#4a4a4a' });
  assert.deepEqual([target.type, target.width, target.height, target.fill, target.x, target.y, target.anchorY], ['rect', 200, 200, 'white', 960, 540, 1]);
  assert.deepEqual(marker, { id: 'id1', type: 'rect', x: 945, y: 525, width: 31, height: 31, fill: 'red' });
  const withImages = buildTransformPreviewElements(parsed, { width: 0, height: 0 }, {
    background: { fileId: 'file-bg' }, target: { fileId: 'file-t', width: 0, height: 90 },
  });
  assert.deepEqual(withImages[0], { id: 'bg', type: 'sprite', src: 'file-bg', x: 960, y: 540, width: 1920, height: 1080, anchorX: 0.5, anchorY: 0.5 });
  assert.deepEqual([withImages[1].src, withImages[1].width, withImages[1].height], ['file-t', 200, 90]);
});

test('preview images are stored only when one is chosen; a duplicate keeps files and images', () => {
  assert.equal(previewImagesOf('', undefined), undefined);
  assert.deepEqual(previewImagesOf('', 'img-t'), { target: { imageId: 'img-t' } });
  const source = {
    type: 'transform', name: 'Hero', x: 12, y: 30, scaleX: 2, scaleY: 2, anchorX: 0.5, anchorY: 1, rotation: 15.5,
    thumbnailFileId: 'file-th', previewFileId: 'file-pv', preview: { background: { imageId: 'img-bg' } }, tagIds: ['t1'],
  };
  const copy = duplicateTransformData(source);
  assert.deepEqual(copy, {
    type: 'transform', name: 'Hero', description: '', tagIds: ['t1'], x: 12, y: 30, scaleX: 2, scaleY: 2, anchorX: 0.5, anchorY: 1, rotation: 15,
    thumbnailFileId: 'file-th', previewFileId: 'file-pv', preview: { background: { imageId: 'img-bg' } },
  });
  assert.notEqual(copy.preview, source.preview);
});
