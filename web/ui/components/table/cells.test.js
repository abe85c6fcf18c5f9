import { test } from 'node:test';
import assert from 'node:assert/strict';
import { nextSort, cellText } from './cells.js';

test('sort cycle: asc, desc, none on one column; another column starts at asc', () => {
  let s = { sortColumn: null, sortDirection: null };
  const seen = [];
  for (const col of ['a', 'a', 'a', 'a', 'b', 'a']) {
    s = nextSort(s, col);
    seen.push(`${s.sortColumn}:${s.sortDirection}`);
  }
  assert.deepEqual(seen, ['a:asc', 'a:desc', 'null:null', 'a:asc', 'b:asc', 'a:asc']);
});

test('cells read own properties along a dotted path', () => {
  const cases = [
    [{ a: { b: 5 } }, 'a.b', '5'], [{}, 'a.b', ''], [{ a: null }, 'a.b', ''], [{ a: { b: null } }, 'a.b', ''],
    [{ n: 0 }, 'n', '0'], [{ f: false }, 'f', 'false'], [{ 'a.b': 1 }, 'a.b', ''], [{}, 'constructor', ''],
    [{ a: {} }, 'a.toString', ''], [{ s: 'text' }, 's.length', ''], [{ o: { x: 1 } }, 'o', '{"x":1}'],
  ];
  for (const [row, path, expected] of cases) assert.equal(cellText(row, path), expected, `${JSON.stringify(row)} ${path}`);
});
