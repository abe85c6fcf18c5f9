// Random templates and data through parse and render. Whatever the input, a
// render either returns or throws one of Mortise's own errors; it never reaches
// a prototype (no inherited value comes back, Object.prototype stays clean).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { parseAndRender, evaluateCondition, MortiseParseError, MortiseRenderError } from './index.js';

const NAMES = ['a', 'b', 'x', 'items', '__proto__', 'constructor', 'prototype', 'toString', 'hasOwnProperty', 'length', '0'];
const name = fc.constantFrom(...NAMES);
const path = fc.array(fc.oneof(name, name.map((n) => `[${n}]`), fc.nat(3).map((i) => `[${i}]`)), { minLength: 1, maxLength: 4 })
  .map((parts) => parts.reduce((p, s) => (s.startsWith('[') ? p + s : p ? `${p}.${s}` : s), ''));
const expr = fc.oneof(
  path,
  fc.tuple(path, fc.constantFrom('+', '-', '==', '!=', '&&', '||', '<', '>='), path).map(([l, o, r]) => `${l} ${o} ${r}`),
  fc.tuple(fc.constantFrom('self', 'now', 'constructor', '__proto__'), fc.array(path, { maxLength: 2 })).map(([f, a]) => `${f}(${a.join(', ')})`),
  fc.string({ maxLength: 8 }),
);
const text = fc.array(fc.oneof(fc.string({ maxLength: 6 }), expr.map((e) => `\${${e}}`), fc.constantFrom('\\${', '${', '}', '\\')), { maxLength: 4 })
  .map((parts) => parts.join(''));
const key = fc.oneof(
  name, text,
  expr.map((e) => `$if ${e}`), expr.map((e) => `$elif ${e}`), fc.constant('$else'),
  path.map((p) => `$for v in ${p}`), path.map((p) => `$when ${p}`), fc.constantFrom('$each', '$partial', '$'),
);
const template = fc.letrec((tie) => ({
  node: fc.oneof({ depthSize: 'small' }, text, fc.integer(), fc.boolean(), fc.constant(null), tie('array'), tie('object')),
  array: fc.array(tie('node'), { maxLength: 3 }),
  object: fc.array(fc.tuple(key, tie('node')), { maxLength: 3 }).map(objectOf),
})).node;
// Data with own "__proto__" keys too, as JSON.parse makes them.
const data = fc.jsonValue({ maxDepth: 3 }).chain((v) =>
  fc.constantFrom(v, JSON.parse(`{"__proto__": {"polluted": 1}, "a": ${JSON.stringify(v) ?? 'null'}}`)));

function objectOf(pairs) {
  const o = {};
  for (const [k, v] of pairs) Object.defineProperty(o, k, { value: v, enumerable: true, writable: true, configurable: true });
  return o;
}

const inherited = new Set([Object, Function, Object.prototype, Function.prototype, Array.prototype, String.prototype,
  Object.prototype.toString, Object.prototype.hasOwnProperty, Function.prototype.constructor]);

function assertNoInherited(value, seen = new Set()) {
  if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return;
  assert.ok(!inherited.has(value), 'a value from a prototype came back');
  assert.notEqual(typeof value, 'function', 'a function came back');
  if (seen.has(value)) return;
  seen.add(value);
  for (const k of Reflect.ownKeys(value)) assertNoInherited(value[k], seen);
}

function assertOwnError(err) {
  assert.ok(err instanceof MortiseParseError || err instanceof MortiseRenderError,
    `unexpected ${err?.constructor?.name}: ${err?.message ?? err}`);
  assert.ok(typeof err.message === 'string' && err.message.length > 0);
}

const prototypeKeys = () => Reflect.ownKeys(Object.prototype).length;

test('random templates render or fail with a Mortise error, never reaching a prototype', () => {
  const before = prototypeKeys();
  fc.assert(fc.property(template, data, (t, d) => {
    try {
      assertNoInherited(parseAndRender(t, d, { functions: { self: (x) => x } }));
    } catch (err) {
      if (err?.code === 'ERR_ASSERTION') throw err;
      assertOwnError(err);
    }
    assert.equal(prototypeKeys(), before);
    assert.equal({}.polluted, undefined);
  }), { numRuns: 1500, seed: 28 });
});

test('random condition texts evaluate to a boolean or fail with a Mortise error', () => {
  fc.assert(fc.property(fc.oneof(expr, fc.string({ maxLength: 30 })), data, (c, d) => {
    try {
      assert.equal(typeof evaluateCondition(c, d), 'boolean');
    } catch (err) {
      if (err?.code === 'ERR_ASSERTION') throw err;
      assertOwnError(err);
    }
    assert.equal({}.polluted, undefined);
  }), { numRuns: 1500, seed: 28 });
});
