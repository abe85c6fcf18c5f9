// A project.db whose `local_drafts` is a view over an endless query, against
// the real host: while its statement runs, every other call is answered on
// each headless transport; its close, the statement bound, the end of input
// and SIGTERM each end it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startBridgeStdio, startServeTest, tempDir } from '../e2e/lib/host.js';

const ENDLESS_VIEW = `CREATE VIEW local_drafts AS
  WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n)
  SELECT x AS id, x AS draft_clock, 'scene.renamed' AS type FROM n`;
// What the project store asks for when a project opens.
const READ_DRAFTS = 'SELECT * FROM local_drafts ORDER BY draft_clock ASC, id ASC';
const CLOSED = /^error returned from database: \(code: 9\) interrupted: the database was closed while the statement ran$/;
// Generous: the statements under test never end by themselves, and a
// failure must be a failure, not a hang.
const LIMIT = { timeout: 120_000 };

/** Sends the hostile read and returns its answer with a flag that says whether it came. */
function startHostileRead(call, db) {
  const state = { settled: false };
  state.answer = call('plugin:sql|select', { db, query: READ_DRAFTS, values: [] }).then((r) => {
    state.settled = true;
    return r;
  });
  return state;
}

async function makeHostile(invoke, db) {
  await invoke('plugin:sql|load', { db });
  await invoke('plugin:sql|execute', { db, query: ENDLESS_VIEW, values: [] });
}

test('over --bridge-stdio an endless statement holds up no other call, and its close ends it', LIMIT, async () => {
  const folder = tempDir('qz-stall-');
  const host = startBridgeStdio({ grant: [folder.dir] });
  const db = 'sqlite:project.db';
  try {
    await makeHostile(host.invoke, db);
    const hostile = startHostileRead(host.call, db);
    assert.equal(await host.invoke('plugin:app|version'), '1.4.2');
    assert.equal(await host.invoke('plugin:fs|exists', { path: folder.dir, options: {} }), true);
    for (const other of ['sqlite:app.db', 'sqlite:other.db']) {
      assert.equal(await host.invoke('plugin:sql|load', { db: other }), other);
      await host.invoke('plugin:sql|execute', { db: other, query: 'CREATE TABLE IF NOT EXISTS kv (k, v)', values: [] });
      assert.deepEqual(await host.invoke('plugin:sql|select', { db: other, query: 'SELECT count(*) AS n FROM kv', values: [] }), [{ n: 0 }]);
    }
    assert.equal(hostile.settled, false, 'the endless statement ended by itself');
    assert.equal(await host.invoke('plugin:sql|close', { db }), true);
    const r = await hostile.answer;
    assert.equal(r.ok, false);
    assert.match(r.error, CLOSED);
    // The same database opens again and answers.
    await host.invoke('plugin:sql|load', { db });
    assert.deepEqual(await host.invoke('plugin:sql|select', { db, query: 'SELECT 1 AS one', values: [] }), [{ one: 1 }]);
  } finally {
    assert.equal(await host.close(), 0);
    folder.remove();
  }
});

test('a statement past the bound is stopped with a clear error; a host whose input ends while one runs exits', LIMIT, async () => {
  const host = startBridgeStdio({ args: ['--test-hooks', '--test-sql-statement-ms', '400'] });
  const db = 'sqlite:project.db';
  let exited = false;
  try {
    await makeHostile(host.invoke, db);
    const r = await host.call('plugin:sql|select', { db, query: READ_DRAFTS, values: [] });
    assert.equal(r.ok, false);
    assert.match(r.error, /^error returned from database: \(code: 9\) interrupted: the statement ran longer than 400 ms and was stopped \(the database may hold a view or trigger that never ends\)$/);
    assert.deepEqual(await host.invoke('plugin:sql|select', { db, query: 'SELECT 1 AS one', values: [] }), [{ one: 1 }]);

    const hostile = startHostileRead(host.call, db);
    assert.equal(await host.invoke('plugin:app|version'), '1.4.2');
    assert.equal(await host.close(), 0);
    exited = true;
    assert.match((await hostile.answer).error, /interrupted: the statement ran longer than 400 ms/);
  } finally {
    if (!exited) await host.kill();
  }
});

test('SIGTERM ends a host whose statement never ends', LIMIT, async () => {
  const host = startBridgeStdio();
  const db = 'sqlite:project.db';
  await makeHostile(host.invoke, db);
  startHostileRead(host.call, db);
  assert.equal(await host.invoke('plugin:app|version'), '1.4.2');
  host.child.kill('SIGTERM');
  const signal = await new Promise((resolve) => host.child.once('exit', (_code, s) => resolve(s)));
  assert.equal(signal, 'SIGTERM');
});

test('over --serve-test an endless statement holds up no other call, its close ends it, SIGTERM ends the host', LIMIT, async () => {
  const st = await startServeTest();
  const call = async (cmd, args) => {
    const res = await fetch(`${st.origin}/__quillmere/ipc/${encodeURIComponent(cmd)}`, {
      method: 'POST',
      headers: { 'x-quillmere-token': st.token, origin: st.origin, 'content-type': 'application/json' },
      body: JSON.stringify(args),
    });
    const value = await res.json();
    return res.ok ? { ok: true, value } : { ok: false, error: value };
  };
  const invoke = async (cmd, args) => {
    const r = await call(cmd, args);
    if (!r.ok) throw r.error;
    return r.value;
  };
  const db = 'sqlite:project.db';
  try {
    await makeHostile(invoke, db);
    const hostile = startHostileRead(call, db);
    assert.equal(await invoke('plugin:app|version', {}), '1.4.2');
    assert.equal(await invoke('plugin:sql|load', { db: 'sqlite:other.db' }), 'sqlite:other.db');
    assert.deepEqual(await invoke('plugin:sql|select', { db: 'sqlite:other.db', query: 'SELECT 2 AS two', values: [] }), [{ two: 2 }]);
    assert.equal(hostile.settled, false, 'the endless statement ended by itself');
    assert.equal(await invoke('plugin:sql|close', { db }), true);
    assert.match((await hostile.answer).error, CLOSED);

    await invoke('plugin:sql|load', { db });
    startHostileRead(call, db).answer.catch(() => {});
    assert.equal(await invoke('plugin:app|version', {}), '1.4.2');
  } finally {
    // Ended by the signal while the statement runs (exit code 128 here).
    assert.equal(await st.close(), 128);
  }
});
