// The "projectInfo" key of a project: always exactly five fields, filled with
// an id and a namespace the first time it is needed, patched field by field,
// and mirrored into the application's project list ("projectEntries").

import { isPlainObject } from '../../values/values.js';
import { generateId as defaultGenerateId } from '../model/ids.js';
import { withKeyLock } from './keyLock.js';

export const PROJECT_INFO_KEY = 'projectInfo';
export const PROJECT_ENTRIES_KEY = 'projectEntries';

const text = (v) => (typeof v === 'string' ? v : '');
const own = (o, k) => isPlainObject(o) && Object.prototype.hasOwnProperty.call(o, k);

/**
 * @typedef {{ id: string, namespace: string, name: string, description: string, iconFileId: string | null }} ProjectInfo
 */

/** @returns {ProjectInfo} */
export function normalizeProjectInfo(value) {
  const v = isPlainObject(value) ? value : {};
  const icon = own(v, 'iconFileId') && typeof v.iconFileId === 'string' && v.iconFileId !== '' ? v.iconFileId : null;
  return {
    id: own(v, 'id') ? text(v.id) : '',
    namespace: own(v, 'namespace') ? text(v.namespace) : '',
    name: own(v, 'name') ? text(v.name) : '',
    description: own(v, 'description') ? text(v.description) : '',
    iconFileId: icon,
  };
}

/** The record with the patch's own keys taken (null or undefined clear them). */
export function patchProjectInfo(info, patch) {
  const next = { ...info };
  for (const key of ['name', 'description', 'iconFileId', 'id', 'namespace']) {
    if (!own(patch, key)) continue;
    const value = patch[key];
    if (key === 'iconFileId') next.iconFileId = value === null || value === undefined ? null : value;
    else next[key] = value === null || value === undefined ? '' : value;
  }
  return normalizeProjectInfo(next);
}

async function ensureUnlocked(store, fallbackProjectId, generateId) {
  const info = normalizeProjectInfo(await store.app.get(PROJECT_INFO_KEY));
  if (info.id && info.namespace) return info;
  const filled = { ...info };
  if (!filled.id) filled.id = typeof fallbackProjectId === 'string' && fallbackProjectId ? fallbackProjectId : generateId();
  if (!filled.namespace) filled.namespace = generateId();
  await store.app.set(PROJECT_INFO_KEY, filled);
  return filled;
}

/**
 * The stored info with id and namespace filled (written only when one was empty).
 * @param {any} store  a project store (its `app` keys)
 * @param {string} [fallbackProjectId]
 * @param {{ generateId?: () => string }} [options]
 */
export function ensureProjectInfo(store, fallbackProjectId, { generateId = defaultGenerateId } = {}) {
  return withKeyLock(store, PROJECT_INFO_KEY, () => ensureUnlocked(store, fallbackProjectId, generateId));
}

/**
 * Replaces `name`, `description` and `iconFileId` of the project list entry
 * whose own `id` is the project id. Nothing happens without a matching entry.
 * @param {{ get?: Function, set?: Function } | undefined} db  the application key-value store
 */
export function mirrorProjectEntry(db, projectId, info) {
  if (!db || typeof db.get !== 'function' || typeof db.set !== 'function' || !projectId) return Promise.resolve(false);
  // The list is shared by every project: its read-modify-writes take turns too.
  return withKeyLock(db, PROJECT_ENTRIES_KEY, async () => {
    const entries = await db.get(PROJECT_ENTRIES_KEY);
    if (!Array.isArray(entries)) return false;
    const index = entries.findIndex((e) => own(e, 'id') && e.id === projectId);
    if (index < 0) return false;
    // An entry that already says the same is not written again (every open mirrors).
    const entry = entries[index];
    if (['name', 'description', 'iconFileId'].every((k) => own(entry, k) && entry[k] === info[k])) return true;
    const next = entries.slice();
    next[index] = { ...entries[index], name: info.name, description: info.description, iconFileId: info.iconFileId };
    await db.set(PROJECT_ENTRIES_KEY, next);
    return true;
  });
}

/**
 * Ensure, patch and write "projectInfo"; with a project id (and a db), mirror it
 * into the project list.
 * @param {any} store
 * @param {{ projectId?: string, fallbackProjectId?: string, patch: object, db?: any, generateId?: () => string }} args
 * @returns {Promise<ProjectInfo>}
 */
export async function updateProjectInfo(store, { projectId, fallbackProjectId, patch, db, generateId = defaultGenerateId }) {
  const info = await withKeyLock(store, PROJECT_INFO_KEY, async () => {
    const current = await ensureUnlocked(store, fallbackProjectId ?? projectId, generateId);
    const next = patchProjectInfo(current, patch);
    await store.app.set(PROJECT_INFO_KEY, next);
    return next;
  });
  if (projectId) await mirrorProjectEntry(db, projectId, info);
  return info;
}
