// Opening a project through the repository manager, timed: from
// ensureRepository to the repository in memory; released and closed after.
import { performance } from 'node:perf_hooks';
import { createRepositoryManager } from '../../web/project/repository/manager.js';
import { closeProjectStore } from '../../web/project/store/projectStore.js';
import { quietLogger } from '../../tests/js/lib/projectFixtures.js';

/** Milliseconds to open the listed project `projectId` at `projectPath`. */
export async function timedProjectOpen({ invoke, db, storageAdapter, projectId, projectPath }) {
  const manager = createRepositoryManager({ router: { getPayload: () => ({ p: projectId }) }, db, creatorVersion: 1, storageAdapter, logger: quietLogger });
  const started = performance.now();
  await manager.ensureRepository();
  const ms = performance.now() - started;
  await manager.releaseCurrentRepository();
  await closeProjectStore({ projectPath, invoke });
  return ms;
}
