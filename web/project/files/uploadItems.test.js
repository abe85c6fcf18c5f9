// Item data from upload results, and the import of one image file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { uploadImageAndCreate, toFontDataFromUpload, toSoundDataFromUpload } from './uploadItems.js';

test('uploadImageAndCreate: no upload result, a failed create, success', async () => {
  const file = { name: 'cat.png' };
  const upload = { fileId: 'f1', thumbnailFileId: 't1', displayName: 'cat', dimensions: { width: 4, height: 3 }, fileRecords: [{ id: 'f1' }] };
  const created = [];
  const createImage = async (o) => (created.push(o), 'img1');
  assert.deepEqual(await uploadImageAndCreate({ file, parentId: 'g', imageId: 'img1', uploadFiles: async () => [], createImage }), {
    valid: false, error: { code: 'upload_failed', message: 'Failed to upload image.' },
  });
  const failure = { valid: false, error: { message: 'nope' } };
  assert.equal(await uploadImageAndCreate({ file, parentId: 'g', imageId: 'img1', uploadFiles: async () => [upload], createImage: async () => failure }), failure);
  const sent = [];
  const ok = await uploadImageAndCreate({ file, parentId: 'g', imageId: 'img1', uploadFiles: async (files) => (sent.push(files), [upload]), createImage });
  assert.deepEqual(ok, { valid: true, imageId: 'img1', uploadResult: upload });
  assert.deepEqual(sent, [[file]]);
  assert.deepEqual(created, [{
    imageId: 'img1', parentId: 'g', position: 'last', fileRecords: [{ id: 'f1' }],
    data: { type: 'image', fileId: 'f1', thumbnailFileId: 't1', name: 'cat', width: 4, height: 3 },
  }]);
  await assert.rejects(uploadImageAndCreate({ file, uploadFiles: async () => { throw new Error('disk full'); }, createImage }), { message: 'disk full' });
  assert.deepEqual(toFontDataFromUpload({ fileId: 'f', displayName: 'd' }, { fontFamily: 'F' }), { type: 'font', fileId: 'f', name: 'd', description: '', fontFamily: 'F' });
  assert.equal(toSoundDataFromUpload({ fileId: 'f', displayName: 'd', duration: 2 }).description, '');
});
