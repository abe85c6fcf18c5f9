// Command operations over the real host: a project folder written by
// writeProject, the repository manager on the desktop storage adapter, and the
// session manager with the desktop collaboration adapter, assembled the way
// projectService assembles them. Rows are read back from project.db.
import { addProjectEntries, createTestKeyValueStore, quietLogger, readDraftRows, replayStoredLog, writeProject } from './projectFixtures.js';
import { createDesktopStorageAdapter } from '../../../web/project/desktop/storageAdapter.js';
import { createDesktopCollabAdapter } from '../../../web/project/desktop/collabAdapter.js';
import { createRepositoryManager } from '../../../web/project/repository/manager.js';
import { createCollabSessionManager } from '../../../web/project/session/commandSessions.js';
import { closeProjectStore } from '../../../web/project/store/projectStore.js';

/**
 * @param {{ invoke: Function, root: string }} host
 */
export function createCommandHarness({ invoke, root }) {
  const db = createTestKeyValueStore(invoke);
  const fsExists = (file) => invoke('plugin:fs|exists', { path: file, options: {} });
  let n = 0;

  /**
   * Opens a fresh project; `ids` names the ids the operations will create, in order.
   * `projectId` gives a fixed id (a second folder of one project, as on another machine);
   * `online` hands the collaboration adapter its online pieces, `collabLog` its log.
   */
  async function open({ prefix = 'proj', ids = [], warnings = [], projectId: fixedId, online = null, collabLog = () => {} } = {}) {
    n += 1;
    const projectId = fixedId ?? `${prefix}${n}`;
    const projectPath = await writeProject({ invoke, root, name: fixedId ? `${fixedId}-${n}` : projectId, projectId });
    await addProjectEntries(db, [{ id: projectId, projectPath }]);
    const router = { getPayload: () => ({ p: projectId }) };
    const queue = [...ids];
    let counter = 0;
    // Two folders of one project make different ids, as two machines would.
    const idBase = fixedId ? `${fixedId}-${prefix}${n}` : projectId;
    const idGenerator = () => (queue.length > 0 ? queue.shift() : `gen${idBase}x${++counter}`);
    const logger = { ...quietLogger, warn: (...a) => warnings.push(a) };
    const storageAdapter = createDesktopStorageAdapter({ invoke, fsExists, logger: quietLogger });
    const collabAdapter = createDesktopCollabAdapter({ collabLog, online });
    const manager = createRepositoryManager({ router, db, creatorVersion: 1, storageAdapter, collabAdapter, logger: quietLogger });
    const sessions = createCollabSessionManager({
      router,
      idGenerator,
      now: () => 5000,
      logger,
      getCurrentRepository: manager.getCurrentRepository,
      getCachedRepository: manager.getCachedRepository,
      createSessionForProject: (args) => collabAdapter.createSessionForProject({
        ...args, getRepositoryByProject: manager.getRepositoryByProject, getStoreByProject: manager.getStoreByProject,
      }),
      createTransport: (args) => collabAdapter.createTransport(args),
    });
    const repository = await manager.ensureRepository();
    const bootstrapCount = (await readDraftRows(invoke, projectPath)).length;
    return {
      projectId,
      projectPath,
      api: sessions.commandApi,
      sessions,
      manager,
      repository,
      ids: queue,
      state: () => repository.getState(),
      /** Drafts written after the bootstrap ones. */
      drafts: async () => (await readDraftRows(invoke, projectPath)).slice(bootstrapCount),
      async replay() {
        await manager.releaseCurrentRepository();
        return replayStoredLog({ invoke, projectPath, projectId });
      },
      async close() {
        await sessions.stopCollabSession(projectId).catch(() => {});
        await manager.releaseCurrentRepository().catch(() => {});
        await closeProjectStore({ projectPath, invoke });
      },
    };
  }
  return { open, db };
}
