// The client the sync library's SQL client store runs on: execute({sql, args})
// and batch(statements) over one shared connection to a database. Arguments
// that carry bytes go as bytes, BLOB columns come back as Uint8Array, a busy
// database is retried, and a COMMIT that finds no transaction (SQLite ended
// it on an error) counts as done.
import { isPlainObject } from '../values/values.js';
import { getSharedSqlConnection } from './sharedSqlConnection.js';
import { failureText as textOf, withSqliteBusyRetry } from './sqliteBusyRetry.js';

function isByte(v) {
  return Number.isInteger(v) && v >= 0 && v <= 255;
}
/** Bytes carried by an argument, or null. */
export function bytesOfArgument(value) {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (Array.isArray(value)) return value.every(isByte) ? Uint8Array.from(value) : null;
  if (isPlainObject(value)) {
    if (value.type === 'Buffer' && Array.isArray(value.data) && value.data.every(isByte)) return Uint8Array.from(value.data);
    if (Array.isArray(value.bytes) && value.bytes.every(isByte)) return Uint8Array.from(value.bytes);
    const keys = Object.keys(value);
    if (keys.length > 0 && keys.every((k) => /^\d+$/.test(k))) {
      const bytes = keys.map(Number).sort((a, b) => a - b).map((k) => value[k]);
      if (bytes.every(isByte)) return Uint8Array.from(bytes);
    }
  }
  return null;
}

/**
 * @param {{ select: Function, execute: Function, batch: Function }} sql a shared connection
 */
export function createSqlClient(sql) {
  const rowOut = (row) => {
    const out = {};
    for (const [k, v] of Object.entries(row)) out[k] = Array.isArray(v) && v.every(isByte) ? Uint8Array.from(v) : v;
    return out;
  };
  return {
    async execute({ sql: text, args }) {
      const values = (args ?? []).map((a) => bytesOfArgument(a) ?? a);
      const head = String(text).trim().toUpperCase();
      if (head.startsWith('SELECT') || head.startsWith('PRAGMA')) {
        const result = await withSqliteBusyRetry(() => sql.select(text, values));
        return { rows: result.map(rowOut), columns: [], rowsAffected: 0 };
      }
      const isCommit = /^COMMIT\b/.test(head);
      const result = await withSqliteBusyRetry(() => sql.execute(text, values), {
        shouldRecoverError: (e) => isCommit && textOf(e).toLowerCase().includes('no transaction is active'),
        recoverValue: { rowsAffected: 0 },
      });
      return { rows: [], columns: [], rowsAffected: result.rowsAffected ?? result.changes ?? 0 };
    },
    /**
     * Statements ({sql, args, rows}) in one bridge call, answered as `execute`
     * answers each (see the connection's `batch`). A busy database retries
     * the whole batch: a batch that is not atomic holds only statements that
     * may run twice.
     */
    async batch(list, options) {
      const statements = list.map(({ sql: text, args, rows }) => ({ sql: text, args: (args ?? []).map((a) => bytesOfArgument(a) ?? a), rows }));
      const answers = await withSqliteBusyRetry(() => sql.batch(statements, options));
      return answers.map((a, i) =>
        statements[i].rows ? { rows: a.map(rowOut), columns: [], rowsAffected: 0 } : { rows: [], columns: [], rowsAffected: a.rowsAffected ?? 0 });
    },
  };
}

/**
 * A client of its own over the database's shared connection, which it closes
 * with itself (for a client store used without a project store around it).
 * @param {{ invoke?: Function, db: string, busyTimeoutMs?: number }} options `db`: "sqlite:" + path
 */
export function openSqlClient({ invoke, db, busyTimeoutMs }) {
  const sql = getSharedSqlConnection({ dbPath: db, invoke, busyTimeoutMs });
  return { ...createSqlClient(sql), close: () => sql.close() };
}
