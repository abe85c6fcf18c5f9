import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THUMBNAIL_MISSING, THUMBNAIL_NOT_DATA_URL, dataUrlToBytes, dataUrlToFile } from './dataUrlFile.js';

test('data URLs become bytes and a media type', () => {
  const cases = [
    ['base64 PNG head', 'data:image/png;base64,iVBORw==', [0x89, 0x50, 0x4e, 0x47], 'image/png'],
    ['no media type', 'data:;base64,AQID', [1, 2, 3], 'application/octet-stream'],
    ['plain text, percent-decoded', 'data:text/plain,a%20b', [...Buffer.from('a b')], 'text/plain'],
    ['parameters kept out of the type', 'data:text/plain;charset=utf-8,%C3%A9', [0xc3, 0xa9], 'text/plain'],
    ['empty body', 'data:,', [], 'application/octet-stream'],
    ['upper-case scheme and type', 'DATA:IMAGE/JPEG;BASE64,/9g=', [0xff, 0xd8], 'image/jpeg'],
  ];
  for (const [name, url, bytes, type] of cases) {
    const got = dataUrlToBytes(url);
    assert.deepEqual([...got.bytes], bytes, name);
    assert.equal(got.mimeType, type, name);
  }
});

test('what is not a data URL is refused with its own text', () => {
  const cases = [
    ['', THUMBNAIL_MISSING], [undefined, THUMBNAIL_MISSING], [null, THUMBNAIL_MISSING],
    ['data:image/png;base64', THUMBNAIL_NOT_DATA_URL],
    ['http://127.0.0.1/x.png,', THUMBNAIL_NOT_DATA_URL],
    ['blob:http://x/1,2', THUMBNAIL_NOT_DATA_URL],
    ['data:image/png;base64;x,AA', THUMBNAIL_NOT_DATA_URL],
    ['data:image/png;base64,@@@', THUMBNAIL_NOT_DATA_URL],
    ['data:text/plain,%E0%A4%A', THUMBNAIL_NOT_DATA_URL],
    [' data:,x', THUMBNAIL_NOT_DATA_URL],
  ];
  for (const [url, message] of cases) assert.throws(() => dataUrlToBytes(url), { message }, String(url));
});

test('a File named by its type', async () => {
  const { file, mimeType } = dataUrlToFile('data:image/jpeg;base64,/9g=', 'thumbnail');
  assert.deepEqual([file.name, file.type, mimeType, [...new Uint8Array(await file.arrayBuffer())]], ['thumbnail.jpg', 'image/jpeg', 'image/jpeg', [0xff, 0xd8]]);
  assert.equal(dataUrlToFile('data:,x', 'raw').file.name, 'raw.bin');
});
