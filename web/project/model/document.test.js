import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { EASINGS, REPOSITORY_STATE_KEYS, TAG_SCOPE_KEYS, normalizeRepositoryState, toEnumOptions, uniqueTrimmedStrings, createEmptyTreeCollection } from './document.js';
import { deepCopy } from './copy.js';
import { deepFreeze, emptyDocument } from './testing.js';

test('key lists and enumerations', () => {
  assert.equal(REPOSITORY_STATE_KEYS.length, 19);
  assert.deepEqual(REPOSITORY_STATE_KEYS.slice(0, 4), ['project', 'story', 'tags', 'scenes']);
  assert.equal(EASINGS.length, 31);
  assert.deepEqual(EASINGS.slice(0, 4), ['linear', 'easeInQuad', 'easeOutQuad', 'easeInOutQuad']);
  assert.equal(EASINGS.at(-1), 'easeInOutElastic');
  assert.notEqual(createEmptyTreeCollection(), createEmptyTreeCollection());
});

test('a complete document passes through as the very same object', () => {
  const doc = deepFreeze(emptyDocument());
  assert.equal(normalizeRepositoryState(doc), doc);
  for (const value of [null, 3, 'x', [1]]) assert.equal(normalizeRepositoryState(value), value);
});

test('missing collections and tag scopes are added; untouched values are shared', () => {
  const doc = emptyDocument();
  delete doc.spritesheets;
  delete doc.tags.particles;
  deepFreeze(doc);
  const out = normalizeRepositoryState(doc);
  assert.notEqual(out, doc);
  assert.deepEqual(out.spritesheets, { items: {}, tree: [] });
  assert.deepEqual(out.tags.particles, { items: {}, tree: [] });
  assert.equal(out.tags.images, doc.tags.images);
  assert.equal(out.scenes, doc.scenes);
  const noTags = emptyDocument();
  delete noTags.tags;
  assert.deepEqual(Object.keys(normalizeRepositoryState(noTags).tags), TAG_SCOPE_KEYS);
  const badTags = emptyDocument({ tags: 'x' });
  assert.equal(normalizeRepositoryState(badTags), badTags);
});

test('legacy variables are dropped with their subtree; siblings in a folder stay', () => {
  const variables = {
    items: {
      f: { id: 'f', type: 'folder', name: 'F' },
      old: { id: 'old', type: 'number', name: 'Old' },
      under: { id: 'under', type: 'variable', name: 'U', variableType: 'number', scope: 'context', default: 0, value: 0 },
      keep: { id: 'keep', type: 'variable', name: 'K', variableType: 'number', scope: 'context', default: 0, value: 0 },
    },
    tree: [{ id: 'f', children: [{ id: 'old', children: [{ id: 'under' }] }, { id: 'keep' }] }],
  };
  const doc = deepFreeze(emptyDocument({ variables }));
  const out = normalizeRepositoryState(doc);
  assert.deepEqual(Object.keys(out.variables.items), ['f', 'keep']);
  assert.deepEqual(out.variables.tree, [{ id: 'f', children: [{ id: 'keep' }] }]);
});

test('normalisation is idempotent: the second call returns its input', () => {
  const partial = fc.record({
    dropSheets: fc.boolean(), dropTags: fc.boolean(), dropScope: fc.constantFrom(undefined, ...TAG_SCOPE_KEYS), legacy: fc.boolean(),
  });
  fc.assert(fc.property(partial, ({ dropSheets, dropTags, dropScope, legacy }) => {
    const doc = emptyDocument();
    if (dropSheets) delete doc.spritesheets;
    if (dropTags) delete doc.tags;
    else if (dropScope) delete doc.tags[dropScope];
    if (legacy) doc.variables = { items: { x: { id: 'x', type: 'string' } }, tree: [{ id: 'x' }] };
    const before = deepCopy(doc);
    const once = normalizeRepositoryState(deepFreeze(doc));
    assert.deepEqual(doc, before);
    return normalizeRepositoryState(once) === once;
  }));
});

test('ids named like Object members round-trip without touching prototypes', () => {
  const base = emptyDocument();
  base.variables = '@VARIABLES@';
  const variables = '{"items":{"__proto__":{"id":"__proto__","type":"number"},'
    + '"constructor":{"id":"constructor","type":"folder","name":"C"},'
    + '"toString":{"id":"toString","type":"folder","name":"T"}},'
    + '"tree":[{"id":"constructor","children":[{"id":"__proto__"}]},{"id":"toString"}]}';
  const doc = deepFreeze(JSON.parse(JSON.stringify(base).replace('"@VARIABLES@"', variables)));
  assert.ok(Object.hasOwn(doc.variables.items, '__proto__'));
  const copy = deepCopy(doc);
  assert.ok(Object.hasOwn(copy.variables.items, '__proto__'));
  assert.equal(Object.getPrototypeOf(copy.variables.items), Object.prototype);
  assert.deepEqual(JSON.parse(JSON.stringify(copy)), JSON.parse(JSON.stringify(doc)));
  const out = normalizeRepositoryState(doc);
  assert.deepEqual(Object.keys(out.variables.items), ['constructor', 'toString']);
  assert.deepEqual(out.variables.tree, [{ id: 'constructor', children: [] }, { id: 'toString' }]);
  assert.equal(Object.getPrototypeOf(out.variables.items), Object.prototype);
  assert.equal(normalizeRepositoryState(out), out);
});

test('enum helpers', () => {
  assert.deepEqual(uniqueTrimmedStrings([' a', 'a', '', null, undefined, 3, ' b ']), ['a', '3', 'b']);
  assert.deepEqual(uniqueTrimmedStrings('a'), []);
  assert.deepEqual(toEnumOptions(['x', 'x ']), [{ value: 'x', label: 'x' }]);
});
