// What a player keeps between sessions, one record per namespace: save
// slots, device settings, device and account variables, the viewed
// registry. The IndexedDB adapter is the browser's; the memory adapter
// shares its merge rules for hosts and tests without IndexedDB.
import { copy, isObject } from './util.js';

export const EMPTY_RECORD_FIELDS = Object.freeze(['saveSlots', 'globalDeviceVariables', 'globalAccountVariables', 'globalRuntime', 'accountViewedRegistry']);

const isPlain = (v) => isObject(v) && (Object.getPrototypeOf(v) === Object.prototype || Object.getPrototypeOf(v) === null);

export function emptyRecord() {
  return Object.fromEntries(EMPTY_RECORD_FIELDS.map((k) => [k, {}]));
}

/** The five fields of a stored record, each a plain object. */
export function normalizeRecord(stored) {
  const out = emptyRecord();
  if (!isObject(stored)) return out;
  for (const k of EMPTY_RECORD_FIELDS) if (isPlain(stored[k])) out[k] = copy(stored[k]);
  return out;
}

export function validateScopedUpdates(updates) {
  if (updates === undefined || updates === null) return [];
  if (!Array.isArray(updates)) throw new Error('applyScopedDataUpdates requires an updates array.');
  updates.forEach((u, r) => {
    if (!isPlain(u)) throw new Error(`Malformed applyScopedDataUpdates.updates[${r}] entry.`);
    if (typeof u.path !== 'string') throw new Error(`Malformed applyScopedDataUpdates path at updates[${r}].`);
    if (u.path.startsWith('variables.')) {
      if (u.scope !== 'device' && u.scope !== 'account') throw new Error(`Unsupported applyScopedDataUpdates scope "${u.scope}" at updates[${r}].`);
      if (u.path.slice('variables.'.length) === '') throw new Error(`Malformed applyScopedDataUpdates path "${u.path}" at updates[${r}].`);
      if (u.op !== 'set') throw new Error(`Unsupported applyScopedDataUpdates operation "${u.op}" at updates[${r}].`);
    } else if (u.path === 'viewedRegistry') {
      if (u.scope !== 'account') throw new Error(`Unsupported applyScopedDataUpdates scope "${u.scope}" at updates[${r}].`);
      if (u.op !== 'markViewed') throw new Error(`Unsupported applyScopedDataUpdates operation "${u.op}" at updates[${r}].`);
    } else throw new Error(`Unsupported applyScopedDataUpdates path "${u.path}" at updates[${r}].`);
  });
  return updates;
}

// An entry's id, or null: entries without a non-empty id are dropped.
const idOf = (entry, key) => {
  const id = typeof entry === 'string' || typeof entry === 'number' ? String(entry) : isObject(entry) ? entry[key] : null;
  return typeof id === 'string' && id !== '' ? id : null;
};

function mergeViewed(registry, value) {
  const sections = [];
  for (const s of Array.isArray(registry?.sections) ? registry.sections : []) {
    const id = idOf(s, 'sectionId');
    if (id === null) continue;
    const entry = { sectionId: id };
    if (isObject(s) && typeof s.lastLineId === 'string') entry.lastLineId = s.lastLineId;
    sections.push(entry);
  }
  const resources = [];
  for (const r of Array.isArray(registry?.resources) ? registry.resources : []) {
    const id = idOf(r, 'resourceId');
    if (id !== null) resources.push({ resourceId: id });
  }
  for (const s of Array.isArray(value?.sections) ? value.sections : []) {
    const id = idOf(s, 'sectionId');
    if (id === null) continue;
    const lineId = isObject(s) && typeof s.lineId === 'string' ? s.lineId : undefined;
    const entry = sections.find((e) => e.sectionId === id);
    if (!entry) sections.push(lineId === undefined ? { sectionId: id } : { sectionId: id, lastLineId: lineId });
    else if (entry.lastLineId !== undefined) {
      if (lineId === undefined) delete entry.lastLineId;
      else entry.lastLineId = lineId;
    }
  }
  for (const r of Array.isArray(value?.resources) ? value.resources : []) {
    const id = idOf(r, 'resourceId');
    if (id !== null && !resources.some((e) => e.resourceId === id)) resources.push({ resourceId: id });
  }
  return { sections, resources };
}

/** The patch of a list of scoped updates against the normalised stored fields. */
export function applyScopedDataUpdatesToRecord(fields, updates) {
  const patch = {};
  for (const u of validateScopedUpdates(updates)) {
    if (u.path === 'viewedRegistry') {
      patch.accountViewedRegistry = mergeViewed(patch.accountViewedRegistry ?? fields.accountViewedRegistry, u.value);
    } else {
      const key = u.scope === 'device' ? 'globalDeviceVariables' : 'globalAccountVariables';
      patch[key] = { ...(patch[key] ?? fields[key]), [u.path.slice('variables.'.length)]: copy(u.value) };
    }
  }
  return patch;
}

const SAVE_FIELDS = {
  saveSlots: 'saveSlots',
  saveGlobalDeviceVariables: 'globalDeviceVariables',
  saveGlobalAccountVariables: 'globalAccountVariables',
  saveGlobalRuntime: 'globalRuntime',
};

function requireNamespace(namespace, creator) {
  const ns = typeof namespace === 'string' ? namespace.trim() : '';
  if (!ns) throw new Error(`${creator} requires a non-empty namespace.`);
  return ns;
}

/** Adapter over any async record store {read(ns), write(ns, record), remove(ns)}. */
function adapterOver(ns, io) {
  const update = async (patchOf) => {
    const fields = normalizeRecord(await io.read());
    const patch = patchOf(fields);
    await io.write({ namespace: ns, version: 1, ...emptyRecord(), ...fields, ...patch });
  };
  const adapter = {
    namespace: ns,
    async load() { return normalizeRecord(await io.read()); },
    async clear() { await io.remove(); },
    async applyScopedDataUpdates(updates) {
      validateScopedUpdates(updates);
      await update((fields) => applyScopedDataUpdatesToRecord(fields, updates));
    },
  };
  for (const [method, field] of Object.entries(SAVE_FIELDS)) {
    adapter[method] = async (map) => update(() => ({ [field]: isPlain(map) ? copy(map) : {} }));
  }
  return adapter;
}

/** In-memory adapter with the IndexedDB adapter's merge rules; `records` may be shared. */
export function createMemoryPersistence({ namespace, records = new Map() } = {}) {
  const ns = requireNamespace(namespace, 'createMemoryPersistence');
  const adapter = adapterOver(ns, {
    read: async () => copy(records.get(ns)),
    write: async (record) => { records.set(ns, copy(record)); },
    remove: async () => { records.delete(ns); },
  });
  adapter.records = records;
  return adapter;
}

/** Editor previews without a namespace: reads nothing, keeps nothing. */
export function createEmptyPersistence() {
  const none = async () => {};
  return {
    namespace: '',
    load: async () => ({ saveSlots: {}, globalDeviceVariables: {}, globalAccountVariables: {}, globalRuntime: {} }),
    clear: none, saveSlots: none, saveGlobalDeviceVariables: none, saveGlobalAccountVariables: none, saveGlobalRuntime: none, applyScopedDataUpdates: none,
  };
}

const requestResult = (request, failure) => new Promise((resolve, reject) => {
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error || new Error(failure));
});

function transactionDone(tx, failed, aborted) {
  return new Promise((resolve, reject) => {
    let settled = false;
    const once = (fn) => (value) => { if (!settled) { settled = true; fn(value); } };
    tx.oncomplete = once(resolve);
    tx.onerror = once(() => reject(tx.error || new Error(failed)));
    tx.onabort = once(() => reject(tx.error || new Error(aborted)));
  });
}

export function createIndexedDbPersistence({ indexedDB = globalThis.indexedDB, databaseName = 'quill-engine', objectStoreName = 'projectPersistence', namespace } = {}) {
  const ns = requireNamespace(namespace, 'createIndexedDbPersistence');
  if (!indexedDB) throw new Error('IndexedDB is not available in this environment.');
  const opened = new Promise((resolve, reject) => {
    const request = indexedDB.open(databaseName, 1);
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(objectStoreName)) db.createObjectStore(objectStoreName, { keyPath: 'namespace' });
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error || new Error(`Failed to open IndexedDB database "${databaseName}".`));
  });
  opened.catch(() => {});

  const readWrite = async (work, { failed, aborted }) => {
    const db = await opened;
    const tx = db.transaction(objectStoreName, 'readwrite');
    const done = transactionDone(tx, failed, aborted);
    done.catch(() => {});
    const store = tx.objectStore(objectStoreName);
    try {
      await work(store);
    } catch (error) {
      try { tx.abort(); } catch { /* already finished */ }
      throw error;
    }
    await done;
  };

  const update = (patchOf) => readWrite(async (store) => {
    const stored = await requestResult(store.get(ns), `Failed to read persisted namespace "${ns}" before updating IndexedDB.`);
    const fields = normalizeRecord(stored);
    const patch = patchOf(fields);
    await requestResult(store.put({ namespace: ns, version: 1, ...emptyRecord(), ...fields, ...patch }), `Failed to persist namespace "${ns}" to IndexedDB.`);
  }, { failed: `IndexedDB transaction failed while updating namespace "${ns}".`, aborted: `IndexedDB transaction aborted while updating namespace "${ns}".` });

  const adapter = {
    namespace: ns,
    async load() {
      const db = await opened;
      const store = db.transaction(objectStoreName, 'readonly').objectStore(objectStoreName);
      const stored = await requestResult(store.get(ns), `Failed to read persisted namespace "${ns}" from IndexedDB.`);
      return normalizeRecord(stored);
    },
    clear: () => readWrite(async (store) => {
      await requestResult(store.delete(ns), `Failed to clear persisted namespace "${ns}" from IndexedDB.`);
    }, { failed: `IndexedDB transaction failed while clearing namespace "${ns}".`, aborted: `IndexedDB transaction aborted while clearing namespace "${ns}".` }),
    async applyScopedDataUpdates(updates) {
      validateScopedUpdates(updates);
      await update((fields) => applyScopedDataUpdatesToRecord(fields, updates));
    },
  };
  for (const [method, field] of Object.entries(SAVE_FIELDS)) adapter[method] = (map) => update(() => ({ [field]: isPlain(map) ? copy(map) : {} }));
  return adapter;
}
