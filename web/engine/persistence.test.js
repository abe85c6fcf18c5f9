import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createMemoryPersistence, createIndexedDbPersistence, createEmptyPersistence } from './persistence.js';

test('updates read, merge and write one record per namespace', async () => {
  const records = new Map();
  const p = createMemoryPersistence({ namespace: ' game ', records });
  await p.saveSlots({ 1: { slotId: 1 } });
  assert.deepEqual(records.get('game'), { namespace: 'game', version: 1, saveSlots: { 1: { slotId: 1 } }, globalDeviceVariables: {}, globalAccountVariables: {}, globalRuntime: {}, accountViewedRegistry: {} });
  await p.saveGlobalRuntime({ muteAll: true });
  assert.deepEqual((await p.load()).saveSlots, { 1: { slotId: 1 } });
  const viewed = (sections, resources = []) => ({ scope: 'account', path: 'viewedRegistry', op: 'markViewed', value: { sections, resources } });
  await p.applyScopedDataUpdates([
    { scope: 'device', path: 'variables.a', op: 'set', value: 1 },
    viewed([{ sectionId: 's', lineId: 'l1' }, { sectionId: 'full' }], ['r']),
    viewed([{ sectionId: 's', lineId: 'l2' }, { sectionId: 'full', lineId: 'x' }], ['r']),
  ]);
  const loaded = await p.load();
  assert.deepEqual(loaded.globalDeviceVariables, { a: 1 });
  assert.deepEqual(loaded.accountViewedRegistry, { sections: [{ sectionId: 's', lastLineId: 'l2' }, { sectionId: 'full' }], resources: [{ resourceId: 'r' }] });
  await p.applyScopedDataUpdates([viewed([{ sectionId: 's' }])]);
  assert.deepEqual((await p.load()).accountViewedRegistry.sections[0], { sectionId: 's' });

  // Entries without a non-empty id are dropped, from the stored registry and from the update.
  records.set('game', { ...records.get('game'), accountViewedRegistry: { sections: ['', { sectionId: '' }, 7, 's'], resources: ['', { resourceId: '' }, 'r'] } });
  await p.applyScopedDataUpdates([viewed(['', { sectionId: '', lineId: 'l' }, { sectionId: 'new' }], ['', { resourceId: '' }, 0])]);
  assert.deepEqual((await p.load()).accountViewedRegistry, {
    sections: [{ sectionId: '7' }, { sectionId: 's' }, { sectionId: 'new' }],
    resources: [{ resourceId: 'r' }, { resourceId: '0' }],
  });
});

test('malformed scoped updates write nothing', async () => {
  const p = createMemoryPersistence({ namespace: 'n' });
  const cases = [
    ['x', 'applyScopedDataUpdates requires an updates array.'],
    [[1], 'Malformed applyScopedDataUpdates.updates[0] entry.'],
    [[{ scope: 'device', path: 'variables.a', op: 'set' }, { scope: 'context', path: 'variables.b', op: 'set' }], 'Unsupported applyScopedDataUpdates scope "context" at updates[1].'],
    [[{ scope: 'device', path: 'variables.', op: 'set' }], 'Malformed applyScopedDataUpdates path "variables." at updates[0].'],
    [[{ scope: 'account', path: 'viewedRegistry', op: 'set' }], 'Unsupported applyScopedDataUpdates operation "set" at updates[0].'],
    [[{ scope: 'account', path: 'elsewhere', op: 'set' }], 'Unsupported applyScopedDataUpdates path "elsewhere" at updates[0].'],
    [[{ scope: 'account', path: 3, op: 'set' }], 'Malformed applyScopedDataUpdates path at updates[0].'],
  ];
  for (const [updates, message] of cases) await assert.rejects(p.applyScopedDataUpdates(updates), { message });
  assert.equal(p.records.size, 0);
});

test('adapter creation checks its namespace and factory; the empty adapter keeps nothing', async () => {
  assert.throws(() => createIndexedDbPersistence({ namespace: '   ', indexedDB: {} }), { message: 'createIndexedDbPersistence requires a non-empty namespace.' });
  assert.throws(() => createIndexedDbPersistence({ namespace: 'n', indexedDB: null }), { message: 'IndexedDB is not available in this environment.' });
  const empty = createEmptyPersistence();
  await empty.saveSlots({ 1: {} });
  assert.deepEqual(await empty.load(), { saveSlots: {}, globalDeviceVariables: {}, globalAccountVariables: {}, globalRuntime: {} });
});

test('the engine reads a seeded viewed registry without empty ids', async () => {
  const { normalizeViewedRegistry } = await import('./viewed.js');
  assert.deepEqual(normalizeViewedRegistry({ sections: ['', 's', 3], resources: ['', 'r'] }), {
    sections: [{ sectionId: 's' }, { sectionId: '3' }],
    resources: [{ resourceId: 'r' }],
  });
});
