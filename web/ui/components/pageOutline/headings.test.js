import { test } from 'node:test';
import assert from 'node:assert/strict';
import { currentHeading, activeIds, levelOf } from './headings.js';

test('current heading: the lowest at or above the offset, else the nearest below', () => {
  const at = (tops, offset) => currentHeading(tops.map((top, i) => ({ id: `h${i}`, top })), offset);
  const cases = [
    [[-300, -20, 100, 400], 100, 'h2'], [[-300, -20, 101, 400], 100, 'h1'], [[150, 300], 100, 'h0'],
    [[300, 150], 100, 'h1'], [[-50, -10], 100, 'h1'], [[], 100, null],
  ];
  for (const [tops, offset, expected] of cases) assert.equal(at(tops, offset), expected, tops.join(','));
});

test('ancestors walk back to ever lower levels', () => {
  const items = [1, 2, 3, 2, 3, 4, 1, 3].map((level, i) => ({ id: `e${i}`, level }));
  const cases = [['e5', ['e0', 'e3', 'e4', 'e5']], ['e2', ['e0', 'e1', 'e2']], ['e6', ['e6']], ['e7', ['e6', 'e7']], ['none', []]];
  for (const [id, expected] of cases) assert.deepEqual([...activeIds(items, id)].sort(), expected, id);
  assert.deepEqual([levelOf('H3'), levelOf('tsln-text', '4'), levelOf('tsln-text', 'x'), levelOf('tsln-text')], [3, 4, 1, 1]);
});
