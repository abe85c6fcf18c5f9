// Mapping between command envelopes and the sync library's events, and the
// reading of history in pages.

import { clone, isNonEmptyString, isPlainObject, isPositiveInteger } from './errors.js';

export const HISTORY_PAGE_SIZE = 256;

function normalizeMeta(meta, defaults = {}) {
  const out = isPlainObject(meta) ? clone(meta) : {};
  if (isNonEmptyString(out.clientId)) {
    // kept
  } else if (isNonEmptyString(defaults.clientId)) out.clientId = defaults.clientId;
  else delete out.clientId;
  if (Number.isFinite(out.clientTs)) {
    // kept
  } else if (Number.isFinite(defaults.clientTs)) out.clientTs = defaults.clientTs;
  else delete out.clientTs;
  return out;
}

/**
 * Command envelope → the event a session stores and sends.
 * @param {any} command
 * @param {{ defaultSchemaVersion?: number }} [options]
 */
export function commandToSyncEvent(command, { defaultSchemaVersion } = {}) {
  const actor = isPlainObject(command?.actor) ? command.actor : {};
  const base = isPlainObject(command?.meta) ? clone(command.meta) : {};
  if (actor.clientId !== undefined) base.clientId = actor.clientId;
  if (command?.clientTs !== undefined) base.clientTs = command.clientTs;
  const event = {};
  if (isNonEmptyString(command?.partition)) event.partition = command.partition;
  event.projectId = command?.projectId;
  event.userId = actor.userId;
  event.type = command?.type;
  if (isPositiveInteger(command?.schemaVersion)) event.schemaVersion = command.schemaVersion;
  else if (isPositiveInteger(defaultSchemaVersion)) event.schemaVersion = defaultSchemaVersion;
  event.payload = clone(command?.payload);
  event.meta = normalizeMeta(base, { clientId: actor.clientId, clientTs: command?.clientTs });
  if (Number.isFinite(command?.clientTs)) event.clientTs = command.clientTs;
  return event;
}

/** Committed event → command envelope, or undefined when it is not one. */
export function committedEventToCommand(event) {
  if (!isNonEmptyString(event?.id) || !isNonEmptyString(event?.type)) return undefined;
  if (!isPlainObject(event.payload) || !isPositiveInteger(event.schemaVersion)) return undefined;
  const meta = normalizeMeta(event.meta);
  const fallbackTs = Number.isFinite(event.clientTs) ? event.clientTs : Number.isFinite(event.serverTs) ? event.serverTs : undefined;
  const command = { id: event.id };
  if (isNonEmptyString(event.projectId)) command.projectId = event.projectId;
  if (isNonEmptyString(event.partition)) command.partition = event.partition;
  command.type = event.type;
  command.schemaVersion = event.schemaVersion;
  command.payload = clone(event.payload);
  const actor = {};
  if (isNonEmptyString(event.userId)) actor.userId = event.userId;
  if (isNonEmptyString(meta.clientId)) actor.clientId = meta.clientId;
  command.actor = actor;
  command.clientTs = Number.isFinite(meta.clientTs) ? meta.clientTs : fallbackTs;
  if (Object.keys(meta).length > 0) command.meta = clone(meta);
  return command;
}

/** Committed id of an event, else the fallback, else 0 (whole numbers above 0 only). */
export function committedIdOf(event, fallback) {
  const own = event?.committedId;
  if (Number.isFinite(own) && own > 0) return Math.floor(own);
  if (Number.isFinite(fallback) && fallback > 0) return Math.floor(fallback);
  return 0;
}

/**
 * Pages of history, from a full list or a listCommittedAfter hook.
 * @param {{ events?: any[], listCommittedAfter?: Function, sinceCommittedId?: number, pageSize?: number }} source
 */
export async function* iterateHistoryPages({ events, listCommittedAfter, sinceCommittedId = 0, pageSize = HISTORY_PAGE_SIZE } = {}) {
  let start = Number.isFinite(sinceCommittedId) ? Math.max(0, Math.floor(sinceCommittedId)) : 0;
  const size = Number.isInteger(pageSize) && pageSize > 0 ? pageSize : HISTORY_PAGE_SIZE;
  if (Array.isArray(events)) {
    for (let i = start; i < events.length; i += size) {
      yield events.slice(i, i + size).map((e, k) => (committedIdOf(e) > 0 ? e : { ...e, committedId: i + k + 1 }));
    }
    return;
  }
  if (typeof listCommittedAfter !== 'function') return;
  for (;;) {
    const page = (await listCommittedAfter({ sinceCommittedId: start, limit: size })) ?? [];
    if (page.length === 0) return;
    const numbered = page.map((e, k) => (committedIdOf(e) > 0 ? e : { ...e, committedId: start + k + 1 }));
    yield numbered;
    const last = committedIdOf(numbered[numbered.length - 1]);
    start = last > 0 ? last : start + page.length;
  }
}

/** A history event numbered as repository revision `revision` (a copy). */
export function toRepositoryEvent(event, revision, projectId) {
  return numbered(clone(event) ?? {}, event, revision, projectId);
}

/**
 * The same numbering, done on an event the caller hands over (one it has
 * just made and holds no other reference to), without copying it first.
 */
export function toRepositoryEventInPlace(event, revision, projectId) {
  return numbered(event, event, revision, projectId);
}

// `copy` gets the fields of `event` numbered as `revision`; every field is
// read from `event` before `copy` (which may be `event`) changes it.
function numbered(copy, event, revision, projectId) {
  const id = isNonEmptyString(event?.id) ? event.id : `repository-${projectId}-${revision}`;
  const partition = isNonEmptyString(event?.partition) ? event.partition : 'm';
  const project = event?.projectId ?? projectId;
  const clientTs = Number.isFinite(event?.clientTs)
    ? event.clientTs
    : Number.isFinite(event?.meta?.clientTs)
      ? event.meta.clientTs
      : revision;
  const meta = { ...(isPlainObject(event?.meta) ? (copy === event ? event.meta : clone(event.meta)) : {}), clientTs };
  const serverTs = Number.isFinite(event?.serverTs) ? event.serverTs : Number.isFinite(clientTs) ? clientTs : Date.now();
  copy.committedId = revision;
  copy.id = id;
  copy.partition = partition;
  copy.projectId = project;
  copy.clientTs = clientTs;
  copy.meta = meta;
  copy.serverTs = serverTs;
  return copy;
}
