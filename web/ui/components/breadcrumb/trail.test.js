import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isInteractive, trailEntries } from './trail.js';

test('shortening: first, "...", the last max − 2, only for max ≥ 3 and more items', () => {
  const shown = (count, max) => trailEntries(count, max).map((e) => (e.ellipsis ? '...' : e.index)).join(' ');
  const cases = [
    [6, 4, '0 ... 4 5'], [6, '4', '0 ... 4 5'], [6, ' 3 ', '0 ... 5'], [6, 2, '0 1 2 3 4 5'], [6, 6, '0 1 2 3 4 5'],
    [7, 6, '0 ... 3 4 5 6'], [6, undefined, '0 1 2 3 4 5'], [6, 'four', '0 1 2 3 4 5'], [6, 4.7, '0 ... 4 5'], [0, 3, ''],
  ];
  for (const [count, max, expected] of cases) assert.equal(shown(count, max), expected, `${count} items, max ${max}`);
});

test('interactive items', () => {
  const cases = [
    [{ href: '/a' }, true], [{ path: '/p' }, true], [{ click: true }, true], [{ click: 'true' }, false], [{ label: 'x' }, false],
    [{ href: '' }, false], [{ href: '/a', current: true }, false], [{ click: true, disabled: true }, false], [null, false],
  ];
  for (const [item, expected] of cases) assert.equal(isInteractive(item), expected, JSON.stringify(item));
});
