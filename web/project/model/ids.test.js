import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { ID_ALPHABET, createIdGenerator, generateId, generatePrefixedId } from './ids.js';

function scriptedSource(batches) {
  const requests = [];
  let next = 0;
  return {
    requests,
    getRandomValues(bytes) {
      requests.push(bytes.length);
      const batch = batches[Math.min(next, batches.length - 1)];
      next += 1;
      for (let i = 0; i < bytes.length; i += 1) bytes[i] = batch(i);
      return bytes;
    },
  };
}

test('bytes are read from the last to the first of one 22-byte batch', () => {
  const source = scriptedSource([(i) => i]);
  assert.equal(createIdGenerator(source)(), 'NMLKJHGFEDCB');
  assert.deepEqual(source.requests, [22]);
});

test('byte 231 is the last alphabet character; bytes 232..255 never contribute', () => {
  assert.equal(createIdGenerator(scriptedSource([() => 231]))(), 'zzzzzzzzzzzz');
  // A first batch of rejected bytes forces a second draw.
  const source = scriptedSource([(i) => 232 + (i % 24), () => 0]);
  assert.equal(createIdGenerator(source)(), '111111111111');
  assert.deepEqual(source.requests, [22, 22]);
});

test('lengths that are not positive integers fall back to 12', () => {
  for (const length of [undefined, 0, -3, 2.5, Number.NaN, '5']) assert.equal(generateId(length).length, 12, String(length));
  assert.equal(generateId(30).length, 30);
  assert.match(generatePrefixedId('scene_'), /^scene_.{12}$/);
});

test('generated ids use only the alphabet, for any byte stream', () => {
  fc.assert(fc.property(fc.uint8Array({ minLength: 1, maxLength: 64 }), fc.integer({ min: 1, max: 40 }), (bytes, length) => {
    const accepted = [...bytes].some((b) => b < 232);
    fc.pre(accepted);
    let offset = 0;
    const gen = createIdGenerator({ getRandomValues(out) { for (let i = 0; i < out.length; i += 1) out[i] = bytes[(offset++) % bytes.length]; return out; } });
    const id = gen(length);
    return id.length === length && [...id].every((c) => ID_ALPHABET.includes(c));
  }));
});

test('the platform random source is used by default', (t) => {
  t.mock.method(globalThis.crypto, 'getRandomValues', (bytes) => bytes.fill(231));
  assert.equal(createIdGenerator()(), 'zzzzzzzzzzzz');
});

test('long ids are drawn in chunks the random source accepts', () => {
  let largest = 0;
  const generate = createIdGenerator({
    getRandomValues(bytes) {
      if (bytes.length > 65536) throw new Error('too many bytes');
      largest = Math.max(largest, bytes.length);
      return globalThis.crypto.getRandomValues(bytes);
    },
  });
  for (const length of [12, 37000, 100000]) {
    const id = generate(length);
    assert.equal(id.length, length);
    assert.ok([...id].every((c) => ID_ALPHABET.includes(c)));
  }
  assert.equal(largest, 65536);
  assert.equal(generateId(50000).length, 50000);
});
