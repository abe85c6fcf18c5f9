import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkTextStyleSubmit, fontNameOf, previewPropsOf, previewTextOf, textStyleCreateData, textStyleUpdateData } from './textStyleRules.js';

const good = { name: 'Title', fontColor: 'c1', fontStyle: 'f1', fontSize: 24, fontWeight: '700', lineHeight: 1.2, strokeWidth: 0, tagIds: [] };

test('the submit checks, in order', () => {
  const cases = [
    [{ name: '  ' }, 'Please fill in all required fields'],
    [{ fontColor: '' }, 'Please fill in all required fields'],
    [{ fontStyle: undefined }, 'Please fill in all required fields'],
    [{ fontWeight: '' }, 'Please fill in all required fields'],
    [{ fontSize: 0 }, 'Please fill in all required fields'],
    [{ fontSize: null }, 'Please fill in all required fields'],
    [{ fontSize: -3 }, 'Please enter a valid font size (positive number)'],
    [{ fontSize: 'abc' }, 'Please enter a valid font size (positive number)'],
    [{ fontSize: 0.5 }, 'Please enter a valid font size (positive number)'],
    [{ strokeColor: 'c2', strokeWidth: -1 }, 'Please enter a valid outline thickness (0 or greater)'],
    [{ strokeWidth: 'x' }, 'Please enter a valid outline thickness (0 or greater)'],
  ];
  for (const [over, want] of cases) assert.deepEqual(checkTextStyleSubmit({ ...good, ...over }), { warning: want }, JSON.stringify(over));
});

test('fields written: no outline colour gives thickness 0 and removes a stored one; tags only on create when there are some', () => {
  const plain = checkTextStyleSubmit({ ...good, strokeWidth: 6 }).fields;
  assert.equal(plain.strokeWidth, 0);
  assert.equal(Object.hasOwn(plain, 'strokeColorId'), false);
  const created = textStyleCreateData(plain);
  assert.deepEqual(created, { type: 'textStyle', name: 'Title', description: '', colorId: 'c1', strokeWidth: 0, fontId: 'f1', fontSize: 24, lineHeight: 1.2, fontWeight: '700', previewText: '' });
  const updated = textStyleUpdateData(plain);
  assert.deepEqual([updated.strokeColorId, updated.tagIds, updated.strokeWidth], [null, [], 0]);
  const outlined = checkTextStyleSubmit({ ...good, strokeColor: 'c2', strokeWidth: 2.5, tagIds: ['t'] }).fields;
  assert.deepEqual([outlined.strokeColorId, outlined.strokeWidth], ['c2', 2.5]);
  assert.deepEqual(textStyleCreateData(outlined).tagIds, ['t']);
  assert.equal(textStyleUpdateData(outlined).strokeColorId, 'c2');
});

test('preview: the text rule, a deleted font previews under its id, a deleted colour in black', () => {
  assert.equal(previewTextOf('   ', 'Body'), 'Body');
  assert.equal(previewTextOf(' Hi ', 'Body'), ' Hi ');
  assert.equal(previewTextOf(undefined, undefined), '');
  const lookups = { colors: { items: { w: { type: 'color', hex: '#FFFFFF' }, bad: { type: 'color', hex: 'red;x' } } }, fonts: { items: { f: { type: 'font', fontFamily: 'Quill', fileId: 'file1' } } } };
  const p = previewPropsOf({ name: 'N', fontId: 'gone', colorId: 'gone', fontSize: 20, strokeWidth: 3 }, lookups);
  assert.deepEqual([p.fontFamily, p.fileId, p.color, p.strokeColor, p.strokeWidth, p.previewText], ['gone', '', '#000000', 'transparent', '0', 'N']);
  const q = previewPropsOf({ fontId: 'f', colorId: 'w', strokeColorId: 'bad', strokeWidth: 3 }, lookups);
  assert.deepEqual([q.fontFamily, q.fileId, q.color, q.strokeColor, q.strokeWidth], ['Quill', 'file1', '#FFFFFF', '#000000', '3']);
  assert.equal(previewPropsOf({ fontId: 'constructor', colorId: '__proto__' }, lookups).fontFamily, 'constructor');
});

test('a font file name without its ending', () => {
  const cases = [['quill.ttf', 'quill'], ['Quill.TTF', 'Quill'], ['a.woff2', 'a'], ['a.woff', 'a'], ['b.otf', 'b'], ['c.txt', 'c.txt'], ['', '']];
  for (const [name, want] of cases) assert.equal(fontNameOf(name), want, name);
});
