// Materialized-view runtime: values folded from committed events, one per
// view and partition, kept up to date from the log and checkpointed.
//
// Design. A record {state, lastCommittedId, persistedLastCommittedId,
// updatedAt, dirtyEventCount, flushTimer} exists only for partitions that were
// loaded. Every read or change of a record runs under the lock of its key
// "<view>::<partition>"; a lock is a promise chain. Operations that need
// several keys take them in ascending code-unit order and release them in
// reverse, so two operations never wait on each other in a cycle.
// The runtime knows nothing of storage: the log and the checkpoints are hooks.
// A load costs one checkpoint read plus a replay of the events after it in
// pages of `chunkSize`; a fold of a new event touches only loaded records.

import { callSafely, clone, isPlainObject, syncError } from './errors.js';

const MODES = ['immediate', 'manual', 'debounce', 'interval'];

function wholeAbove0(value, fallback) {
  return Number.isInteger(value) && value > 0 ? value : fallback;
}

/**
 * @param {unknown} list
 * @returns {Array<{name: string, version: string, reduce: Function, createInitialState: Function, matchesPartition: Function, checkpoint: {mode: string, debounceMs: number, intervalMs: number, maxDirtyEvents?: number}}>}
 */
export function normalizeMaterializedViewDefinitions(list) {
  if (list === undefined || list === null) return [];
  if (!Array.isArray(list)) throw syncError('materializedViews must be an array when provided');
  const seen = new Set();
  return list.map((def, i) => {
    if (!isPlainObject(def) && (def === null || typeof def !== 'object' || Array.isArray(def))) {
      throw syncError(`materializedViews[${i}] must be an object`);
    }
    const name = typeof def.name === 'string' ? def.name.trim() : '';
    if (!name) throw syncError(`materializedViews[${i}].name must be a non-empty string`);
    if (seen.has(name)) throw syncError(`materializedViews contains duplicate name '${name}'`);
    seen.add(name);
    if (typeof def.reduce !== 'function') throw syncError(`materializedViews[${i}].reduce must be a function`);
    if (def.matchPartition !== undefined && typeof def.matchPartition !== 'function') {
      throw syncError(`materializedViews[${i}].matchPartition must be a function when provided`);
    }
    if (def.checkpoint !== undefined && (def.checkpoint === null || typeof def.checkpoint !== 'object' || Array.isArray(def.checkpoint))) {
      throw syncError(`materializedViews[${i}].checkpoint must be an object when provided`);
    }
    const cp = def.checkpoint ?? {};
    const mode = cp.mode === undefined ? 'immediate' : cp.mode;
    if (!MODES.includes(mode)) {
      throw syncError(`materializedViews[${i}].checkpoint.mode must be immediate, manual, debounce, or interval`);
    }
    const checkpoint = {
      mode,
      debounceMs: wholeAbove0(cp.debounceMs, 250),
      intervalMs: wholeAbove0(cp.intervalMs, 1000),
      maxDirtyEvents: wholeAbove0(cp.maxDirtyEvents, undefined),
    };
    const initial = def.initialState;
    const createInitialState = typeof initial === 'function' ? (partition) => initial(partition) : () => clone(initial);
    const match = def.matchPartition;
    const matchesPartition = match
      ? (loadedPartition, eventPartition, event) => Boolean(match({ loadedPartition, eventPartition, event }))
      : (loadedPartition, eventPartition) => loadedPartition === eventPartition;
    return {
      name,
      version: def.version === undefined ? '1' : String(def.version),
      reduce: def.reduce,
      createInitialState,
      matchesPartition,
      checkpoint,
    };
  });
}

function withEventView(event) {
  if (isPlainObject(event?.event)) return event;
  return { ...event, event: { type: event?.type, payload: event?.payload } };
}

/**
 * @param {{
 *   definitions?: any[], materializedViews?: any[],
 *   getLatestCommittedId: () => Promise<number> | number,
 *   listCommittedAfter: (q: {sinceCommittedId: number, limit: number}) => Promise<any[]> | any[],
 *   loadCheckpoint?: Function, saveCheckpoint?: Function, deleteCheckpoint?: Function,
 *   chunkSize?: number, now?: () => number,
 * }} options
 */
export function createMaterializedViewRuntime(options) {
  const definitions = options.definitions ?? normalizeMaterializedViewDefinitions(options.materializedViews);
  const byName = new Map(definitions.map((d) => [d.name, d]));
  const chunkSize = wholeAbove0(options.chunkSize, 256);
  const now = typeof options.now === 'function' ? options.now : () => Date.now();
  const { getLatestCommittedId, listCommittedAfter, loadCheckpoint, saveCheckpoint, deleteCheckpoint } = options;

  /** key → record */
  const records = new Map();
  /** view name → ordered list of loaded partitions (insertion order of the Map) */
  const loaded = new Map();
  /** key → Set of listeners */
  const listeners = new Map();
  /** key → tail promise of the lock chain */
  const locks = new Map();
  const timers = new Set();
  let closed = false;
  let timerFailure = null;

  const keyOf = (viewName, partition) => `${viewName}::${partition}`;

  function assertOpen() {
    if (closed) throw syncError('materialized view runtime is closed', 'materialized_view_runtime_closed');
  }
  function takeTimerFailure() {
    if (timerFailure) {
      const err = timerFailure;
      timerFailure = null;
      throw err;
    }
  }
  function begin() {
    assertOpen();
    takeTimerFailure();
  }
  function definitionOf(viewName) {
    const def = byName.get(viewName);
    if (!def) throw syncError(`unknown materialized view '${viewName}'`);
    return def;
  }
  function requirePartition(op, partition) {
    if (typeof partition !== 'string' || partition.length === 0) throw syncError(`${op} requires a non-empty partition`);
  }

  async function acquire(key) {
    const previous = locks.get(key) ?? Promise.resolve();
    let done;
    const link = new Promise((resolve) => {
      done = resolve;
    });
    locks.set(key, link);
    await previous.catch(() => {});
    let released = false;
    return () => {
      if (released) return;
      released = true;
      done();
      if (locks.get(key) === link) locks.delete(key);
    };
  }

  async function withLocks(keys, fn) {
    const sorted = [...new Set(keys)].sort();
    const releases = [];
    try {
      for (const k of sorted) releases.push(await acquire(k));
      return await fn();
    } finally {
      for (let i = releases.length - 1; i >= 0; i--) releases[i]();
    }
  }

  function setRecord(def, partition, record) {
    records.set(keyOf(def.name, partition), record);
    if (!loaded.has(def.name)) loaded.set(def.name, new Set());
    loaded.get(def.name).add(partition);
  }
  function dropRecord(def, partition) {
    const key = keyOf(def.name, partition);
    const rec = records.get(key);
    if (rec?.flushTimer) {
      clearTimeout(rec.flushTimer);
      timers.delete(rec.flushTimer);
    }
    records.delete(key);
    loaded.get(def.name)?.delete(partition);
  }

  function fold(def, partition, record, event) {
    const next = def.reduce({ state: record.state, event: withEventView(event), partition });
    if (next !== undefined) record.state = next;
    record.lastCommittedId = event.committedId;
    record.updatedAt = Number.isFinite(event.serverTs) ? event.serverTs : now();
    record.dirtyEventCount += 1;
  }

  async function writeCheckpoint(def, partition, record) {
    if (record.flushTimer) {
      clearTimeout(record.flushTimer);
      timers.delete(record.flushTimer);
      record.flushTimer = null;
    }
    if (record.lastCommittedId > record.persistedLastCommittedId && typeof saveCheckpoint === 'function') {
      await saveCheckpoint({
        viewName: def.name,
        viewVersion: def.version,
        partition,
        value: record.state,
        lastCommittedId: record.lastCommittedId,
        updatedAt: record.updatedAt || now(),
      });
      record.persistedLastCommittedId = record.lastCommittedId;
      record.dirtyEventCount = 0;
    }
  }

  function startTimer(def, partition, record, ms) {
    const timer = setTimeout(async () => {
      timers.delete(timer);
      if (record.flushTimer === timer) record.flushTimer = null;
      if (closed) return;
      const key = keyOf(def.name, partition);
      try {
        await withLocks([key], async () => {
          if (closed || records.get(key) !== record) return;
          await writeCheckpoint(def, partition, record);
        });
      } catch (err) {
        if (!timerFailure) timerFailure = err;
      }
    }, ms);
    timers.add(timer);
    record.flushTimer = timer;
  }

  async function scheduleCheckpoint(def, partition, record) {
    if (record.lastCommittedId <= record.persistedLastCommittedId || typeof saveCheckpoint !== 'function') return;
    const cp = def.checkpoint;
    if (cp.maxDirtyEvents !== undefined && record.dirtyEventCount >= cp.maxDirtyEvents) {
      await writeCheckpoint(def, partition, record);
      return;
    }
    switch (cp.mode) {
      case 'manual':
        return;
      case 'immediate':
        await writeCheckpoint(def, partition, record);
        return;
      case 'debounce':
        if (record.flushTimer) {
          clearTimeout(record.flushTimer);
          timers.delete(record.flushTimer);
        }
        startTimer(def, partition, record, cp.debounceMs);
        return;
      case 'interval':
        if (!record.flushTimer) startTimer(def, partition, record, cp.intervalMs);
    }
  }

  async function bringUpToDate(def, partition, target) {
    const key = keyOf(def.name, partition);
    let record = records.get(key);
    if (!record) {
      let checkpoint = typeof loadCheckpoint === 'function' ? await loadCheckpoint({ viewName: def.name, partition }) : undefined;
      if (checkpoint && String(checkpoint.viewVersion) !== def.version) {
        if (typeof deleteCheckpoint === 'function') await deleteCheckpoint({ viewName: def.name, partition });
        checkpoint = undefined;
      }
      record = checkpoint
        ? {
            state: checkpoint.value,
            lastCommittedId: Number(checkpoint.lastCommittedId) || 0,
            persistedLastCommittedId: Number(checkpoint.lastCommittedId) || 0,
            updatedAt: Number(checkpoint.updatedAt) || 0,
            dirtyEventCount: 0,
            flushTimer: null,
          }
        : {
            state: def.createInitialState(partition),
            lastCommittedId: 0,
            persistedLastCommittedId: 0,
            updatedAt: 0,
            dirtyEventCount: 0,
            flushTimer: null,
          };
      setRecord(def, partition, record);
    }
    if (!(target > record.lastCommittedId)) return record;
    let position = record.lastCommittedId;
    for (;;) {
      const page = (await listCommittedAfter({ sinceCommittedId: position, limit: chunkSize })) ?? [];
      for (const event of page) {
        if (def.matchesPartition(partition, event.partition, event) && event.committedId > record.lastCommittedId) {
          fold(def, partition, record, event);
        }
        position = event.committedId;
      }
      if (page.length === 0 || page.length < chunkSize || position >= target) break;
    }
    await scheduleCheckpoint(def, partition, record);
    return record;
  }

  async function loadUnderLock(def, partition) {
    const target = Number(await getLatestCommittedId()) || 0;
    return bringUpToDate(def, partition, target);
  }

  function notify(def, partition, record) {
    const set = listeners.get(keyOf(def.name, partition));
    if (!set) return;
    for (const listener of [...set]) {
      callSafely(listener, {
        viewName: def.name,
        partition,
        value: clone(record.state),
        lastCommittedId: record.lastCommittedId,
        updatedAt: record.updatedAt,
      });
    }
  }

  async function dropAndRebuild(def, partition, alsoDeleteCheckpoint) {
    const key = keyOf(def.name, partition);
    await withLocks([key], async () => {
      dropRecord(def, partition);
      if (alsoDeleteCheckpoint && typeof deleteCheckpoint === 'function') await deleteCheckpoint({ viewName: def.name, partition });
      if (listeners.get(key)?.size) {
        const record = await loadUnderLock(def, partition);
        notify(def, partition, record);
      }
    });
  }

  const runtime = {
    definitions,

    async loadMaterializedView({ viewName, partition } = {}) {
      begin();
      const def = definitionOf(viewName);
      requirePartition('loadMaterializedView', partition);
      return withLocks([keyOf(viewName, partition)], async () => {
        const record = await loadUnderLock(def, partition);
        return clone(record.state);
      });
    },

    /**
     * Like loadMaterializedView, with the record's ids (for the repository).
     * With `shared`, the value is the record's own, not a copy: for a view
     * whose reduce always returns a new value (a fold then replaces the
     * record's value, never changes it), read by a caller that never changes
     * it either.
     */
    async loadMaterializedViewRecord({ viewName, partition, shared = false } = {}) {
      begin();
      const def = definitionOf(viewName);
      requirePartition('loadMaterializedView', partition);
      return withLocks([keyOf(viewName, partition)], async () => {
        const record = await loadUnderLock(def, partition);
        return { value: shared ? record.state : clone(record.state), lastCommittedId: record.lastCommittedId, updatedAt: record.updatedAt };
      });
    },

    async subscribeMaterializedView({ viewName, partition, onChange, emitCurrent = true } = {}) {
      begin();
      const def = definitionOf(viewName);
      requirePartition('subscribeMaterializedView', partition);
      if (typeof onChange !== 'function') throw syncError('subscribeMaterializedView requires onChange');
      const key = keyOf(viewName, partition);
      if (!listeners.has(key)) listeners.set(key, new Set());
      const listener = (change) => onChange(change);
      listeners.get(key).add(listener);
      let active = true;
      const unsubscribe = () => {
        if (!active) return;
        active = false;
        const set = listeners.get(key);
        set?.delete(listener);
        if (set && set.size === 0) listeners.delete(key);
      };
      try {
        const current = await withLocks([key], async () => {
          const record = await loadUnderLock(def, partition);
          return { value: clone(record.state), lastCommittedId: record.lastCommittedId, updatedAt: record.updatedAt };
        });
        if (emitCurrent && active) callSafely(onChange, { viewName, partition, ...current });
      } catch (err) {
        unsubscribe();
        throw err;
      }
      return unsubscribe;
    },

    async onCommittedEvent(event) {
      begin();
      if (!event || typeof event.partition !== 'string' || event.partition.length === 0) return;
      const targets = [];
      for (const def of definitions) {
        for (const partition of loaded.get(def.name) ?? []) {
          if (def.matchesPartition(partition, event.partition, event)) targets.push([def, partition]);
        }
      }
      if (targets.length === 0) return;
      await withLocks(
        targets.map(([def, p]) => keyOf(def.name, p)),
        async () => {
          for (const [def, partition] of targets) {
            const record = records.get(keyOf(def.name, partition));
            if (!record || !(record.lastCommittedId < event.committedId)) continue;
            fold(def, partition, record, event);
            await scheduleCheckpoint(def, partition, record);
            notify(def, partition, record);
          }
        },
      );
    },

    async evictMaterializedView({ viewName, partition } = {}) {
      begin();
      const def = definitionOf(viewName);
      requirePartition('evictMaterializedView', partition);
      await dropAndRebuild(def, partition, false);
    },

    async invalidateMaterializedView({ viewName, partition } = {}) {
      begin();
      const def = definitionOf(viewName);
      requirePartition('invalidateMaterializedView', partition);
      await dropAndRebuild(def, partition, true);
    },

    async flushMaterializedView({ viewName, partition } = {}) {
      begin();
      const def = definitionOf(viewName);
      requirePartition('flushMaterializedView', partition);
      const key = keyOf(viewName, partition);
      await withLocks([key], async () => {
        const record = records.get(key);
        if (record) await writeCheckpoint(def, partition, record);
      });
      takeTimerFailure();
    },

    async flushMaterializedViews() {
      begin();
      for (const def of definitions) {
        for (const partition of [...(loaded.get(def.name) ?? [])]) {
          const key = keyOf(def.name, partition);
          const record = records.get(key);
          if (!record) continue;
          await withLocks([key], async () => {
            if (records.get(key) !== record) return;
            await writeCheckpoint(def, partition, record);
          });
        }
      }
      takeTimerFailure();
    },

    getMaterializedViewNames() {
      return definitions.map((d) => d.name);
    },

    async close() {
      if (closed) return;
      closed = true;
      for (const t of timers) clearTimeout(t);
      timers.clear();
      records.clear();
      loaded.clear();
      listeners.clear();
      locks.clear();
    },
  };
  return runtime;
}
