// The project store over the real host's SQL bridge, project folders in a
// granted temporary folder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import { closeProjectStore, openProjectStore, withSqliteBusyRetry } from './projectStore.js';

let host;
let folder;
let n = 0;
const quiet = { warn() {}, error() {}, log() {} };
before(() => {
  folder = tempDir('qz-pstore-');
  host = startBridgeStdio({ grant: [folder.dir] });
});
after(async () => {
  await host.close();
  folder.remove();
});

function freshFolder() {
  n += 1;
  const p = path.join(folder.dir, `project-${n}`);
  mkdirSync(p);
  return p;
}
const open = (projectPath) => openProjectStore({ invoke: host.invoke, projectPath, projectId: 'p', logger: quiet });
const draft = (id, type = 'story.update') => ({ id, partition: 'm', type, schemaVersion: 1, payload: { id }, clientTs: 1 });
const committed = (committedId, id, type = 'story.update') => ({ ...draft(id, type), committedId, serverTs: 2 });
// The history's counts and latest positions as SQLite counts them, behind the store's back.
const countedIn = async (db) =>
  (await host.invoke('plugin:sql|select', {
    db,
    query: `SELECT (SELECT COUNT(*) FROM committed_events) AS committedCount, (SELECT COALESCE(MAX(committed_id), 0) FROM committed_events) AS latestCommittedId,
            (SELECT COUNT(*) FROM local_drafts) AS draftCount, (SELECT COALESCE(MAX(draft_clock), 0) FROM local_drafts) AS latestDraftClock`,
    values: [],
  }))[0];

test('opens share one store; the bootstrap check refuses malformed histories', async () => {
  const p = freshFolder();
  const [a, b] = await Promise.all([open(p), open(p)]);
  assert.equal(a, b);
  await a.insertDrafts([draft('boot', 'project.create'), draft('x')]);
  await a.close();
  const again = await open(p);
  assert.notEqual(again, a);
  await again.close();

  const cases = [
    [[committed(1, 'x'), committed(2, 'boot', 'project.create')], [], 'This project stores its bootstrap event in the wrong committed position.', 'misordered_bootstrap_committed_event'],
    [[committed(1, 'boot', 'project.create')], [draft('b2', 'project.create')], 'This project contains multiple bootstrap events.', 'multiple_bootstrap_events'],
    [[], [draft('x'), draft('boot', 'project.create')], 'This project stores its draft bootstrap event in the wrong draft position.', 'misordered_bootstrap_draft_event'],
    [[committed(1, 'x')], [], 'This project is missing the required bootstrap event.', 'missing_bootstrap_event'],
  ];
  for (const [events, drafts, message, reason] of cases) {
    const dir = freshFolder();
    const s = await open(dir);
    await s.applyCommittedBatch({ events });
    for (const d of drafts) await s.insertDraft(d);
    await s.close();
    await assert.rejects(open(dir), (err) => {
      assert.equal(err.message, message);
      assert.equal(err.code, 'project_store_format_unsupported');
      assert.deepEqual(err.details, { projectId: 'p', reason });
      return true;
    });
    // The failed open stays cached until it is closed.
    await assert.rejects(open(dir), { message });
    await closeProjectStore({ projectPath: dir });
  }
});

test('a history without bootstrap opens only while the main checkpoint matches its statistics', async () => {
  const p = freshFolder();
  const s = await open(p);
  await s.insertDrafts([draft('a'), draft('b')]);
  await s.saveMaterializedViewCheckpoint({ viewName: 'project_repository_main_state', partition: 'm', viewVersion: '1', lastCommittedId: 2, value: { ok: true } });
  const cp = await s.loadMaterializedViewCheckpoint({ viewName: 'project_repository_main_state', partition: 'm' });
  assert.deepEqual(cp.meta, { historyStats: { committedCount: 0, latestCommittedId: 0, draftCount: 2, latestDraftClock: 2 } });
  assert.deepEqual(cp.value, { ok: true });
  await s.close();
  const reopened = await open(p);
  await reopened.insertDraft(draft('c'));
  await reopened.close();
  await assert.rejects(open(p), { message: 'This project is missing the required bootstrap event.' });
  await closeProjectStore({ projectPath: p });

  // A current checkpoint excuses only a missing bootstrap, never a misplaced or doubled one.
  const cases = [
    [[draft('x'), draft('boot', 'project.create')], 'misordered_bootstrap_draft_event'],
    [[draft('boot', 'project.create'), draft('again', 'project.create')], 'multiple_bootstrap_events'],
  ];
  for (const [drafts, reason] of cases) {
    const dir = freshFolder();
    const store = await open(dir);
    await store.insertDrafts(drafts);
    await store.saveMaterializedViewCheckpoint({ viewName: 'project_repository_main_state', partition: 'm', viewVersion: '1', lastCommittedId: drafts.length, value: {} });
    await store.close();
    await assert.rejects(open(dir), (err) => {
      assert.deepEqual(err.details, { projectId: 'p', reason });
      return true;
    });
    await closeProjectStore({ projectPath: dir });
  }
});

test('a write right after an open is in the statistics, however it crosses the open\'s counts', async () => {
  const p = freshFolder();
  let s = await open(p);
  await s.insertDrafts([draft('boot', 'project.create')]);
  await s.close();
  for (let i = 0; i < 5; i++) {
    s = await open(p);
    await s.insertDraft(draft(`w${i}`));
    const stats = await s.getRepositoryHistoryStats();
    assert.equal(stats.draftCount, i + 2);
    assert.equal(stats.latestDraftClock, i + 2);
    await s.close();
  }
});

test('history statistics follow every write; a checkpoint is written again only when its row would change', async () => {
  const p = freshFolder();
  const s = await open(p);
  const db = `sqlite:${path.join(p, 'project.db')}`;
  const select = (query) => host.invoke('plugin:sql|select', { db, query, values: [] });
  await s.insertDrafts([draft('boot', 'project.create'), draft('a')]);
  const changes = [
    ['drafts through the store', () => s.insertDraft(draft('b'))],
    ['a draft written past the store', () => select("INSERT INTO local_drafts (id, partition, type, schema_version, payload, client_ts, created_at) VALUES ('o', 'm', 't', 1, x'7b7d', 1, 1) RETURNING id")],
    ['a commit moves a draft', () => s.applySubmitResult({ result: { id: 'a', status: 'committed', committedId: 1, serverTs: 3 } })],
    ['a rejection deletes one in the middle', () => s.applySubmitResult({ result: { id: 'b', status: 'rejected' } })],
    ['everything cleared', () => s.clearEvents()],
  ];
  for (const [what, change] of changes) {
    await s.getRepositoryHistoryStats();
    await change();
    assert.deepEqual(await s.getRepositoryHistoryStats(), await countedIn(db), what);
  }

  const cp = { viewName: 'v', partition: 'm', viewVersion: '1', lastCommittedId: 1, value: { n: 1 } };
  const updatedAt = async () => (await select("SELECT updated_at FROM materialized_view_state WHERE view_name = 'v'"))[0]?.updated_at;
  await s.saveMaterializedViewCheckpoint({ ...cp, updatedAt: 1 });
  const steps = [
    ['the same checkpoint again', async () => {}, cp, 1],
    ['another value', async () => {}, { ...cp, value: { n: 2 } }, 3],
    ['the same again', async () => {}, { ...cp, value: { n: 2 } }, 3],
    ['another position', async () => {}, { ...cp, value: { n: 2 }, lastCommittedId: 2 }, 5],
    ['the same after the history grew', () => s.insertDraft(draft('c')), { ...cp, value: { n: 2 }, lastCommittedId: 2 }, 6],
    ['the same after a delete', () => s.deleteMaterializedViewCheckpoint({ viewName: 'v', partition: 'm' }), { ...cp, value: { n: 2 }, lastCommittedId: 2 }, 7],
    ['the same after a read of a row rewritten past the store', async () => {
      await select(`UPDATE materialized_view_state SET value = '{"n":9}' WHERE view_name = 'v' RETURNING value`);
      await s.loadMaterializedViewCheckpoint({ viewName: 'v', partition: 'm' });
    }, { ...cp, value: { n: 2 }, lastCommittedId: 2 }, 8],
  ];
  for (const [i, [what, before, checkpoint, expected]] of steps.entries()) {
    await before();
    await s.saveMaterializedViewCheckpoint({ ...checkpoint, updatedAt: i + 2 });
    assert.equal(await updatedAt(), expected, what);
  }
  assert.deepEqual((await s.loadMaterializedViewCheckpoint({ viewName: 'v', partition: 'm' })).value, { n: 2 });
  await s.close();
});

test('drafts the store adds keep its counts; the history is counted again after any other change to it', async () => {
  const p = freshFolder();
  const db = `sqlite:${path.join(p, 'project.db')}`;
  const queries = [];
  const invoke = (cmd, args) => {
    if (cmd === 'plugin:sql|select' && args?.db === db) queries.push(args.query);
    return host.invoke(cmd, args);
  };
  const s = await openProjectStore({ invoke, projectPath: p, projectId: 'p', logger: quiet });
  const foreign = (id) =>
    host.invoke('plugin:sql|select', { db, query: "INSERT INTO local_drafts (id, partition, type, schema_version, payload, client_ts, created_at) VALUES ($1, 'm', 't', 1, x'7b7d', 1, 1) RETURNING id", values: [id] });
  await s.insertDrafts([draft('boot', 'project.create'), draft('a')]);
  // [what, change, whether the history is counted again]
  const steps = [
    ['a draft through the store', () => s.insertDraft(draft('b')), false],
    ['a list through the store, with no read between', async () => {
      await s.insertDrafts([draft('c'), draft('d'), draft('e')]);
      await s.insertDraft(draft('f'));
    }, false],
    ['an empty list', () => s.insertDrafts([]), false],
    ['a list refused whole', () => assert.rejects(s.insertDrafts([draft('g'), draft('a')]), /UNIQUE constraint failed/), true],
    ['a draft written past the store', () => foreign('o1'), true],
    ['one through the store and one past it', async () => {
      await s.insertDraft(draft('h'));
      await foreign('o2');
    }, true],
    ['the last draft rejected', () => s.applySubmitResult({ result: { id: 'o2', status: 'rejected' } }), true],
    // Its clock is not taken again, so the next draft's clock skips one.
    ['a draft after the last one was deleted', () => s.insertDraft(draft('i')), true],
    ['a commit moves a draft', () => s.applySubmitResult({ result: { id: 'a', status: 'committed', committedId: 1, serverTs: 3 } }), true],
    ['drafts through the store again', () => s.insertDrafts([draft('j'), draft('k')]), false],
  ];
  for (const [what, change, counted] of steps) {
    await s.getRepositoryHistoryStats();
    await change();
    queries.length = 0;
    assert.deepEqual(await s.getRepositoryHistoryStats(), await countedIn(db), what);
    assert.equal(queries.some((q) => q.includes('COUNT(*)')), counted, what);
  }
  await s.close();
});

test('checkpoints in both stored forms, app keys, and several checkpoints in one read', async () => {
  const p = freshFolder();
  const s = await open(p);
  await s.saveMaterializedViewCheckpoint({ viewName: 'v', partition: 's:aaaaaa', viewVersion: 2, lastCommittedId: 5, value: [1, 2], meta: { note: 'x' }, updatedAt: 9 });
  const db = `sqlite:${path.join(p, 'project.db')}`;
  await host.invoke('plugin:sql|execute', { db, query: "INSERT INTO materialized_view_state VALUES ('v', 's:bbbbbb', '1', 3, '{\"plain\":1}', 4)", values: [] });
  const [w, plain] = await s.loadMaterializedViewCheckpoints({ viewName: 'v', partitions: ['s:aaaaaa', 's:bbbbbb', '', 7] }).then((rows) => rows.sort((x, y) => (x.partition < y.partition ? -1 : 1)));
  assert.deepEqual(w, { partition: 's:aaaaaa', viewVersion: '2', lastCommittedId: 5, value: [1, 2], updatedAt: 9, meta: { note: 'x', historyStats: { committedCount: 0, latestCommittedId: 0, draftCount: 0, latestDraftClock: 0 } } });
  assert.deepEqual(plain, { partition: 's:bbbbbb', viewVersion: '1', lastCommittedId: 3, value: { plain: 1 }, updatedAt: 4 });
  assert.deepEqual(await s.loadMaterializedViewCheckpoints({ viewName: 'v', partitions: [] }), []);

  await s.app.set('projectInfo', { name: 'Ä' });
  assert.deepEqual(await s.app.get('projectInfo'), { name: 'Ä' });
  await host.invoke('plugin:sql|execute', { db, query: "INSERT INTO app_state VALUES ('raw', 'not json')", values: [] });
  assert.equal(await s.app.get('raw'), 'not json');
  assert.equal(await s.app.get('missing'), undefined);
  await s.app.remove('projectInfo');
  assert.equal(await s.app.get('projectInfo'), undefined);
  await s.close();
});

test('busy errors are retried after each delay; others and the seventh are thrown', async () => {
  const waits = [];
  const sleep = async (ms) => { waits.push(ms); };
  let calls = 0;
  const flaky = (failures, message = 'error returned from database: (code: 5) database is locked') => async () => {
    calls += 1;
    if (calls <= failures) throw message;
    return 'ok';
  };
  assert.equal(await withSqliteBusyRetry(flaky(6), { sleep }), 'ok');
  assert.deepEqual(waits, [80, 160, 320, 640, 1000, 1500]);
  calls = 0;
  await assert.rejects(withSqliteBusyRetry(flaky(7), { sleep }), (e) => e.includes('database is locked'));
  calls = 0;
  waits.length = 0;
  await assert.rejects(withSqliteBusyRetry(flaky(1, 'no such table: x'), { sleep }), (e) => e === 'no such table: x');
  assert.deepEqual(waits, []);
});

test('writes are followed by one passive WAL checkpoint per 10 s window; close truncates', async (t) => {
  const queries = [];
  const invoke = (cmd, args) => {
    if (args?.query?.startsWith('PRAGMA wal_checkpoint')) queries.push(args.query);
    return host.invoke(cmd, args);
  };
  const p = freshFolder();
  const s = await openProjectStore({ invoke, projectPath: p, projectId: 'p', logger: quiet });
  t.mock.timers.enable({ apis: ['setInterval', 'setTimeout'] });
  for (let i = 0; i < 10; i++) {
    await s.insertDraft(draft(`d${i}`, i === 0 ? 'project.create' : 'story.update'));
    t.mock.timers.tick(100);
  }
  assert.deepEqual(queries, [], 'nothing at once');
  t.mock.timers.tick(9000);
  await s.getCursor(); // the flush is a queued step: wait behind it
  await s.getCursor();
  assert.deepEqual(queries, ['PRAGMA wal_checkpoint(PASSIVE)']);
  t.mock.timers.tick(20000);
  await s.getCursor();
  assert.deepEqual(queries, ['PRAGMA wal_checkpoint(PASSIVE)'], 'quiet after the burst');
  t.mock.timers.reset();
  await s.close();
  assert.deepEqual(queries.at(-1), 'PRAGMA wal_checkpoint(TRUNCATE)');
});

test('a local command session writes its drafts into project.db', async () => {
  const { createLocalCommandSession } = await import('../session/commandSessions.js');
  const s = await open(freshFolder());
  const session = createLocalCommandSession({ actor: { userId: 'local-p', clientId: 'local-c' }, clientStore: s });
  const cmd = (id, type = 'story.update') => ({ id, projectId: 'p', partition: 'm', type, payload: { data: { id } }, actor: { userId: 'local-p', clientId: 'local-c' }, clientTs: 5, schemaVersion: 1 });
  assert.deepEqual(await session.submitCommands([cmd('boot', 'project.create'), cmd('two')]), { valid: true, commandIds: ['boot', 'two'] });
  const rows = await s.listDraftsOrdered();
  assert.deepEqual(rows.map((d) => [d.id, d.type, d.clientTs, d.createdAt, d.payload]), [['boot', 'project.create', 5, 5, { data: { id: 'boot' } }], ['two', 'story.update', 5, 5, { data: { id: 'two' } }]]);
  const again = await session.submitCommand(cmd('two'));
  assert.equal(again.valid, false);
  assert.match(again.error.message, /UNIQUE constraint failed: local_drafts.id/);
  await s.close();
});

test('a close and an open of one project at once: the reopen works and is shared by the next open', async () => {
  const p = freshFolder();
  const first = await open(p);
  await first.insertDraft(draft('boot', 'project.create'));
  const [, reopened] = await Promise.all([closeProjectStore({ projectPath: p }), open(p)]);
  assert.notEqual(reopened, first);
  const later = await open(p);
  assert.equal(later, reopened, 'the close removed only its own cache entry');
  await later.insertDraft(draft('two'));
  assert.deepEqual((await later.listDraftsOrdered()).map((d) => d.id), ['boot', 'two']);
  await later.app.set('k', 1);
  assert.equal(await later.app.get('k'), 1);
  assert.equal(later.dbPath, path.join(p, 'project.db'));
  await later.close();
});

test('a list of drafts is written whole or not at all', async () => {
  const p = freshFolder();
  const s = await open(p);
  await s.insertDrafts([draft('boot', 'project.create'), draft('x')]);
  await assert.rejects(s.insertDrafts([draft('move-delete'), null, draft('move-create'), draft('x')]), /UNIQUE constraint failed/);
  assert.deepEqual((await s.listDraftsOrdered()).map((d) => d.id), ['boot', 'x']);
  await s.insertDrafts([]);
  await s.insertDrafts([draft('y'), undefined]);
  assert.deepEqual((await s.listDraftsOrdered()).map((d) => d.id), ['boot', 'x', 'y']);
  await s.close();
});

test('a checkpoint value that is not JSON reads as absent, with a warning, and its row is deleted', async () => {
  const p = freshFolder();
  const warnings = [];
  const s = await openProjectStore({ invoke: host.invoke, projectPath: p, projectId: 'p', logger: { ...quiet, warn: (m) => warnings.push(m) } });
  const db = `sqlite:${path.join(p, 'project.db')}`;
  for (const part of ['m', 's:aaaaaa', 's:bbbbbb']) {
    await host.invoke('plugin:sql|execute', { db, query: "INSERT INTO materialized_view_state VALUES ('v', $1, '1', 3, '{\"__quillmereCheckpoint\": {', 4)", values: [part] });
  }
  await s.saveMaterializedViewCheckpoint({ viewName: 'v', partition: 's:cccccc', viewVersion: '1', lastCommittedId: 1, value: { ok: 1 } });
  assert.equal(await s.loadMaterializedViewCheckpoint({ viewName: 'v', partition: 'm' }), undefined);
  const rows = await s.loadMaterializedViewCheckpoints({ viewName: 'v', partitions: ['s:aaaaaa', 's:bbbbbb', 's:cccccc'] });
  assert.deepEqual(rows.map((r) => [r.partition, r.value]), [['s:cccccc', { ok: 1 }]]);
  assert.equal(warnings.length, 3);
  const left = await host.invoke('plugin:sql|select', { db, query: 'SELECT partition FROM materialized_view_state', values: [] });
  assert.deepEqual(left, [{ partition: 's:cccccc' }]);
  await s.close();
});

test('the bootstrap check at open reads only bootstrap rows and first rows, never the whole history', async () => {
  const p = freshFolder();
  const s = await open(p);
  await s.insertDrafts([draft('boot', 'project.create'), ...Array.from({ length: 5 }, (_, i) => draft(`d${i}`))]);
  await s.close();
  const selects = [];
  const history = /FROM (local_drafts|committed_events)/;
  const invoke = (cmd, args) => {
    const statements = cmd === 'plugin:sql|select' ? [{ query: args.query, rows: true }] : cmd === 'plugin:sql|batch' ? args.statements : [];
    for (const st of statements) if (st.rows) selects.push(st.query);
    return host.invoke(cmd, args).then((answer) => {
      const rowsOf = cmd === 'plugin:sql|select' ? [answer] : cmd === 'plugin:sql|batch' ? answer : [];
      statements.forEach((st, i) => {
        if (st.rows && history.test(st.query)) assert.ok(rowsOf[i].length <= 2, st.query);
      });
      return answer;
    });
  };
  const again = await openProjectStore({ invoke, projectPath: p, projectId: 'p', logger: quiet });
  assert.ok(selects.some((q) => q.includes("WHERE type = $1")));
  assert.ok(!selects.some((q) => /committed_id > \?|SELECT draft_clock/.test(q)), 'no history listing');
  await again.close();
});

test('the reads of an open come in one batch, answer as the reads one by one do, and each only once', async () => {
  const p = freshFolder();
  const db = `sqlite:${path.join(p, 'project.db')}`;
  const main = { viewName: 'project_repository_main_state', partition: 'm' };
  const setUp = await open(p);
  await setUp.insertDrafts([draft('boot', 'project.create'), draft('a')]);
  await setUp.app.set('creatorVersion', 1);
  await setUp.app.set('projectorGap', { commandType: 'x' });
  await setUp.app.set('projectInfo', { name: 'P' });
  await setUp.saveMaterializedViewCheckpoint({ ...main, viewVersion: '1', lastCommittedId: 2, value: { n: 1 }, meta: { checkedThrough: 2 }, updatedAt: 5 });
  await setUp.close();

  const calls = [];
  const invoke = (cmd, args) => {
    if (args?.db === db) calls.push(cmd);
    return host.invoke(cmd, args);
  };
  const reopen = () => openProjectStore({ invoke, projectPath: p, projectId: 'p', logger: quiet });
  const reads = async (s) => ({
    version: await s.app.get('creatorVersion'),
    gap: await s.app.get('projectorGap'),
    checkpoint: await s.loadMaterializedViewCheckpoint(main),
    stats: await s.getRepositoryHistoryStats(),
    info: await s.app.get('projectInfo'),
  });

  let s = await reopen();
  await s.getCursor(); // any other call first: the reads go one by one
  calls.length = 0;
  const oneByOne = await reads(s);
  assert.ok(!calls.includes('plugin:sql|batch') && calls.length >= 5, calls.join());
  await s.close();
  calls.length = 0;
  s = await reopen();
  const together = await reads(s);
  // They come with the open's own bootstrap check; the history's counts follow alone.
  assert.deepEqual(calls.slice(calls.lastIndexOf('plugin:sql|batch')), ['plugin:sql|batch', 'plugin:sql|select']);
  assert.deepEqual(together, oneByOne);
  assert.equal(together.checkpoint.meta.checkedThrough, 2);

  // Answered once: the next reads see the file as it is now.
  await host.invoke('plugin:sql|execute', { db, query: "UPDATE app_state SET value = '2' WHERE key = 'creatorVersion'", values: [] });
  await host.invoke('plugin:sql|execute', { db, query: 'DELETE FROM materialized_view_state', values: [] });
  assert.equal(await s.app.get('creatorVersion'), 2);
  assert.equal(await s.loadMaterializedViewCheckpoint(main), undefined);
  await s.close();

  // Any other call ends them, a write through the store or a read.
  for (const [what, between, expected] of [
    ['a write', (st) => st.app.set('projectInfo', { name: 'Q' }), { name: 'Q' }],
    ['a read', async (st) => {
      await host.invoke('plugin:sql|execute', { db, query: `UPDATE app_state SET value = '{"name":"R"}' WHERE key = 'projectInfo'`, values: [] });
      await st.getCursor();
    }, { name: 'R' }],
  ]) {
    s = await reopen();
    assert.equal(await s.app.get('creatorVersion'), 2, what);
    await between(s);
    assert.deepEqual(await s.app.get('projectInfo'), expected, what);
    await s.close();
  }
});

test('a checkpoint whose value is unchanged moves by its tail alone; a row rewritten past the store is not moved', async () => {
  const p = freshFolder();
  const s = await open(p);
  const db = `sqlite:${path.join(p, 'project.db')}`;
  const select = (query) => host.invoke('plugin:sql|select', { db, query, values: [] });
  await s.insertDrafts([draft('boot', 'project.create'), draft('a')]);
  // text beyond ASCII and a look-alike of the meta marker inside the value
  const value = { name: 'Ünïcode 🎭 ,"meta":{"x":1}}}', list: [1, 2.5, -0] };
  const cp = { viewName: 'v', partition: 'm', viewVersion: '1', value };
  await s.saveMaterializedViewCheckpoint({ ...cp, lastCommittedId: 1, meta: { checkedThrough: 1 } });
  const move = (lastCommittedId, meta) => s.moveMaterializedViewCheckpoint({ ...cp, lastCommittedId, meta, updatedAt: 5 });
  assert.equal(await move(2, { checkedThrough: 2 }), true);
  await s.insertDraft(draft('b'));
  assert.equal(await move(3, { checkedThrough: 3 }), true);
  const loaded = await s.loadMaterializedViewCheckpoint({ viewName: 'v', partition: 'm' });
  assert.deepEqual(loaded.value, JSON.parse(JSON.stringify(value)));
  assert.equal(loaded.lastCommittedId, 3);
  assert.equal(loaded.meta.checkedThrough, 3);
  assert.deepEqual(loaded.meta.historyStats, await s.getRepositoryHistoryStats(), 'the meta holds the counts of now');
  // byte for byte what a whole save of the same checkpoint writes
  const [row] = await select("SELECT value FROM materialized_view_state WHERE view_name = 'v'");
  const again = await open(freshFolder());
  await again.insertDrafts([draft('boot', 'project.create'), draft('a'), draft('b')]);
  await again.saveMaterializedViewCheckpoint({ ...cp, lastCommittedId: 3, meta: { checkedThrough: 3 } });
  const [whole] = await host.invoke('plugin:sql|select', { db: `sqlite:${path.join(folder.dir, `project-${n}`, 'project.db')}`, query: "SELECT value FROM materialized_view_state WHERE view_name = 'v'", values: [] });
  assert.equal(row.value, whole.value);
  await again.close();

  await select(`UPDATE materialized_view_state SET last_committed_id = 9 WHERE view_name = 'v' RETURNING value`);
  assert.equal(await move(4, { checkedThrough: 4 }), false, 'moved past the store: the caller saves it whole');
  assert.equal((await s.loadMaterializedViewCheckpoint({ viewName: 'v', partition: 'm' })).lastCommittedId, 9);
  assert.equal(await s.moveMaterializedViewCheckpoint({ ...cp, partition: 'other', lastCommittedId: 1 }), false, 'a row it does not know');
  await s.close();
});

test('several checkpoints are written in one call, and a row that would not change is left as it is', async () => {
  const p = freshFolder();
  const s = await open(p);
  const db = `sqlite:${path.join(p, 'project.db')}`;
  const rows = () => host.invoke('plugin:sql|select', { db, query: "SELECT partition, last_committed_id, updated_at FROM materialized_view_state WHERE view_name = 'v' ORDER BY partition", values: [] });
  await s.insertDrafts([draft('boot', 'project.create')]);
  const cp = (partition, n, updatedAt) => ({ viewName: 'v', partition, viewVersion: '1', lastCommittedId: n, value: { partition, n }, updatedAt });
  assert.equal(await s.saveMaterializedViewCheckpoints([cp('a', 1, 1), cp('b', 1, 1)]), true);
  assert.equal(await s.saveMaterializedViewCheckpoints([cp('a', 1, 2), cp('b', 2, 2)]), true);
  assert.deepEqual(await rows(), [{ partition: 'a', last_committed_id: 1, updated_at: 1 }, { partition: 'b', last_committed_id: 2, updated_at: 2 }]);
  assert.equal(await s.saveMaterializedViewCheckpoints([cp('a', 1, 3)]), false, 'nothing to write');
  assert.deepEqual((await s.loadMaterializedViewCheckpoint({ viewName: 'v', partition: 'b' })).value, { partition: 'b', n: 2 });
  await s.close();
});

test('a search of checkpoint texts hands its rows to the next read of each, once; a write between drops them', async () => {
  const p = freshFolder();
  const db = `sqlite:${path.join(p, 'project.db')}`;
  const reads = [];
  const invoke = (cmd, args) => {
    if (cmd === 'plugin:sql|select' && args?.db === db && /FROM materialized_view_state WHERE view_name = \$1 AND partition = \$2/.test(args.query)) reads.push(args.values[1]);
    return host.invoke(cmd, args);
  };
  const s = await openProjectStore({ invoke, projectPath: p, projectId: 'p', logger: quiet });
  await s.insertDrafts([draft('boot', 'project.create')]);
  const save = (partition, value) => s.saveMaterializedViewCheckpoint({ viewName: 'v', partition, viewVersion: '2', lastCommittedId: 1, value, updatedAt: 3 });
  await save('s:aaaaaa', { lines: { L1: 1 } });
  await save('s:bbbbbb', { lines: { L2: 2 } });
  const load = (partition) => s.loadMaterializedViewCheckpoint({ viewName: 'v', partition });
  const stored = { 's:aaaaaa': await load('s:aaaaaa'), 's:bbbbbb': await load('s:bbbbbb') };
  // [what, before the reads, partitions the search finds, partitions read from the file]
  const steps = [
    ['found, then read; one the search did not find is read from the file', async () => {}, ['s:aaaaaa'], ['s:bbbbbb']],
    ['a write between', () => s.insertDraft(draft('x')), ['s:aaaaaa'], ['s:aaaaaa', 's:bbbbbb']],
    ['another checkpoint written between', () => save('s:cccccc', { lines: {} }), ['s:aaaaaa'], ['s:aaaaaa', 's:bbbbbb']],
  ];
  for (const [what, between, found, fromFile] of steps) {
    assert.deepEqual(await s.findMaterializedViewPartitionsHolding({ viewName: 'v', text: '"L1":' }), found, what);
    await between();
    reads.length = 0;
    assert.deepEqual(await load('s:aaaaaa'), stored['s:aaaaaa'], what);
    assert.deepEqual(await load('s:bbbbbb'), stored['s:bbbbbb'], what);
    assert.deepEqual(reads, fromFile, what);
  }
  // taken once: a second read goes to the file
  await s.findMaterializedViewPartitionsHolding({ viewName: 'v', text: '"L1":' });
  await load('s:aaaaaa');
  reads.length = 0;
  await load('s:aaaaaa');
  assert.deepEqual(reads, ['s:aaaaaa']);
  await s.close();
});

test('partition reads start from the counts the store keeps instead of counting the history again', async () => {
  const p = freshFolder();
  const db = `sqlite:${path.join(p, 'project.db')}`;
  const first = await open(p);
  await first.insertDrafts([draft('boot', 'project.create'), draft('a'), { ...draft('b'), partition: 's:aaaaaa' }]);
  await first.close();
  const queries = [];
  const invoke = (cmd, args) => {
    for (const q of cmd === 'plugin:sql|batch' ? args.statements : [args]) if (args?.db === db && q?.query) queries.push(q.query);
    return host.invoke(cmd, args);
  };
  const s = await openProjectStore({ invoke, projectPath: p, projectId: 'p', logger: quiet });
  await s.getRepositoryHistoryStats();
  queries.length = 0;
  await s.insertDraft(draft('c'));
  const counts = () => queries.filter((q) => /COUNT\(\*\) FROM local_drafts\) AS/.test(q)).length;
  assert.deepEqual(await s.latestPartitionPositionsOf([{ partitions: ['m', 's:aaaaaa'] }, { partitions: ['m'], upTo: 2 }]), [{ m: 4, 's:aaaaaa': 3 }, { m: 2 }]);
  assert.deepEqual(await s.latestPartitionPositions({ partitions: ['s:aaaaaa'] }), { 's:aaaaaa': 3 });
  assert.equal(counts(), 0);
  await s.close();
});
