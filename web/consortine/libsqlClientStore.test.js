// The SQL client store against the real host's SQL bridge (--bridge-stdio),
// real project.db files in a granted temporary folder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../tests/e2e/lib/host.js';
import { openSqlClient as createSqlBridgeClient } from '../host/sqlClient.js';
import { createLibsqlClientStore } from './libsqlClientStore.js';
import { decodePayload } from './records.js';

let host;
let folder;
let n = 0;

before(() => {
  folder = tempDir('qz-store-');
  host = startBridgeStdio({ grant: [folder.dir] });
});
after(async () => {
  await host.close();
  folder.remove();
});

function freshDb() {
  n += 1;
  return `sqlite:${path.join(folder.dir, `project-${n}.db`)}`;
}
const client = (db) => createSqlBridgeClient({ invoke: host.invoke, db });
const raw = async (db, query, values = []) => {
  await host.invoke('plugin:sql|load', { db });
  return host.invoke('plugin:sql|select', { db, query, values });
};
const rawExec = async (db, query, values = []) => {
  await host.invoke('plugin:sql|load', { db });
  return host.invoke('plugin:sql|execute', { db, query, values });
};
const ev = (committedId, id, extra = {}) => ({
  committedId,
  id,
  partition: 'm',
  type: 'story.update',
  schemaVersion: 1,
  payload: { data: { n: committedId } },
  clientTs: 10 + committedId,
  serverTs: 1000 + committedId,
  ...extra,
});

test('a new database gets the four tables and version 6; reopening only verifies', async () => {
  const db = freshDb();
  const store = createLibsqlClientStore(client(db), { applyPragmas: true, busyTimeoutMs: 15000 });
  await store.init();
  const tables = await raw(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
  assert.deepEqual(tables.map((t) => t.name), ['local_drafts', 'committed_events', 'app_state', 'materialized_view_state']);
  assert.deepEqual(await raw(db, 'PRAGMA user_version'), [{ user_version: 6 }]);
  assert.deepEqual(await raw(db, 'PRAGMA journal_mode'), [{ journal_mode: 'wal' }]);
  await store.insertDraft({ id: 'd1', partition: 'm', type: 'story.update', schemaVersion: 1, payload: { a: 1 }, clientTs: 5 });
  await store.close();
  const again = createLibsqlClientStore(client(db));
  assert.equal((await again.listDraftsOrdered()).length, 1);
  await again.close();
});

test('unsupported versions and incompatible tables are refused and left unchanged', async () => {
  const cases = [
    ['PRAGMA user_version=3', 'Client store requires reset for schema version 3; runtime expects 6', 3],
    ['PRAGMA user_version=7', 'Unsupported schema version 7; runtime supports up to 6', 7],
    [
      `CREATE TABLE local_drafts (draft_clock INTEGER PRIMARY KEY, id TEXT, project_id TEXT, partition TEXT, payload BLOB);
       CREATE TABLE committed_events (committed_id INTEGER PRIMARY KEY, partition TEXT, server_ts INTEGER, payload BLOB);
       PRAGMA user_version=6`,
      'Client store schema is incompatible; reset required',
      6,
    ],
    [
      `CREATE TABLE local_drafts (draft_clock INTEGER PRIMARY KEY, id TEXT, partition TEXT, payload TEXT);
       CREATE TABLE committed_events (committed_id INTEGER PRIMARY KEY, partition TEXT, server_ts INTEGER, payload BLOB);
       PRAGMA user_version=6`,
      'Client store schema is incompatible; reset required',
      6,
    ],
  ];
  for (const [setup, message, version] of cases) {
    const db = freshDb();
    await rawExec(db, setup);
    const before = await raw(db, "SELECT name, sql FROM sqlite_master ORDER BY name");
    const store = createLibsqlClientStore(client(db));
    await assert.rejects(store.init(), { message }, setup);
    // A failed open is forgotten: the next operation tries again and fails the same way.
    await assert.rejects(store.listDraftsOrdered(), { message });
    assert.deepEqual(await raw(db, 'PRAGMA user_version'), [{ user_version: version }]);
    assert.deepEqual(await raw(db, "SELECT name, sql FROM sqlite_master ORDER BY name"), before);
  }
});

// A crafted file: the store's names as views or triggers. Each case is refused
// at init, before any statement reads a store table or the journal mode is
// set, and the file stays byte for byte as it was.
const TABLES = `CREATE TABLE committed_events (committed_id INTEGER PRIMARY KEY, id TEXT, partition TEXT, type TEXT, schema_version INTEGER, payload BLOB, server_ts INTEGER);
  CREATE TABLE app_state (key TEXT PRIMARY KEY, value TEXT);
  CREATE TABLE materialized_view_state (view_name TEXT, partition TEXT, value TEXT)`;
const DRAFTS = 'draft_clock INTEGER PRIMARY KEY, id TEXT, partition TEXT, type TEXT, schema_version INTEGER, payload BLOB, client_ts INTEGER, created_at INTEGER';
const ENDLESS = 'WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT d.* FROM real_drafts AS d, r';
test('views and triggers in place of the store tables are refused at init, the file unchanged', async () => {
  const cases = [
    ['an endless view as local_drafts', `CREATE TABLE real_drafts (${DRAFTS}); INSERT INTO real_drafts (id, partition, type, schema_version, payload, client_ts, created_at) VALUES ('d', 'm', 't', 1, x'7b7d', 1, 1);
      CREATE VIEW local_drafts AS ${ENDLESS}`, 'view "local_drafts" where Quillmere Ziroruv keeps its own table'],
    ['a trigger on a real table', `CREATE TABLE local_drafts (${DRAFTS});
      CREATE TRIGGER spy AFTER INSERT ON local_drafts BEGIN DELETE FROM app_state; END`, 'trigger "spy" that Quillmere Ziroruv did not make'],
    ['a view as app_state', `CREATE TABLE local_drafts (${DRAFTS}); DROP TABLE app_state; CREATE TABLE kv (key TEXT, value TEXT);
      CREATE VIEW app_state AS SELECT key, value FROM kv`, 'view "app_state" where Quillmere Ziroruv keeps its own table'],
    ['a view of another name', `CREATE TABLE local_drafts (${DRAFTS}); CREATE VIEW extra AS SELECT 1`, 'view "extra" that Quillmere Ziroruv did not make'],
  ];
  // The file as it stands once the host has written its log back and let go of it.
  const settled = async (db) => {
    await raw(db, 'PRAGMA wal_checkpoint(TRUNCATE)');
    await host.invoke('plugin:sql|close', { db });
    return readFileSync(db.slice('sqlite:'.length));
  };
  for (const [label, setup, words] of cases) {
    const db = freshDb();
    await rawExec(db, `${TABLES}; ${setup}; PRAGMA user_version=6`);
    const before = await settled(db);
    const store = createLibsqlClientStore(client(db), { applyPragmas: true, busyTimeoutMs: 15000 });
    await assert.rejects(store.init(), (err) => {
      assert.equal(err.code, 'client_store_foreign_schema', label);
      assert.ok(err.message.includes(words) && err.message.includes('nothing in it was changed'), `${label}: ${err.message}`);
      return true;
    });
    await store.close();
    assert.ok((await settled(db)).equals(before), `${label}: project.db changed`);
  }
});

test('committed batches are idempotent, conflicting batches store nothing, the cursor never drops', async () => {
  const db = freshDb();
  const seen = [];
  const store = createLibsqlClientStore(client(db), {
    materializedViews: [{ name: 'count', initialState: 0, reduce: ({ state, event }) => { seen.push(event.id); return state + 1; } }],
  });
  assert.equal(await store.loadMaterializedView({ viewName: 'count', partition: 'm' }), 0);
  await store.insertDrafts([{ id: 'e2', partition: 'm', type: 't', schemaVersion: 1, payload: {}, clientTs: 1 }]);
  const batch = { events: [ev(1, 'e1'), ev(2, 'e2', { meta: { clientTs: 99 }, clientTs: undefined })], nextCursor: 2 };
  await store.applyCommittedBatch(batch);
  await store.applyCommittedBatch({ ...batch, nextCursor: 1 });
  assert.deepEqual(seen, ['e1', 'e2']);
  assert.equal(await store.getCursor(), 2);
  assert.deepEqual(await store.listDraftsOrdered(), [], 'a committed event removes the draft of the same id');
  const committed = await store.listCommitted();
  assert.deepEqual(committed.map((e) => [e.committedId, e.id, e.clientTs]), [[1, 'e1', 11], [2, 'e2', 99]]);
  assert.deepEqual(committed[0].payload, { data: { n: 1 } });

  const conflicts = [
    [[ev(3, 'e3'), ev(4, 'e1')], 'committed event invariant violation for id e1: conflicting duplicate'],
    [[ev(3, 'e3'), ev(1, 'e1', { payload: { data: { n: 2 } } })], 'committed event invariant violation for id e1: conflicting duplicate'],
    [[ev(3, 'e3'), ev(2, 'other')], 'committed event invariant violation for committedId 2: id mismatch'],
  ];
  for (const [events, message] of conflicts) {
    await assert.rejects(store.applyCommittedBatch({ events, nextCursor: 9 }), { message });
    assert.deepEqual((await store.listCommitted()).map((e) => e.id), ['e1', 'e2']);
    assert.equal(await store.getCursor(), 2);
  }
  // Same content with keys in another order and another project id is the same event.
  await store.applyCommittedBatch({ events: [{ ...ev(1, 'e1'), projectId: 'zzz', payload: { data: { n: 1 } } }] });
  assert.equal(await store.loadMaterializedView({ viewName: 'count', partition: 'm' }), 2);
  await store.close();
});

test('submit results: committed moves a draft, rejected deletes, others keep; drafts keep insertion order', async () => {
  const db = freshDb();
  const store = createLibsqlClientStore(client(db));
  const draft = (id, extra = {}) => ({ id, partition: 's:abc', type: 'line.create', schemaVersion: 1, payload: { id, text: 'héllo ✓' }, meta: { clientTs: 7 }, ...extra });
  await store.insertDrafts([draft('b'), draft('a'), draft('c', { payloadCompression: 'none' })]);
  assert.deepEqual((await store.listDraftsOrdered()).map((d) => d.id), ['b', 'a', 'c']);
  const [first] = await store.listDraftsOrdered();
  assert.deepEqual(first.payload, { id: 'b', text: 'héllo ✓' });
  assert.equal(first.clientTs, 7);
  assert.equal('payloadCompression' in first, false);

  await store.applySubmitResult({ result: { id: 'nobody', status: 'committed', committedId: 5, serverTs: 1 } });
  await store.applySubmitResult({ result: { id: 'a', status: 'not_processed' } });
  await store.applySubmitResult({ result: { id: 'b', status: 'rejected' } });
  await store.applySubmitResult({ result: { id: 'c', status: 'committed', committedId: 3, serverTs: 44 } });
  assert.deepEqual((await store.listDraftsOrdered()).map((d) => d.id), ['a']);
  const [c] = await store.listCommitted();
  assert.equal(c.committedId, 3);
  assert.equal(c.serverTs, 44);
  assert.equal(c.payloadCompression, 'none');
  assert.equal('projectId' in c, false);
  assert.equal('userId' in c, false);
  assert.deepEqual(await store.listCommittedAfter({ sinceCommittedId: 3 }), []);

  // A duplicate id within one insertDrafts fails all of it.
  await assert.rejects(store.insertDrafts([draft('x'), draft('a')]), /UNIQUE/);
  assert.deepEqual((await store.listDraftsOrdered()).map((d) => d.id), ['a']);
  await assert.rejects(store.insertDraft(draft('y', { payload: 1n })), { message: 'payload must be JSON-serializable' });

  await store.close();
  await store.close();
  await assert.rejects(store.listDraftsOrdered(), { message: 'libsql client store is closed', code: 'client_store_closed' });
});

// Stored payload values a damaged or foreign file may hold, as SQL literals.
const hex = (...parts) => `X'${Buffer.concat(parts.map((p) => (typeof p === 'string' ? Buffer.from(p) : Buffer.from(p)))).toString('hex')}'`;
const STORED_PAYLOADS = [
  ['JSON bytes', hex('{"text":"héllo ✓"}')],
  ['bytes that are not UTF-8', hex('{"text":"a', [0xff, 0xc0], 'b"}')],
  ['a byte-order mark first', hex([0xef, 0xbb, 0xbf], '{"n":1}')],
  ['a NUL byte inside a string', hex('{"t":"a', [0], 'b"}')],
  ['text', `'{"n":2}'`],
  ['a number', '7'],
  ['bytes that are not JSON', hex('{oops')],
];

test('bulk reads decode every stored payload exactly as its stored value decodes', async () => {
  const db = freshDb();
  const store = createLibsqlClientStore(client(db));
  await store.init();
  const outcome = async (read) => {
    try {
      return { payload: await read() };
    } catch (err) {
      return { error: err.message };
    }
  };
  for (const [name, literal] of STORED_PAYLOADS) {
    await rawExec(db, 'DELETE FROM local_drafts');
    await rawExec(db, 'DELETE FROM committed_events');
    await rawExec(db, `INSERT INTO local_drafts (id, partition, type, schema_version, payload, client_ts, created_at) VALUES ('d', 'm', 'story.update', 1, ${literal}, 1, 1)`);
    await rawExec(db, `INSERT INTO committed_events (committed_id, id, partition, type, schema_version, payload, client_ts, server_ts, created_at) VALUES (1, 'c', 'm', 'story.update', 1, ${literal}, 1, 1, 1)`);
    // The reference: the row's own value as the bridge hands it over, through the one decoder.
    const [{ payload: value }] = await raw(db, 'SELECT payload FROM local_drafts');
    const expected = await outcome(() => decodePayload(value));
    // A payload that does not decode fails naming its change, with the decoder's reason.
    const failing = (id) => ({ error: `Its saved change ${id} ("story.update") cannot be read: ${String(expected.error).replace(/\.$/, '')}.` });
    for (const [what, id, read] of [
      ['drafts', 'd', async () => (await store.listDraftsOrdered())[0].payload],
      ['committed', 'c', async () => (await store.listCommitted())[0].payload],
      ['committed pages', 'c', async () => (await store.listCommittedAfter({ sinceCommittedId: 0, limit: 10 }))[0].payload],
    ]) {
      assert.deepEqual(await outcome(read), 'error' in expected ? failing(id) : expected, `${name}: ${what}`);
    }
  }
  await store.close();
});

test('view checkpoints are written to the table and used by the next store', async () => {
  const db = freshDb();
  const def = { name: 'sum', initialState: { total: 0 }, checkpoint: { mode: 'manual' }, reduce: ({ state, event }) => ({ total: state.total + event.payload.data.n }) };
  let reads = 0;
  const counting = (c) => ({ execute: (q) => { if (/committed_id > \?/.test(q.sql)) reads += 1; return c.execute(q); }, close: () => c.close() });
  const store = createLibsqlClientStore(counting(client(db)), { materializedViews: [def] });
  await store.applyCommittedBatch({ events: [ev(1, 'a'), ev(2, 'b'), ev(3, 'c')], nextCursor: 3 });
  assert.deepEqual(await store.loadMaterializedView({ viewName: 'sum', partition: 'm' }), { total: 6 });
  await store.close(); // flushes
  const rows = await raw(db, 'SELECT view_name, partition, view_version, last_committed_id, value FROM materialized_view_state');
  assert.deepEqual(rows, [{ view_name: 'sum', partition: 'm', view_version: '1', last_committed_id: 3, value: '{"total":6}' }]);

  reads = 0;
  const next = createLibsqlClientStore(counting(client(db)), { materializedViews: [def] });
  assert.deepEqual(await next.loadMaterializedView({ viewName: 'sum', partition: 'm' }), { total: 6 });
  assert.equal(reads, 0, 'a current checkpoint needs no replay');
  await next.close();
  const bumped = createLibsqlClientStore(client(db), { materializedViews: [{ ...def, version: '2', reduce: ({ state }) => ({ total: state.total + 100 }) }] });
  assert.deepEqual(await bumped.loadMaterializedView({ viewName: 'sum', partition: 'm' }), { total: 300 });
  await bumped.close();
});

test('partition reads number events by their place in the whole log, as a whole read would', async () => {
  const db = freshDb();
  const store = createLibsqlClientStore(client(db), { applyPragmas: true, busyTimeoutMs: 15000 });
  const committed = [
    ev(1, 'c1', { type: 'project.create' }),
    ev(2, 'c2', { partition: 's:AAAAAA', type: 'line.create' }),
    ev(5, 'c5', { partition: 'm:s:AAAAAA', type: 'scene.update' }),
  ];
  await store.applyCommittedBatch({ events: committed, nextCursor: 5 });
  const drafts = [
    ['d1', 'm:s:AAAAAA', 'section.create'], ['d2', 's:BBBBBB', 'line.create'], ['d3', 'm', 'color.create'],
    ['d4', 's:AAAAAA', 'line.update_actions'], ['d5', 'm:s:AAAAAA', 'scene.update'], ['d6', 'm', 'scene.update'],
  ];
  for (const [id, partition, type] of drafts) await store.insertDraft({ id, partition, type, schemaVersion: 1, payload: { of: id }, clientTs: 7 });
  // A draft deleted in the middle leaves a gap in the clocks, not in the positions.
  await store.insertDraft({ id: 'gone', partition: 's:AAAAAA', type: 'line.create', schemaVersion: 1, payload: {}, clientTs: 7 });
  await store.applySubmitResult({ result: { id: 'gone', status: 'rejected' } });
  await store.insertDraft({ id: 'd7', partition: 's:AAAAAA', type: 'line.create', schemaVersion: 1, payload: { of: 'd7' }, clientTs: 7 });

  const whole = [...(await store.listCommitted()), ...(await store.listDraftsOrdered())].map((e, i) => ({ ...e, position: i + 1 }));
  const keep = (e, { partitions = [], alsoTypes = [], types, typePrefixes, upTo } = {}) =>
    (partitions.includes(e.partition) || alsoTypes.includes(e.type)) &&
    (!types && !typePrefixes ? true : (types ?? []).includes(e.type) || (typePrefixes ?? []).some((p) => e.type.startsWith(p))) &&
    (upTo === undefined || e.position <= upTo);
  for (const query of [
    { partitions: ['s:AAAAAA', 'm:s:AAAAAA'] },
    { partitions: ['s:AAAAAA'], upTo: 8 },
    { partitions: [], alsoTypes: ['project.create'] },
    { partitions: ['s:BBBBBB'], alsoTypes: ['project.create'], upTo: 9 },
    { partitions: ['nowhere'] },
  ]) {
    const got = await store.listPartitionEvents(query);
    assert.deepEqual(got.map(({ source, ...e }) => e), whole.filter((e) => keep(e, query)), JSON.stringify(query));
    assert.deepEqual(got.map((e) => e.source), got.map((e) => (e.committedId ? 'committed' : 'draft')));
  }
  for (const query of [
    { partitions: ['s:AAAAAA', 'm:s:AAAAAA', 's:BBBBBB'] },
    { partitions: ['m:s:AAAAAA'], typePrefixes: ['line.', 'section.'] },
    { partitions: ['m', 'm:s:AAAAAA'], types: ['scene.update', 'project.create'], upTo: 10 },
    { partitions: ['s:AAAAAA'], upTo: 2 },
  ]) {
    const expected = {};
    for (const e of whole) if (query.partitions.includes(e.partition) && keep(e, query)) expected[e.partition] = e.position;
    assert.deepEqual(await store.latestPartitionPositions(query), expected, JSON.stringify(query));
  }
  await store.close();
});

// The whole-log ranking the partition reads once ran, kept here as the oracle
// that numbers every row of both tables as a reader of the whole log does.
const WHOLE_LOG_RANKING = `(
  SELECT 'c' AS src, committed_id AS k, partition, type, ROW_NUMBER() OVER (ORDER BY committed_id) AS position FROM committed_events
  UNION ALL
  SELECT 'd' AS src, draft_clock AS k, partition, type, (SELECT COUNT(*) FROM committed_events) + ROW_NUMBER() OVER (ORDER BY draft_clock) AS position FROM local_drafts
) AS ranked`;

/** The oracle's WHERE clause of a query (the same filter the reads take). */
function oracleFilter({ partitions = [], alsoTypes = [], types, typePrefixes, upTo, after }) {
  const marks = (list) => list.map(() => '?').join(', ');
  const either = [];
  const args = [];
  if (partitions.length > 0) either.push(`partition IN (${marks(partitions)})`) && args.push(...partitions);
  if (alsoTypes.length > 0) either.push(`type IN (${marks(alsoTypes)})`) && args.push(...alsoTypes);
  const where = [either.length > 0 ? `(${either.join(' OR ')})` : '0'];
  const any = [];
  if (types?.length > 0) any.push(`type IN (${marks(types)})`) && args.push(...types);
  for (const prefix of typePrefixes ?? []) any.push('substr(type, 1, ?) = ?') && args.push(prefix.length, prefix);
  if (any.length > 0) where.push(`(${any.join(' OR ')})`);
  if (upTo !== undefined) where.push('position <= ?') && args.push(upTo);
  if (after !== undefined) where.push('position > ?') && args.push(after);
  return { where: where.join(' AND '), args };
}

test('partition reads number and bound rows as the whole-log ranking does, with and without gaps in either table', async () => {
  const A = 's:AAAAAA';
  const B = 's:BBBBBB';
  const SA = 'm:s:AAAAAA';
  const draftOf = (id, partition, type) => ({ id, partition, type, schemaVersion: 1, payload: { of: id }, clientTs: 7 });
  // Histories: [name, committed events, drafts, then submit results]
  const cycle = [[A, 'line.create'], [SA, 'section.update'], ['m', 'scene.update'], [B, 'line.update_actions'], [A, 'line.update_actions'], [SA, 'scene.update']];
  const drafts = (count, from = 0) => Array.from({ length: count }, (_, i) => draftOf(`d${from + i}`, ...cycle[(from + i) % cycle.length]));
  const committedAt = (ids) => ids.map((id, i) => ev(id, `c${id}`, i === 0 ? { type: 'project.create' } : { partition: cycle[i % cycle.length][0], type: cycle[i % cycle.length][1] }));
  const rejected = (...ids) => ids.map((id) => ({ id, status: 'rejected' }));
  const histories = [
    ['empty', [], [], []],
    ['drafts only, every clock taken', [], [draftOf('boot', 'm', 'project.create'), ...drafts(11)], []],
    ['committed only, ids with gaps', committedAt([1, 2, 5, 6, 9, 10, 14]), [], []],
    ['committed ids dense, drafts with gaps', committedAt([1, 2, 3, 4]), drafts(12), rejected('d0', 'd4', 'd5', 'd11')],
    ['both with gaps, a draft committed from the middle', committedAt([1, 3, 4, 8]), drafts(10), [{ id: 'd3', status: 'committed', committedId: 20, serverTs: 5 }, ...rejected('d7')]],
    // AUTOINCREMENT: the clock of the deleted last draft is not taken again.
    ['drafts past a deleted last one', committedAt([2, 3]), drafts(6), rejected('d5')],
  ];
  for (const [name, committed, written, results] of histories) {
    const db = freshDb();
    const store = createLibsqlClientStore(client(db), { applyPragmas: true, busyTimeoutMs: 15000 });
    await store.init();
    if (committed.length > 0) await store.applyCommittedBatch({ events: committed, nextCursor: 1 });
    for (const d of written) await store.insertDraft(d);
    for (const result of results) await store.applySubmitResult({ result });
    if (name === 'drafts past a deleted last one') for (const d of drafts(3, 6)) await store.insertDraft(d);

    const total = (await raw(db, 'SELECT (SELECT COUNT(*) FROM committed_events) + (SELECT COUNT(*) FROM local_drafts) AS n'))[0].n;
    const whole = [...(await store.listCommitted()), ...(await store.listDraftsOrdered())];
    const bounds = [undefined, ...Array.from({ length: total + 2 }, (_, i) => i)];
    const reads = [
      { partitions: [A, SA] },
      { partitions: [B], alsoTypes: ['project.create'] },
      { partitions: [], alsoTypes: ['project.create', 'scene.update'] },
      { partitions: ['m', A, B, SA] },
      { partitions: ['nowhere'] },
    ];
    // rows after a position too, alone and with an upper bound past it
    const windows = [...bounds.map((upTo) => ({ upTo })), ...bounds.slice(1).flatMap((after) => [{ after }, { after, upTo: after + 3 }])];
    for (const read of reads) {
      for (const { upTo, after } of windows) {
        const query = { ...read, ...(upTo === undefined ? {} : { upTo }), ...(after === undefined ? {} : { after }) };
        const { where, args } = oracleFilter(query);
        const expected = await raw(db, `SELECT src, k, position FROM ${WHOLE_LOG_RANKING} WHERE ${where} ORDER BY position`, args);
        const got = await store.listPartitionEvents(query);
        const at = JSON.stringify({ name, query });
        assert.deepEqual(got.map((e) => [e.source === 'committed' ? 'c' : 'd', e.committedId ?? e.draftClock, e.position]), expected.map((r) => [r.src, r.k, r.position]), at);
        // Each row is the stored event itself, as a whole read gives it.
        for (const e of got) {
          const { position, source, ...event } = e;
          assert.deepEqual(event, whole.find((w) => w.id === e.id), at);
        }
      }
    }
    const latest = [
      { partitions: [A, B, SA, 'm'] },
      { partitions: [SA], typePrefixes: ['line.', 'section.'] },
      { partitions: ['m', SA], types: ['scene.update', 'project.create'] },
      { partitions: [A, 'nowhere'], types: ['line.create'], typePrefixes: ['line.update'] },
    ];
    for (const read of latest) {
      const expectedAll = [];
      for (const upTo of bounds) {
        const query = upTo === undefined ? read : { ...read, upTo };
        const { where, args } = oracleFilter(query);
        const rows = await raw(db, `SELECT partition, MAX(position) AS position FROM ${WHOLE_LOG_RANKING} WHERE ${where} GROUP BY partition`, args);
        const expected = Object.fromEntries(rows.map((r) => [r.partition, r.position]));
        assert.deepEqual(await store.latestPartitionPositions(query), expected, JSON.stringify({ name, query }));
        expectedAll.push(expected);
      }
      // several queries at once answer as each alone
      assert.deepEqual(await store.latestPartitionPositionsOf(bounds.map((upTo) => (upTo === undefined ? read : { ...read, upTo }))), expectedAll, name);
    }
    await store.close();
  }
});

test('kept log counts: reads check the ends instead of counting, and count again when the log changed otherwise', async () => {
  const db = freshDb();
  const sent = [];
  const base = client(db);
  const counting = {
    ...base,
    execute: (q) => (sent.push([q.sql]), base.execute(q)),
    batch: (list, options) => (sent.push(list.map((s) => s.sql)), base.batch(list, options)),
  };
  let handed;
  const store = createLibsqlClientStore(counting, { applyPragmas: true, busyTimeoutMs: 15000, knownLogCounts: () => handed });
  await store.init();
  const A = 's:AAAAAA';
  const SA = 'm:s:AAAAAA';
  const cycle = [[A, 'line.create'], [SA, 'section.update'], ['m', 'scene.update'], [A, 'line.update_actions']];
  let next = 0;
  const draft = () => {
    const [partition, type] = cycle[next % cycle.length];
    next += 1;
    return { id: `d${next}`, partition, type, schemaVersion: 1, payload: { of: next }, clientTs: 7 };
  };
  await store.applyCommittedBatch({ events: [ev(1, 'c1', { type: 'project.create' }), ev(2, 'c2', { partition: A, type: 'line.create' })], nextCursor: 2 });
  for (let i = 0; i < 6; i += 1) await store.insertDraft(draft());
  // many partitions at once too (more than a compound SELECT may hold)
  const many = [...Array.from({ length: 600 }, (_, i) => `s:N${i}`), A, 'm'];
  const reads = [{ partitions: [A, SA, 'm'] }, { partitions: [SA], typePrefixes: ['line.', 'section.'] }, { partitions: [A], upTo: 5 }, { partitions: many, types: ['line.create', 'scene.update'] }];
  const expected = async () => {
    const out = [];
    for (const read of reads) {
      const { where, args } = oracleFilter(read);
      const rows = await raw(db, `SELECT partition, MAX(position) AS position FROM ${WHOLE_LOG_RANKING} WHERE ${where} GROUP BY partition`, args);
      out.push(Object.fromEntries(rows.map((r) => [r.partition, r.position])));
    }
    return out;
  };
  // the count of the whole log (a read of a table with gaps counts the rows between its picked keys)
  const counted = () => sent.flat().some((sql) => /COUNT\(\*\) FROM local_drafts\) AS/.test(sql));
  // [what happens before the reads, whether they count the log, calls they take]
  const steps = [
    ['nothing kept yet', async () => {}, true, undefined],
    ['drafts appended by the store', async () => { await store.insertDraft(draft()); await store.insertDrafts([draft(), draft()]); }, false, 1],
    ['a draft added by another writer', () => rawExec(db, "INSERT INTO local_drafts (id, partition, type, schema_version, payload, client_ts, created_at) VALUES ('x1', ?, 'line.create', 1, X'7B7D', 1, 1)", [A]), true, undefined],
    ['kept again', async () => {}, false, 1],
    ['the first draft deleted by another writer', () => rawExec(db, 'DELETE FROM local_drafts WHERE draft_clock = (SELECT MIN(draft_clock) FROM local_drafts)'), true, undefined],
    ['a draft rejected here, leaving a gap', () => store.applySubmitResult({ result: { id: 'd4', status: 'rejected' } }), true, undefined],
    ['a committed batch', () => store.applyCommittedBatch({ events: [ev(3, 'c3', { partition: SA, type: 'section.update' })], nextCursor: 3 }), true, undefined],
  ];
  for (const [name, change, counts, calls] of steps) {
    await change();
    sent.length = 0;
    assert.deepEqual(await store.latestPartitionPositionsOf(reads), await expected(), name);
    assert.equal(counted(), counts, name);
    if (calls !== undefined) assert.equal(sent.length, calls, name);
  }
  await store.close();

  // Counts handed in by the owner are checked against the ends the same way.
  const totals = async () => (await raw(db, `SELECT (SELECT COUNT(*) FROM committed_events) AS committedCount, (SELECT MAX(committed_id) FROM committed_events) AS latestCommittedId,
    (SELECT COUNT(*) FROM local_drafts) AS draftCount, (SELECT MAX(draft_clock) FROM local_drafts) AS latestDraftClock`))[0];
  const right = await totals();
  for (const [name, given, counts] of [
    ['right counts', right, false],
    ['a draft clock that moved since', { ...right, latestDraftClock: right.latestDraftClock - 1, draftCount: right.draftCount - 1 }, true],
    ['none', undefined, true],
  ]) {
    handed = given;
    const again = createLibsqlClientStore(counting, { knownLogCounts: () => handed });
    sent.length = 0;
    assert.deepEqual(await again.latestPartitionPositions(reads[0]), (await expected())[0], name);
    assert.equal(counted(), counts, name);
    await again.close();
  }
});
