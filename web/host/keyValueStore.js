// The application's key-value store: one table `kv` (key TEXT PRIMARY KEY,
// value TEXT holding JSON) in "app.db", reached through the shared SQL
// connection. Every operation of one store, `init` included, runs on one
// promise chain in call order, so a `set` followed by a `get` always reads the
// new value; a failed operation rejects for its caller and the chain goes on.
// Keys and values are always bound parameters.
import { invoke as hostInvoke } from './bridge.js';
import { getSharedSqlConnection } from './sharedSqlConnection.js';
import { withSqliteBusyRetry } from './sqliteBusyRetry.js';

export const APP_DB_PATH = 'sqlite:app.db';
const CREATE_TABLE = 'CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT)';
const NOT_INITIALIZED = 'Db not initialized. Call init() first.';

/** A stored text as a value: JSON when it parses, else the text itself (written bare by another program). */
export function parseStoredValue(raw) {
  if (typeof raw !== 'string') return raw ?? null;
  try {
    return JSON.parse(raw);
  } catch {
    return raw;
  }
}

/**
 * @param {{ path?: string, invoke?: (cmd: string, args?: object) => Promise<any> }} [options]
 * @returns {{ init(): Promise<void>, get(key: string): Promise<any>, set(key: string, value: any): Promise<void>, remove(key: string): Promise<void> }}
 */
export function createKeyValueStore({ path = APP_DB_PATH, invoke = hostInvoke } = {}) {
  let connection = null;
  let tail = Promise.resolve();

  const enqueue = (task) => {
    const run = tail.then(task);
    tail = run.catch(() => {});
    return run;
  };
  const opened = () => {
    if (!connection) throw Object.assign(new Error(NOT_INITIALIZED), { code: 'not_initialized' });
    return connection;
  };

  return {
    init: () =>
      enqueue(async () => {
        if (connection) return;
        // The table is made once the connection is open (not from onConnect: a statement
        // issued there would queue behind the very load that is running it).
        const shared = getSharedSqlConnection({ dbPath: path, busyTimeoutMs: 15000, invoke });
        await shared.init();
        await withSqliteBusyRetry(() => shared.execute(CREATE_TABLE));
        connection = shared;
      }),
    get: (key) =>
      enqueue(async () => {
        const c = opened();
        const rows = await withSqliteBusyRetry(() => c.select('SELECT value FROM kv WHERE key = $1', [String(key)]));
        return rows.length === 0 ? null : parseStoredValue(rows[0].value);
      }),
    set: (key, value) =>
      enqueue(async () => {
        const c = opened();
        const text = JSON.stringify(value) ?? null;
        await withSqliteBusyRetry(() => c.execute('INSERT OR REPLACE INTO kv (key, value) VALUES ($1, $2)', [String(key), text]));
      }),
    remove: (key) =>
      enqueue(async () => {
        const c = opened();
        await withSqliteBusyRetry(() => c.execute('DELETE FROM kv WHERE key = $1', [String(key)]));
      }),
  };
}
