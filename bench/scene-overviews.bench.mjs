// Scene overviews of scenes never opened, through projectService over the
// real host (--bridge-stdio), on projects made by the editor's new-project
// code from generated templates: chains of 100 and of 2,000 scenes (each
// section leads to the next scene). The first 100 scenes are asked for cold
// (no overview or scene checkpoint yet) and again warm (served from the
// checkpoints just saved); then all scenes of the project.
//
// Printed: the 100-scene call on the 2,000-scene project against the same
// call on the 100-scene project, in the same run. Goal: about 1x, the cost of
// a scene does not grow with the project.
import { startBridgeStdio, tempDir } from '../tests/e2e/lib/host.js';
import { createDesktopProjectAdapters } from '../web/project/desktop/projectAdapters.js';
import { createFilePicker } from '../web/host/filePicker.js';
import { createProjectService } from '../web/project/service/projectService.js';
import { createTestKeyValueStore, quietLogger, templateFromDisk, writeGeneratedProject } from '../tests/js/lib/projectFixtures.js';
import { chainedTemplate } from './lib/chainedProject.mjs';

const SIZES = (process.env.QZ_OVERVIEW_SIZES ?? '100,2000').split(',').map(Number);
const SAMPLE = 100;
const WHOLE = process.env.QZ_OVERVIEW_WHOLE !== '0';

async function makeProject(invoke, db, root, id, n) {
  await writeGeneratedProject({ invoke, db, root, id, repository: chainedTemplate(n) });
  return Array.from({ length: n }, (_, i) => `Chain${i + 1}`);
}

async function measure(invoke, db, root, n) {
  const id = `BenchOverviews${n}`;
  const sceneIds = await makeProject(invoke, db, root, id, n);
  const router = { getPayload: () => ({ p: id }) };
  const adapters = createDesktopProjectAdapters({ invoke, fetch: templateFromDisk, creatorVersion: 1, logger: quietLogger, collabLog: () => {} });
  const service = createProjectService({ router, db, filePicker: createFilePicker({ invoke }), creatorVersion: 1, logger: quietLogger, ...adapters });
  await service.ensureRepository();
  const time = async (ids) => {
    const t0 = performance.now();
    const overviews = await service.loadSceneOverviews({ sceneIds: ids });
    const ms = performance.now() - t0;
    if (Object.keys(overviews).length !== ids.length || overviews.Chain1.outgoingSceneIds[0] !== 'Chain2') throw new Error(`wrong overviews at ${n} scenes`);
    return ms;
  };
  const sample = sceneIds.slice(0, SAMPLE);
  const cold = await time(sample);
  const warm = await time(sample);
  const whole = WHOLE ? await time(sceneIds) : undefined;
  return { cold, warm, whole };
}

const root = tempDir('qz-bench-overviews-');
const host = startBridgeStdio({ grant: [root.dir] });
try {
  const db = createTestKeyValueStore(host.invoke);
  const results = [];
  for (const n of SIZES) results.push({ n, ...(await measure(host.invoke, db, root.dir, n)) });
  for (const { n, cold, warm, whole } of results) {
    console.log(`scene overviews, ${SAMPLE} of ${n} scenes: cold ${cold.toFixed(0)} ms, warm ${warm.toFixed(0)} ms`
      + (whole === undefined ? '' : `; all ${n} (the first ${SAMPLE} built): ${whole.toFixed(0)} ms`));
  }
  const [a, b] = [results[0], results.at(-1)];
  console.log(`${SAMPLE} scenes at ${b.n} vs ${a.n}: cold ${(b.cold / a.cold).toFixed(2)}x, warm ${(b.warm / a.warm).toFixed(2)}x (goal about 1x)`);
} finally {
  await host.close();
  root.remove();
}
