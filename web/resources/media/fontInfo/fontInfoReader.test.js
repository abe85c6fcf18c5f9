import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createFontInfoReader, fontInfoRecord, hasCurrentFontInfo } from './fontInfoReader.js';
import { cmapTable, format4, groupsFormat, maxp, os2, sfnt, text, ttc, u32 } from './fontBytes.testdata.js';

const fixture = (name) => readFileSync(new URL(`../../../../tests/fixtures/media/${name}`, import.meta.url));
const item = { id: 'font-1', fileId: 'file-1', name: 'Serif', fontFamily: 'Serif' };
const plainFace = { style: 'normal', weight: 'normal' };
const latinCmap = cmapTable([[3, 1, 0]], [format4([{ start: 0x20, end: 0x7e, delta: -29 }, { start: 0xffff, end: 0xffff, delta: 1 }])]);
const greekCmap = cmapTable([[3, 10, 0]], [groupsFormat(12, [[0x391, 0x3c9, 1]])]);

/** A reader over one in-memory file, its face and its fetch answer. */
function readerFor(bytes, { url = 'blob:font', face = plainFace, ok = true, loadFails = false } = {}) {
  return createFontInfoReader({
    getFileContent: async () => ({ url }),
    loadFont: async () => { if (loadFails) throw new Error('Font face failed to load.'); return face; },
    fetch: async () => ({ ok, status: ok ? 200 : 404, arrayBuffer: async () => Uint8Array.from(bytes).buffer }),
  });
}

test('the committed quill.ttf: a real subset of DejaVu Sans', async () => {
  const r = await readerFor(fixture('quill.ttf')).extractFontInfo({ ...item, name: 'quill' });
  assert.deepEqual(
    [r.format, r.weightClass, r.isVariableFont, r.supportsItalics, r.glyphCount, r.languageSupport, r.previewMode, r.primaryPreviewText, r.fileSize, r.error],
    ['TTF', 'normal', 'No', 'No', 8, 'Latin', 'script-samples', 'Qeilmru', '2 KB', undefined],
  );
  assert.equal('previewNote' in r, false);
});

test('metrics from OS/2, maxp and fvar, then from the loaded face', () => {
  const cases = [
    ['bold', { 'OS/2': os2(700) }, plainFace, { weightClass: 'Bold', supportsItalics: 'No' }],
    ['odd weight as its number', { 'OS/2': os2(450) }, plainFace, { weightClass: '450' }],
    ['italic selection bit', { 'OS/2': os2(300, 1) }, plainFace, { weightClass: 'Light', supportsItalics: 'Yes' }],
    ['OS/2 too short for the selection flags', { 'OS/2': os2(700, 1).slice(0, 63) }, plainFace, { weightClass: 'Bold', supportsItalics: 'No' }],
    ['Normal takes the face weight; oblique style', { 'OS/2': os2(400) }, { style: 'Oblique', weight: '350' }, { weightClass: '350', supportsItalics: 'Yes' }],
    ['no OS/2: the face decides', {}, { style: 'italic', weight: 'bold' }, { weightClass: 'bold', supportsItalics: 'Yes' }],
    ['variable, glyph count', { fvar: [0, 1, 0, 0], maxp: maxp(321) }, plainFace, { isVariableFont: 'Yes', glyphCount: 321 }],
    ['short maxp leaves no glyph count', { maxp: maxp(5).slice(0, 5) }, plainFace, { glyphCount: undefined, isVariableFont: 'No' }],
  ];
  for (const [name, tables, face, want] of cases) {
    const r = fontInfoRecord(item, sfnt({ ...tables, cmap: latinCmap }), face);
    for (const [key, value] of Object.entries(want)) assert.equal(r[key], value, `${name}: ${key}`);
  }
});

test('table directory: a later record wins, a table past the end keeps the bytes that exist', () => {
  // Retag the second record as another OS/2, pointing at weight 900 data.
  const heavy = sfnt({ 'OS/2': os2(100), zzzz: os2(900) });
  const dup = [...heavy];
  dup.splice(12 + 16, 4, ...text('OS/2'));
  assert.equal(fontInfoRecord(item, Uint8Array.from(dup), plainFace).weightClass, 'Black');
  // The maxp record says 1,000 bytes; only its first six exist.
  const cut = sfnt({ maxp: maxp(77) }).slice(0, 12 + 16 + 6);
  cut.set(u32(1000), 12 + 12);
  assert.equal(fontInfoRecord(item, cut, plainFace).glyphCount, 77);
});

test('formats and their notes', async () => {
  const woff2 = [...text('wOF2'), ...new Array(60).fill(7)];
  const cases = [
    ['OTF', [...sfnt({ cmap: greekCmap }, { version: text('OTTO') })], { format: 'OTF', languageSupport: 'Greek' }],
    ['true', [...sfnt({ cmap: latinCmap }, { version: text('true') })], { format: 'TTF', languageSupport: 'Latin' }],
    ['WOFF2', woff2, { format: 'WOFF2', previewMode: 'fallback', languageSupport: 'Unknown', weightClass: '700', previewNote: 'Script-aware preview is unavailable for WOFF2 files yet.' }],
    ['WOFF', [...text('wOFF'), 0, 1], { format: 'WOFF', previewNote: 'Script-aware preview is unavailable for WOFF files yet.' }],
    ['unknown', [1, 2], { format: 'Unknown', previewNote: 'Script-aware preview is unavailable for this font format.', fileSize: '0 KB' }],
  ];
  for (const [name, bytes, want] of cases) {
    const r = await readerFor(bytes, { face: { style: 'normal', weight: '700' } }).extractFontInfo(item);
    for (const [key, value] of Object.entries(want)) assert.equal(r[key], value, `${name}: ${key}`);
  }
});

test('TTC: the first face only, and a 12-byte header fails', async () => {
  const collection = ttc([{ cmap: latinCmap, 'OS/2': os2(700) }, { cmap: greekCmap }]);
  const r = await readerFor(collection).extractFontInfo(item);
  assert.deepEqual([r.format, r.languageSupport, r.weightClass, r.previewNote], ['TTC', 'Latin', 'Bold', 'Preview samples use the first face in this TTC collection.']);
  const second = Uint8Array.from(collection);
  second.set(second.slice(16, 20), 12);
  assert.equal((await readerFor(second).extractFontInfo(item)).languageSupport, 'Greek');

  const short = await readerFor([...text('ttcf'), ...u32(0x10000), ...u32(1)]).extractFontInfo(item);
  assert.equal(short.error, 'Invalid TTC header.');
  assert.deepEqual([short.format, short.weightClass, short.glyphCount, short.fileSize, short.previewMode], ['Unknown', 'Unknown', 0, '0 KB', 'fallback']);
  assert.deepEqual(short.previewRows, [{ label: '', text: 'Aa 123', glyphs: ['A', 'a', '1', '2', '3'].map((c) => ({ char: c, unicode: `U+00${c.charCodeAt(0).toString(16).toUpperCase()}` })) }]);
});

test('every failure becomes the failure record', async () => {
  const bytes = sfnt({ cmap: latinCmap });
  const cases = [
    ['no URL', readerFor(bytes, { url: '' }), 'Could not get font file URL.'],
    ['face does not load', readerFor(bytes, { loadFails: true }), 'Font face failed to load.'],
    ['fetch fails', readerFor(bytes, { ok: false }), 'Could not fetch font file (404).'],
    ['file service throws', createFontInfoReader({ getFileContent: () => { throw new Error('gone'); }, loadFont: async () => plainFace }), 'gone'],
    ['non-Error rejection', createFontInfoReader({ getFileContent: () => Promise.reject(null), loadFont: async () => plainFace }), 'Could not read font file.'],
  ];
  for (const [name, reader, message] of cases) {
    const r = await reader.extractFontInfo({ id: 'x', fileId: 'f', name: '', fontFamily: 'Mono' });
    assert.deepEqual([r.error, r.fileName, r.itemId, r.supportsItalics, r.languageSupport], [message, 'Mono.ttf', 'x', 'Unknown', 'Unknown'], name);
  }
});

test('a stored record describes the item only while its file is the same', () => {
  const store = { 'font-1': { fileId: 'file-1' } };
  assert.equal(hasCurrentFontInfo(store, item), true);
  assert.equal(hasCurrentFontInfo(store, { ...item, fileId: 'file-2' }), false);
  assert.equal(hasCurrentFontInfo(store, { ...item, id: 'font-2' }), false);
  assert.equal(hasCurrentFontInfo(undefined, item), false);
});

test('a format 13 font on a Unicode platform record', () => {
  const cmap = cmapTable([[0, 4, 0]], [groupsFormat(13, [[0x0600, 0x06ff, 3]])]);
  assert.equal(fontInfoRecord(item, sfnt({ cmap }), plainFace).languageSupport, 'Arabic');
});

test('the generated font fixtures', async () => {
  const rows = [
    // file, format, weight, italics, variable, glyph count, scripts, mode, note
    ['latin-bold.ttf', 'TTF', 'Bold', 'No', 'No', 96, 'Latin', 'script-samples', undefined],
    ['latin-italic.ttf', 'TTF', 'normal', 'Yes', 'No', 96, 'Latin', 'script-samples', undefined],
    ['latin.otf', 'OTF', 'normal', 'No', 'No', 96, 'Latin', 'script-samples', undefined],
    ['variable.ttf', 'TTF', 'normal', 'No', 'Yes', 96, 'Latin', 'script-samples', undefined],
    ['pair.ttc', 'TTC', 'normal', 'No', 'No', 96, 'Latin', 'script-samples', 'Preview samples use the first face in this TTC collection.'],
    ['latin.woff', 'WOFF', 'normal', 'No', 'No', undefined, 'Unknown', 'fallback', 'Script-aware preview is unavailable for WOFF files yet.'],
    ['latin.woff2', 'WOFF2', 'normal', 'No', 'No', undefined, 'Unknown', 'fallback', 'Script-aware preview is unavailable for WOFF2 files yet.'],
    ['arrows.ttf', 'TTF', 'normal', 'No', 'No', 113, 'Arrows', 'symbol-grid', undefined],
  ];
  for (const [file, ...want] of rows) {
    const r = await readerFor(fixture(file)).extractFontInfo({ ...item, name: file });
    assert.deepEqual(
      [r.format, r.weightClass, r.supportsItalics, r.isVariableFont, r.glyphCount, r.languageSupport, r.previewMode, r.previewNote],
      want, file,
    );
  }
});
