import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { deepCopy, deepCopyFrozen } from './copy.js';

test('deep copy equals its input and shares nothing', () => {
  fc.assert(fc.property(fc.jsonValue(), (value) => {
    const copy = deepCopy(value);
    assert.deepEqual(copy, value);
    if (typeof value === 'object' && value !== null) assert.notEqual(copy, value);
  }));
});

test('a "__proto__" key stays an own key; inherited properties are not copied', () => {
  const source = JSON.parse('{"__proto__": {"polluted": true}, "a": [{"__proto__": 1}]}');
  const copy = deepCopy(source);
  assert.deepEqual(Object.keys(copy), ['__proto__', 'a']);
  assert.equal(Object.getPrototypeOf(copy), Object.prototype);
  assert.equal(copy.polluted, undefined);
  assert.equal({}.polluted, undefined);
  const child = Object.create({ inherited: 1 });
  child.own = 2;
  assert.deepEqual(Object.keys(deepCopy(child)), ['own']);
});

test('hostile nesting does not exhaust the stack', () => {
  let deep = { leaf: true };
  for (let i = 0; i < 200000; i += 1) deep = i % 2 ? { n: deep } : [deep];
  const copy = deepCopy(deep);
  let a = deep;
  let b = copy;
  let depth = 0;
  while (typeof a === 'object' && !a.leaf) {
    assert.notEqual(a, b);
    a = Array.isArray(a) ? a[0] : a.n;
    b = Array.isArray(b) ? b[0] : b.n;
    depth += 1;
  }
  assert.equal(depth, 200000);
  assert.deepEqual(b, { leaf: true });
});

function frozenThroughout(value) {
  const stack = [value];
  while (stack.length > 0) {
    const v = stack.pop();
    if (typeof v !== 'object' || v === null) continue;
    if (!Object.isFrozen(v)) return false;
    for (const key of Object.keys(v)) stack.push(v[key]);
  }
  return true;
}

test('the frozen copy equals its input, shares nothing and is frozen all the way down, however deep', () => {
  fc.assert(fc.property(fc.jsonValue(), (value) => {
    const copy = deepCopyFrozen(value);
    assert.deepEqual(copy, value);
    if (typeof value === 'object' && value !== null) assert.notEqual(copy, value);
    assert.ok(frozenThroughout(copy));
  }));
  const source = JSON.parse('{"__proto__": {"polluted": true}, "a": [{"__proto__": 1}]}');
  const copy = deepCopyFrozen(source);
  assert.deepEqual(Object.keys(copy), ['__proto__', 'a']);
  assert.equal(Object.getPrototypeOf(copy), Object.prototype);
  let deep = { leaf: true };
  for (let i = 0; i < 5000; i += 1) deep = i % 2 ? { n: deep } : [deep];
  assert.ok(frozenThroughout(deepCopyFrozen(deep)));
  assert.equal(Object.isFrozen(deep), false);
  const loop = { a: 1 };
  loop.self = { back: loop };
  assert.throws(() => deepCopyFrozen(loop), { code: 'circular_value' });
});
