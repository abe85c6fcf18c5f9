// Project store: the one object per "project.db" through which every read and
// write of a project's database runs. It wraps the sync library's SQL client
// store and adds one serial queue (so the store's multi-statement
// transactions never interleave), busy retries, wrapped view checkpoints that
// carry the history statistics, JSON values under app_state keys, a throttled
// passive WAL checkpoint after writes, and a bootstrap check at open.

import { isPlainObject } from '../../values/values.js';
import { createLibsqlClientStore } from '../../consortine/libsqlClientStore.js';
import { invoke as hostInvoke } from '../../host/bridge.js';
import { getSharedSqlConnection } from '../../host/sharedSqlConnection.js';
import { bytesOfArgument, createSqlClient } from '../../host/sqlClient.js';
import { joinPathWith } from '../../host/paths.js';
import { isSqliteBusyError, SQLITE_BUSY_RETRY_DELAYS_MS, withSqliteBusyRetry } from '../../host/sqliteBusyRetry.js';
import { PROJECT_INFO_KEY } from '../metadata/projectInfo.js';

export { bytesOfArgument, isSqliteBusyError, SQLITE_BUSY_RETRY_DELAYS_MS, withSqliteBusyRetry };

export const PROJECT_DB_FILE = 'project.db';
export const SQLITE_BUSY_TIMEOUT_MS = 15000;
export const CHECKPOINT_WRAPPER_KEY = '__quillmereCheckpoint';
const WAL_THROTTLE_MS = 10000;
const WAL_RETRY_MS = 10000;
const MAIN_VIEW = 'project_repository_main_state';
const MAIN_PARTITION = 'm';
const BOOTSTRAP_TYPE = 'project.create';
// The app_state keys an open reads (format version, projection gap, info).
const OPEN_APP_KEYS = ['creatorVersion', 'projectorGap', PROJECT_INFO_KEY];
const APP_VALUE_SQL = 'SELECT value FROM app_state WHERE key = $1';
const CHECKPOINT_ROW_SQL = 'SELECT view_version, last_committed_id, value, updated_at FROM materialized_view_state WHERE view_name = $1 AND partition = $2';
const LATEST_POSITIONS_SQL =
  'SELECT (SELECT COALESCE(MAX(committed_id), 0) FROM committed_events) AS latestCommittedId, (SELECT COALESCE(MAX(draft_clock), 0) FROM local_drafts) AS latestDraftClock';
// Counts and latest positions of both tables, in one statement (one state of
// the file), each count alone in its subquery: a bare COUNT(*) counts the
// pages of the smallest index instead of stepping through every row.
const HISTORY_STATS_SQL = `SELECT
  (SELECT COUNT(*) FROM committed_events) AS committedCount, (SELECT COALESCE(MAX(committed_id), 0) FROM committed_events) AS latestCommittedId,
  (SELECT COUNT(*) FROM local_drafts) AS draftCount, (SELECT COALESCE(MAX(draft_clock), 0) FROM local_drafts) AS latestDraftClock`;
// The open's reads: the very statements the reads would send one by one.
const OPEN_READ_STATEMENTS = [
  ...OPEN_APP_KEYS.map((key) => ({ sql: APP_VALUE_SQL, args: [key], rows: true })),
  { sql: CHECKPOINT_ROW_SQL, args: [MAIN_VIEW, MAIN_PARTITION], rows: true },
  { sql: LATEST_POSITIONS_SQL, rows: true },
];


const WRAPPED_PREFIX = `{${JSON.stringify(CHECKPOINT_WRAPPER_KEY)}:{"version":1,"value":`;
const META_MARK = ',"meta":';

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
  invalid_bootstrap_event: 'This project stores a bootstrap event that this Quillmere Ziroruv build cannot read.',
};

export class ProjectStoreFormatUnsupportedError extends Error {
  constructor(projectId, reason) {
    super(FORMAT_MESSAGES[reason] ?? 'This project uses an unsupported local history format for this Quillmere Ziroruv build.');
    this.name = 'ProjectStoreFormatUnsupportedError';
    this.code = 'project_store_format_unsupported';
    this.details = { projectId, reason };
  }
}

/**
 * Classifies a history by its bootstrap ("project.create") events, from the
 * ids of at most two bootstrap events per table and of each table's first row.
 */
export function classifyBootstrapRows({ committedBoot, draftBoot, firstCommitted, firstDraft }) {
  if (firstCommitted === undefined && firstDraft === undefined) return { supported: true, reason: 'history_empty' };
  const c = committedBoot.length;
  const d = draftBoot.length;
  if (c === 1 && committedBoot[0] === firstCommitted && d === 0) return { supported: true, reason: 'history_valid' };
  if (d === 1 && draftBoot[0] === firstDraft && c === 0) return { supported: true, reason: 'history_valid' };
  if (c > 1 || d > 1 || (c > 0 && d > 0)) return { supported: false, reason: 'multiple_bootstrap_events' };
  if (c === 1) return { supported: false, reason: 'misordered_bootstrap_committed_event' };
  if (d === 1) return { supported: false, reason: 'misordered_bootstrap_draft_event' };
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

  const adapter = createSqlClient(sql);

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
  // The open's reads, answered together: the first read of the format
  // version, the projection gap, the project info, the main checkpoint or
  // the history statistics on this store fetches all of them in one atomic
  // batch (fetchOpenReads), so that they see one state of the file, and each
  // is then answered once from it. Any other call through the store ends
  // them (so no answer outlives the open that asked for it), as does a failed
  // fetch, whose error is the asking read's. undefined: not fetched yet;
  // null: over.
  let openReads;
  const endOpenReads = () => {
    openReads = null;
  };
  // The checkpoint rows the last search of checkpoint texts found, by view
  // and partition: its caller goes on to load the scene it found, which then
  // takes its row from here (once) instead of reading it again. Any write
  // through this store drops them.
  let foundRows = new Map();
  const dropFound = () => {
    foundRows = new Map();
  };
  const takeFound = (viewName, partition) => {
    const key = textKey(viewName, partition);
    const row = foundRows.get(key);
    foundRows.delete(key);
    return row ? [row] : undefined;
  };
  // `drafts`: how many drafts the task adds, and nothing else, when it
  // succeeds (the counts are then kept, see historyStats); any other write,
  // or a failed one, forgets them.
  const write = (task, { drafts } = {}) =>
    queue(async () => {
      endOpenReads();
      dropFound();
      let added;
      try {
        const result = await task();
        added = drafts;
        return result;
      } finally {
        if (Number.isInteger(added) && added >= 0) addedDrafts += added;
        else forgetStats();
        markDirty();
      }
    });
  const read = (task) =>
    queue(() => {
      endOpenReads();
      return task();
    });
  // Checkpoint rows are not history: the counts stay valid.
  const checkpointWrite = (task) =>
    queue(async () => {
      endOpenReads();
      dropFound();
      const result = await task();
      if (result !== false) markDirty();
      return result;
    });

  // The counts scan the whole history, so they are kept until this store
  // writes to the history again, other than by adding drafts: those it counts
  // itself (`addedDrafts` since `knownStats`). A cached answer is still
  // checked against the two latest positions (an index lookup each), which
  // any other writer of the file moves when it adds a draft or an event: the
  // committed one must not have moved, and the draft clock must stand exactly
  // as many clocks past the known one as this store has added drafts (they
  // take the clocks right after it unless another writer took some, or the
  // clocks of deleted drafts were already used). Else the history is counted.
  let knownStats = null;
  let addedDrafts = 0;
  // The open's count, asked for but not yet answered (see the bootstrap check).
  let pendingCount = null;
  const forgetStats = () => {
    knownStats = null;
    addedDrafts = 0;
    pendingCount = null;
  };
  const positionsOf = (r) => ({ latestCommittedId: whole(r?.latestCommittedId), latestDraftClock: whole(r?.latestDraftClock) });
  async function latestPositions() {
    return positionsOf((await adapter.execute({ sql: LATEST_POSITIONS_SQL })).rows[0]);
  }
  const statsOf = (r) => ({
    committedCount: whole(r?.committedCount),
    latestCommittedId: whole(r?.latestCommittedId),
    draftCount: whole(r?.draftCount),
    latestDraftClock: whole(r?.latestDraftClock),
  });
  async function countHistory() {
    return statsOf((await adapter.execute({ sql: HISTORY_STATS_SQL })).rows[0]);
  }
  // Sends the count and returns at once; its answer becomes the known
  // statistics. A write queued meanwhile runs after it on the connection,
  // and when it ends forgets them or adds its own drafts to them. A failure
  // is left to the next asker, who counts again.
  function startCount() {
    const counting = adapter.execute({ sql: HISTORY_STATS_SQL }).then(({ rows }) => {
      const stats = statsOf(rows[0]);
      knownStats = stats;
      addedDrafts = 0;
      return stats;
    });
    counting.catch(() => {});
    pendingCount = counting;
    return counting;
  }
  // `latest`: the latest positions when they have just been read.
  async function historyStats(latest) {
    if (pendingCount) await pendingCount.catch(() => {});
    pendingCount = null;
    if (knownStats) {
      latest ??= await latestPositions();
      if (latest.latestCommittedId === knownStats.latestCommittedId && latest.latestDraftClock === knownStats.latestDraftClock + addedDrafts) {
        knownStats = { ...knownStats, draftCount: knownStats.draftCount + addedDrafts, latestDraftClock: latest.latestDraftClock };
        addedDrafts = 0;
        return { ...knownStats };
      }
    }
    knownStats = await countHistory();
    addedDrafts = 0;
    return { ...knownStats };
  }

  const client = createLibsqlClientStore(adapter, {
    materializedViews,
    applyPragmas: true,
    journalMode: 'WAL',
    synchronous: 'FULL',
    busyTimeoutMs: SQLITE_BUSY_TIMEOUT_MS,
    // the counts this store keeps, with its own drafts since: the client
    // store's partition reads check them against the log's ends instead of
    // counting the log again
    knownLogCounts: () => (knownStats
      ? { ...knownStats, draftCount: knownStats.draftCount + addedDrafts, latestDraftClock: knownStats.latestDraftClock + addedDrafts }
      : undefined),
  });
  await queue(() => client.init());

  // Checkpoint texts as this store last read or wrote them, by view and
  // partition: writing the very same text again (an unchanged view flushed at
  // every open) is skipped. Every delete through this store forgets them.
  const storedTexts = new Map();
  const textKey = (viewName, partition) => `${viewName}\u0000${partition}`;
  const rememberText = (viewName, partition, row) =>
    storedTexts.set(textKey(viewName, partition), { version: String(row.view_version), position: Number(row.last_committed_id), text: String(row.value) });
  const forgetTexts = () => storedTexts.clear();

  // A stored value that is not JSON reads as no checkpoint: the row is deleted
  // so that the view is rebuilt from the history instead of failing the open.
  async function checkpointRecordOrDrop(viewName, row, partition, { quiet = false } = {}) {
    try {
      return checkpointRecord(row, partition);
    } catch (err) {
      if (!(err instanceof SyntaxError)) throw err;
      const where = partition ?? row.partition;
      if (quiet) return undefined;
      logger.warn('Dropping unreadable view checkpoint', { viewName, partition: where, message: err.message });
      forgetTexts();
      await adapter.execute({ sql: 'DELETE FROM materialized_view_state WHERE view_name = $1 AND partition = $2', args: [viewName, where] });
      return undefined;
    }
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

  // `rows`: the checkpoint's row (or none) when it has just been read.
  async function loadCheckpointRaw({ viewName, partition }, options, rows) {
    rows ??= (await adapter.execute({ sql: CHECKPOINT_ROW_SQL, args: [viewName, partition] })).rows;
    if (rows.length === 0) return undefined;
    const record = await checkpointRecordOrDrop(viewName, rows[0], partition, options);
    if (record) rememberText(viewName, partition, rows[0]);
    return record;
  }

  // Bootstrap check: only the bootstrap rows (two at most tell "more than one")
  // and each table's first row are read, not the whole history, in one
  // statement. It goes in the same atomic batch as the open's reads (one round
  // trip less, one state of the file for both); should that batch fail, the
  // check runs alone and the reads are left to their askers.
  // The counts, which read an index entry per event and so grow with the
  // history, are sent right after and awaited only by whoever asks for the
  // statistics: the host counts while the open parses and checks the
  // checkpoint. A checkpoint is still trusted only when its statistics equal
  // these counts, taken after the checkpoint was read.
  await queue(async () => {
    const boot = (table, order, offset) => `(SELECT id FROM ${table} WHERE type = $1 ORDER BY ${order} LIMIT 1 OFFSET ${offset})`;
    const first = (table, order) => `(SELECT id FROM ${table} ORDER BY ${order} LIMIT 1)`;
    const bootstrap = {
      sql: `SELECT
        ${boot('committed_events', 'committed_id ASC', 0)} AS committedBoot1, ${boot('committed_events', 'committed_id ASC', 1)} AS committedBoot2,
        ${boot('local_drafts', 'draft_clock ASC, id ASC', 0)} AS draftBoot1, ${boot('local_drafts', 'draft_clock ASC, id ASC', 1)} AS draftBoot2,
        ${first('committed_events', 'committed_id ASC')} AS firstCommitted, ${first('local_drafts', 'draft_clock ASC, id ASC')} AS firstDraft`,
      args: [BOOTSTRAP_TYPE],
    };
    let row;
    try {
      const [found, ...reads] = await adapter.batch([{ ...bootstrap, rows: true }, ...OPEN_READ_STATEMENTS]);
      [row] = found.rows;
      openReads = openAnswersOf(reads);
    } catch {
      // Runs alone, so its own failure is the open's; the reads wait for their askers.
      [row] = (await adapter.execute(bootstrap)).rows;
    }
    const present = (...ids) => ids.filter((id) => id !== null && id !== undefined);
    const committedBoot = present(row?.committedBoot1, row?.committedBoot2);
    const draftBoot = present(row?.draftBoot1, row?.draftBoot2);
    const firstCommitted = row?.firstCommitted ?? undefined;
    const firstDraft = row?.firstDraft ?? undefined;
    const counting = startCount();
    let { supported, reason } = classifyBootstrapRows({ committedBoot, draftBoot, firstCommitted, firstDraft });
    // Only a history that is not supported as it stands waits for its counts here.
    const stats = supported ? undefined : await counting;
    if (reason === 'missing_bootstrap_event' && firstCommitted === undefined && firstDraft !== undefined) {
      const cp = await loadCheckpointRaw({ viewName: MAIN_VIEW, partition: 'm' }, { quiet: true });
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
      logger.warn('Unsupported project bootstrap history', { projectId, reason, committedEventCountBefore: stats.committedCount, draftEventCountBefore: stats.draftCount });
      throw new ProjectStoreFormatUnsupportedError(projectId, reason);
    }
  }).catch(async (err) => {
    stopTicks();
    await sql.close().catch(() => {});
    throw err;
  });

  async function fetchOpenReads() {
    return openAnswersOf(await adapter.batch(OPEN_READ_STATEMENTS));
  }
  function openAnswersOf(found) {
    const answers = new Map(OPEN_APP_KEYS.map((key, i) => [`app:${key}`, found[i].rows[0]?.value]));
    answers.set('checkpoint', found[OPEN_APP_KEYS.length].rows);
    answers.set('latest', positionsOf(found[OPEN_APP_KEYS.length + 1].rows[0]));
    return answers;
  }
  // Runs `answer` with the open's answer `name` (taken once), else `answer()` alone.
  const openRead = (name, answer) =>
    queue(async () => {
      if (openReads === undefined) {
        openReads = null;
        openReads = await fetchOpenReads();
      }
      if (!openReads?.has(name)) {
        endOpenReads();
        return answer();
      }
      const value = openReads.get(name);
      openReads.delete(name);
      return answer(value, true);
    });
  const isMainCheckpoint = (q) => q?.viewName === MAIN_VIEW && q?.partition === MAIN_PARTITION;

  function appValue(text) {
    if (typeof text !== 'string' || text.length === 0) return undefined;
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  }
  async function readAppValue(key) {
    const { rows } = await adapter.execute({ sql: APP_VALUE_SQL, args: [key] });
    return appValue(rows[0]?.value);
  }

  const store = {
    dbPath,
    projectId,
    init: () => read(() => client.init()),
    loadCursor: () => read(() => client.loadCursor()),
    getCursor: () => read(() => client.getCursor()),
    insertDraft: (draft) => write(() => client.insertDraft(draft), { drafts: 1 }),
    // One transaction: a list is written whole or not at all.
    insertDrafts: (drafts) => {
      const list = (drafts ?? []).filter(Boolean);
      return write(async () => {
        if (list.length > 0) await client.insertDrafts(list);
      }, { drafts: list.length });
    },
    loadDraftsOrdered: () => read(() => client.loadDraftsOrdered()),
    listDraftsOrdered: () => read(() => client.listDraftsOrdered()),
    listCommitted: () => read(() => client.listCommitted()),
    listCommittedAfter: (q) => read(() => client.listCommittedAfter(q)),
    listPartitionEvents: (q) => read(() => client.listPartitionEvents(q)),
    latestPartitionPositions: (q) => read(() => client.latestPartitionPositions(q)),
    latestPartitionPositionsOf: (queries) => read(async () => (typeof client.latestPartitionPositionsOf === 'function'
      ? client.latestPartitionPositionsOf(queries)
      : Promise.all((queries ?? []).map((q) => client.latestPartitionPositions(q))))),
    applySubmitResult: (a) => write(() => client.applySubmitResult(a)),
    applyCommittedBatch: (a) => write(() => client.applyCommittedBatch(a)),
    loadMaterializedView: (a) => read(() => client.loadMaterializedView(a)),
    // the client store's own views write their checkpoints themselves
    evictMaterializedView: (a) => read(() => (dropFound(), client.evictMaterializedView(a))),
    invalidateMaterializedView: (a) => read(() => (dropFound(), client.invalidateMaterializedView(a))),
    subscribeMaterializedView: (a) => client.subscribeMaterializedView(a),
    flushMaterializedViews: () =>
      read(async () => {
        dropFound();
        await client.flushMaterializedViews();
        if (dirty) await flushWal();
      }),
    clearEvents: () =>
      write(async () => {
        await adapter.execute({ sql: 'DELETE FROM committed_events' });
        await adapter.execute({ sql: 'DELETE FROM local_drafts' });
      }),
    loadMaterializedViewCheckpoint: (q) =>
      isMainCheckpoint(q)
        ? openRead('checkpoint', (rows) => loadCheckpointRaw(q, undefined, rows))
        : read(() => loadCheckpointRaw(q, undefined, takeFound(q?.viewName, q?.partition))),
    /** Partitions of a view whose stored checkpoint text holds `text` (a bound value, searched by SQLite). */
    findMaterializedViewPartitionsHolding: ({ viewName, text } = {}) =>
      read(async () => {
        dropFound();
        if (typeof text !== 'string' || text.length === 0) return [];
        const { rows } = await adapter.execute({
          sql: 'SELECT partition, view_version, last_committed_id, value, updated_at FROM materialized_view_state WHERE view_name = $1 AND instr(value, $2) > 0',
          args: [viewName, text],
        });
        foundRows = new Map(rows.map((r) => [textKey(viewName, r.partition), r]));
        return rows.map((r) => String(r.partition));
      }),
    loadMaterializedViewCheckpoints: ({ viewName, partitions } = {}) =>
      read(async () => {
        const list = (partitions ?? []).filter((p) => typeof p === 'string' && p.length > 0);
        if (list.length === 0) return [];
        const marks = list.map((_, i) => `$${i + 2}`).join(', ');
        const { rows } = await adapter.execute({
          sql: `SELECT partition, view_version, last_committed_id, value, updated_at FROM materialized_view_state WHERE view_name = $1 AND partition IN (${marks})`,
          args: [viewName, ...list],
        });
        const records = [];
        for (const r of rows) {
          const record = await checkpointRecordOrDrop(viewName, r);
          if (record) {
            rememberText(viewName, record.partition, r);
            records.push(record);
          }
        }
        return records;
      }),
    saveMaterializedViewCheckpoint: ({ viewName, partition, viewVersion, lastCommittedId, value, meta, updatedAt }) =>
      checkpointWrite(async () => {
        const stored = { ...(isPlainObject(meta) ? structuredClone(meta) : {}), historyStats: await historyStats() };
        const row = { view_version: String(viewVersion), last_committed_id: lastCommittedId, value: wrapCheckpointValue(value, stored) };
        const known = storedTexts.get(textKey(viewName, partition));
        if (known && known.version === row.view_version && known.position === Number(row.last_committed_id) && known.text === row.value) return false;
        storedTexts.delete(textKey(viewName, partition));
        await adapter.execute({
          sql: 'INSERT OR REPLACE INTO materialized_view_state (view_name, partition, view_version, last_committed_id, value, updated_at) VALUES ($1, $2, $3, $4, $5, $6)',
          args: [viewName, partition, row.view_version, lastCommittedId, row.value, Number.isFinite(updatedAt) ? updatedAt : Date.now()],
        });
        rememberText(viewName, partition, row);
        return true;
      }),
    // Several checkpoints in one bridge call (one transaction); rows that
    // would not change are left out, as a single save leaves them.
    saveMaterializedViewCheckpoints: (list) =>
      checkpointWrite(async () => {
        const stats = await historyStats();
        const rows = [];
        for (const { viewName, partition, viewVersion, lastCommittedId, value, meta, updatedAt } of list ?? []) {
          const stored = { ...(isPlainObject(meta) ? structuredClone(meta) : {}), historyStats: stats };
          const row = { view_version: String(viewVersion), last_committed_id: lastCommittedId, value: wrapCheckpointValue(value, stored) };
          const known = storedTexts.get(textKey(viewName, partition));
          if (known && known.version === row.view_version && known.position === Number(row.last_committed_id) && known.text === row.value) continue;
          storedTexts.delete(textKey(viewName, partition));
          rows.push({ viewName, partition, row, updatedAt: Number.isFinite(updatedAt) ? updatedAt : Date.now() });
        }
        if (rows.length === 0) return false;
        await adapter.batch(rows.map(({ viewName, partition, row, updatedAt }) => ({
          sql: 'INSERT OR REPLACE INTO materialized_view_state (view_name, partition, view_version, last_committed_id, value, updated_at) VALUES ($1, $2, $3, $4, $5, $6)',
          args: [viewName, partition, row.view_version, row.last_committed_id, row.value, updatedAt],
        })));
        for (const { viewName, partition, row } of rows) rememberText(viewName, partition, row);
        return true;
      }),
    // The stored value stays as it is; only its position and meta move. The
    // meta is the ASCII tail of the wrapped text, so only the tail is sent and
    // SQLite splices it on: the cost does not follow the value's size. False
    // (nothing written) unless the row is still the text this store last
    // wrote or read; the caller then saves the whole value.
    moveMaterializedViewCheckpoint: ({ viewName, partition, viewVersion, lastCommittedId, meta, updatedAt }) =>
      checkpointWrite(async () => {
        const key = textKey(viewName, partition);
        const known = storedTexts.get(key);
        if (!known || known.version !== String(viewVersion) || !known.text.startsWith(WRAPPED_PREFIX)) return false;
        const at = known.text.lastIndexOf(META_MARK);
        const oldTail = at < 0 ? '' : known.text.slice(at);
        if (!/^[\x20-\x7e]+$/.test(oldTail) || !oldTail.endsWith('}}}')) return false;
        const stored = { ...(isPlainObject(meta) ? structuredClone(meta) : {}), historyStats: await historyStats() };
        const newTail = `${META_MARK}${JSON.stringify(stored)}}}`;
        const { rowsAffected } = await adapter.execute({
          sql: 'UPDATE materialized_view_state SET last_committed_id = $3, updated_at = $4, value = substr(value, 1, length(value) - $5) || $6 '
            + 'WHERE view_name = $1 AND partition = $2 AND view_version = $7 AND last_committed_id = $8 AND substr(value, -$5) = $9',
          args: [viewName, partition, lastCommittedId, Number.isFinite(updatedAt) ? updatedAt : Date.now(), oldTail.length, newTail, known.version, known.position, oldTail],
        });
        if (rowsAffected !== 1) {
          storedTexts.delete(key);
          return false;
        }
        storedTexts.set(key, { version: known.version, position: Number(lastCommittedId), text: known.text.slice(0, at) + newTail });
        return true;
      }),
    deleteMaterializedViewCheckpoint: ({ viewName, partition }) =>
      checkpointWrite(() => {
        forgetTexts();
        return adapter.execute({ sql: 'DELETE FROM materialized_view_state WHERE view_name = $1 AND partition = $2', args: [viewName, partition] });
      }),
    clearMaterializedViewCheckpoints: () =>
      checkpointWrite(() => {
        forgetTexts();
        return adapter.execute({ sql: 'DELETE FROM materialized_view_state' });
      }),
    app: {
      get: (key) =>
        OPEN_APP_KEYS.includes(key)
          ? openRead(`app:${key}`, (text, given) => (given ? appValue(text) : readAppValue(key)))
          : read(() => readAppValue(key)),
      set: (key, value) =>
        write(() => adapter.execute({ sql: 'INSERT OR REPLACE INTO app_state (key, value) VALUES ($1, $2)', args: [key, JSON.stringify(value ?? null)] })),
      remove: (key) => write(() => adapter.execute({ sql: 'DELETE FROM app_state WHERE key = $1', args: [key] })),
    },
    getRepositoryHistoryStats: () => openRead('latest', (latest) => historyStats(latest)),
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
