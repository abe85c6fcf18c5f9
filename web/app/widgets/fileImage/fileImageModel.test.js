import { test } from 'node:test';
import assert from 'node:assert/strict';
import { resolveFile, isLazyOn, rootMarginOf, marginPixels, isNear, passThroughAttributes } from './fileImageModel.js';

const repository = { images: { items: { sky: { fileId: 'f-sky', thumbnailFileId: 't-sky' }, moon: { fileId: 'f-moon' }, bare: {} } } };

test('the file of a file id or an image id, its thumbnail, and the refusals', () => {
  const cases = [
    [{ fileId: 'f1' }, { fileId: 'f1' }],
    [{ imageId: 'sky' }, { fileId: 'f-sky' }],
    [{ imageId: 'sky', source: 'thumbnail' }, { fileId: 't-sky' }],
    [{ imageId: 'moon', source: 'thumbnail' }, { fileId: 'f-moon' }],
    [{ imageId: 'bare' }, { fileId: null }],
    [{ imageId: 'nope' }, { error: 'Image with imageId "nope" not found' }],
    [{ imageId: 'toString' }, { error: 'Image with imageId "toString" not found' }],
    [{ fileId: 'f1', imageId: 'sky' }, { invalid: true }],
    [{}, { fileId: null }],
  ];
  for (const [props, want] of cases) assert.deepEqual(resolveFile(props, repository), want, JSON.stringify(props));
});

test('lazy flag, root margin and nearness', () => {
  assert.deepEqual([true, '', 'true', '1', 'false', '0', false, undefined, 'yes'].map(isLazyOn), [true, true, true, true, false, false, false, false, false]);
  assert.deepEqual([120, '10px 20px', undefined, '', Number.NaN].map(rootMarginOf), ['120px 0px', '10px 20px', '400px 0px', '400px 0px', '400px 0px']);
  assert.deepEqual(marginPixels('400px 0px'), { top: 400, right: 0, bottom: 400, left: 0 });
  assert.deepEqual(marginPixels('10% 5px'), { top: 0, right: 5, bottom: 0, left: 5 });
  const root = { top: 0, left: 0, bottom: 200, right: 300 };
  assert.equal(isNear({ top: 500, bottom: 600, left: 0, right: 100 }, root, marginPixels('400px 0px')), true);
  assert.equal(isNear({ top: 700, bottom: 800, left: 0, right: 100 }, root, marginPixels('400px 0px')), false);
});

test('attributes passed on to the picture; the border colour defaults to "fg"', () => {
  assert.deepEqual(passThroughAttributes({ w: 200, h: '120', br: 'sm', cur: 'pointer', hide: false }), { w: '200', h: '120', br: 'sm', cur: 'pointer', bc: 'fg' });
  assert.deepEqual(passThroughAttributes({ bc: 'pr', wh: true }), { bc: 'pr', wh: '' });
});
