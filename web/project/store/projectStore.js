// Project store: the one object per "project.db" through which every read and
// write of a project's database runs. It wraps the sync library's SQL client
// store and adds one serial queue (so the store's multi-statement
// transactions never interleave), busy retries, wrapped view checkpoints that
// carry the history statistics, JSON values under app_state keys, a throttled
// passive WAL checkpoint after writes, and a bootstrap check at open.

import { createLibsqlClientStore } from '../../consortine/libsqlClientStore.js';
import { invoke as hostInvoke } from '../../app/bridge.js';
import { getSharedSqlConnection } from '../../app/host/sharedSqlConnection.js';
import { joinPathWith } from '../../app/host/paths.js';
import { failureText as textOf, isSqliteBusyError, SQLITE_BUSY_RETRY_DELAYS_MS, withSqliteBusyRetry } from '../../app/host/sqliteBusyRetry.js';

export { isSqliteBusyError, SQLITE_BUSY_RETRY_DELAYS_MS, withSqliteBusyRetry };

export const PROJECT_DB_FILE = 'project.db';
export const SQLITE_BUSY_TIMEOUT_MS = 15000;
export const CHECKPOINT_WRAPPER_KEY = '__quillmereCheckpoint';
const WAL_THROTTLE_MS = 10000;
const WAL_RETRY_MS = 10000;
const MAIN_VIEW = 'project_repository_main_state';

const isPlainObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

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

export function wrapCheckpointValue(value, meta) {
  if (isPlainObject(meta) && Object.keys(meta).length > 0) {
    return JSON.stringify({ [CHECKPOINT_WRAPPER_KEY]: { version: 1, value: value === undefined ? null : value, meta } });
  }
  return JSON.stringify(value === undefined ? null : value);
}

export function unwrapCheckpointValue(text) {
  if (typeof text !== 'string' || text.length === 0) return { value: undefined, meta: undefined };
  const parsed = JSON.parse(text);
  const inner = isPlainObject(parsed) ? parsed[CHECKPOINT_WRAPPER_KEY] : undefined;
  if (isPlainObject(inner) && inner.version === 1) return { value: inner.value, meta: isPlainObject(inner.meta) ? inner.meta : undefined };
  return { value: parsed, meta: undefined };
}

const whole = (v) => {
  const n = Number(v);
  return Number.isFinite(n) && n >= 0 ? Math.floor(n) : 0;
};
export const isRepositoryHistoryStatsEqual = (a, b) =>
  ['committedCount', 'latestCommittedId', 'draftCount', 'latestDraftClock'].every((k) => whole(a?.[k]) === whole(b?.[k]));
export const getRepositoryHistoryLength = (s) => whole(s?.committedCount) + whole(s?.draftCount);

const FORMAT_MESSAGES = {
  misordered_bootstrap_draft_event: 'This project stores its draft bootstrap event in the wrong draft position.',
  misordered_bootstrap_committed_event: 'This project stores its bootstrap event in the wrong committed position.',
  multiple_bootstrap_events: 'This project contains multiple bootstrap events.',
  missing_bootstrap_event: 'This project is missing the required bootstrap event.',
};

export class ProjectStoreFormatUnsupportedError extends Error {
  constructor(projectId, reason) {
    super(FORMAT_MESSAGES[reason] ?? 'This project uses an unsupported local history format for this Quillmere Ziroruv build.');
    this.name = 'ProjectStoreFormatUnsupportedError';
    this.code = 'project_store_format_unsupported';
    this.details = { projectId, reason };
  }
}

/** Classifies a history by its bootstrap ("project.create") events. */
export function classifyBootstrapHistory(committed, drafts) {
  const isBoot = (e) => e?.type === 'project.create';
  const inCommitted = committed.map((e, i) => (isBoot(e) ? i : -1)).filter((i) => i >= 0);
  const inDrafts = drafts.map((e, i) => (isBoot(e) ? i : -1)).filter((i) => i >= 0);
  if (committed.length === 0 && drafts.length === 0) return { supported: true, reason: 'history_empty' };
  if (inCommitted.length === 1 && inCommitted[0] === 0 && inDrafts.length === 0) return { supported: true, reason: 'history_valid' };
  if (inDrafts.length === 1 && inDrafts[0] === 0 && inCommitted.length === 0) return { supported: true, reason: 'history_valid' };
  if (inCommitted.length > 1 || inDrafts.length > 1 || (inCommitted.length > 0 && inDrafts.length > 0)) return { supported: false, reason: 'multiple_bootstrap_events' };
  if (inCommitted.length === 1) return { supported: false, reason: 'misordered_bootstrap_committed_event' };
  if (inDrafts.length === 1) return { supported: false, reason: 'misordered_bootstrap_draft_event' };
  return { supported: false, reason: 'missing_bootstrap_event' };
}

// Database path -> pending or finished open of its store.
const cache = new Map();
// Project path -> its joined database path. Opens and closes of one project
// wait on the same join, so they reach the cache in the order they were called.
const joins = new Map();

function databasePathOf(invoke, projectPath) {
  let joined = joins.get(projectPath);
  if (!joined) {
    joined = Promise.resolve()
      .then(() => joinPathWith(invoke, projectPath, PROJECT_DB_FILE))
      .then((p) => {
        if (typeof p !== 'string' || p === '') throw new Error(`could not join a database path for ${projectPath}`);
        return p;
      });
    joins.set(projectPath, joined);
    joined.catch(() => joins.delete(projectPath));
  }
  return joined;
}

/**
 * @param {{ invoke?: Function, projectPath: string, projectId?: string, materializedViews?: any[], logger?: Console }} options
 *   `invoke` is the host bridge's invoke(cmd, args) (the page's own by default).
 */
export function openProjectStore(options) {
  const invoke = options.invoke ?? hostInvoke;
  return databasePathOf(invoke, options.projectPath).then((dbPath) => {
    if (cache.has(dbPath)) return cache.get(dbPath);
    const pending = openStore({ ...options, invoke, dbPath, ownsEntry: () => cache.get(dbPath) === pending });
    cache.set(dbPath, pending);
    return pending;
  });
}

export async function closeProjectStore({ projectPath, invoke = hostInvoke } = {}) {
  if (!projectPath) return;
  let dbPath;
  try {
    dbPath = await databasePathOf(invoke, projectPath);
  } catch {
    return;
  }
  const pending = cache.get(dbPath);
  cache.delete(dbPath);
  if (!pending) return;
  try {
    const store = await pending;
    await store.close();
  } catch {
    // ignored: the store is gone either way
  }
}

async function openStore({ invoke, projectId, materializedViews = [], dbPath, ownsEntry, logger = console }) {
  const sql = getSharedSqlConnection({ dbPath: `sqlite:${dbPath}`, busyTimeoutMs: SQLITE_BUSY_TIMEOUT_MS, invoke });
  await sql.init();

  const adapter = {
    async execute({ sql: text, args }) {
      const values = (args ?? []).map((a) => bytesOfArgument(a) ?? a);
      const head = String(text).trim().toUpperCase();
      if (head.startsWith('SELECT') || head.startsWith('PRAGMA')) {
        const result = await withSqliteBusyRetry(() => sql.select(text, values));
        const rows = result.map((row) => {
          const out = {};
          for (const [k, v] of Object.entries(row)) out[k] = Array.isArray(v) && v.every(isByte) ? Uint8Array.from(v) : v;
          return out;
        });
        return { rows, columns: [], rowsAffected: 0 };
      }
      const isCommit = /^COMMIT\b/.test(head);
      const result = await withSqliteBusyRetry(() => sql.execute(text, values), {
        shouldRecoverError: (e) => isCommit && textOf(e).toLowerCase().includes('no transaction is active'),
        recoverValue: { rowsAffected: 0 },
      });
      return { rows: [], columns: [], rowsAffected: result.rowsAffected ?? result.changes ?? 0 };
    },
  };

  let chain = Promise.resolve();
  const queue = (task) => {
    const run = chain.then(task, task);
    chain = run.then(
      () => {},
      () => {},
    );
    return run;
  };

  let closed = false;
  let dirty = false;
  let retryTimer = null;
  // Trailing-only throttle of write ticks: the first tick after a quiet
  // period opens a window; when a window ends with ticks in it, one flush
  // runs and the next window opens at once.
  let windowTimer = null;
  let ticked = false;
  const openWindow = () => {
    windowTimer = setTimeout(() => {
      windowTimer = null;
      if (!ticked || closed) return;
      ticked = false;
      queue(flushWal).catch((err) => logger.warn('Failed to checkpoint SQLite WAL:', err));
      openWindow();
    }, WAL_THROTTLE_MS);
  };
  const tick = () => {
    ticked = true;
    if (!windowTimer) openWindow();
  };
  const stopTicks = () => {
    if (windowTimer) clearTimeout(windowTimer);
    windowTimer = null;
  };
  const cancelRetry = () => {
    if (retryTimer) clearTimeout(retryTimer);
    retryTimer = null;
  };

  async function walCheckpoint(mode) {
    const m = ['PASSIVE', 'TRUNCATE', 'RESTART'].includes(mode) ? mode : 'PASSIVE';
    let rows;
    try {
      rows = await sql.select(`PRAGMA wal_checkpoint(${m})`);
    } catch (err) {
      if (isSqliteBusyError(err)) return false;
      throw err;
    }
    if (!rows || rows.length === 0) return true;
    const [busy, log, done] = Object.values(rows[0]).map(Number);
    if (busy > 0) return false;
    if (Number.isInteger(log) && log >= 0 && Number.isInteger(done) && done >= 0) return log === done;
    return true;
  }

  async function flushWal() {
    if (closed || !dirty) {
      cancelRetry();
      return;
    }
    const complete = await walCheckpoint('PASSIVE');
    if (complete) {
      dirty = false;
      cancelRetry();
      return;
    }
    if (!closed && dirty && !retryTimer) {
      retryTimer = setTimeout(() => {
        retryTimer = null;
        queue(flushWal).catch((err) => logger.warn('Failed to retry SQLite WAL checkpoint:', err));
      }, WAL_RETRY_MS);
    }
  }

  const markDirty = () => {
    dirty = true;
    cancelRetry();
    tick();
  };
  const write = (task) =>
    queue(async () => {
      const result = await task();
      markDirty();
      return result;
    });
  const read = (task) => queue(task);

  const client = createLibsqlClientStore(adapter, {
    materializedViews,
    applyPragmas: true,
    journalMode: 'WAL',
    synchronous: 'FULL',
    busyTimeoutMs: SQLITE_BUSY_TIMEOUT_MS,
  });
  await queue(() => client.init());

  async function historyStats() {
    const [c] = (await adapter.execute({ sql: 'SELECT COUNT(*) AS committedCount, COALESCE(MAX(committed_id), 0) AS latestCommittedId FROM committed_events' })).rows;
    const [d] = (await adapter.execute({ sql: 'SELECT COUNT(*) AS draftCount, COALESCE(MAX(draft_clock), 0) AS latestDraftClock FROM local_drafts' })).rows;
    return {
      committedCount: whole(c?.committedCount),
      latestCommittedId: whole(c?.latestCommittedId),
      draftCount: whole(d?.draftCount),
      latestDraftClock: whole(d?.latestDraftClock),
    };
  }

  function checkpointRecord(row, partition) {
    const { value, meta } = unwrapCheckpointValue(row.value);
    const record = {
      partition: partition ?? row.partition,
      viewVersion: String(row.view_version),
      lastCommittedId: Number.isFinite(Number(row.last_committed_id)) ? Number(row.last_committed_id) : 0,
      value,
      updatedAt: Number.isFinite(Number(row.updated_at)) ? Number(row.updated_at) : 0,
    };
    if (meta) record.meta = meta;
    return record;
  }

  async function loadCheckpointRaw({ viewName, partition }) {
    const { rows } = await adapter.execute({
      sql: 'SELECT view_version, last_committed_id, value, updated_at FROM materialized_view_state WHERE view_name = $1 AND partition = $2',
      args: [viewName, partition],
    });
    return rows.length ? checkpointRecord(rows[0], partition) : undefined;
  }

  // Bootstrap check.
  await queue(async () => {
    const committed = [];
    let since = 0;
    for (;;) {
      const page = await client.listCommittedAfter({ sinceCommittedId: since, limit: 500 });
      committed.push(...page);
      if (page.length < 500 || page.length === 0) break;
      since = page[page.length - 1].committedId;
    }
    const drafts = await client.listDraftsOrdered();
    const stats = await historyStats();
    let { supported, reason } = classifyBootstrapHistory(committed, drafts);
    if (reason === 'missing_bootstrap_event' && committed.length === 0 && drafts.length > 0) {
      const cp = await loadCheckpointRaw({ viewName: MAIN_VIEW, partition: 'm' });
      const current =
        cp &&
        cp.viewVersion === '1' &&
        Number.isFinite(cp.lastCommittedId) &&
        (isPlainObject(cp.meta?.historyStats)
          ? isRepositoryHistoryStatsEqual(cp.meta.historyStats, stats)
          : Math.max(0, Math.floor(cp.lastCommittedId)) === getRepositoryHistoryLength(stats));
      if (current) {
        supported = true;
        reason = 'history_valid_from_current_main_checkpoint';
      }
    }
    if (!supported) {
      logger.warn('Unsupported project bootstrap history', { projectId, reason, committedEventCountBefore: committed.length, draftEventCountBefore: drafts.length });
      throw new ProjectStoreFormatUnsupportedError(projectId, reason);
    }
  }).catch(async (err) => {
    stopTicks();
    await sql.close().catch(() => {});
    throw err;
  });

  const store = {
    dbPath,
    projectId,
    init: () => read(() => client.init()),
    loadCursor: () => read(() => client.loadCursor()),
    getCursor: () => read(() => client.getCursor()),
    insertDraft: (draft) => write(() => client.insertDraft(draft)),
    insertDrafts: (drafts) =>
      write(async () => {
        for (const d of drafts ?? []) if (d) await client.insertDraft(d);
      }),
    loadDraftsOrdered: () => read(() => client.loadDraftsOrdered()),
    listDraftsOrdered: () => read(() => client.listDraftsOrdered()),
    listCommitted: () => read(() => client.listCommitted()),
    listCommittedAfter: (q) => read(() => client.listCommittedAfter(q)),
    applySubmitResult: (a) => write(() => client.applySubmitResult(a)),
    applyCommittedBatch: (a) => write(() => client.applyCommittedBatch(a)),
    loadMaterializedView: (a) => read(() => client.loadMaterializedView(a)),
    evictMaterializedView: (a) => read(() => client.evictMaterializedView(a)),
    invalidateMaterializedView: (a) => read(() => client.invalidateMaterializedView(a)),
    subscribeMaterializedView: (a) => client.subscribeMaterializedView(a),
    flushMaterializedViews: () =>
      read(async () => {
        await client.flushMaterializedViews();
        if (dirty) await flushWal();
      }),
    clearEvents: () =>
      write(async () => {
        await adapter.execute({ sql: 'DELETE FROM committed_events' });
        await adapter.execute({ sql: 'DELETE FROM local_drafts' });
      }),
    loadMaterializedViewCheckpoint: (q) => read(() => loadCheckpointRaw(q)),
    loadMaterializedViewCheckpoints: ({ viewName, partitions } = {}) =>
      read(async () => {
        const list = (partitions ?? []).filter((p) => typeof p === 'string' && p.length > 0);
        if (list.length === 0) return [];
        const marks = list.map((_, i) => `$${i + 2}`).join(', ');
        const { rows } = await adapter.execute({
          sql: `SELECT partition, view_version, last_committed_id, value, updated_at FROM materialized_view_state WHERE view_name = $1 AND partition IN (${marks})`,
          args: [viewName, ...list],
        });
        return rows.map((r) => checkpointRecord(r));
      }),
    saveMaterializedViewCheckpoint: ({ viewName, partition, viewVersion, lastCommittedId, value, meta, updatedAt }) =>
      write(async () => {
        const stored = { ...(isPlainObject(meta) ? structuredClone(meta) : {}), historyStats: await historyStats() };
        await adapter.execute({
          sql: 'INSERT OR REPLACE INTO materialized_view_state (view_name, partition, view_version, last_committed_id, value, updated_at) VALUES ($1, $2, $3, $4, $5, $6)',
          args: [viewName, partition, String(viewVersion), lastCommittedId, wrapCheckpointValue(value, stored), Number.isFinite(updatedAt) ? updatedAt : Date.now()],
        });
      }),
    deleteMaterializedViewCheckpoint: ({ viewName, partition }) =>
      write(() => adapter.execute({ sql: 'DELETE FROM materialized_view_state WHERE view_name = $1 AND partition = $2', args: [viewName, partition] })),
    clearMaterializedViewCheckpoints: () => write(() => adapter.execute({ sql: 'DELETE FROM materialized_view_state' })),
    app: {
      get: (key) =>
        read(async () => {
          const { rows } = await adapter.execute({ sql: 'SELECT value FROM app_state WHERE key = $1', args: [key] });
          const text = rows[0]?.value;
          if (typeof text !== 'string' || text.length === 0) return undefined;
          try {
            return JSON.parse(text);
          } catch {
            return text;
          }
        }),
      set: (key, value) =>
        write(() => adapter.execute({ sql: 'INSERT OR REPLACE INTO app_state (key, value) VALUES ($1, $2)', args: [key, JSON.stringify(value ?? null)] })),
      remove: (key) => write(() => adapter.execute({ sql: 'DELETE FROM app_state WHERE key = $1', args: [key] })),
    },
    getRepositoryHistoryStats: () => read(historyStats),
    isRepositoryHistoryStatsEqual,
    getRepositoryHistoryLength,
    async close() {
      if (closed) return;
      if (ownsEntry()) cache.delete(dbPath);
      closed = true;
      cancelRetry();
      stopTicks();
      await queue(async () => {
        await client.flushMaterializedViews();
        const complete = await walCheckpoint('TRUNCATE').catch(() => false);
        if (!complete) logger.warn('SQLite WAL truncate checkpoint did not complete', { dbPath, projectId });
      });
      await sql.close();
    },
  };
  return store;
}
