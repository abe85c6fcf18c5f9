// Tables of the shared helpers: file ids, font types, accept filters, the
// visual test flag, the worker pool and the image import.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import {
  assertProjectFileId, normalizeFontMimeType, fontTypeLabel, detectFontMimeType,
  toAcceptAttribute, matchesAcceptedFileTypes, isVisualTestMode, runWithConcurrency, uploadImageAndCreate,
  toFontDataFromUpload, toSoundDataFromUpload,
} from './index.js';

test('assertProjectFileId keeps plain ids and refuses anything that could leave the files folder', () => {
  for (const [id, want] of [['abc_DEF-09', 'abc_DEF-09'], ['  x1  ', 'x1'], ['a'.repeat(128), 'a'.repeat(128)]]) {
    assert.equal(assertProjectFileId(id), want);
  }
  for (const bad of ['', '   ', 'a'.repeat(129), '../x', 'a/b', 'a.b', 'ü', null, 12, undefined]) {
    assert.throws(() => assertProjectFileId(bad), { message: 'Project file id is invalid.' }, String(bad));
  }
  assert.throws(() => assertProjectFileId('..', { label: 'Project icon file id' }), { message: 'Project icon file id is invalid.' });
});

test('font types from declared types, aliases, extensions and names', () => {
  const cases = [
    [{ fileType: ' FONT/WOFF2 ' }, 'font/woff2'],
    [{ fileType: 'application/x-font-woff' }, 'font/woff'],
    [{ fileType: 'font/sfnt' }, 'font/ttf'],
    [{ fileType: 'application/x-truetype-font' }, 'font/ttf'],
    [{ fileType: 'application/vnd.ms-fontobject' }, 'font/eot'],
    [{ fileType: 'OTF' }, 'font/otf'],
    [{ fileType: 'application/octet-stream', fileName: 'Title.TTC' }, 'font/ttc'],
    [{ fileType: '', fileName: 'archive.woff2.zip' }, ''],
    [{ fileName: 'noext' }, ''],
  ];
  for (const [input, want] of cases) assert.equal(normalizeFontMimeType(input), want, JSON.stringify(input));
  assert.equal(normalizeFontMimeType('x', 'a.otf'), 'font/otf');
  assert.equal(fontTypeLabel({ fileType: 'text/plain' }), 'Unknown');
});

test('detectFontMimeType reads the first bytes before the declared type', async () => {
  const woff2 = readFileSync(fileURLToPath(new URL('../../../tests/fixtures/package/font.woff2', import.meta.url)));
  assert.equal(await detectFontMimeType({ file: { name: 'font.ttf', type: 'font/ttf' }, arrayBuffer: woff2 }), 'font/woff2');
  const blob = new Blob([woff2]);
  blob.name = 'x.bin';
  assert.equal(await detectFontMimeType({ file: blob }), 'font/woff2', 'the bytes of a file are read when none are given');
  const magic = [
    [[0, 1, 0, 0], 'font/ttf'], [[0x74, 0x72, 0x75, 0x65], 'font/ttf'], [[0x4f, 0x54, 0x54, 0x4f], 'font/otf'],
    [[0x77, 0x4f, 0x46, 0x46], 'font/woff'], [[0x74, 0x74, 0x63, 0x66], 'font/ttc'], [[2, 0, 1, 0], 'font/eot'],
    [[1, 0, 2, 0], 'font/eot'], [[0, 1, 0, 2], 'font/eot'],
  ];
  for (const [bytes, want] of magic) assert.equal(await detectFontMimeType({ arrayBuffer: new Uint8Array([...bytes, 9, 9]) }), want);
  assert.equal(await detectFontMimeType({ file: { name: 'a.otf' }, arrayBuffer: new Uint8Array([1, 2]) }), 'font/otf');
  await assert.rejects(detectFontMimeType({ file: { name: 'a.txt', type: 'text/plain' }, arrayBuffer: new Uint8Array(8) }), { message: 'Unknown file type' });
});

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

test('runWithConcurrency bounds the running workers, keeps order and throws only after they settle', async () => {
  const tick = (ms) => new Promise((r) => setTimeout(r, ms));
  let running = 0;
  let peak = 0;
  const out = await runWithConcurrency([30, 5, 20, 1, 10], async (ms, i) => {
    running++;
    peak = Math.max(peak, running);
    await tick(ms);
    running--;
    return i * 10;
  }, { concurrency: 2 });
  assert.deepEqual(out, [0, 10, 20, 30, 40]);
  assert.equal(peak, 2);
  assert.deepEqual(await runWithConcurrency([], () => 1), []);

  for (const stopOnError of [true, false]) {
    const started = [];
    const finished = [];
    const run = runWithConcurrency([0, 1, 2, 3, 4], async (i) => {
      started.push(i);
      if (i === 1) throw new Error('first');
      if (i === 3) throw new Error('later');
      await tick(20);
      finished.push(i);
    }, { concurrency: 2, stopOnError });
    await assert.rejects(run, { message: 'first' });
    assert.ok(finished.includes(0), 'the error waits for the running worker');
    assert.deepEqual(started, stopOnError ? [0, 1] : [0, 1, 2, 3, 4]);
  }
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
