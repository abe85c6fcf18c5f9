// Client store of one project's event log over a SQL client with
// execute({sql, args}). It owns the schema of "project.db":
//
//   local_drafts             drafts written here, ordered by draft_clock
//   committed_events         events a sync server numbered (committed_id)
//   app_state                key/value text; "cursor_committed_id" is ours
//   materialized_view_state  one checkpoint per (view_name, partition)
//
// Schema version 6 lives in PRAGMA user_version. A transaction is a sequence
// of separate execute calls (BEGIN IMMEDIATE ... COMMIT), so the client must
// run one store's statements on one connection, one at a time. Views are told
// of committed events only after their transaction has committed.

import { clone, syncError } from './errors.js';
import { createMaterializedViewRuntime, normalizeMaterializedViewDefinitions } from './materializedViews.js';
import { assertCommittedEvent, clientTsOf, committedComparisonKey, committedIdOf, decodePayload, encodePayload, toInteger } from './records.js';

export const CLIENT_STORE_SCHEMA_VERSION = 6;
const LABEL = 'libsql client store';

const CREATE_TABLES = [
  `CREATE TABLE IF NOT EXISTS local_drafts (
    draft_clock INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    partition TEXT NOT NULL,
    type TEXT NOT NULL,
    schema_version INTEGER NOT NULL,
    payload BLOB NOT NULL,
    payload_compression TEXT DEFAULT NULL,
    client_ts INTEGER NOT NULL,
    created_at INTEGER NOT NULL
  )`,
  `CREATE TABLE IF NOT EXISTS committed_events (
    committed_id INTEGER PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    project_id TEXT,
    user_id TEXT,
    partition TEXT NOT NULL,
    type TEXT NOT NULL,
    schema_version INTEGER NOT NULL,
    payload BLOB NOT NULL,
    payload_compression TEXT DEFAULT NULL,
    client_ts INTEGER NOT NULL,
    server_ts INTEGER NOT NULL,
    created_at INTEGER NOT NULL
  )`,
  `CREATE TABLE IF NOT EXISTS app_state (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
  )`,
  `CREATE TABLE IF NOT EXISTS materialized_view_state (
    view_name TEXT NOT NULL,
    partition TEXT NOT NULL,
    view_version TEXT NOT NULL,
    last_committed_id INTEGER NOT NULL,
    value TEXT NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY(view_name, partition)
  )`,
];

// Speed-ups: the bootstrap lookups by type read a few rows instead of
// scanning a long history; so do the partition reads of a scene's events
// (at 100,000 drafts: about 1 ms instead of 20-30 ms for a scan).
const CREATE_INDEXES = [
  ['local_drafts_by_type', 'CREATE INDEX IF NOT EXISTS local_drafts_by_type ON local_drafts (type, draft_clock)'],
  ['committed_events_by_type', 'CREATE INDEX IF NOT EXISTS committed_events_by_type ON committed_events (type, committed_id)'],
  ['local_drafts_by_partition', 'CREATE INDEX IF NOT EXISTS local_drafts_by_partition ON local_drafts (partition, draft_clock)'],
  ['committed_events_by_partition', 'CREATE INDEX IF NOT EXISTS committed_events_by_partition ON committed_events (partition, committed_id)'],
];
/** What a store table's name holds, by its sqlite_master row: "table", "virtual table", "view", "trigger"... */
export const SCHEMA_OBJECT_KIND = "CASE WHEN type = 'table' AND upper(sql) LIKE 'CREATE VIRTUAL%' THEN 'virtual table' ELSE type END";

const STORE_TABLES = ['local_drafts', 'committed_events', 'app_state', 'materialized_view_state'];
const quoted = (names) => names.map((name) => `'${name}'`).join(', ');
// What an open checks, in one statement, before anything runs on the store's
// tables: the schema version, the journal mode, both tables' columns, which
// speed indexes exist, and what the store's names and every view and trigger
// are. Reading a view's columns only compiles it; nothing runs it here.
const SCHEMA_FACTS = `SELECT 'version' AS kind, '' AS tbl, CAST(user_version AS TEXT) AS name, '' AS type FROM pragma_user_version
  UNION ALL SELECT 'journal', '', journal_mode, '' FROM pragma_journal_mode
  UNION ALL SELECT 'column', 'local_drafts', name, type FROM pragma_table_info('local_drafts')
  UNION ALL SELECT 'column', 'committed_events', name, type FROM pragma_table_info('committed_events')
  UNION ALL SELECT 'index', '', name, '' FROM sqlite_master WHERE type = 'index' AND name IN (${quoted(CREATE_INDEXES.map(([name]) => name))})
  UNION ALL SELECT 'object', ${SCHEMA_OBJECT_KIND}, name, ''
    FROM sqlite_master WHERE type IN ('view', 'trigger') OR name IN (${quoted(STORE_TABLES)})`;

/** The refusal of a file that holds a `kind` named `name` the store did not make. */
export function foreignSchemaError(kind, name) {
  const where = STORE_TABLES.includes(String(name)) ? ' where Quillmere Ziroruv keeps its own table' : ' that Quillmere Ziroruv did not make';
  return syncError(
    `The project database holds a ${kind} "${name}"${where}, so it was not opened and nothing in it was changed. Open only projects from people you trust, or ask the sender for a copy saved by Quillmere Ziroruv.`,
    'client_store_foreign_schema',
    { details: { kind: String(kind), name: String(name) } },
  );
}

/**
 * Throws unless the store's names are plain tables and the file holds no view
 * or trigger (the store makes none): a crafted file could otherwise run
 * anything, an endless query included, whenever the store reads or writes.
 */
function assertOwnObjects(facts) {
  const foreign = facts.find((row) => row.kind === 'object' && row.tbl !== 'table');
  if (foreign) throw foreignSchemaError(foreign.tbl, foreign.name);
}

const COMMITTED_COLUMNS =
  'committed_id, id, project_id, user_id, partition, type, schema_version, payload, payload_compression, client_ts, server_ts, created_at';
const DRAFT_COLUMNS = 'draft_clock, id, partition, type, schema_version, payload, payload_compression, client_ts, created_at';

// Bulk reads take the payload as text: a byte list costs the bridge about four
// times the bytes and a number per byte in the page. Text that is not UTF-8
// comes back as null and that row's own value is read instead, so every
// payload decodes exactly as its stored value does.
const asTextColumns = (columns) =>
  columns.replace('payload,', "CASE WHEN typeof(payload) IN ('blob', 'text') THEN CAST(payload AS TEXT) END AS payload_text,");
const BULK_COMMITTED_COLUMNS = asTextColumns(COMMITTED_COLUMNS);
const BULK_DRAFT_COLUMNS = asTextColumns(DRAFT_COLUMNS);
const BOM = '\uFEFF';

/** Rows of a result, as objects keyed by column name. */
function rowsOf(result) {
  const rows = Array.isArray(result?.rows) ? result.rows : [];
  const columns = Array.isArray(result?.columns) ? result.columns : null;
  return rows.map((row) => {
    if (Array.isArray(row) && columns) {
      const obj = {};
      columns.forEach((c, i) => {
        obj[typeof c === 'string' ? c : c?.name] = row[i];
      });
      return obj;
    }
    return row ?? {};
  });
}

function changesOf(result) {
  return toInteger(result?.rowsAffected ?? result?.changes ?? 0);
}

/** A row's payload; one that cannot be decoded fails naming the row's change. */
function payloadOf(row) {
  try {
    return decodePayload(row.payload);
  } catch (err) {
    const reason = String(err?.message ?? err).replace(/\.$/, '');
    throw syncError(`Its saved change ${row.id} ("${row.type}") cannot be read: ${reason}.`, 'unreadable_event', {
      details: { eventId: String(row.id), commandType: String(row.type) },
    });
  }
}

export function draftFromRow(row) {
  const draft = {
    draftClock: toInteger(row.draft_clock),
    id: String(row.id),
    partition: String(row.partition),
    type: String(row.type),
    schemaVersion: toInteger(row.schema_version),
    payload: payloadOf(row),
    clientTs: toInteger(row.client_ts),
    createdAt: toInteger(row.created_at),
  };
  if (row.payload_compression !== null && row.payload_compression !== undefined) draft.payloadCompression = String(row.payload_compression);
  return draft;
}

export function committedFromRow(row) {
  const event = {
    committedId: toInteger(row.committed_id),
    id: String(row.id),
    partition: String(row.partition),
    type: String(row.type),
    schemaVersion: toInteger(row.schema_version),
    payload: payloadOf(row),
    clientTs: toInteger(row.client_ts),
    serverTs: toInteger(row.server_ts),
    createdAt: toInteger(row.created_at),
  };
  if (row.project_id !== null && row.project_id !== undefined) event.projectId = String(row.project_id);
  if (row.user_id !== null && row.user_id !== undefined) event.userId = String(row.user_id);
  if (row.payload_compression !== null && row.payload_compression !== undefined) event.payloadCompression = String(row.payload_compression);
  return event;
}

/**
 * @param {{ execute: (q: {sql: string, args?: unknown[]}) => Promise<any>, close?: () => any,
 *   batch?: (statements: {sql: string, args?: unknown[], rows?: boolean}[], options?: {atomic?: boolean}) => Promise<any[]> }} client
 *   `batch`, when there, runs statements in one call, each answered as `execute` answers it.
 * @param {{ applyPragmas?: boolean, journalMode?: string, synchronous?: string, busyTimeoutMs?: number,
 *   materializedViews?: any[], materializedBackfillChunkSize?: number, now?: () => number,
 *   knownLogCounts?: () => ({ committedCount: number, latestCommittedId: number, draftCount: number, latestDraftClock: number } | undefined) }} [options]
 *   `knownLogCounts`: the log's row counts and last keys as the owner last took them, if it has them (see logTables).
 */
export function createLibsqlClientStore(client, options = {}) {
  if (!client || typeof client.execute !== 'function') {
    throw syncError('libsql adapter requires a client with execute({ sql, args? })');
  }
  const {
    applyPragmas = false,
    journalMode = 'WAL',
    synchronous = 'FULL',
    busyTimeoutMs = 5000,
    materializedBackfillChunkSize = 512,
  } = options;
  const now = typeof options.now === 'function' ? options.now : () => Date.now();
  const definitions = normalizeMaterializedViewDefinitions(options.materializedViews);

  let closed = false;
  let opening = null;
  let opened = false;
  let views = null;

  async function run(sql, args) {
    if (args !== undefined && !Array.isArray(args)) throw syncError('libsql execute args must be an array');
    return client.execute(args === undefined ? { sql } : { sql, args });
  }
  async function select(sql, args) {
    return rowsOf(await run(sql, args));
  }

  async function transaction(fn) {
    await run('BEGIN IMMEDIATE');
    try {
      const result = await fn();
      await run('COMMIT');
      return result;
    } catch (err) {
      try {
        await run('ROLLBACK');
      } catch {
        // the first failure is the one that matters
      }
      throw err;
    }
  }

  async function columnsOf(table) {
    const rows = await select(`PRAGMA table_info(${table})`);
    return new Map(rows.map((r) => [String(r.name), String(r.type ?? '').toUpperCase()]));
  }

  async function verifySchema(known) {
    const drafts = known?.drafts ?? (await columnsOf('local_drafts'));
    const committed = known?.committed ?? (await columnsOf('committed_events'));
    const ok =
      drafts.has('partition') &&
      !drafts.has('project_id') &&
      !drafts.has('user_id') &&
      !drafts.has('meta') &&
      committed.has('partition') &&
      committed.has('server_ts') &&
      drafts.get('payload') === 'BLOB' &&
      committed.get('payload') === 'BLOB';
    if (!ok) throw syncError('Client store schema is incompatible; reset required');
  }

  /** Rows read with `payload_text`, each given its `payload` (the text, else its bytes). */
  async function withPayloads(rows, table, key) {
    for (const row of rows) {
      const text = row.payload_text;
      delete row.payload_text;
      if (typeof text === 'string') {
        // The byte decoder drops a leading byte-order mark; so does this path.
        row.payload = text.startsWith(BOM) ? text.slice(1) : text;
      } else {
        const [own] = await select(`SELECT payload FROM ${table} WHERE ${key} = ?`, [row[key]]);
        row.payload = own?.payload;
      }
    }
    return rows;
  }

  async function listCommittedAfterRaw({ sinceCommittedId = 0, limit = Number.MAX_SAFE_INTEGER } = {}) {
    const rows = await select(
      `SELECT ${BULK_COMMITTED_COLUMNS} FROM committed_events WHERE committed_id > ? ORDER BY committed_id ASC LIMIT ?`,
      [Math.trunc(Number(sinceCommittedId) || 0), Math.trunc(Number(limit) || 0)],
    );
    return (await withPayloads(rows, 'committed_events', 'committed_id')).map(committedFromRow);
  }

  // The pragmas and the schema facts, in one call when the client takes
  // batches (not atomic: a transaction refuses the pragmas; both may run
  // twice). A failed batch is run again one statement at a time, which
  // meets the same errors as ever (or none: a journal mode that a batch
  // could not change).
  // The journal mode, which writes to the file, is set only after the facts
  // passed (see openOnce).
  async function pragmasAndFacts() {
    const pragmas = [];
    if (applyPragmas) {
      pragmas.push(`PRAGMA synchronous=${synchronous};`);
      if (Number.isInteger(busyTimeoutMs) && busyTimeoutMs >= 0) pragmas.push(`PRAGMA busy_timeout=${busyTimeoutMs};`);
    }
    if (typeof client.batch === 'function') {
      try {
        const answers = await client.batch([...pragmas, SCHEMA_FACTS].map((sql) => ({ sql, rows: true })), { atomic: false });
        return rowsOf(answers[answers.length - 1]);
      } catch {
        // one at a time below
      }
    }
    for (const sql of pragmas) await run(sql);
    return select(SCHEMA_FACTS);
  }

  async function openOnce() {
    const facts = await pragmasAndFacts();
    const version = toInteger(facts.find((r) => r.kind === 'version')?.name);
    const columns = (table) => new Map(facts.filter((r) => r.kind === 'column' && r.tbl === table).map((r) => [String(r.name), String(r.type ?? '').toUpperCase()]));
    const indexes = new Set(facts.filter((r) => r.kind === 'index').map((r) => String(r.name)));
    if (version > CLIENT_STORE_SCHEMA_VERSION) {
      throw syncError(`Unsupported schema version ${version}; runtime supports up to ${CLIENT_STORE_SCHEMA_VERSION}`);
    }
    assertOwnObjects(facts);
    const journal = String(facts.find((r) => r.kind === 'journal')?.name ?? '');
    if (applyPragmas && journal.toLowerCase() !== String(journalMode).toLowerCase()) await run(`PRAGMA journal_mode=${journalMode};`);
    if (version === 0) {
      await transaction(async () => {
        for (const sql of CREATE_TABLES) await run(sql);
        await verifySchema();
        await run(`PRAGMA user_version=${CLIENT_STORE_SCHEMA_VERSION};`);
      });
    } else if (version !== CLIENT_STORE_SCHEMA_VERSION) {
      throw syncError(`Client store requires reset for schema version ${version}; runtime expects ${CLIENT_STORE_SCHEMA_VERSION}`);
    } else {
      await verifySchema({ drafts: columns('local_drafts'), committed: columns('committed_events') });
    }
    // Only speed: a file that cannot take them (read-only) opens without.
    for (const [name, sql] of CREATE_INDEXES) if (!indexes.has(name)) await run(sql).catch(() => {});
    views = createMaterializedViewRuntime({
      definitions,
      chunkSize: materializedBackfillChunkSize,
      now,
      getLatestCommittedId: async () => {
        const rows = await select('SELECT COALESCE(MAX(committed_id), 0) AS max_committed_id FROM committed_events');
        return toInteger(rows[0]?.max_committed_id);
      },
      listCommittedAfter: listCommittedAfterRaw,
      loadCheckpoint: async ({ viewName, partition }) => {
        const rows = await select(
          'SELECT view_version, last_committed_id, value, updated_at FROM materialized_view_state WHERE view_name = ? AND partition = ?',
          [viewName, partition],
        );
        if (rows.length === 0) return undefined;
        const r = rows[0];
        return {
          viewVersion: String(r.view_version),
          lastCommittedId: toInteger(r.last_committed_id),
          value: JSON.parse(String(r.value)),
          updatedAt: toInteger(r.updated_at),
        };
      },
      saveCheckpoint: async ({ viewName, viewVersion, partition, value, lastCommittedId, updatedAt }) => {
        await run(
          `INSERT INTO materialized_view_state(view_name, partition, view_version, last_committed_id, value, updated_at)
           VALUES(?, ?, ?, ?, ?, ?)
           ON CONFLICT(view_name, partition) DO UPDATE SET
             view_version = excluded.view_version,
             last_committed_id = excluded.last_committed_id,
             value = excluded.value,
             updated_at = excluded.updated_at`,
          [viewName, partition, String(viewVersion), lastCommittedId, value === undefined ? 'null' : JSON.stringify(value), updatedAt],
        );
      },
      deleteCheckpoint: async ({ viewName, partition }) => {
        await run('DELETE FROM materialized_view_state WHERE view_name = ? AND partition = ?', [viewName, partition]);
      },
    });
    opened = true;
  }

  function assertOpen() {
    if (closed) throw syncError(`${LABEL} is closed`, 'client_store_closed');
  }

  async function ensureOpen() {
    assertOpen();
    if (opened) return;
    if (!opening) {
      opening = openOnce().catch((err) => {
        opening = null;
        throw err;
      });
    }
    await opening;
    assertOpen();
  }

  async function insertDraftRow(item) {
    const payload = encodePayload(item.payload);
    await run(
      `INSERT INTO local_drafts (id, partition, type, schema_version, payload, payload_compression, client_ts, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      [
        item.id,
        item.partition,
        item.type,
        item.schemaVersion,
        payload,
        item.payloadCompression ?? null,
        clientTsOf(item),
        Number.isFinite(item.createdAt) ? Math.trunc(item.createdAt) : now(),
      ],
    );
  }

  async function checkInvariants(event) {
    const byId = await select(`SELECT ${COMMITTED_COLUMNS} FROM committed_events WHERE id = ?`, [event.id]);
    if (byId.length > 0) {
      const stored = committedFromRow(byId[0]);
      if (stored.committedId !== event.committedId || committedComparisonKey(stored) !== committedComparisonKey(event)) {
        throw syncError(`committed event invariant violation for id ${event.id}: conflicting duplicate`);
      }
    }
    const byCommitted = await select('SELECT id FROM committed_events WHERE committed_id = ?', [event.committedId]);
    if (byCommitted.length > 0 && String(byCommitted[0].id) !== event.id) {
      throw syncError(`committed event invariant violation for committedId ${event.committedId}: id mismatch`);
    }
  }

  /**
   * Inserts one checked committed event; true when a row was written. Only a
   * true duplicate (same id, same content) is skipped; a conflicting one, or
   * a committed id held by another event, fails.
   */
  async function insertCommitted(event) {
    let result;
    try {
      result = await run(
        `INSERT INTO committed_events (${COMMITTED_COLUMNS})
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
         ON CONFLICT(id) DO NOTHING`,
        [
          event.committedId,
          event.id,
          event.projectId ?? null,
          event.userId ?? null,
          event.partition,
          event.type,
          event.schemaVersion,
          encodePayload(event.payload),
          event.payloadCompression ?? null,
          event.clientTs,
          event.serverTs,
          event.createdAt,
        ],
      );
    } catch (err) {
      await checkInvariants(event);
      throw err;
    }
    if (changesOf(result) > 0) return true;
    await checkInvariants(event);
    return false;
  }

  async function raiseCursor(next) {
    await run(
      `INSERT INTO app_state(key, value) VALUES('cursor_committed_id', ?)
       ON CONFLICT(key) DO UPDATE SET value = CAST(MAX(CAST(app_state.value AS INTEGER), CAST(excluded.value AS INTEGER)) AS TEXT)`,
      [String(Math.trunc(toInteger(next)))],
    );
  }

  async function readCursor() {
    const rows = await select("SELECT value FROM app_state WHERE key = 'cursor_committed_id'");
    return rows.length ? toInteger(rows[0].value) : 0;
  }

  async function readDrafts() {
    const rows = await select(`SELECT ${BULK_DRAFT_COLUMNS} FROM local_drafts ORDER BY draft_clock ASC, id ASC`);
    return (await withPayloads(rows, 'local_drafts', 'draft_clock')).map(draftFromRow);
  }

  async function readCommitted() {
    const rows = await select(`SELECT ${BULK_COMMITTED_COLUMNS} FROM committed_events ORDER BY committed_id ASC`);
    return (await withPayloads(rows, 'committed_events', 'committed_id')).map(committedFromRow);
  }

  // Positions: the log is the committed events by committed_id, then the
  // drafts by draft_clock, and an event's position is its 1-based place in it,
  // so that a reader of a few partitions numbers them as a reader of the whole
  // log would. Without ranking the whole log:
  //   committed event k:  position = #committed events with committed_id <= k
  //   draft k:            position = #committed events + #drafts with draft_clock <= k
  // Keys are distinct integers, so a table whose row count is max - min + 1
  // holds every key in between ("dense": a history only appended to, or whose
  // drafts were committed from the front) and the rank of key k is
  // k - min + 1. A table with gaps (drafts rejected or committed in the
  // middle, committed ids this client never stored) counts the rows between
  // consecutive picked keys instead (LAG over the picked rows, a rowid range
  // count each): one pass over the rows up to the last picked key, no sort of
  // the log. The partition indexes find a partition's rows; an upTo bound
  // becomes a key bound per table, so rows past it are not read. A latest
  // position is one index seek per partition (its largest key within the
  // bounds), not a pass over the partition's rows.
  // (Subqueries rather than WITH: a statement reads rows only when it starts with SELECT.)
  //
  // Counting a table reads an index entry per row, so the counts are kept
  // (`knownCounts`) and each read checks only both tables' ends (an index
  // lookup each, in the same call and the same state of the file as its
  // rows): the counts stand while the ends are where they were, the draft
  // table's last key exactly as many clocks on as this store has appended
  // drafts since (they take the clocks right after it, else a writer took
  // some or the clocks of deleted drafts were used). Any other write of this
  // store forgets them; so does ends that moved otherwise, and the table is
  // counted again. The store's owner may hand in counts it has just taken
  // (`options.knownLogCounts`), checked the same way.
  const LOG_TABLES = [
    { tag: 'c', table: 'committed_events', key: 'committed_id', columns: BULK_COMMITTED_COLUMNS, fromRow: committedFromRow, source: 'committed' },
    { tag: 'd', table: 'local_drafts', key: 'draft_clock', columns: BULK_DRAFT_COLUMNS, fromRow: draftFromRow, source: 'draft' },
  ];
  const endsOf = ({ tag, table, key }) => `(SELECT MIN(${key}) FROM ${table}) AS ${tag}_min, (SELECT MAX(${key}) FROM ${table}) AS ${tag}_max`;
  const LOG_ENDS = `SELECT ${LOG_TABLES.map(endsOf).join(', ')}`;
  const LOG_FACTS = `SELECT ${LOG_TABLES.map((t) => `(SELECT COUNT(*) FROM ${t.table}) AS ${t.tag}_count, ${endsOf(t)}`).join(', ')}`;

  // {c, d}: each table's {count, min, max} as last counted; `appendedDrafts`
  // drafts added by this store since.
  let knownCounts = null;
  let appendedDrafts = 0;
  const forgetCounts = () => {
    knownCounts = null;
    appendedDrafts = 0;
  };
  // A write of `drafts` appended drafts and nothing else keeps the counts;
  // a failed one, or any other write of the log, forgets them.
  async function appending(drafts, write) {
    try {
      const result = await write();
      if (knownCounts) appendedDrafts += drafts;
      return result;
    } catch (err) {
      forgetCounts();
      throw err;
    }
  }
  async function rewriting(write) {
    try {
      return await write();
    } finally {
      forgetCounts();
    }
  }
  const endsIn = (row, tag) => ({ min: toInteger(row?.[`${tag}_min`]), max: toInteger(row?.[`${tag}_max`]) });

  /** Each log table with its row count, key range, density and the events before it. */
  function tablesOf(counts) {
    let before = 0;
    return LOG_TABLES.map((t) => {
      const { count, min, max } = counts[t.tag];
      const table = { ...t, count, min, max, before, dense: count === 0 || max - min + 1 === count };
      before += count;
      return table;
    });
  }
  function countsOf(row) {
    return Object.fromEntries(LOG_TABLES.map(({ tag }) => [tag, { count: toInteger(row?.[`${tag}_count`]), ...endsIn(row, tag) }]));
  }
  /** The counts as the owner handed them, in this store's shape (ends still to be checked), or null. */
  function handedCounts() {
    const given = typeof options.knownLogCounts === 'function' ? options.knownLogCounts() : undefined;
    if (!given) return null;
    const c = { count: toInteger(given.committedCount), max: toInteger(given.latestCommittedId) };
    const d = { count: toInteger(given.draftCount), max: toInteger(given.latestDraftClock) };
    if (c.count < 0 || d.count < 0 || (c.count === 0) !== (c.max === 0) || (d.count === 0) !== (d.max === 0)) return null;
    return { c, d };
  }
  /** The kept counts with the ends just read, when those ends show they still hold; else null. */
  function countsAt(ends) {
    const kept = knownCounts ?? handedCounts();
    if (!kept) return null;
    const appended = knownCounts ? appendedDrafts : 0;
    const now = { c: endsIn(ends, 'c'), d: endsIn(ends, 'd') };
    const holds = (tag, added) => {
      const was = kept[tag];
      if (now[tag].max !== was.max + added) return false;
      // an empty table's first key is not known before it is written
      if (was.count === 0) return added === 0;
      return was.min === undefined || now[tag].min === was.min;
    };
    if (!holds('c', 0) || !holds('d', appended)) return null;
    knownCounts = {
      c: { ...now.c, count: kept.c.count },
      d: { ...now.d, count: kept.d.count + appended },
    };
    appendedDrafts = 0;
    return knownCounts;
  }
  async function countLog() {
    const [row] = await select(LOG_FACTS);
    knownCounts = countsOf(row);
    appendedDrafts = 0;
    return knownCounts;
  }
  /** The log tables, from the kept counts when the ends still match, else counted. */
  async function logTables() {
    if (knownCounts || handedCounts()) {
      const [ends] = await select(LOG_ENDS);
      const counts = countsAt(ends);
      if (counts) return tablesOf(counts);
    }
    return tablesOf(await countLog());
  }

  /**
   * The largest key of a table whose position is at most `upTo`: undefined
   * when every row is, null when none is.
   */
  async function keyBound(t, upTo) {
    if (!Number.isFinite(upTo)) return undefined;
    const rank = Math.trunc(upTo) - t.before;
    if (rank >= t.count) return undefined;
    if (rank <= 0) return null;
    if (t.dense) return t.min + rank - 1;
    const [row] = await select(`SELECT ${t.key} AS k FROM ${t.table} ORDER BY ${t.key} LIMIT 1 OFFSET ?`, [rank - 1]);
    return row === undefined ? undefined : toInteger(row.k);
  }

  const texts = (list) => (Array.isArray(list) ? [...new Set(list.filter((v) => typeof v === 'string' && v.length > 0))] : []);

  /** The type part of a filter (`types`, or types starting with one of `typePrefixes`), or null. */
  function typeFilter({ types, typePrefixes } = {}) {
    const kinds = texts(types);
    const prefixes = texts(typePrefixes);
    if (kinds.length === 0 && prefixes.length === 0) return null;
    const any = [];
    const args = [];
    if (kinds.length > 0) {
      any.push(`type IN (${kinds.map(() => '?').join(', ')})`);
      args.push(...kinds);
    }
    for (const prefix of prefixes) {
      any.push('substr(type, 1, ?) = ?');
      args.push(prefix.length, prefix);
    }
    return { sql: `(${any.join(' OR ')})`, args };
  }

  /** The WHERE clause and its arguments of a partition/type filter on either table. */
  function rowFilter({ partitions, partitionPrefixes, alsoTypes, types, typePrefixes } = {}) {
    const parts = texts(partitions);
    const extra = texts(alsoTypes);
    const args = [];
    const either = [];
    if (parts.length > 0) {
      either.push(`partition IN (${parts.map(() => '?').join(', ')})`);
      args.push(...parts);
    }
    // A prefix as a key range, so that the partition index finds its rows.
    for (const prefix of texts(partitionPrefixes)) {
      either.push('(partition >= ? AND partition < ?)');
      args.push(prefix, prefix.slice(0, -1) + String.fromCharCode(prefix.charCodeAt(prefix.length - 1) + 1));
    }
    // Rows of the partitions, or of the extra types in any partition.
    if (extra.length > 0) {
      either.push(`type IN (${extra.map(() => '?').join(', ')})`);
      args.push(...extra);
    }
    const where = [either.length > 0 ? `(${either.join(' OR ')})` : '0'];
    const kind = typeFilter({ types, typePrefixes });
    if (kind) {
      where.push(kind.sql);
      args.push(...kind.args);
    }
    return { where: where.join(' AND '), args };
  }

  /** The key bounds as SQL to append to a WHERE clause. */
  function boundsClause(t, bound, low) {
    let sql = '';
    const args = [];
    if (bound !== undefined) {
      sql += ` AND ${t.key} <= ?`;
      args.push(bound);
    }
    if (low !== null) {
      sql += ` AND ${t.key} > ?`;
      args.push(low);
    }
    return { sql, args };
  }

  // The statement that reads a dense table's picked rows (key as `k`) in key
  // order, and the positions of what it answers.
  const denseStatement = (picked) => ({ sql: `SELECT * FROM (${picked.sql}) ORDER BY k`, args: picked.args });
  function denselyRanked(t, rows) {
    for (const row of rows) row.position = t.before + toInteger(row.k) - t.min + 1;
    return rows;
  }

  /**
   * Rows of one table picked by `pick(bounds)` (the SELECT of the rows to
   * rank, with the key as column `k`, within the key bounds given as SQL)
   * that lie within `upTo` and after `after`, in key order, each with its
   * `position`.
   */
  async function rankedRows(t, pick, upTo, after) {
    if (t.count === 0) return [];
    const bound = await keyBound(t, upTo);
    if (bound === null) return [];
    // rows after a position: those past the largest key at or before it
    const low = Number.isFinite(after) ? await keyBound(t, after) : null;
    if (low === undefined) return [];
    const picked = pick(boundsClause(t, bound, low));
    if (t.dense) {
      const { sql, args } = denseStatement(picked);
      return denselyRanked(t, await select(sql, args));
    }
    const rows = await select(
      `SELECT p.*, (SELECT COUNT(*) FROM ${t.table} AS o WHERE o.${t.key} > p.prev AND o.${t.key} <= p.k) AS span
       FROM (SELECT q.*, LAG(q.k, 1, ?) OVER (ORDER BY q.k) AS prev FROM (${picked.sql}) AS q) AS p ORDER BY p.k`,
      [t.min - 1, ...picked.args],
    );
    let rank = 0;
    for (const row of rows) {
      rank += toInteger(row.span);
      row.position = t.before + rank;
      delete row.prev;
      delete row.span;
    }
    return rows;
  }

  /** `pick` of the rows of a partition filter. */
  const rowsPick = (t, filter) => (bounds) => {
    const { where, args } = rowFilter(filter);
    return { sql: `SELECT ${t.key} AS k, ${t.columns} FROM ${t.table} WHERE ${where}${bounds.sql}`, args: [...args, ...bounds.args] };
  };
  // `pick` of each listed partition's largest key (none for a partition
  // without rows), an index seek each; the partitions as a VALUES list,
  // which has no limit on its rows as a compound SELECT has.
  const latestPick = (t, { partitions, types, typePrefixes }) => (bounds) => {
    const parts = texts(partitions);
    if (parts.length === 0) return { sql: 'SELECT NULL AS partition, NULL AS k WHERE 0', args: [] };
    const kind = typeFilter({ types, typePrefixes });
    const latest = `SELECT MAX(${t.key}) FROM ${t.table} WHERE partition = wanted.column1${kind ? ` AND ${kind.sql}` : ''}${bounds.sql}`;
    return {
      sql: `SELECT * FROM (SELECT wanted.column1 AS partition, (${latest}) AS k FROM (VALUES ${parts.map(() => '(?)').join(', ')}) AS wanted) WHERE k IS NOT NULL`,
      args: [...(kind?.args ?? []), ...bounds.args, ...parts],
    };
  };

  async function readPartitionEvents({ partitions, partitionPrefixes, alsoTypes, upTo, after } = {}) {
    const out = [];
    for (const t of await logTables()) {
      const rows = await rankedRows(t, rowsPick(t, { partitions, partitionPrefixes, alsoTypes }), upTo, after);
      for (const row of await withPayloads(rows, t.table, t.key)) {
        out.push({ ...t.fromRow(row), position: row.position, source: t.source });
      }
    }
    return out;
  }

  // Drafts come after every committed event: the later table's answer wins.
  function noteLatest(latest, rows) {
    for (const row of rows) latest[String(row.partition)] = row.position;
  }

  async function readLatestPositions(query = {}, tables) {
    const latest = {};
    for (const t of tables ?? await logTables()) noteLatest(latest, await rankedRows(t, latestPick(t, query), query.upTo));
    return latest;
  }

  // Several latest-position reads in one call beside the ends check, when
  // there are kept counts: each table's key bound is put from its first key
  // as read by the statement itself, and the ends answered in the same state
  // of the file tell whether the counts held and the tables are dense. Else
  // the reads run again, one by one, over the tables as logTables finds them.
  async function readLatestPositionsOf(queries) {
    const handed = knownCounts ? null : handedCounts();
    const kept = knownCounts ? { c: knownCounts.c.count, d: knownCounts.d.count + appendedDrafts } : handed && { c: handed.c.count, d: handed.d.count };
    if (kept && typeof client.batch === 'function') {
      const reads = [];
      let before = 0;
      for (const t of LOG_TABLES) {
        const count = kept[t.tag];
        for (const [i, query] of queries.entries()) {
          const rank = Number.isFinite(query.upTo) ? Math.trunc(query.upTo) - before : Infinity;
          if (count === 0 || rank <= 0) continue;
          const bounds = rank >= count ? { sql: '', args: [] } : { sql: ` AND ${t.key} <= (SELECT MIN(${t.key}) FROM ${t.table}) + ?`, args: [rank - 1] };
          reads.push({ i, tag: t.tag, statement: denseStatement(latestPick(t, query)(bounds)) });
        }
        before += count;
      }
      const answers = await client.batch([{ sql: LOG_ENDS, rows: true }, ...reads.map(({ statement }) => ({ ...statement, rows: true }))], { atomic: true });
      const counts = countsAt(rowsOf(answers[0])[0]);
      const tables = counts && tablesOf(counts);
      if (tables && tables.every((t) => t.dense && t.count === kept[t.tag])) {
        const out = queries.map(() => ({}));
        reads.forEach(({ i, tag }, k) => noteLatest(out[i], denselyRanked(tables.find((t) => t.tag === tag), rowsOf(answers[k + 1]))));
        return out;
      }
    }
    const tables = await logTables();
    // pure reads: asked side by side
    return Promise.all(queries.map((query) => readLatestPositions(query, tables)));
  }

  async function tellViews(events) {
    for (const event of events) await views.onCommittedEvent(clone(event));
  }

  const store = {
    kind: 'libsql',
    async init() {
      await ensureOpen();
    },
    async close() {
      if (closed) return;
      try {
        if (opened) {
          await views.flushMaterializedViews();
          await views.close();
        }
      } finally {
        closed = true;
        if (typeof client.close === 'function') await client.close();
      }
    },
    async loadCursor() {
      await ensureOpen();
      return readCursor();
    },
    async getCursor() {
      await ensureOpen();
      return readCursor();
    },
    async insertDraft(item) {
      await ensureOpen();
      await appending(1, () => insertDraftRow(item));
    },
    async insertDrafts(items) {
      await ensureOpen();
      const list = Array.isArray(items) ? items : [];
      // Encode first so that a bad payload fails before the transaction starts.
      list.forEach((item) => encodePayload(item.payload));
      await appending(list.length, () => transaction(async () => {
        for (const item of list) await insertDraftRow(item);
      }));
    },
    async loadDraftsOrdered() {
      await ensureOpen();
      return readDrafts();
    },
    async listDraftsOrdered() {
      await ensureOpen();
      return readDrafts();
    },
    async applySubmitResult({ result } = {}) {
      await ensureOpen();
      if (!result || typeof result.id !== 'string') return;
      const committedId = committedIdOf(result.committedId);
      if (result.status === 'committed' && !(committedId > 0)) {
        throw syncError(`committed event ${result.id} is invalid: committedId must be a positive integer`, 'invalid_committed_event');
      }
      const inserted = await rewriting(() => transaction(async () => {
        if (result.status === 'committed') {
          const rows = await select(`SELECT ${DRAFT_COLUMNS} FROM local_drafts WHERE id = ?`, [result.id]);
          let event = null;
          if (rows.length > 0) {
            const draft = draftFromRow(rows[0]);
            const candidate = {
              committedId,
              id: draft.id,
              partition: draft.partition,
              type: draft.type,
              schemaVersion: draft.schemaVersion,
              payload: draft.payload,
              payloadCompression: draft.payloadCompression,
              clientTs: draft.clientTs,
              serverTs: toInteger(result.serverTs),
              createdAt: now(),
            };
            assertCommittedEvent(candidate);
            if (await insertCommitted(candidate)) event = candidate;
          }
          await run('DELETE FROM local_drafts WHERE id = ?', [result.id]);
          return event ? [event] : [];
        }
        if (result.status === 'rejected') await run('DELETE FROM local_drafts WHERE id = ?', [result.id]);
        return [];
      }));
      await tellViews(inserted);
    },
    async applyCommittedBatch({ events, nextCursor } = {}) {
      await ensureOpen();
      const list = (Array.isArray(events) ? events : []).map((item) => {
        const e = item !== null && typeof item === 'object' ? item : {};
        const event = {
          committedId: committedIdOf(e.committedId),
          id: e.id,
          projectId: e.projectId ?? undefined,
          userId: e.userId ?? undefined,
          partition: e.partition,
          type: e.type,
          schemaVersion: e.schemaVersion,
          payload: clone(e.payload),
          payloadCompression: e.payloadCompression ?? undefined,
          clientTs: clientTsOf(e),
          serverTs: toInteger(e.serverTs),
          createdAt: Number.isFinite(e.createdAt) ? Math.trunc(e.createdAt) : now(),
        };
        assertCommittedEvent(event);
        return event;
      });
      const inserted = await rewriting(() => transaction(async () => {
        const collected = [];
        for (const event of list) {
          if (await insertCommitted(event)) collected.push(event);
          await run('DELETE FROM local_drafts WHERE id = ?', [event.id]);
        }
        if (nextCursor !== undefined && nextCursor !== null) await raiseCursor(nextCursor);
        return collected;
      }));
      await tellViews(inserted);
    },
    async listCommitted() {
      await ensureOpen();
      return readCommitted();
    },
    async listCommittedAfter(query = {}) {
      await ensureOpen();
      return listCommittedAfterRaw(query);
    },
    /**
     * Events of some partitions (and of the partitions that start with one of
     * `partitionPrefixes`, and, with `alsoTypes`, of those types in any
     * partition), each with its `position` in the whole log, optionally only
     * up to a position and only after one; in log order.
     * @param {{ partitions?: string[], partitionPrefixes?: string[], alsoTypes?: string[], upTo?: number, after?: number }} query
     */
    async listPartitionEvents(query = {}) {
      await ensureOpen();
      return readPartitionEvents(query);
    },
    /**
     * Latest log position of each listed partition, counting only events of
     * `types` or of types starting with one of `typePrefixes` when given.
     * @param {{ partitions: string[], types?: string[], typePrefixes?: string[], upTo?: number }} query
     * @returns {Promise<Record<string, number>>}
     */
    async latestPartitionPositions(query = {}) {
      await ensureOpen();
      return readLatestPositions(query);
    },
    /** `latestPartitionPositions` of each query, over one look at the log's tables. */
    async latestPartitionPositionsOf(queries = []) {
      await ensureOpen();
      return readLatestPositionsOf(queries);
    },
    async loadMaterializedView(args) {
      await ensureOpen();
      return views.loadMaterializedView(args);
    },
    async subscribeMaterializedView(args) {
      await ensureOpen();
      return views.subscribeMaterializedView(args);
    },
    async evictMaterializedView(args) {
      await ensureOpen();
      return views.evictMaterializedView(args);
    },
    async invalidateMaterializedView(args) {
      await ensureOpen();
      return views.invalidateMaterializedView(args);
    },
    async flushMaterializedViews() {
      await ensureOpen();
      return views.flushMaterializedViews();
    },
    _debug: {
      getDrafts: async () => {
        await ensureOpen();
        return readDrafts();
      },
      getCommitted: async () => {
        await ensureOpen();
        return readCommitted();
      },
      getCursor: async () => {
        await ensureOpen();
        return readCursor();
      },
    },
  };
  return store;
}
