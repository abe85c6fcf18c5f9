import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deepEqual } from './deepEqual.js';
import { noteChange } from '../../values/changes.js';

test('deepEqual: a list with a change note against the other is compared at the noted places only, either way round', () => {
  const before = Array.from({ length: 1000 }, (_, i) => ({ id: i }));
  const after = before.slice();
  after[500] = { id: 500, x: 1 };
  noteChange(after, before, [500]);
  const reads = [];
  const watched = new Proxy(after, {
    get(target, key, receiver) {
      if (typeof key === 'string' && /^\d+$/.test(key)) reads.push(Number(key));
      return Reflect.get(target, key, receiver);
    },
  });
  assert.equal(deepEqual(before, watched), false);
  assert.equal(deepEqual(watched, before), false);
  assert.deepEqual(reads, [500, 500]);
  // a noted place whose item turns out equal
  const same = before.slice();
  same[7] = { id: 7 };
  noteChange(same, before, [7]);
  assert.equal(deepEqual(before, same), true);
  // a note against another list counts for nothing
  assert.equal(deepEqual(after.slice(), after), true);
  assert.equal(deepEqual(before.slice(0, 999), after), false);
});
