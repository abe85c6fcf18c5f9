import { test } from 'node:test';
import assert from 'node:assert/strict';
import { colorCard, colorCreateData, colorUpdateData, matchesColorSearch, rgbText, safeHex } from './colorRules.js';
import { withRootDropRule } from '../../pageKit/index.js';

test('the RGB text of a hex value', () => {
  const cases = [
    ['#FF0000', 'rgb(255, 0, 0)'], ['12ab34', 'rgb(18, 171, 52)'], ['#12AB34', 'rgb(18, 171, 52)'], ['#000000', 'rgb(0, 0, 0)'],
    ['#12ab3', ''], ['12ab345', ''], ['#fff', ''], ['##123456', ''], ['#12ab3g', ''], ['', ''], [undefined, ''], [0x123456, ''],
  ];
  for (const [hex, want] of cases) assert.equal(rgbText(hex), want, String(hex));
});

test('the search over name, description, tag names and hex', () => {
  const red = { name: 'Warning', description: 'for alerts', hex: '#FF0000', resolvedTags: [{ name: 'UI' }] };
  const cases = [['ff00', true], ['  FF00 ', true], ['#ff0000', true], ['warn', true], ['ALERT', true], ['ui', true], ['', true], ['00ff', false], ['blue', false]];
  for (const [q, want] of cases) assert.equal(matchesColorSearch(red, q), want, q);
});

test('only a #RRGGBB value reaches a style: the card draws white for anything else', () => {
  const cases = [['#12ab34', '#12ab34'], ['#FFF', '#ffffff'], ['red', '#ffffff'], ['#123456; background: url(x)', '#ffffff'], [undefined, '#ffffff']];
  for (const [hex, want] of cases) assert.equal(colorCard({ id: 'c', name: 'n', hex }).swatchHex, want, String(hex));
  assert.equal(safeHex('#00000', '#000000'), '#000000');
});

test('the add and edit data: a name of blanks is refused with each dialog\'s text; defaults for the rest', () => {
  assert.deepEqual(colorCreateData({ name: '   ' }), { warning: 'Color name cannot be empty.' });
  assert.deepEqual(colorUpdateData({ name: ' ' }), { warning: 'Color name is required.' });
  assert.deepEqual(colorCreateData({ name: ' Sea ' }).data, { type: 'color', name: 'Sea', description: '', tagIds: [], hex: '#ffffff' });
  assert.deepEqual(colorUpdateData({ name: 'Sea', hex: '#0000ff', tagIds: ['t', 3] }).data, { name: 'Sea', hex: '#0000ff', description: '', tagIds: ['t'] });
});

test('explorer rows: only folders may move to the top level', () => {
  const rows = withRootDropRule([{ id: 'f', type: 'folder' }, { id: 'c', type: 'color', dragOptions: { x: 1 } }]);
  assert.deepEqual(rows.map((r) => r.dragOptions), [{ canMoveToRoot: true }, { x: 1, canMoveToRoot: false }]);
});
