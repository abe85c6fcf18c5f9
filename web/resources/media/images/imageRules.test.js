import { test } from 'node:test';
import assert from 'node:assert/strict';
import { allImageNames, imageCard, imageDetailFields, previewKeyAction, previewOrder, stepPreview } from './imageRules.js';

test('picked names: any other ending refuses the whole pick', () => {
  assert.equal(allImageNames([{ name: 'a.PNG' }, { name: 'b.jpeg' }, { name: 'c.webp' }]), true);
  assert.equal(allImageNames([{ name: 'a.png' }, { name: 'b.gif' }]), false);
  assert.equal(allImageNames([{ name: 'png' }]), false);
});

test('image cards and detail fields', () => {
  assert.deepEqual(imageCard({ id: 'i', name: 'Sky', fileId: 'f', thumbnailFileId: 't', width: 640.2, height: 480 }), {
    id: 'i', name: 'Sky', cardKind: 'image', previewFileId: 't', previewAspectRatio: '640 / 480', tagIds: undefined, description: undefined,
  });
  assert.equal(imageCard({ id: 'i', fileId: 'f' }).previewFileId, 'f');
  assert.equal('previewAspectRatio' in imageCard({ id: 'i', fileId: 'f', width: 'x', height: 3 }), false);
  const fields = imageDetailFields({ description: 'blue', fileType: 'image/png', fileSize: 1536, width: 640, height: 480 });
  assert.deepEqual(fields.map((f) => [f.label ?? f.slot ?? f.type, f.value]), [
    ['image-file-id', undefined], ['description', 'blue'], ['Tags', undefined], ['File Type', 'image/png'], ['File Size', '1.5 KB'], ['Dimensions', '640 × 480'],
  ]);
  assert.equal(imageDetailFields({ width: 640 })[5].value, '');
});

test('preview steps over the shown images', () => {
  const order = previewOrder([
    { children: [{ id: 'a', cardKind: 'image' }, { id: 'p', cardKind: 'image', isProcessing: true, isInteractive: false }] },
    { children: [{ id: 'b', cardKind: 'image' }, { id: 'c', cardKind: 'image' }] },
  ]);
  assert.deepEqual(order, ['a', 'b', 'c']);
  const cases = [
    ['c', 1, undefined], ['c', -10, 'a'], ['a', -1, undefined], ['a', 10, 'c'], ['b', 1, 'c'], ['b', -1, 'a'],
    ['gone', 1, 'a'], ['gone', -1, 'c'], ['a', -10, undefined],
  ];
  for (const [from, step, to] of cases) assert.equal(stepPreview(order, from, step), to, `${from} ${step}`);
  assert.equal(stepPreview([], 'a', 1), undefined);
});

test('preview keys', () => {
  const k = (key, mods = {}) => previewKeyAction({ key, ...mods });
  const cases = [
    [k('Escape'), 'close'], [k('Enter'), 'close'], [k('ArrowRight', { altKey: true }), 1], [k('ArrowUp', { metaKey: true }), -1],
    [k('d', { ctrlKey: true }), 10], [k('u', { ctrlKey: true }), -10], [k('j', { ctrlKey: true }), undefined], [k('L'), 1], [k('h'), -1],
    [k('j', { altKey: true }), undefined], [k('x'), undefined],
  ];
  cases.forEach(([got, want], i) => assert.equal(got, want, `case ${i}`));
});
