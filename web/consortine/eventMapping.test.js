import { test } from 'node:test';
import assert from 'node:assert/strict';
import { commandToSyncEvent, committedEventToCommand, iterateHistoryPages, toRepositoryEvent } from './eventMapping.js';

test('commands map to sync events with normalised meta', () => {
  const base = { id: 'c1', projectId: 'p', partition: 'm', type: 'story.update', payload: { data: { a: 1 } }, actor: { userId: 'u', clientId: 'c1' } };
  const cases = [
    [{ ...base, clientTs: 5 }, {}, { partition: 'm', projectId: 'p', userId: 'u', type: 'story.update', payload: { data: { a: 1 } }, meta: { clientId: 'c1', clientTs: 5 }, clientTs: 5 }],
    [{ ...base, schemaVersion: 2, meta: { clientTs: 9, extra: true } }, { defaultSchemaVersion: 1 }, { schemaVersion: 2, meta: { clientId: 'c1', clientTs: 9, extra: true } }],
    [{ ...base, schemaVersion: 0, partition: '', actor: { userId: 'u', clientId: '' } }, { defaultSchemaVersion: 1 }, { schemaVersion: 1, meta: {} }],
    [{ ...base, meta: [1] }, { defaultSchemaVersion: 0 }, { meta: { clientId: 'c1' } }],
  ];
  for (const [command, opts, want] of cases) {
    const got = commandToSyncEvent(command, opts);
    for (const [k, v] of Object.entries(want)) assert.deepEqual(got[k], v, `${k} of ${JSON.stringify(command)}`);
    if (!command.partition) assert.equal('partition' in got, false);
    if (!('schemaVersion' in want)) assert.equal('schemaVersion' in got, false);
  }
  const payload = { deep: { x: [1] } };
  const ev = commandToSyncEvent({ ...base, payload });
  ev.payload.deep.x.push(2);
  assert.deepEqual(payload, { deep: { x: [1] } }, 'the payload is copied');
});

test('committed events map back to commands, or to nothing', () => {
  const ok = { id: 'e', type: 't', schemaVersion: 1, payload: {}, partition: 'm', projectId: 'p', userId: 'u', serverTs: 50 };
  for (const bad of [{ ...ok, id: '' }, { ...ok, type: 5 }, { ...ok, payload: [] }, { ...ok, schemaVersion: 0 }, { ...ok, schemaVersion: 1.5 }, null]) {
    assert.equal(committedEventToCommand(bad), undefined, JSON.stringify(bad));
  }
  assert.deepEqual(committedEventToCommand({ ...ok, meta: { clientId: 'c', clientTs: 3 }, clientTs: 9 }), {
    id: 'e', projectId: 'p', partition: 'm', type: 't', schemaVersion: 1, payload: {}, actor: { userId: 'u', clientId: 'c' }, clientTs: 3, meta: { clientId: 'c', clientTs: 3 },
  });
  const fallback = committedEventToCommand({ ...ok, meta: { clientId: '' } });
  assert.equal(fallback.clientTs, 50);
  assert.equal('meta' in fallback, false);
  assert.deepEqual(fallback.actor, { userId: 'u' });
});

test('history pages from a list and from a hook', async () => {
  const list = [{ id: 'a' }, { id: 'b', committedId: 7 }, { id: 'c' }];
  const pages = [];
  for await (const page of iterateHistoryPages({ events: list, pageSize: 2, sinceCommittedId: 0.9 })) pages.push(page.map((e) => [e.id, e.committedId]));
  assert.deepEqual(pages, [[['a', 1], ['b', 7]], [['c', 3]]]);
  const skipped = [];
  for await (const page of iterateHistoryPages({ events: list, sinceCommittedId: 2 })) skipped.push(...page.map((e) => e.id));
  assert.deepEqual(skipped, ['c']);

  const requests = [];
  const sizes = [256, 256, 3];
  let next = 0;
  const hook = ({ sinceCommittedId, limit }) => {
    requests.push(sinceCommittedId);
    const n = sizes.shift() ?? 0;
    return Array.from({ length: n }, (_, i) => ({ committedId: ++next, i, limit }));
  };
  let total = 0;
  for await (const page of iterateHistoryPages({ listCommittedAfter: hook })) total += page.length;
  assert.equal(total, 515);
  assert.deepEqual(requests, [0, 256, 512, 515], 'a fourth request returns nothing');
});

test('repository events take the revision as committed id and fill gaps', () => {
  const e = toRepositoryEvent({ type: 't', payload: {} }, 7, 'p');
  assert.deepEqual([e.committedId, e.id, e.partition, e.projectId, e.clientTs, e.meta, e.serverTs], [7, 'repository-p-7', 'm', 'p', 7, { clientTs: 7 }, 7]);
  const f = toRepositoryEvent({ id: 'x', partition: 's:abc', projectId: 'q', meta: { clientTs: 4, k: 1 }, serverTs: 99 }, 2, 'p');
  assert.deepEqual([f.id, f.partition, f.projectId, f.clientTs, f.meta, f.serverTs], ['x', 's:abc', 'q', 4, { clientTs: 4, k: 1 }, 99]);
});
