// Opening a project of 1,000 drafts through the repository manager over the
// real host: with its main checkpoint, and after its checkpoints are deleted
// (a full replay), as a ratio measured in the same run.
import { startBridgeStdio, tempDir } from '../tests/e2e/lib/host.js';
import { addProjectEntries, createTestKeyValueStore, executeOn, quietLogger, renameScene, writeProject } from '../tests/js/lib/projectFixtures.js';
import { createDesktopStorageAdapter } from '../web/project/desktop/storageAdapter.js';
import { timedProjectOpen } from './lib/projectOpen.mjs';

const DRAFTS = 1000;
const folder = tempDir('qz-bench-open-');
const host = startBridgeStdio({ grant: [folder.dir] });
const invoke = host.invoke;
try {
  const db = createTestKeyValueStore(invoke);
  const projectId = 'bench';
  const drafts = Array.from({ length: DRAFTS }, (_, i) => renameScene(projectId, `Scene ${i}`));
  const projectPath = await writeProject({ invoke, root: folder.dir, name: projectId, projectId, drafts });
  await addProjectEntries(db, [{ id: projectId, projectPath }]);
  const storageAdapter = createDesktopStorageAdapter({ invoke, fsExists: (p) => invoke('plugin:fs|exists', { path: p, options: {} }), logger: quietLogger });

  const openOnce = () => timedProjectOpen({ invoke, db, storageAdapter, projectId, projectPath });
  await openOnce(); // writes the checkpoint
  const checkpointed = Math.min(await openOnce(), await openOnce(), await openOnce());
  const replays = [];
  for (let i = 0; i < 3; i++) {
    await executeOn(invoke, projectPath, 'DELETE FROM materialized_view_state');
    replays.push(await openOnce());
  }
  const replay = Math.min(...replays);
  console.log(`open of ${DRAFTS} drafts: with checkpoint ${checkpointed.toFixed(0)} ms, by replay ${replay.toFixed(0)} ms, checkpoint / replay = ${(checkpointed / replay).toFixed(2)}`);
} finally {
  await host.close();
  folder.remove();
}
