import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../../framework/index.js';
import { failureRecord } from '../fontInfo/index.js';
import { fontDetailFields, fontFileType, glyphBoxes } from './fontRules.js';
import { store as fontStore } from './fontsPage.store.js';

const rows = (fields) => fields.flatMap((f) => (f.type === 'section' ? [[f.label, '§'], ...f.fields.map((g) => [g.label, g.value])] : [[f.label ?? f.type, f.value ?? '']]));

test('the detail fields of a font: the metadata section once read, the note and the error of a failure', () => {
  const item = { id: 'f', name: 'Quill', fontFamily: 'Quill', fileId: 'file1', fileType: 'font/ttf', fileSize: 2048, description: 'd' };
  assert.deepEqual(rows(fontDetailFields(item)), [['description', 'd'], ['Tags', ''], ['File Type', 'font/ttf'], ['File Size', '2 KB']]);
  const record = { weightClass: 'Bold', isVariableFont: 'No', supportsItalics: 'Yes', languageSupport: 'Latin', previewNote: 'Preview samples use the first face in this TTC collection.' };
  assert.deepEqual(rows(fontDetailFields(item, record)).slice(4), [
    ['Metadata', '§'], ['Weight', 'Bold'], ['Variable Font', 'No'], ['Supports Italics', 'Yes'], ['Glyph Count', ''], ['Supported Scripts', 'Latin'],
    ['Preview Note', 'Preview samples use the first face in this TTC collection.'],
  ]);
  const failed = rows(fontDetailFields({ ...item, fileSize: undefined }, failureRecord(item, 'Invalid TTC header.')));
  assert.deepEqual(failed.find(([l]) => l === 'File Size'), ['File Size', '']);
  assert.deepEqual(failed.at(-1), ['Metadata Error', 'Invalid TTC header.']);
  assert.deepEqual(failed.find(([l]) => l === 'Glyph Count'), ['Glyph Count', 0]);
});

test('the file type: the item\'s type or name first, then the format the reader found', () => {
  assert.equal(fontFileType({ fileType: 'application/x-font-truetype' }), 'font/ttf');
  assert.equal(fontFileType({ name: 'x.woff2' }), 'font/woff2');
  assert.equal(fontFileType({ name: 'x' }), 'Unknown');
  assert.equal(fontFileType({ name: 'x' }, { format: 'OTF' }), 'font/otf');
  assert.equal(fontFileType({ name: 'x' }, { format: 'Unknown' }), 'Unknown');
});

test('a record is shown only while the item keeps the file it was read from', () => {
  const store = bindStore(fontStore);
  store.setItems({ data: { items: { f: { type: 'font', name: 'Quill', fontFamily: 'Quill', fileId: 'old' } }, tree: [{ id: 'f' }] } });
  store.setSelectedItemId({ itemId: 'f' });
  store.setFontInfo({ itemId: 'f', record: { fileId: 'old', weightClass: 'Bold', previewRows: [{ label: 'Latin', glyphs: [{ char: 'A', unicode: 'U+0041' }] }], glyphs: [] } });
  store.openGlyphDialog({ itemId: 'f' });
  const shown = store.selectViewData();
  assert.ok(shown.detailFields.some((f) => f.label === 'Metadata'));
  assert.deepEqual(shown.glyphBoxes.map((b) => [b.label, b.tiles.map((t) => t.char)]), [['Latin', ['A']], ['', []]]);
  store.setItems({ data: { items: { f: { type: 'font', name: 'Quill', fontFamily: 'Quill', fileId: 'new' } }, tree: [{ id: 'f' }] } });
  const replaced = store.selectViewData();
  assert.ok(!replaced.detailFields.some((f) => f.label === 'Metadata'));
  assert.equal(replaced.glyphLoading, true);
  assert.deepEqual(glyphBoxes(undefined), []);
});
