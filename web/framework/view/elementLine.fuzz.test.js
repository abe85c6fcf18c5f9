// Random element lines, with and without substituted (marked) text. Data put
// into a quoted value by a render stays that one value, whatever it holds;
// attribute reading either returns string attributes or throws an Error with
// a message, and never changes a prototype.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { parseElementLine, parseElementAttributes } from './elementLine.js';
import { opaque, stripMarks } from './opaque.js';

const piece = fc.oneof(
  fc.constantFrom(' ', '=', '"', "'", '#', '.', ':', '?', '\t', '\n', 'div', 'a-b', 'x', 'href', 'on', 'click',
    '__proto__', 'constructor', 'prototype', '${a}', 'javascript:', '\uE000', '\uE001'),
  fc.string({ maxLength: 4 }),
);
const line = fc.array(piece, { maxLength: 12 }).map((p) => p.join(''));
const substituted = fc.string({ maxLength: 12 }).map(opaque);
const markedLine = fc.array(fc.oneof(piece, substituted), { maxLength: 12 }).map((p) => p.join(''));

test('data substituted into a quoted value stays that one value', () => {
  fc.assert(fc.property(fc.string({ maxLength: 20 }), fc.constantFrom('"', "'"), (value, q) => {
    const parsed = parseElementLine(`div.c title=${q}${opaque(value)}${q} data-x=1`);
    assert.equal(parsed.tag, 'div');
    assert.deepEqual(parsed.selectorClasses, ['c']);
    const { attrs } = parseElementAttributes(parsed.attrText, { tag: 'div', attrData: parsed.attrData, tokens: parsed.tokens });
    assert.deepEqual(Object.keys(attrs).sort(), ['data-x', 'title']);
    assert.equal(attrs.title, stripMarks(value));
  }), { numRuns: 1000, seed: 28 });
});

test('random lines parse into a tag and tokens, or fail with an Error', () => {
  const before = Reflect.ownKeys(Object.prototype).length;
  fc.assert(fc.property(fc.oneof(line, markedLine), fc.jsonValue({ maxDepth: 2 }), (l, viewData) => {
    const parsed = parseElementLine(l);
    assert.ok(Object.isFrozen(parsed));
    assert.equal(typeof parsed.tag, 'string');
    try {
      const { attrs, props } = parseElementAttributes(parsed.attrText, {
        tag: parsed.tag || 'div', viewData, attrData: parsed.attrData, tokens: parsed.tokens,
      });
      for (const v of Object.values(attrs)) assert.equal(typeof v, 'string');
      assert.equal(Object.getPrototypeOf(attrs), Object.prototype);
      assert.equal(Object.getPrototypeOf(props), Object.prototype);
    } catch (err) {
      if (err?.code === 'ERR_ASSERTION') throw err;
      assert.ok(err instanceof Error && err.message.length > 0, `non-Error throw: ${err}`);
    }
    assert.equal(Reflect.ownKeys(Object.prototype).length, before);
  }), { numRuns: 3000, seed: 28 });
});
