// Reading a project's whole history for its repository: committed events in
// pages of 500, then the local drafts, each row checked as an event. The
// drafts are replayed on the committed state; a draft that no longer applies
// is skipped, logged and deleted from the store, so one bad draft never keeps
// a project closed. A committed event that fails to apply fails the load.
// A draft of a type this build does not know, or of a newer schema version,
// is what a newer build wrote: it fails the load before anything is replayed
// or deleted, since skipping it would throw away that build's work. (Such a
// committed event fails the load anyway, at its replay.)
// Progress goes to `onProgress`; the loop yields every 128 events.

import { isNonEmptyString as isText, isPlainObject } from '../../values/values.js';
import { COMMAND_ENVELOPE_SCHEMA_VERSION, isKnownCommandType } from '../model/index.js';
import { applyRepositoryEvents, createEmptyRepositoryState } from './modelAdapter.js';
import { ProjectStoreFormatUnsupportedError } from '../store/projectStore.js';

const PAGE_SIZE = 500;
const YIELD_EVERY = 128;
const READ_LABEL = 'Reading project events...';
const COMMITTED_LABEL = 'Loading committed events...';

const yieldToLoop = () => new Promise((resolve) => setTimeout(resolve, 0));

function failure(message, code = 'validation_failed', details) {
  const err = new Error(message);
  err.code = code;
  if (details !== undefined) err.details = details;
  return err;
}

const finiteOf = (v) => {
  if (v === null || v === undefined || v === '') return undefined;
  const n = Number(v);
  return Number.isFinite(n) ? n : undefined;
};

/**
 * A stored committed row or draft as a repository event.
 * @param {any} row
 * @param {{ created?: number, projectId?: string, owned?: boolean }} options `created` becomes `serverTs`;
 *   `owned`: the row was just read and nothing else holds it, so its payload and meta are taken, not copied.
 */
export function storedRowToRepositoryEvent(row, { created, projectId, owned = false } = {}) {
  if (!isText(row?.partition)) throw failure('Stored collab row is missing partition');
  const project = isText(row.projectId) ? row.projectId : projectId;
  if (!isText(project)) throw failure('Stored collab row is missing projectId');
  const copy = owned ? (v) => v : structuredClone;
  const meta = isPlainObject(row.meta) ? copy(row.meta) : {};
  const event = {
    id: row.id,
    partition: row.partition,
    projectId: project,
    userId: row.userId,
    type: row.type,
    schemaVersion: row.schemaVersion,
    payload: row.payload === undefined ? undefined : copy(row.payload),
  };
  const clientTs = finiteOf(row.clientTs) ?? finiteOf(meta.clientTs);
  if (clientTs !== undefined) event.clientTs = clientTs;
  event.meta = meta;
  if (created !== undefined) event.serverTs = created;
  if (event.userId === undefined) delete event.userId;
  return event;
}

const typeName = (v) => (Array.isArray(v) ? 'array' : v === null ? 'object' : typeof v);
const withFields = (message, fields) => `${message} ${JSON.stringify(fields)}`;

/** Throws unless the event has what a replay needs. */
export function assertReconstructedEvent(event) {
  if (!isPlainObject(event)) throw failure('Reconstructed repository event is invalid');
  const { id, partition, projectId, type, schemaVersion } = event;
  if (!isText(partition)) {
    throw failure(withFields('Reconstructed repository event is missing partition:', { id, projectId, type, schemaVersion, keys: Object.keys(event) }));
  }
  if (!isText(projectId)) throw failure(withFields('Reconstructed repository event is missing projectId:', { id, partition, type, schemaVersion }));
  if (!isText(type)) throw failure(withFields('Reconstructed repository event is missing type:', { id, partition, projectId }));
  if (!isPlainObject(event.payload)) {
    throw failure(withFields('Reconstructed repository event has invalid payload:', { id, partition, projectId, type, payloadType: typeName(event.payload) }));
  }
  return event;
}

export const PROJECT_CHANGED_BY_NEWER_VERSION = 'project_changed_by_newer_version';

/** Throws unless this build knows the event's type and schema version. */
export function assertKnownToThisBuild(event) {
  const type = event?.type;
  const version = Number(event?.schemaVersion);
  if (isKnownCommandType(type) && !(version > COMMAND_ENVELOPE_SCHEMA_VERSION)) return event;
  const what = isKnownCommandType(type) ? `has schema version ${version}, and this build reads up to ${COMMAND_ENVELOPE_SCHEMA_VERSION}` : 'is of a kind this build does not know';
  throw failure(
    `This project was changed by a newer version of Quillmere Ziroruv: its saved change ${event?.id} ("${type}") ${what}. Nothing was changed; open the project with that newer version.`,
    PROJECT_CHANGED_BY_NEWER_VERSION,
    { eventId: event?.id, commandType: type, schemaVersion: event?.schemaVersion, supportedSchemaVersion: COMMAND_ENVELOPE_SCHEMA_VERSION },
  );
}

function applyOrFailure(repositoryState, events) {
  try {
    return applyRepositoryEvents({ repositoryState, events });
  } catch (err) {
    return { valid: false, error: { code: err?.code, message: err?.message, details: err?.details } };
  }
}

/** Position of the first draft that fails, when the failure does not say. */
function findFailingIndex(state, drafts) {
  let s = state;
  for (let i = 0; i < drafts.length; i++) {
    const r = applyOrFailure(s, [drafts[i]]);
    if (!r.valid) return i;
    s = r.repositoryState;
  }
  return 0;
}

/**
 * @param {any} store  the project store (listCommittedAfter, listDraftsOrdered, applySubmitResult)
 * @param {string} projectId
 * @param {(p: {phase: string, label: string, current: number, total: number}) => void} [onProgress]
 * @param {{ logger?: Console, onRejected?: (count: number) => void, onReplayed?: Function }} [options] `onRejected`
 *   hears once, at the end, how many drafts were skipped and deleted (only when there were any); `onReplayed`
 *   gets `{ state, events }`, the document the drafts' replay ended with and the events returned, and may keep
 *   what it needs of it (a failure there is logged, never fails the load).
 * @returns {Promise<any[]>} committed events followed by the accepted drafts
 */
export async function readProjectEvents(store, projectId, onProgress, { logger = console, onRejected, onReplayed } = {}) {
  let last;
  const report = (phase, label, current, total, force = false) => {
    if (!force && last !== undefined && last === current) return;
    last = current;
    if (typeof onProgress !== 'function') return;
    try {
      onProgress(structuredClone({ phase, label, current, total }));
    } catch {
      // progress never stops the load
    }
  };

  const rows = [];
  let since = 0;
  for (;;) {
    const page = (await store.listCommittedAfter({ sinceCommittedId: since, limit: PAGE_SIZE })) ?? [];
    rows.push(...page);
    if (page.length === 0 || page.length < PAGE_SIZE) break;
    const lastId = page[page.length - 1]?.committedId;
    since = Number.isFinite(lastId) ? lastId : since + page.length;
  }
  report('read_project_events', READ_LABEL, 0, rows.length);

  const listed = await store.listDraftsOrdered();
  const draftRows = Array.isArray(listed) ? listed : [];
  const total = rows.length + draftRows.length;
  const label = draftRows.length > 0 ? READ_LABEL : COMMITTED_LABEL;

  const committed = [];
  for (let i = 0; i < rows.length; i++) {
    committed.push(assertReconstructedEvent(storedRowToRepositoryEvent(rows[i], { created: rows[i].serverTs, projectId })));
    if ((i + 1) % YIELD_EVERY === 0 || i === rows.length - 1) {
      report('read_project_events', label, i + 1, total);
      await yieldToLoop();
    }
  }
  if (draftRows.length === 0) {
    report('read_project_events', label, committed.length, total, true);
    return committed;
  }

  const drafts = draftRows.map((row) => assertKnownToThisBuild(assertReconstructedEvent(storedRowToRepositoryEvent(row, { created: row.createdAt, projectId }))));
  let current = committed.length;
  report('replay_local_drafts', READ_LABEL, current, total);

  const base = applyOrFailure(createEmptyRepositoryState(), committed);
  if (!base.valid) {
    const e = base.error ?? {};
    // Committed history is never skipped: say which event stops it, so a
    // caller (the versions page) can name it.
    const given = e.details?.commandIndex;
    const at = Number.isInteger(given) && given >= 0 && given < committed.length ? given : findFailingIndex(createEmptyRepositoryState(), committed);
    const event = committed[at];
    const replay = { targetEventCount: committed.length, failedEventOffset: at + 1, failedEvent: { id: event?.id, type: event?.type, partition: event?.partition } };
    throw failure(e.message || 'Failed to apply repository events', e.code || 'validation_failed', { ...(isPlainObject(e.details) ? e.details : {}), replay });
  }
  let state = base.repositoryState;
  const accepted = [];
  let rest = drafts;
  while (rest.length > 0) {
    const all = applyOrFailure(state, rest);
    if (all.valid) {
      state = all.repositoryState;
      accepted.push(...rest);
      current += rest.length;
      report('replay_local_drafts', READ_LABEL, current, total, true);
      await yieldToLoop();
      break;
    }
    const given = all.error?.details?.commandIndex;
    let at = Number.isInteger(given) && given >= 0 && given < rest.length ? given : findFailingIndex(state, rest);
    let before = at > 0 ? applyOrFailure(state, rest.slice(0, at)) : null;
    if (before && !before.valid) {
      // The reported position was wrong: find it one draft at a time.
      at = findFailingIndex(state, rest);
      before = at > 0 ? applyOrFailure(state, rest.slice(0, at)) : null;
    }
    if (before?.valid) {
      state = before.repositoryState;
      accepted.push(...rest.slice(0, at));
      current += at;
      report('replay_local_drafts', READ_LABEL, current, total);
      await yieldToLoop();
    }
    const failed = all.error ?? {};
    rest = await reject(rest, at, failed);
  }
  report('replay_local_drafts', READ_LABEL, current, total, true);
  const rejected = drafts.length - accepted.length;
  if (rejected > 0 && typeof onRejected === 'function') {
    try {
      onRejected(rejected);
    } catch {
      // telling never stops the load
    }
  }
  const events = [...committed, ...accepted];
  if (typeof onReplayed === 'function') {
    try {
      await onReplayed({ state, events });
    } catch (err) {
      logger.warn('Failed to keep the replayed project state', { projectId, message: err?.message ?? String(err) });
    }
  }
  return events;

  async function reject(list, at, failed = {}) {
    const draft = list[at];
    // The bootstrap holds the whole project: discarding it would discard
    // every later draft with it. The open fails instead and nothing is deleted.
    if (draft?.type === 'project.create') {
      logger.warn('Unreadable project bootstrap draft', { projectId, draftId: draft.id, code: failed.code, message: failed.message });
      throw new ProjectStoreFormatUnsupportedError(projectId, 'invalid_bootstrap_event');
    }
    current += 1;
    report('replay_local_drafts', READ_LABEL, current, total);
    await yieldToLoop();
    logger.warn('Skipping invalid local draft during project load', {
      projectId,
      draftId: draft?.id,
      draftType: draft?.type,
      code: failed.code || 'validation_failed',
      message: failed.message || 'Invalid local draft',
    });
    if (typeof store.applySubmitResult === 'function' && isText(draft?.id)) {
      try {
        await store.applySubmitResult({ result: { id: draft.id, status: 'rejected' } });
      } catch (err) {
        logger.warn('Failed to discard invalid local draft during project load', { draftId: draft.id, message: err?.message || 'Unknown error' });
      }
    }
    return list.slice(at + 1);
  }
}
