// The list of known project folders (app key "projectEntries") and the
// current project entry. Every change re-reads the stored list first, so two
// pages changing it in turn keep each other's entries. A folder is listed at
// most once: adding it under a second id is refused, and creating a project
// in a listed folder is refused before anything is written there.
import { assertProjectFileId } from '../../project/files/projectFileId.js';
import { generateId as defaultGenerateId } from '../../project/model/ids.js';
import { isPlainObject as isObject } from '../../values/values.js';

export const PROJECT_ENTRIES_KEY = 'projectEntries';
export const ALREADY_ADDED_MESSAGE = 'This project has already been added.';
export const FOLDER_NOT_EMPTY_MESSAGE = 'The selected folder must be empty. Please choose an empty folder for your new project.';

const fail = (message, code) => Object.assign(new Error(message), { code });
const hasId = (e) => typeof e?.id === 'string' && e.id !== '';
// Paths compare without trailing separators: "/a/b/" and "/a/b" are one folder.
const samePath = (a, b) => typeof a === 'string' && typeof b === 'string' && a.replace(/[\\/]+$/, '') === b.replace(/[\\/]+$/, '');

export const emptyProjectEntry = () => ({ id: '', name: '', description: '', source: 'local', iconFileId: null });

/** The list stored under "projectEntries" repaired and de-duplicated in order (pure part). */
export function dedupeProjectEntries(entries) {
  const out = [];
  for (const entry of entries) {
    if (!isObject(entry)) continue;
    const i = out.findIndex((k) => (hasId(k) && hasId(entry) ? k.id === entry.id : samePath(k.projectPath, entry.projectPath)));
    if (i < 0) {
      out.push({ ...entry });
      continue;
    }
    const earlier = out[i];
    const merged = { ...earlier, ...entry };
    if (hasId(earlier) && earlier.id === entry.id && !samePath(earlier.projectPath, entry.projectPath)) merged.projectPath = earlier.projectPath;
    out[i] = merged;
  }
  return out;
}

/** A list item as the projects page shows it. */
export function toProjectListItem(entry) {
  return {
    id: entry.id,
    name: entry.name ? entry.name : 'Untitled Project',
    description: entry.description ?? '',
    iconFileId: entry.iconFileId ?? null,
    createdAt: entry.createdAt,
    lastOpenedAt: entry.lastOpenedAt,
    projectPath: entry.projectPath,
  };
}

/** The folder name of a path (trailing slashes and backslashes removed), else "Untitled Project". */
export function importProject(folderPath) {
  const trimmed = String(folderPath ?? '').replace(/[\\/]+$/, '');
  const name = trimmed.split(/[\\/]/).pop();
  return { name: name ? name : 'Untitled Project', description: '', iconFileId: null };
}

/**
 * @param {{ keyValueStore: { get(key: string): Promise<any>, set(key: string, value: any): Promise<void> },
 *   getProjectService: () => any, getPayload: () => Record<string, string>,
 *   host: { joinPath: (...parts: string[]) => Promise<string>, fsExists: (path: string) => Promise<boolean>,
 *     fsReadDir: (path: string) => Promise<any[]>, toHostFileUrl: (path: string) => string },
 *   now?: () => number, generateId?: () => string, logger?: Console }} options
 */
export function createProjectsList({ keyValueStore, getProjectService, getPayload, host, now = () => Date.now(), generateId = defaultGenerateId, logger = console }) {
  let current = emptyProjectEntry();
  let lastList = [];

  const projectService = () => {
    const service = getProjectService();
    if (!service) throw fail('projectService is not available.', 'project_service_missing');
    return service;
  };
  const addressId = () => {
    const p = getPayload()?.p;
    return typeof p === 'string' ? p : '';
  };

  async function readEntries() {
    const stored = await keyValueStore.get(PROJECT_ENTRIES_KEY);
    lastList = Array.isArray(stored) ? stored.filter(isObject).map((e) => ({ ...e })) : [];
    return lastList.map((e) => ({ ...e }));
  }
  async function saveEntries(list) {
    await keyValueStore.set(PROJECT_ENTRIES_KEY, list);
    lastList = list.map((e) => ({ ...e }));
  }

  /** The asset URL of the entry's icon, or undefined; never throws. */
  async function iconUrlOf(entry) {
    if (entry.iconFileId === null || entry.iconFileId === undefined || entry.iconFileId === '') return undefined;
    try {
      const id = assertProjectFileId(entry.iconFileId, { label: 'Project icon file id' });
      const path = await host.joinPath(entry.projectPath, 'files', id);
      return (await host.fsExists(path)) ? host.toHostFileUrl(path) : undefined;
    } catch (err) {
      logger.error('Failed to load project icon:', err);
      return undefined;
    }
  }
  const withIcon = async (entry) => {
    const iconUrl = await iconUrlOf(entry);
    return iconUrl ? { ...entry, iconUrl } : { ...entry };
  };

  const asLocal = (entry) => ({ ...entry, source: 'local', name: entry.name ?? '', description: entry.description ?? '', iconFileId: entry.iconFileId ?? null });
  const cloudEntry = (id) => ({ ...emptyProjectEntry(), id, source: 'cloud' });
  const afterRemoval = () => {
    const id = addressId();
    current = id ? cloudEntry(id) : emptyProjectEntry();
  };

  async function refreshCurrentProjectEntry() {
    const id = addressId();
    if (!id) {
      current = emptyProjectEntry();
      return { ...current };
    }
    let stored;
    try {
      stored = await keyValueStore.get(PROJECT_ENTRIES_KEY);
    } catch {
      current = { ...emptyProjectEntry(), id, source: 'local' };
      return { ...current };
    }
    if (!Array.isArray(stored)) {
      current = { ...emptyProjectEntry(), id, source: 'local' };
      return { ...current };
    }
    lastList = stored.filter(isObject).map((e) => ({ ...e }));
    const found = lastList.find((e) => e.id === id);
    current = found ? await withIcon(asLocal(found)) : cloudEntry(id);
    return { ...current };
  }

  async function addProjectEntry(entry) {
    if (!isObject(entry) || !hasId(entry) || typeof entry.projectPath !== 'string' || entry.projectPath === '') {
      throw fail(brokenEntryMessage(entry), 'invalid_project_entry');
    }
    const list = await readEntries();
    const i = list.findIndex((e) => e.id === entry.id);
    if (i >= 0) {
      const old = list[i];
      list[i] = { ...old, ...entry, createdAt: old.createdAt ?? entry.createdAt, lastOpenedAt: old.lastOpenedAt ?? entry.lastOpenedAt };
    } else if (list.some((e) => samePath(e.projectPath, entry.projectPath))) {
      throw fail(ALREADY_ADDED_MESSAGE, 'project_already_added');
    } else {
      list.push({ ...entry });
    }
    await saveEntries(list);
    if (entry.id === addressId()) current = await withIcon(asLocal(list[i >= 0 ? i : list.length - 1]));
    return list.map((e) => ({ ...e }));
  }

  async function removeWhere(match) {
    const list = await readEntries();
    const kept = list.filter((e) => !match(e));
    if (kept.length === list.length) return list;
    await saveEntries(kept);
    if (current.id && !kept.some((e) => e.id === current.id)) afterRemoval();
    return kept.map((e) => ({ ...e }));
  }

  async function loadAllProjects() {
    const stored = await keyValueStore.get(PROJECT_ENTRIES_KEY);
    const raw = Array.isArray(stored) ? stored : [];
    const repaired = [];
    for (const entry of raw) {
      if (!isObject(entry)) continue;
      if (hasId(entry) || typeof entry.projectPath !== 'string' || entry.projectPath === '') {
        repaired.push(entry);
        continue;
      }
      try {
        const info = await projectService().getProjectInfoByPath(entry.projectPath);
        repaired.push(hasId(info) ? { ...entry, id: info.id, name: info.name, description: info.description, iconFileId: info.iconFileId ?? null } : entry);
      } catch {
        repaired.push(entry);
      }
    }
    const list = dedupeProjectEntries(repaired);
    // A stored value that is not a list is left as it is (it reads as empty).
    if (Array.isArray(stored) && JSON.stringify(list) !== JSON.stringify(stored)) await saveEntries(list);
    else lastList = list.map((e) => ({ ...e }));
    return Promise.all(list.map((e) => withIcon(toProjectListItem(e))));
  }

  async function validateProjectFolder(folderPath) {
    try {
      const [db, files] = await Promise.all([host.joinPath(folderPath, 'project.db'), host.joinPath(folderPath, 'files')]);
      const [hasDb, hasFiles] = await Promise.all([host.fsExists(db), host.fsExists(files)]);
      const missing = [hasDb ? null : 'project.db', hasFiles ? null : 'files folder'].filter(Boolean);
      return missing.length === 0 ? { valid: true } : { valid: false, error: `Missing ${missing.join(' and ')}` };
    } catch (err) {
      return { valid: false, error: err?.message ?? String(err) };
    }
  }

  // Names the entry by its folder (else its name) and says what the author can do.
  function brokenEntryMessage(entry) {
    const folderText = isObject(entry) && typeof entry.projectPath === 'string' && entry.projectPath !== '' ? entry.projectPath : '';
    const nameText = isObject(entry) && typeof entry.name === 'string' && entry.name !== '' ? entry.name : '';
    if (folderText) {
      return `The project in "${folderText}" cannot be added: its project.db does not say which project it is (no project id). `
        + 'It may be damaged or not made by this editor. Choose the project\'s own folder, or restore its project.db from a copy.';
    }
    return `The project${nameText ? ` "${nameText}"` : ''} cannot be added: it has no folder. Open its folder again from the projects page.`;
  }

  async function openExistingProject(folderPath) {
    const check = await validateProjectFolder(folderPath);
    if (!check.valid) throw fail(check.error, 'invalid_project_folder');
    const info = await projectService().getProjectInfoByPath(folderPath);
    const entry = {
      id: info.id,
      projectPath: folderPath,
      name: info.name,
      description: info.description,
      iconFileId: info.iconFileId ?? null,
      createdAt: now(),
      lastOpenedAt: null,
    };
    const list = await addProjectEntry(entry);
    return withIcon(list.find((e) => e.id === entry.id) ?? entry);
  }

  async function createNewProject({ name, description, projectPath, template, projectResolution, iconFile } = {}) {
    if (typeof projectPath !== 'string' || projectPath === '') throw fail('A project folder is required.', 'invalid_project_folder');
    const inside = await host.fsReadDir(projectPath);
    if (Array.isArray(inside) && inside.length > 0) throw fail(FOLDER_NOT_EMPTY_MESSAGE, 'folder_not_empty');
    // Refused before project.db is written, so a listed folder never gains an unlisted project.
    if ((await readEntries()).some((e) => samePath(e.projectPath, projectPath))) throw fail(ALREADY_ADDED_MESSAGE, 'project_already_added');
    const service = projectService();
    const projectId = generateId();
    const namespace = generateId();
    await service.initializeProject({
      projectId,
      projectPath,
      template,
      projectResolution,
      projectInfo: { id: projectId, namespace, name, description, iconFileId: null },
    });
    let iconFileId = null;
    if (iconFile) {
      const stored = await service.storeFileForProject({ projectId, projectPath, file: iconFile });
      iconFileId = stored.fileId;
      await service.updateProjectInfoByPath(projectPath, { iconFileId });
    }
    const entry = { id: projectId, projectPath, name, description, iconFileId, createdAt: now(), lastOpenedAt: null };
    await addProjectEntry(entry);
    return iconFileId ? withIcon(entry) : { ...entry };
  }

  return {
    getProjectEntries: readEntries,
    addProjectEntry,
    removeProjectEntry: (id) => removeWhere((e) => e.id === id),
    removeProjectEntryByPath: (folderPath) => (folderPath ? removeWhere((e) => samePath(e.projectPath, folderPath)) : readEntries()),
    async updateProjectEntry(id, patch) {
      const list = await readEntries();
      const i = list.findIndex((e) => e.id === id);
      if (i < 0) return list;
      list[i] = { ...list[i], ...(isObject(patch) ? patch : {}), id };
      await saveEntries(list);
      if (current.id === id && current.source === 'local') await refreshCurrentProjectEntry();
      return list.map((e) => ({ ...e }));
    },
    loadAllProjects,
    setCurrentProjectEntry(entry) {
      if (!hasId(entry)) {
        current = emptyProjectEntry();
        return { ...current };
      }
      const known = lastList.find((e) => e.id === entry.id);
      current = asLocal(known ? { ...known, ...(entry.iconUrl ? { iconUrl: entry.iconUrl } : {}) } : entry);
      return { ...current };
    },
    getCurrentProjectEntry: () => ({ ...current }),
    refreshCurrentProjectEntry,
    validateProjectFolder,
    importProject,
    openExistingProject,
    createNewProject,
  };
}
