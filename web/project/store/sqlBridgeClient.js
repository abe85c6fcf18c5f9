// An execute({sql, args}) client over the host's SQL bridge for one database.
// Every statement goes through one serial queue: the client store's
// transactions are separate calls, and the bridge keeps an open transaction
// on its connection only while nobody else's statement slips in between.
// Byte values travel in the bridge's tagged form; BLOBs come back as lists.

import { SQL_BYTES_TAG, sqlFailure, toBridgeValue } from '../../host/sharedSqlConnection.js';

export { SQL_BYTES_TAG, toBridgeValue };

/** Whether a statement goes to `select` (it begins with SELECT or PRAGMA). */
export function returnsRows(sql) {
  const head = String(sql).trim().toUpperCase();
  return head.startsWith('SELECT') || head.startsWith('PRAGMA');
}

/**
 * @param {{ invoke: (cmd: string, args?: object) => Promise<any>, db: string }} options
 *   `db` is the connection string ("sqlite:" + path).
 */
export function createSqlBridgeClient({ invoke, db }) {
  if (typeof invoke !== 'function') throw new TypeError('createSqlBridgeClient requires invoke');
  if (typeof db !== 'string' || !db.startsWith('sqlite:')) throw new TypeError('createSqlBridgeClient requires a sqlite: connection string');
  let tail = Promise.resolve();
  let loaded = null;
  let closed = false;

  function enqueue(task) {
    const run = tail.then(task, task);
    tail = run.then(
      () => {},
      () => {},
    );
    return run;
  }

  const toError = sqlFailure;

  async function ensureLoaded() {
    if (!loaded) {
      loaded = invoke('plugin:sql|load', { db }).catch((err) => {
        loaded = null;
        throw toError(err);
      });
    }
    await loaded;
  }

  return {
    db,
    load: () => enqueue(ensureLoaded),
    /** @param {{sql: string, args?: unknown[], forceSelect?: boolean, forceExecute?: boolean}} q */
    execute({ sql, args, forceSelect, forceExecute }) {
      return enqueue(async () => {
        if (closed) throw new Error(`database ${db} is closed`);
        await ensureLoaded();
        const values = (args ?? []).map(toBridgeValue);
        try {
          if (forceSelect || (!forceExecute && returnsRows(sql))) {
            const rows = await invoke('plugin:sql|select', { db, query: sql, values });
            return { rows: Array.isArray(rows) ? rows : [], rowsAffected: 0 };
          }
          const [rowsAffected, lastInsertId] = await invoke('plugin:sql|execute', { db, query: sql, values });
          return { rows: [], rowsAffected, lastInsertId };
        } catch (err) {
          throw toError(err);
        }
      });
    },
    close() {
      return enqueue(async () => {
        if (closed) return;
        closed = true;
        if (loaded) await invoke('plugin:sql|close', { db }).catch((err) => {
          throw toError(err);
        });
      });
    },
  };
}
