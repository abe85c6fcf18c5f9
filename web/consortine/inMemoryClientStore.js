// Client store held in memory: the same contract as the SQL store with no
// persistence. The default store of a command session that is given none.

import { clone, syncError } from './errors.js';
import { createMaterializedViewRuntime, normalizeMaterializedViewDefinitions } from './materializedViews.js';
import { clientTsOf, committedComparisonKey, encodePayload, toInteger } from './records.js';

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

  /** true when stored anew */
  function insertCommitted(event) {
    const existing = committed.find((e) => e.id === event.id);
    if (existing) {
      if (existing.committedId !== event.committedId || committedComparisonKey(existing) !== committedComparisonKey(event)) {
        throw syncError(`committed event invariant violation for id ${event.id}: conflicting duplicate`);
      }
      return false;
    }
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
        const draft = drafts.find((d) => d.id === result.id);
        let event = null;
        if (draft) {
          const candidate = {
            committedId: toInteger(result.committedId),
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
      const list = (Array.isArray(events) ? events : []).map((e) => {
        const event = { ...clone(e), committedId: toInteger(e.committedId), clientTs: clientTsOf(e), serverTs: toInteger(e.serverTs) };
        if (!Number.isFinite(event.createdAt)) event.createdAt = Date.now();
        return event;
      });
      // All or nothing: check the whole batch before storing any of it.
      const stagedIds = new Map();
      for (const event of list) {
        const existing = committed.find((e) => e.id === event.id) ?? stagedIds.get(event.id);
        if (existing && (existing.committedId !== event.committedId || committedComparisonKey(existing) !== committedComparisonKey(event))) {
          throw syncError(`committed event invariant violation for id ${event.id}: conflicting duplicate`);
        }
        stagedIds.set(event.id, event);
      }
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
