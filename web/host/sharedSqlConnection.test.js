// The shared SQL connection over the real host's SQL bridge (--bridge-stdio)
// on real database files in a granted temporary folder.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../tests/e2e/lib/host.js';
import { getSharedSqlConnection } from './sharedSqlConnection.js';
import { joinPathWith } from './paths.js';

let host;
let folder;
let n = 0;
const calls = [];
// One road for the whole file, counting the commands it carries.
const invoke = (cmd, args) => {
  calls.push(cmd);
  return host.invoke(cmd, args);
};
before(() => {
  folder = tempDir('qz-shared-sql-');
  host = startBridgeStdio({ grant: [folder.dir] });
});
after(async () => {
  await host.close();
  folder.remove();
});
const freshDb = () => `sqlite:${path.join(folder.dir, `db-${++n}.db`)}`;
const count = (cmd) => calls.filter((c) => c === cmd).length;

test('one connection per database; concurrent inits share one load; busy timeout and onConnect run once', async () => {
  const db = freshDb();
  const connected = [];
  // onConnect may run statements of its own during the load.
  const onConnect = async (c) => {
    connected.push(c.dbPath);
    await c.execute('CREATE TABLE IF NOT EXISTS made_on_connect (v)');
    assert.deepEqual(await c.select('SELECT count(*) AS n FROM made_on_connect'), [{ n: 0 }]);
  };
  const a = getSharedSqlConnection({ dbPath: db, invoke, busyTimeoutMs: 1234, onConnect });
  const b = getSharedSqlConnection({ dbPath: db, invoke });
  assert.equal(a, b);
  calls.length = 0;
  await Promise.all([a.init(), b.init(), a.init()]);
  assert.equal(count('plugin:sql|load'), 1);
  assert.deepEqual(connected, [db]);
  assert.deepEqual(await a.select("SELECT name FROM sqlite_master WHERE name = 'made_on_connect'"), [{ name: 'made_on_connect' }]);
  assert.deepEqual(await a.select('PRAGMA busy_timeout'), [{ timeout: 1234 }]);
  await a.execute('CREATE TABLE t (v BLOB)');
  assert.deepEqual(await a.execute('INSERT INTO t VALUES (?)', [new Uint8Array([1, 2])]), { rowsAffected: 1, lastInsertId: 1 });
  assert.deepEqual(await a.select('SELECT v FROM t'), [{ v: [1, 2] }]);
  await assert.rejects(a.execute('INSERT INTO nowhere VALUES (1)'), { code: 'sql_failed', message: /no such table/ });
  await a.close();
  assert.notEqual(getSharedSqlConnection({ dbPath: db, invoke }), a, 'a close removes the cache entry');
  assert.throws(() => getSharedSqlConnection({ dbPath: '', invoke }), { message: 'dbPath is required' });
});

test('a pool closed under a connection is loaded again and the statement runs once more', async () => {
  const db = freshDb();
  const c = getSharedSqlConnection({ dbPath: db, invoke });
  // A first statement that fails is answered with its own error.
  await assert.rejects(c.execute('INSERT INTO t VALUES (0)'), { code: 'sql_failed', message: /no such table: t/ });
  await c.execute('CREATE TABLE t (v)');
  await host.invoke('plugin:sql|close', { db });
  calls.length = 0;
  assert.deepEqual(await c.execute('INSERT INTO t VALUES (1)'), { rowsAffected: 1, lastInsertId: 1 });
  // The busy timeout rides with the statement that runs once more.
  assert.deepEqual(calls, ['plugin:sql|execute', 'plugin:sql|close', 'plugin:sql|load', 'plugin:sql|batch']);
  assert.deepEqual(await c.select('SELECT v FROM t'), [{ v: 1 }]);
  assert.deepEqual(await c.select('PRAGMA busy_timeout'), [{ timeout: 15000 }]);
  await c.close();
});

test('a first statement that begins a transaction still gets the busy timeout', async () => {
  for (const first of ['BEGIN IMMEDIATE', 'CREATE TABLE IF NOT EXISTS t (v); BEGIN IMMEDIATE']) {
    const c = getSharedSqlConnection({ dbPath: freshDb(), invoke, busyTimeoutMs: 4321 });
    await c.execute(first);
    assert.deepEqual(await c.select('PRAGMA busy_timeout'), [{ timeout: 4321 }], first);
    await c.execute('COMMIT');
    await c.close();
  }
});

test('a batch answers each statement as select or execute does, keeps all or nothing, and survives a closed pool once', async () => {
  const db = freshDb();
  const c = getSharedSqlConnection({ dbPath: db, invoke });
  await c.execute('CREATE TABLE t (v)');
  assert.deepEqual(
    await c.batch([{ sql: 'INSERT INTO t VALUES (?)', args: [new Uint8Array([7])] }, { sql: 'SELECT v FROM t', rows: true }]),
    [{ rowsAffected: 1, lastInsertId: 1 }, [{ v: [7] }]],
  );
  await assert.rejects(c.batch([{ sql: 'DELETE FROM t' }, { sql: 'INSERT INTO nowhere VALUES (1)' }]), { code: 'sql_failed', message: /no such table: nowhere/ });
  assert.deepEqual(await c.select('SELECT count(*) AS n FROM t'), [{ n: 1 }], 'the failed batch left nothing');
  await assert.rejects(c.batch([{ sql: 'DELETE FROM t' }, { sql: 'INSERT INTO nowhere VALUES (1)' }], { atomic: false }), /no such table/);
  assert.deepEqual(await c.select('SELECT count(*) AS n FROM t'), [{ n: 0 }], 'not atomic: the statement before the failure stays');
  await host.invoke('plugin:sql|close', { db });
  calls.length = 0;
  assert.deepEqual(await c.batch([{ sql: 'SELECT 1 AS one', rows: true }]), [[{ one: 1 }]]);
  assert.deepEqual(calls, ['plugin:sql|batch', 'plugin:sql|close', 'plugin:sql|load', 'plugin:sql|execute', 'plugin:sql|batch']);
  await c.close();
});

test('a closed connection used again comes back into the empty cache slot; a newer entry is left alone', async () => {
  const db = freshDb();
  const old = getSharedSqlConnection({ dbPath: db, invoke });
  await old.init();
  await old.close();
  const newer = getSharedSqlConnection({ dbPath: db, invoke });
  assert.notEqual(newer, old);
  await old.close(); // not its entry any more
  assert.equal(getSharedSqlConnection({ dbPath: db, invoke }), newer);
  await newer.close();
  assert.deepEqual(await old.select('SELECT 1 AS one'), [{ one: 1 }]);
  assert.equal(getSharedSqlConnection({ dbPath: db, invoke }), old, 'the reloaded connection is shared again');
  await old.close();
  assert.equal(await joinPathWith(invoke, folder.dir, 'x', 'project.db'), path.join(folder.dir, 'x', 'project.db'));
});
