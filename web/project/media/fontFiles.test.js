// Font types from declared types, names and first bytes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { normalizeFontMimeType, fontTypeLabel, detectFontMimeType } from './fontFiles.js';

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
