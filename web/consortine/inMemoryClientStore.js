// Client store held in memory: the same contract as the SQL store with no
// persistence. The default store of a command session that is given none.

import { clone, syncError } from './errors.js';
import { createMaterializedViewRuntime, normalizeMaterializedViewDefinitions } from './materializedViews.js';
import { assertCommittedEvent, clientTsOf, committedComparisonKey, committedIdOf, encodePayload, toInteger } from './records.js';

const LABEL = 'in-memory client store';

/** @param {{ materializedViews?: any[] }} [options] */
export function createInMemoryClientStore({ materializedViews } = {}) {
  const definitions = normalizeMaterializedViewDefinitions(materializedViews);
  /** @type {any[]} */
  let drafts = [];
  /** @type {any[]} kept sorted by committedId */
  const committed = [];
  let cursor = 0;
  let draftClock = 0;
  let closed = false;
  const checkpoints = new Map();
  const cpKey = (v, p) => `${v}\u0000${p}`;

  const views = createMaterializedViewRuntime({
    definitions,
    getLatestCommittedId: () => (committed.length ? committed[committed.length - 1].committedId : 0),
    listCommittedAfter: ({ sinceCommittedId = 0, limit = Number.MAX_SAFE_INTEGER }) =>
      committed.filter((e) => e.committedId > sinceCommittedId).slice(0, limit).map(clone),
    loadCheckpoint: ({ viewName, partition }) => clone(checkpoints.get(cpKey(viewName, partition))),
    saveCheckpoint: ({ viewName, viewVersion, partition, value, lastCommittedId, updatedAt }) => {
      checkpoints.set(cpKey(viewName, partition), { viewVersion: String(viewVersion), lastCommittedId, value: clone(value) ?? null, updatedAt });
    },
    deleteCheckpoint: ({ viewName, partition }) => {
      checkpoints.delete(cpKey(viewName, partition));
    },
  });

  function assertOpen() {
    if (closed) throw syncError(`${LABEL} is closed`, 'client_store_closed');
  }

  function toDraft(item) {
    encodePayload(item.payload);
    const draft = {
      draftClock: 0,
      id: item.id,
      partition: item.partition,
      type: item.type,
      schemaVersion: item.schemaVersion,
      payload: clone(item.payload),
      clientTs: clientTsOf(item),
      createdAt: Number.isFinite(item.createdAt) ? Math.trunc(item.createdAt) : Date.now(),
    };
    if (item.payloadCompression !== undefined && item.payloadCompression !== null) draft.payloadCompression = item.payloadCompression;
    if (item.projectId !== undefined) draft.projectId = item.projectId;
    if (item.userId !== undefined) draft.userId = item.userId;
    return draft;
  }

  function addDrafts(items) {
    const built = items.map(toDraft);
    const ids = new Set(drafts.map((d) => d.id));
    for (const d of built) {
      if (ids.has(d.id)) throw syncError(`draft with id ${d.id} already exists`);
      ids.add(d.id);
    }
    for (const d of built) {
      draftClock += 1;
      d.draftClock = draftClock;
      drafts.push(d);
    }
  }

  function ordered() {
    return [...drafts].sort((a, b) => a.draftClock - b.draftClock || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0)).map(clone);
  }

  // The same checks as the SQL store's: a conflicting duplicate id, or a
  // committed id already taken by another event, fails.
  function checkInvariants(event, stored) {
    const existing = stored.find((e) => e.id === event.id);
    if (existing && (existing.committedId !== event.committedId || committedComparisonKey(existing) !== committedComparisonKey(event))) {
      throw syncError(`committed event invariant violation for id ${event.id}: conflicting duplicate`);
    }
    const holder = stored.find((e) => e.committedId === event.committedId);
    if (holder && holder.id !== event.id) {
      throw syncError(`committed event invariant violation for committedId ${event.committedId}: id mismatch`);
    }
    return !existing;
  }

  /** true when stored anew */
  function insertCommitted(event) {
    if (!checkInvariants(event, committed)) return false;
    committed.push(event);
    committed.sort((a, b) => a.committedId - b.committedId);
    return true;
  }

  const store = {
    kind: 'memory',
    async init() {
      assertOpen();
    },
    async close() {
      if (closed) return;
      closed = true;
      await views.close();
    },
    async loadCursor() {
      assertOpen();
      return cursor;
    },
    async getCursor() {
      assertOpen();
      return cursor;
    },
    async insertDraft(item) {
      assertOpen();
      addDrafts([item]);
    },
    async insertDrafts(items) {
      assertOpen();
      addDrafts(Array.isArray(items) ? items : []);
    },
    async loadDraftsOrdered() {
      assertOpen();
      return ordered();
    },
    async listDraftsOrdered() {
      assertOpen();
      return ordered();
    },
    async applySubmitResult({ result } = {}) {
      assertOpen();
      if (!result || typeof result.id !== 'string') return;
      if (result.status === 'committed') {
        const committedId = committedIdOf(result.committedId);
        if (!(committedId > 0)) {
          throw syncError(`committed event ${result.id} is invalid: committedId must be a positive integer`, 'invalid_committed_event');
        }
        const draft = drafts.find((d) => d.id === result.id);
        let event = null;
        if (draft) {
          const candidate = {
            committedId,
            id: draft.id,
            partition: draft.partition,
            type: draft.type,
            schemaVersion: draft.schemaVersion,
            payload: clone(draft.payload),
            clientTs: draft.clientTs,
            serverTs: toInteger(result.serverTs),
            createdAt: Date.now(),
          };
          if (draft.payloadCompression !== undefined) candidate.payloadCompression = draft.payloadCompression;
          if (draft.projectId !== undefined) candidate.projectId = draft.projectId;
          if (draft.userId !== undefined) candidate.userId = draft.userId;
          assertCommittedEvent(candidate);
          if (insertCommitted(candidate)) event = candidate;
        }
        drafts = drafts.filter((d) => d.id !== result.id);
        if (event) await views.onCommittedEvent(clone(event));
      } else if (result.status === 'rejected') {
        drafts = drafts.filter((d) => d.id !== result.id);
      }
    },
    async applyCommittedBatch({ events, nextCursor } = {}) {
      assertOpen();
      const list = (Array.isArray(events) ? events : []).map((item) => {
        const e = item !== null && typeof item === 'object' ? item : {};
        const event = { ...clone(e), committedId: committedIdOf(e.committedId), clientTs: clientTsOf(e), serverTs: toInteger(e.serverTs) };
        if (!Number.isFinite(event.createdAt)) event.createdAt = Date.now();
        assertCommittedEvent(event);
        return event;
      });
      // All or nothing: check the whole batch before storing any of it.
      const staged = [...committed];
      for (const event of list) if (checkInvariants(event, staged)) staged.push(event);
      const inserted = [];
      for (const event of list) {
        if (insertCommitted(event)) inserted.push(event);
        drafts = drafts.filter((d) => d.id !== event.id);
      }
      if (nextCursor !== undefined && nextCursor !== null) cursor = Math.max(cursor, toInteger(nextCursor));
      for (const event of inserted) await views.onCommittedEvent(clone(event));
    },
    async listCommitted() {
      assertOpen();
      return committed.map(clone);
    },
    async listCommittedAfter({ sinceCommittedId = 0, limit = Number.MAX_SAFE_INTEGER } = {}) {
      assertOpen();
      return committed.filter((e) => e.committedId > sinceCommittedId).slice(0, limit).map(clone);
    },
    async loadMaterializedView(args) {
      assertOpen();
      return views.loadMaterializedView(args);
    },
    async subscribeMaterializedView(args) {
      assertOpen();
      return views.subscribeMaterializedView(args);
    },
    async evictMaterializedView(args) {
      assertOpen();
      return views.evictMaterializedView(args);
    },
    async invalidateMaterializedView(args) {
      assertOpen();
      return views.invalidateMaterializedView(args);
    },
    async flushMaterializedViews() {
      assertOpen();
      return views.flushMaterializedViews();
    },
    _debug: {
      getDrafts: () => ordered(),
      getCommitted: () => committed.map(clone),
      getCursor: () => cursor,
      getMaterializedViewNames: () => definitions.map((d) => d.name),
    },
  };
  return store;
}
