import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseJsonProp, isOn, tooltipsOn, flattenItems, modeMeasures } from './props.js';

test('JSON props: objects as given, plain or encoded text parsed, anything else ignored', () => {
  const items = [{ label: 'Home', href: '/' }];
  const cases = [
    ['object', items, items],
    ['plain', JSON.stringify(items), items],
    ['encoded', encodeURIComponent(JSON.stringify(items)), items],
    ['malformed escape', '%E0%A4%A', undefined],
    ['not JSON', 'home, about', undefined],
    ['encoded not JSON', encodeURIComponent('{a'), undefined],
    ['number', 5, undefined],
    ['absent', undefined, undefined],
  ];
  for (const [name, value, expected] of cases) assert.deepEqual(parseJsonProp(value), expected, name);
});

test('boolean props and the tooltip alias', () => {
  const cases = [[true, true], ['', true], ['true', true], ['TRUE', true], [' True ', true], [false, false], ['false', false], ['yes', false], [undefined, false], [1, false]];
  for (const [v, expected] of cases) assert.equal(isOn(v), expected, String(v));
  assert.equal(tooltipsOn({ showCompactTooltip: true }), true);
  assert.equal(tooltipsOn({ tooltip: 'false', showCompactTooltip: true }), false, 'tooltip wins');
  assert.equal(tooltipsOn({ tooltip: '', showCompactTooltip: 'false' }), true);
  assert.equal(tooltipsOn({}), false);
});

test('items flatten one level; ids fall back to href then path', () => {
  const out = flattenItems([
    { title: 'Old', path: '/old', items: [{ label: 'Child', href: '/c', items: [{ label: 'Grandchild', id: 'g' }] }] },
    { type: 'divider' }, { type: 'weird', label: 'W', id: 'w' }, 'junk',
  ]);
  assert.deepEqual(out.map((e) => [e.type, e.label, e.id]), [['item', 'Old', '/old'], ['item', 'Child', '/c'], ['divider', '', ''], ['item', 'W', 'w']]);
  assert.deepEqual(flattenItems('x'), []);
});

test('mode measures', () => {
  const pick = (m) => { const r = modeMeasures(m); return [r.width, r.itemHeight, r.itemWidth, r.iconSize, r.badgeStep, r.labels, r.centred]; };
  assert.deepEqual(pick(undefined), [272, 40, 'f', 16, null, true, false]);
  assert.deepEqual(pick('shrunk-lg'), [64, 48, '48', 28, 'md', false, true]);
  assert.deepEqual(pick('shrunk-md'), [64, 40, '40', 20, 'sm', false, true]);
  assert.deepEqual(pick('tiny'), [64, 40, '40', 20, 'sm', false, false]);
});
