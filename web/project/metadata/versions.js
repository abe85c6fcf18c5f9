// The "versions" key of a project: release version records, newest first.
// Each operation reads the whole list and writes it back under the key's lock.

import { withKeyLock } from './keyLock.js';

export const VERSIONS_KEY = 'versions';

const own = (o, k) => o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);

function change(store, edit) {
  return withKeyLock(store, VERSIONS_KEY, async () => {
    const stored = await store.app.get(VERSIONS_KEY);
    const next = edit(Array.isArray(stored) ? stored : []);
    await store.app.set(VERSIONS_KEY, next);
    return next;
  });
}

/** Puts the record first. */
export const addVersion = (store, version) => change(store, (list) => [structuredClone(version), ...list]);

/** Every record with that id becomes a shallow merge of itself and the patch. */
export const updateVersion = (store, versionId, patch) =>
  change(store, (list) => list.map((v) => (own(v, 'id') && v.id === versionId ? { ...v, ...structuredClone(patch ?? {}) } : v)));

/** Removes every record with that id. */
export const deleteVersion = (store, versionId) => change(store, (list) => list.filter((v) => !(own(v, 'id') && v.id === versionId)));

/** The stored list (absent counts as empty). */
export async function readVersions(store) {
  const stored = await store.app.get(VERSIONS_KEY);
  return Array.isArray(stored) ? stored : [];
}

/**
 * The versions operations by project id over a repository manager: a project
 * whose store is not open yet is opened through the whole open pipeline first.
 * @param {{ getStoreByProjectSync(id: string): any, getRepositoryByProject(id: string): Promise<any> }} manager
 */
export function createVersionOperations(manager) {
  async function storeOf(projectId) {
    const open = manager.getStoreByProjectSync(projectId);
    if (open) return open;
    await manager.getRepositoryByProject(projectId);
    return manager.getStoreByProjectSync(projectId);
  }
  return {
    addVersionToProject: async (projectId, version) => addVersion(await storeOf(projectId), version),
    updateVersionInProject: async (projectId, versionId, patch) => updateVersion(await storeOf(projectId), versionId, patch),
    deleteVersionFromProject: async (projectId, versionId) => deleteVersion(await storeOf(projectId), versionId),
  };
}
