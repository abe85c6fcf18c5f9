// One-line edits through projectService over the real host (--bridge-stdio),
// on projects made by the editor's new-project code from generated templates:
// chains of scenes with 100 dialogue lines each. Each edit is the scene
// editor's own call (a dialogue update of one line), from the page's call to
// the repository's subscribers and the main checkpoint's flush.
//
// Printed, as ratios measured in the same run:
// - the edit in the active scene at 16,000 lines against 2,000 lines
//   (goal <= 1.5x);
// - with a history of 100,000 changes (QZ_EDIT_HISTORY), reopened from its
//   checkpoint: the first edit in a scene not yet loaded against a steady
//   edit there (goal <= 2x), a steady edit there against an edit in the
//   active scene (goal <= 1.5x), and the active scene's edit against the same
//   project without that history.
// Medians of QZ_EDIT_SAMPLES edits each (default 15) after a warm-up.
// QZ_EDIT_PROFILE=DIR writes a CPU profile of each measured run of edits there.
import { startBridgeStdio, tempDir } from '../tests/e2e/lib/host.js';
import { createDesktopProjectAdapters } from '../web/project/desktop/projectAdapters.js';
import { createFilePicker } from '../web/host/filePicker.js';
import { createProjectService } from '../web/project/service/projectService.js';
import { openProjectStore } from '../web/project/store/projectStore.js';
import { scenePartition } from '../web/project/repository/partitions.js';
import { commandEvent, createTestKeyValueStore, quietLogger, templateFromDisk, writeGeneratedProject } from '../tests/js/lib/projectFixtures.js';
import { chainedTemplate } from './lib/chainedProject.mjs';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { Session } from 'node:inspector/promises';

const LINES_PER_SCENE = 100;
const SAMPLES = Number(process.env.QZ_EDIT_SAMPLES ?? 15);
const HISTORY = Number(process.env.QZ_EDIT_HISTORY ?? 100000);
// scenes whose first edit is timed (each holds 1/18 of the history)
const FIRST_SCENES = 5;
const place = (i) => ({ x: 100 + (i % 40) * 220, y: 100 + Math.floor(i / 40) * 140 });
const lineOf = (scene, k) => `Say${scene}x${k}`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

let edits = 0;
function openService(invoke, db, id) {
  const router = { getPayload: () => ({ p: id }) };
  const adapters = createDesktopProjectAdapters({ invoke, fetch: templateFromDisk, creatorVersion: 1, logger: quietLogger, collabLog: () => {} });
  return createProjectService({ router, db, filePicker: createFilePicker({ invoke }), creatorVersion: 1, logger: quietLogger, ...adapters });
}

async function edit(service, lineId) {
  edits += 1;
  const t0 = performance.now();
  const result = await service.updateLineDialogueAction({ lineId, dialogue: { content: [{ text: `Edit ${edits}` }] } });
  const ms = performance.now() - t0;
  if (!result?.valid) throw new Error(`edit of ${lineId} failed: ${JSON.stringify(result?.error ?? result)}`);
  return ms;
}

let profiles = 0;
/** Runs `work`, profiled into QZ_EDIT_PROFILE when it is set. */
async function profiled(label, work) {
  const dir = process.env.QZ_EDIT_PROFILE;
  if (!dir) return work();
  const session = new Session();
  session.connect();
  await session.post('Profiler.enable');
  await session.post('Profiler.start');
  try {
    return await work();
  } finally {
    const { profile } = await session.post('Profiler.stop');
    profiles += 1;
    writeFileSync(path.join(dir, `${profiles}-${label}.cpuprofile`), JSON.stringify(profile));
    session.disconnect();
  }
}

async function edits_(service, scene, count, label) {
  const run = async () => {
    const times = [];
    for (let i = 0; i < count; i += 1) times.push(await edit(service, lineOf(scene, 1 + (i % LINES_PER_SCENE))));
    return times;
  };
  return label ? profiled(label, run) : run();
}

/** Median of steady edits in the active scene (Chain1). */
async function activeEdit(service, label) {
  await service.ensureRepository();
  await service.setActiveSceneId('Chain1');
  await edits_(service, 1, 5);
  return median(await edits_(service, 1, SAMPLES, label));
}

async function makeProject(invoke, db, root, id, scenes) {
  return writeGeneratedProject({ invoke, db, root, id, repository: chainedTemplate(scenes, place, LINES_PER_SCENE) });
}

// `count` line changes spread over every scene but the first two, stored as
// drafts; then an open that replays them and writes its checkpoints.
async function addHistory(invoke, db, projectPath, id, scenes, count) {
  const store = await openProjectStore({ invoke, projectPath, projectId: id, logger: quietLogger });
  const BATCH = 2000;
  for (let done = 0; done < count; done += BATCH) {
    const batch = [];
    for (let i = done; i < Math.min(count, done + BATCH); i += 1) {
      const scene = 3 + (i % (scenes - 2));
      batch.push(commandEvent(id, 'line.update_actions', scenePartition(`Chain${scene}`), {
        lineId: lineOf(scene, 1 + (Math.floor(i / scenes) % LINES_PER_SCENE)), data: { dialogue: { content: [{ text: `Change ${i}` }] } },
      }, `hist-${i}`));
    }
    await store.insertDrafts(batch);
  }
  await store.close();
  const service = openService(invoke, db, id);
  const repository = await service.ensureRepository();
  await repository.flushMaterializedViews();
  await service.releaseProjectRuntime(id);
}

const root = tempDir('qz-bench-edit-');
const host = startBridgeStdio({ grant: [root.dir] });
try {
  const db = createTestKeyValueStore(host.invoke);
  const sizes = {};
  // the small project again after the large one: the better of its two runs
  // is not the one that warmed the code up
  for (const [k, lines] of [2000, 16000, 2000].entries()) {
    const id = `BenchEdit${lines}r${k}`;
    await makeProject(host.invoke, db, root.dir, id, lines / LINES_PER_SCENE);
    const ms = await activeEdit(openService(host.invoke, db, id), `active-${lines}`);
    sizes[lines] = Math.min(sizes[lines] ?? Infinity, ms);
  }
  const growth = sizes[16000] / sizes[2000];
  console.log(`one-line edit in the active scene: ${sizes[16000].toFixed(1)} ms at 16,000 lines vs ${sizes[2000].toFixed(1)} ms at 2,000 = ${growth.toFixed(2)}x (goal <= 1.5x)`);

  if (HISTORY > 0) {
    const scenes = 20;
    const id = 'BenchEditHistory';
    const projectPath = await makeProject(host.invoke, db, root.dir, id, scenes);
    const t0 = performance.now();
    await addHistory(host.invoke, db, projectPath, id, scenes, HISTORY);
    console.log(`(history of ${HISTORY} changes written and replayed in ${((performance.now() - t0) / 1000).toFixed(0)} s)`);
    const service = openService(host.invoke, db, id);
    const active = await activeEdit(service, 'active-history');
    // one first edit in each of several scenes not loaded yet (Chain3 on),
    // each then edited steadily; Chain2 has no changes of its own
    const firsts = [];
    const steadies = [];
    for (let scene = 3; scene < 3 + FIRST_SCENES; scene += 1) {
      firsts.push(await profiled(`first-unloaded-${scene}`, () => edit(service, lineOf(scene, 1))));
      steadies.push(...await edits_(service, scene, SAMPLES, scene === 3 ? 'steady-unloaded' : undefined));
    }
    const first = median(firsts);
    const steady = median(steadies);
    const quiet = sizes[2000];
    console.log(`history of ${HISTORY}: edit in the active scene ${active.toFixed(1)} ms, first edit in an unloaded scene ${first.toFixed(1)} ms (median of ${FIRST_SCENES} scenes: ${firsts.map((t) => t.toFixed(1)).join(', ')}), steady edits there ${steady.toFixed(1)} ms`);
    console.log(`  first edit in an unloaded scene / steady edit there = ${(first / steady).toFixed(2)}x (goal <= 2x)`);
    console.log(`  steady edit in that scene / edit in the active scene = ${(steady / active).toFixed(2)}x (goal <= 1.5x)`);
    console.log(`  edit in the active scene with that history / without = ${(active / quiet).toFixed(2)}x`);
  }
} finally {
  await host.close();
  root.remove();
}
