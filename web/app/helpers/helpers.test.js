// Tables of the shell's helpers: accept filters, the visual test flag and
// the image import.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  toAcceptAttribute, matchesAcceptedFileTypes, isVisualTestMode, uploadImageAndCreate,
  toFontDataFromUpload, toSoundDataFromUpload,
} from './index.js';

test('accept attribute, accepted files and the visual test flag', () => {
  for (const [types, want] of [[['.png', ' .jpg ', ''], '.png,.jpg'], ['.mp3, .ogg,', '.mp3,.ogg'], [[], '*/*'], [undefined, '*/*'], [' , ', '*/*']]) {
    assert.equal(toAcceptAttribute(types), want);
  }
  assert.equal(matchesAcceptedFileTypes({ name: 'Song.MP3' }, ['.mp3']), true);
  assert.equal(matchesAcceptedFileTypes({ name: 'song.wav' }, ['.mp3']), false);
  assert.equal(matchesAcceptedFileTypes({ name: 'x' }, []), true);
  const flags = [[true, true], [1, true], [0, false], [NaN, false], [' Yes ', true], ['on', true], ['TRUE', true], ['0', false], ['no', false], [false, false], [undefined, false]];
  for (const [flag, want] of flags) assert.equal(isVisualTestMode({ TSLN_VT_RESET_APP_STATE: flag }), want, String(flag));
});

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
