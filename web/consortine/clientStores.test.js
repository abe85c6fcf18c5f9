// Both client stores against one table of committed events: the memory store
// and the SQL store over the real host's SQL bridge (--bridge-stdio) on real
// project.db files. A bad event fails its whole batch and changes nothing.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../tests/e2e/lib/host.js';
import { openSqlClient as createSqlBridgeClient } from '../host/sqlClient.js';
import { createLibsqlClientStore } from './libsqlClientStore.js';
import { createInMemoryClientStore } from './inMemoryClientStore.js';

let host;
let folder;
let n = 0;

before(() => {
  folder = tempDir('qz-stores-');
  host = startBridgeStdio({ grant: [folder.dir] });
});
after(async () => {
  await host.close();
  folder.remove();
});

const kinds = {
  memory: () => createInMemoryClientStore(),
  sql: () => {
    n += 1;
    const db = `sqlite:${path.join(folder.dir, `p-${n}.db`)}`;
    return createLibsqlClientStore(createSqlBridgeClient({ invoke: host.invoke, db }));
  },
};

const ev = (committedId, id, extra = {}) => ({
  committedId, id, partition: 'm', type: 'line.create', schemaVersion: 1, payload: { n: committedId }, clientTs: 5, serverTs: 100 + committedId, ...extra,
});
const without = (event, key) => {
  const copy = { ...event };
  delete copy[key];
  return copy;
};
const draft = (id) => ({ id, partition: 'm', type: 'line.create', schemaVersion: 1, payload: { id }, clientTs: 5 });

// A store holding committed e1 (cursor 1) and the drafts d2 and d3.
async function seeded(kind) {
  const store = kinds[kind]();
  await store.applyCommittedBatch({ events: [ev(1, 'e1')], nextCursor: 1 });
  await store.insertDrafts([draft('d2'), draft('d3')]);
  return store;
}

async function snapshot(store) {
  return {
    committed: (await store.listCommitted()).map((e) => [e.committedId, e.id]),
    drafts: (await store.listDraftsOrdered()).map((d) => d.id),
    cursor: await store.getCursor(),
  };
}
const UNCHANGED = { committed: [[1, 'e1']], drafts: ['d2', 'd3'], cursor: 1 };

test('a committed batch with a bad event fails whole in both stores: drafts, log and cursor untouched', async () => {
  const invalid = /is invalid/;
  const cases = [
    ['missing type', [ev(2, 'd2'), without(ev(3, 'd3'), 'type')], invalid],
    ['missing partition', [without(ev(2, 'd2'), 'partition')], invalid],
    ['missing id', [without(ev(2, 'd2'), 'id')], invalid],
    ['missing schema version', [without(ev(2, 'd2'), 'schemaVersion')], invalid],
    ['missing payload', [without(ev(2, 'd2'), 'payload')], invalid],
    ['missing committed id', [without(ev(2, 'd2'), 'committedId')], invalid],
    ['committed id 0', [ev(0, 'd2')], invalid],
    ['negative committed id', [ev(-2, 'd2')], invalid],
    ['fractional committed id', [ev(2.5, 'd2')], invalid],
    ['committed id as words', [ev('two', 'd2')], invalid],
    ['a null event', [ev(2, 'd2'), null], invalid],
    ['a committed id taken by another event', [ev(2, 'd2'), ev(1, 'd3')], /committedId 1: id mismatch/],
    ['one committed id twice in the batch', [ev(2, 'd2'), ev(2, 'd3')], /committedId 2: id mismatch/],
    ['a conflicting duplicate id', [ev(2, 'd2'), ev(1, 'e1', { payload: { n: 9 } })], /id e1: conflicting duplicate/],
  ];
  for (const kind of Object.keys(kinds)) {
    const store = await seeded(kind);
    for (const [name, events, message] of cases) {
      await assert.rejects(store.applyCommittedBatch({ events, nextCursor: 7 }), { message }, `${kind}: ${name}`);
      assert.deepEqual(await snapshot(store), UNCHANGED, `${kind}: ${name}`);
    }
    // A true duplicate is skipped; the rest of its batch is stored.
    await store.applyCommittedBatch({ events: [ev(1, 'e1'), ev(2, 'd2'), ev(3, 'x', { committedId: '3' })], nextCursor: 3 });
    assert.deepEqual(await snapshot(store), { committed: [[1, 'e1'], [2, 'd2'], [3, 'x']], drafts: ['d3'], cursor: 3 }, kind);
    await store.close();
  }
});

test('a committed submit result without a usable committed id keeps its draft in both stores', async () => {
  const cases = [undefined, null, 0, -1, 1.5, '', 'x'];
  for (const kind of Object.keys(kinds)) {
    const store = await seeded(kind);
    for (const committedId of cases) {
      await assert.rejects(store.applySubmitResult({ result: { id: 'd2', status: 'committed', committedId, serverTs: 9 } }),
        { message: 'committed event d2 is invalid: committedId must be a positive integer', code: 'invalid_committed_event' }, `${kind}: ${committedId}`);
      assert.deepEqual(await snapshot(store), UNCHANGED, `${kind}: ${committedId}`);
    }
    await assert.rejects(store.applySubmitResult({ result: { id: 'd2', status: 'committed', committedId: 1, serverTs: 9 } }),
      { message: /committedId 1: id mismatch/ }, kind);
    assert.deepEqual(await snapshot(store), UNCHANGED, kind);
    await store.applySubmitResult({ result: { id: 'd2', status: 'committed', committedId: 2, serverTs: 9 } });
    assert.deepEqual((await store.listCommittedAfter({ sinceCommittedId: 1 })).map((e) => [e.committedId, e.id, e.serverTs]), [[2, 'd2', 9]], kind);
    assert.deepEqual((await store.listDraftsOrdered()).map((d) => d.id), ['d3'], kind);
    await store.close();
  }
});
