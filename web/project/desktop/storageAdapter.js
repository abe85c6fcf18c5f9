// Where a desktop project lives and how its store is opened: a project is a
// folder holding "project.db", found through the application's project list
// ("projectEntries"). Application keys can be read straight from the database
// before the store is opened; a folder without "project.db" then fails with
// SQLite's code-14 text instead of getting a new empty database.
//
// Host functions come in as dependencies, so the same module runs over the
// page's bridge and over the test transport. Paths from the project list are
// data: they reach the disk and SQLite only through the host, whose scope
// decides what may be opened. New projects are made from a built-in template
// (templateProject.js).

import { invoke as hostInvoke } from '../../host/bridge.js';
import { fsExists as hostFsExists, fsMkdir as hostFsMkdir, fsWriteFile as hostFsWriteFile } from '../../host/hostCommands.js';
import { joinPathWith } from '../../host/paths.js';
import { getSharedSqlConnection as sharedConnection } from '../../host/sharedSqlConnection.js';
import { failureText, withSqliteBusyRetry } from '../../host/sqliteBusyRetry.js';
import { foreignSchemaError, SCHEMA_OBJECT_KIND } from '../../consortine/libsqlClientStore.js';
import { normalizeProjectInfo, PROJECT_ENTRIES_KEY, PROJECT_INFO_KEY } from '../metadata/projectInfo.js';
import { closeProjectStore as closeStore, openProjectStore as openStore, PROJECT_DB_FILE, SQLITE_BUSY_TIMEOUT_MS } from '../store/projectStore.js';
import { createProjectInitializer, createTemplateLoader } from './templateProject.js';
import { isNonEmptyString as isText } from '../../values/values.js';

export const MISSING_DATABASE_ERROR = 'error returned from database: (code: 14) unable to open database file';

const own = (o, k) => o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);

/**
 * @param {{ invoke?: Function, joinPath?: (...parts: string[]) => Promise<string>, fsExists?: (path: string) => Promise<boolean>,
 *   fsMkdir?: Function, fsWriteFile?: Function, getSharedSqlConnection?: Function, openProjectStore?: Function,
 *   closeProjectStore?: Function, logger?: Console, creatorVersion?: number, fetch?: (url: string) => Promise<Response>,
 *   now?: () => number }} [deps]
 *   Each host function defaults to one over `invoke` (the page's bridge when none is given); `fetch`
 *   reaches the editor's built-in files (the page's own fetch by default).
 */
export function createDesktopStorageAdapter(deps = {}) {
  const invoke = deps.invoke ?? hostInvoke;
  const joinPath = deps.joinPath ?? ((...parts) => joinPathWith(invoke, ...parts));
  const fsExists = deps.fsExists ?? ((path) => hostFsExists(path, {}, { invoke }));
  const getConnection = deps.getSharedSqlConnection ?? ((o) => sharedConnection({ ...o, invoke }));
  const open = deps.openProjectStore ?? ((o) => openStore({ ...o, invoke, logger: deps.logger }));
  const close = deps.closeProjectStore ?? ((o) => closeStore({ ...o, invoke }));
  const templates = createTemplateLoader({ fetch: deps.fetch, logger: deps.logger });
  const initializeProject = createProjectInitializer({
    loader: templates,
    creatorVersion: deps.creatorVersion,
    joinPath,
    fsExists,
    fsMkdir: deps.fsMkdir ?? ((path, options) => hostFsMkdir(path, options, { invoke })),
    fsWriteFile: deps.fsWriteFile ?? ((path, bytes) => hostFsWriteFile(path, bytes, {}, { invoke })),
    getSharedSqlConnection: (o) => getConnection({ ...o, busyTimeoutMs: SQLITE_BUSY_TIMEOUT_MS }),
    openProjectStore: open,
    now: deps.now,
  });

  /** A value under an app_state key, read without opening the store. */
  async function readAppStateValueByReference({ reference, key } = {}) {
    const projectPath = reference?.projectPath;
    if (!isText(projectPath) || !isText(key)) return undefined;
    const dbPath = await joinPath(projectPath, PROJECT_DB_FILE);
    if (!(await fsExists(dbPath))) {
      const err = new Error(MISSING_DATABASE_ERROR);
      err.code = 'project_database_missing';
      throw err;
    }
    const connection = getConnection({ dbPath: `sqlite:${dbPath}`, busyTimeoutMs: SQLITE_BUSY_TIMEOUT_MS });
    let rows;
    try {
      await connection.init();
      // Read only from a real table: a view of that name could run anything, an endless query included.
      const [found] = await withSqliteBusyRetry(() => connection.select(`SELECT ${SCHEMA_OBJECT_KIND} AS kind FROM sqlite_master WHERE name = 'app_state'`));
      if (!found) return undefined;
      if (found.kind !== 'table') throw foreignSchemaError(found.kind, 'app_state');
      rows = await withSqliteBusyRetry(() => connection.select('SELECT value FROM app_state WHERE key = $1', [key]));
    } catch (err) {
      const lower = failureText(err).toLowerCase();
      if (lower.includes('no such table') || lower.includes('no such column')) return undefined;
      throw err;
    }
    const raw = rows[0]?.value;
    if (typeof raw !== 'string' || raw.length === 0) return undefined;
    try {
      return JSON.parse(raw);
    } catch {
      return raw;
    }
  }

  return {
    readAppStateValueByReference,

    async resolveProjectReferenceByProjectId({ db, projectId } = {}) {
      const entries = db && typeof db.get === 'function' ? await db.get(PROJECT_ENTRIES_KEY) : undefined;
      const list = Array.isArray(entries) ? entries : [];
      const entry = list.find((e) => own(e, 'id') && e.id === projectId && own(e, 'projectPath') && isText(e.projectPath));
      if (!entry) throw new Error('project not found');
      return { projectPath: entry.projectPath, cacheKey: entry.projectPath, repositoryProjectId: projectId };
    },

    resolveProjectReferenceByPath({ projectPath } = {}) {
      return { projectPath, cacheKey: projectPath, repositoryProjectId: projectPath };
    },

    async readCreatorVersionByReference({ reference } = {}) {
      const value = await readAppStateValueByReference({ reference, key: 'creatorVersion' });
      return typeof value === 'number' && Number.isFinite(value) ? value : 0;
    },

    async readProjectInfoByReference({ reference } = {}) {
      return normalizeProjectInfo(await readAppStateValueByReference({ reference, key: PROJECT_INFO_KEY }));
    },

    createStore({ reference } = {}) {
      return open({ projectPath: reference.projectPath, projectId: reference.repositoryProjectId });
    },

    evictStoreByReference({ reference } = {}) {
      return close({ projectPath: reference?.projectPath });
    },

    initializeProject,
    ...templates,
  };
}
