// One connection per database ("sqlite:" + path) over the host's SQL bridge,
// shared by everyone who asks for that database: the application store, the
// project stores. The bridge keeps an open transaction on its pool only while
// nobody else's statement slips in between, so every statement of a
// connection runs through one serial queue.
//
// Lifecycle: `init` loads the database once (concurrent inits share one
// load) and sets the busy timeout (with the first statement after it); `close` closes the bridge's pool and
// removes the connection from the cache only when the entry is its own. A
// statement that meets a closed pool (another holder closed it, or a close
// and a reopen crossed) closes the stale pool, loads again and runs once more;
// a connection that loads again puts itself back into an empty cache slot, so
// a reopen that crossed a close is shared by the opens that follow.
import { invoke as hostInvoke } from './bridge.js';
import { failureText, withSqliteBusyRetry } from './sqliteBusyRetry.js';

export const SQL_BYTES_TAG = '__quillmere_sql_type';
export const DEFAULT_BUSY_TIMEOUT_MS = 15000;

/** Padded standard base64 of `bytes`. */
function base64Of(bytes) {
  if (typeof globalThis.Buffer === 'function') return globalThis.Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString('base64');
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

/**
 * Binds a value the way the bridge expects (undefined as NULL; bytes tagged,
 * as base64 text: a list of numbers is about four times as long to write and
 * to read).
 */
export function toBridgeValue(value) {
  if (value === undefined) return null;
  if (value instanceof Uint8Array || ArrayBuffer.isView(value)) {
    return { [SQL_BYTES_TAG]: 'bytes', base64: base64Of(new Uint8Array(value.buffer, value.byteOffset, value.byteLength)) };
  }
  if (value instanceof ArrayBuffer) return { [SQL_BYTES_TAG]: 'bytes', base64: base64Of(new Uint8Array(value)) };
  if (typeof value === 'bigint') return Number(value);
  return value;
}

/** The host's failure value as an Error (the text as message, the value kept). */
export function sqlFailure(failure) {
  if (failure instanceof Error) return failure;
  const err = new Error(typeof failure === 'string' ? failure : JSON.stringify(failure));
  /** @type {any} */ (err).code = 'sql_failed';
  /** @type {any} */ (err).hostError = failure;
  return err;
}

// Statements that can share a batch with the busy timeout (none of them begins or ends a transaction).
const RIDES_A_BATCH = /^\s*(SELECT|INSERT|UPDATE|DELETE|REPLACE|CREATE|PRAGMA)\b/i;

const isClosedPool = (err) => failureText(err).toLowerCase().includes('closed pool');

// Caches per host road, so that two hosts (tests) never share a connection.
const caches = new WeakMap();
function cacheOf(invoke) {
  let cache = caches.get(invoke);
  if (!cache) {
    cache = new Map();
    caches.set(invoke, cache);
  }
  return cache;
}

/**
 * @typedef {{ dbPath: string, init(): Promise<void>,
 *   execute(sql: string, args?: unknown[]): Promise<{ rowsAffected: number, lastInsertId: number }>,
 *   select(sql: string, args?: unknown[]): Promise<any[]>,
 *   batch(statements: { sql: string, args?: unknown[], rows?: boolean }[], options?: { atomic?: boolean }): Promise<any[]>,
 *   close(): Promise<void> }} SharedSqlConnection
 */

/**
 * The connection cached for `dbPath`, created on first use.
 * @param {{ dbPath: string, busyTimeoutMs?: number,
 *   onConnect?: (c: Pick<SharedSqlConnection, 'dbPath' | 'execute' | 'select'>) => any,
 *   invoke?: (cmd: string, args?: object) => Promise<any> }} options
 * @returns {SharedSqlConnection}
 */
export function getSharedSqlConnection({ dbPath, busyTimeoutMs = DEFAULT_BUSY_TIMEOUT_MS, onConnect, invoke = hostInvoke } = {}) {
  if (typeof dbPath !== 'string' || dbPath === '') throw Object.assign(new Error('dbPath is required'), { code: 'invalid_argument' });
  const cache = cacheOf(invoke);
  const cached = cache.get(dbPath);
  if (cached) return cached;
  const connection = createConnection({ dbPath, busyTimeoutMs, onConnect, invoke, cache });
  cache.set(dbPath, connection);
  return connection;
}

function createConnection({ dbPath, busyTimeoutMs, onConnect, invoke, cache }) {
  let tail = Promise.resolve();
  let loading = null;

  const enqueue = (task) => {
    const run = tail.then(task, task);
    tail = run.then(
      () => {},
      () => {},
    );
    return run;
  };

  async function call(cmd, args) {
    try {
      return await invoke(cmd, args);
    } catch (err) {
      throw sqlFailure(err);
    }
  }

  const busyTimeout = { query: `PRAGMA busy_timeout=${busyTimeoutMs}`, values: [], rows: false };
  // Without onConnect, the busy timeout rides with the first statement after
  // a load (one round trip less for every database opened).
  let timeoutPending = false;

  async function load() {
    await withSqliteBusyRetry(() => call('plugin:sql|load', { db: dbPath }));
    if (!cache.has(dbPath)) cache.set(dbPath, connection);
    if (typeof onConnect !== 'function') {
      timeoutPending = true;
      return;
    }
    await withSqliteBusyRetry(() => call('plugin:sql|execute', { db: dbPath, query: busyTimeout.query, values: [] }));
    await onConnect(direct);
  }

  // A select or an execute with the pending busy timeout before it, in one
  // non-atomic batch; its answer is the statement's own. A batch of the
  // caller's may be atomic, and a batch refuses transaction control: then
  // the timeout goes first on its own.
  async function callWithTimeout(cmd, request) {
    if (!timeoutPending) return call(cmd, request);
    const alone = async () => {
      await call('plugin:sql|execute', { db: dbPath, query: busyTimeout.query, values: [] });
      timeoutPending = false;
      return call(cmd, request);
    };
    if (cmd === 'plugin:sql|batch' || !RIDES_A_BATCH.test(String(request.query))) return alone();
    const statement = { query: request.query, values: request.values, rows: cmd === 'plugin:sql|select' };
    let answers;
    try {
      answers = await call('plugin:sql|batch', { db: dbPath, statements: [busyTimeout, statement], atomic: false });
    } catch (err) {
      // A query whose later statement controls a transaction: not for a batch.
      if (failureText(err).includes('cannot begin or end a transaction')) return alone();
      throw err;
    }
    timeoutPending = false;
    return answers[1];
  }

  // What onConnect gets: statements that go straight to the bridge. It runs inside
  // the load, so the queued connection would wait on that very load for ever.
  const direct = {
    dbPath,
    async execute(sql, args) {
      const [rowsAffected, lastInsertId] = await call('plugin:sql|execute', { db: dbPath, query: String(sql), values: (args ?? []).map(toBridgeValue) });
      return { rowsAffected, lastInsertId };
    },
    async select(sql, args) {
      const rows = await call('plugin:sql|select', { db: dbPath, query: String(sql), values: (args ?? []).map(toBridgeValue) });
      return Array.isArray(rows) ? rows : [];
    },
  };

  function ensureLoaded() {
    if (!loading) {
      loading = load().catch((err) => {
        loading = null;
        throw err;
      });
    }
    return loading;
  }

  async function reload() {
    loading = null;
    await invoke('plugin:sql|close', { db: dbPath }).catch(() => {});
    await ensureLoaded();
  }

  // Runs one call; a closed pool is loaded again and the call runs once more.
  const run = (cmd, request) =>
    enqueue(async () => {
      await ensureLoaded();
      try {
        return await callWithTimeout(cmd, request);
      } catch (err) {
        if (!isClosedPool(err)) throw err;
        await reload();
        return callWithTimeout(cmd, request);
      }
    });
  const statement = (cmd, sql, args) => run(cmd, { db: dbPath, query: String(sql), values: (args ?? []).map(toBridgeValue) });

  const connection = {
    dbPath,
    init: () => ensureLoaded(),
    async execute(sql, args) {
      const [rowsAffected, lastInsertId] = await statement('plugin:sql|execute', sql, args);
      return { rowsAffected, lastInsertId };
    },
    async select(sql, args) {
      const rows = await statement('plugin:sql|select', sql, args);
      return Array.isArray(rows) ? rows : [];
    },
    /**
     * Statements in one call, in order on one connection; the first failure
     * stops them and is the batch's. All or nothing (none stays after a
     * failure; inside one of the caller's transactions they join it), unless
     * `atomic` is false: then each runs on its own, as separate calls would
     * (for settings a transaction refuses). Each answers as `select` does
     * when it has `rows`, else as `execute` does. They may not begin or end
     * transactions.
     * @param {{ sql: string, args?: unknown[], rows?: boolean }[]} statements
     * @param {{ atomic?: boolean }} [options]
     */
    async batch(statements, { atomic = true } = {}) {
      const list = statements.map(({ sql, args, rows }) => ({ query: String(sql), values: (args ?? []).map(toBridgeValue), rows: rows === true }));
      const answers = await run('plugin:sql|batch', { db: dbPath, statements: list, atomic: atomic !== false });
      return list.map((s, i) => {
        const a = Array.isArray(answers) ? answers[i] : undefined;
        if (s.rows) return Array.isArray(a) ? a : [];
        return { rowsAffected: a?.[0], lastInsertId: a?.[1] };
      });
    },
    close: () =>
      enqueue(async () => {
        if (cache.get(dbPath) === connection) cache.delete(dbPath);
        const wasLoaded = loading !== null;
        loading = null;
        if (wasLoaded) await call('plugin:sql|close', { db: dbPath });
      }),
  };
  return connection;
}
