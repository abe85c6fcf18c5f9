// Scene projections against a replay of the stored log from empty, over the
// real host (--bridge-stdio): story operations with section and line moves
// between scenes run through the real command sessions; then every scene is
// projected live, and again after a damaged main checkpoint made the next
// open drop every checkpoint, and must hold exactly the lines of the replay.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import { createCommandHarness } from '../../../tests/js/lib/commandHarness.js';
import { damageMainCheckpoint, quietLogger, selectOn } from '../../../tests/js/lib/projectFixtures.js';
import { createDesktopStorageAdapter } from '../desktop/storageAdapter.js';
import { closeProjectStore, openProjectStore } from '../store/projectStore.js';
import { createRepositoryManager } from './manager.js';
import { applyRepositoryEvents, createEmptyRepositoryState } from './modelAdapter.js';
import { readProjectEvents } from './projectEvents.js';
import { isPlainObject } from '../../values/values.js';

let host;
let folder;
let harness;
const invoke = (cmd, args) => host.invoke(cmd, args);
before(() => {
  folder = tempDir('qz-scene-moves-');
  host = startBridgeStdio({ grant: [folder.dir] });
  harness = createCommandHarness({ invoke, root: folder.dir });
});
after(async () => {
  await host.close();
  folder.remove();
});

const PROLOGUE = 's2ZCvYbVSVEH';
const PROLOGUE_SECTION = 'vVsBKgmCcNHX';
const TITLE = 'Lukcr7B6aXJj';

const sceneIdsOf = (state) => Object.entries(state.scenes.items).filter(([, s]) => s.type !== 'folder').map(([id]) => id).sort();
const sectionIdsOf = (state, sceneId) => Object.entries(state.scenes.items[sceneId]?.sections?.items ?? {}).filter(([, s]) => s.type !== 'folder').map(([id]) => id).sort();
/** A scene's lines, section by section: the lines and their order. */
function linesOf(state, sceneId) {
  const out = {};
  for (const id of sectionIdsOf(state, sceneId)) {
    const lines = state.scenes.items[sceneId].sections.items[id].lines;
    out[id] = isPlainObject(lines) ? { items: lines.items, tree: lines.tree } : null;
  }
  return out;
}

/** Every scene's lines from a replay of the log stored in the folder, from empty; the store is only read. */
async function replayedLines(projectPath, projectId) {
  const store = await openProjectStore({ invoke, projectPath, projectId, logger: quietLogger });
  try {
    const reader = { listCommittedAfter: (q) => store.listCommittedAfter(q), listDraftsOrdered: () => store.listDraftsOrdered() };
    const events = await readProjectEvents(reader, projectId, undefined, { logger: quietLogger });
    const result = applyRepositoryEvents({ repositoryState: createEmptyRepositoryState(), events });
    if (!result.valid) throw new Error(result.error.message);
    return Object.fromEntries(sceneIdsOf(result.repositoryState).map((id) => [id, linesOf(result.repositoryState, id)]));
  } finally {
    await closeProjectStore({ projectPath, invoke });
  }
}

/** Every scene's lines as the repository projects them, one scene at a time. */
async function projectedLines(repository) {
  const out = {};
  for (const id of sceneIdsOf(repository.getState())) out[id] = linesOf(await repository.getContextState({ sceneIds: [id] }), id);
  return out;
}

/** The repository of the project after a damaged main checkpoint made the open drop every checkpoint. */
async function reopenedWithoutCheckpoints(project) {
  await project.manager.releaseCurrentRepository();
  await closeProjectStore({ projectPath: project.projectPath, invoke });
  await damageMainCheckpoint(invoke, project.projectPath, 'wrapper_of_another_version');
  const fsExists = (file) => invoke('plugin:fs|exists', { path: file, options: {} });
  const storageAdapter = createDesktopStorageAdapter({ invoke, fsExists, logger: quietLogger });
  const manager = createRepositoryManager({ router: { getPayload: () => ({ p: project.projectId }) }, db: harness.db, creatorVersion: 1, storageAdapter, logger: quietLogger });
  const repository = await manager.ensureRepository();
  const scenes = await selectOn(invoke, project.projectPath, "SELECT COUNT(*) AS n FROM materialized_view_state WHERE view_name = 'project_repository_scene_state'");
  return { manager, repository, sceneCheckpoints: scenes[0].n };
}

/** Runs `steps` on a fresh project, then compares every scene live and after the checkpoints are dropped. */
async function checkAgainstReplay(steps) {
  const project = await harness.open({ prefix: 'moves' });
  let reopened;
  try {
    for (const step of steps) await step(project);
    const live = await projectedLines(project.repository);
    const expected = await replayedLines(project.projectPath, project.projectId);
    assert.deepEqual(live, expected, 'live projections');
    reopened = await reopenedWithoutCheckpoints(project);
    assert.equal(reopened.sceneCheckpoints, 0, 'the damaged main checkpoint dropped the scene checkpoints');
    assert.deepEqual(await projectedLines(reopened.repository), expected, 'projections after the checkpoints were dropped');
  } finally {
    await reopened?.manager.releaseCurrentRepository().catch(() => {});
    await project.close();
  }
}

const valid = async (result) => {
  const r = await result;
  assert.notEqual(r?.valid, false, JSON.stringify(r?.error));
  return r;
};

test('the reported moves: sections within and between scenes, a scene emptied, Section 1 to Title, back and again', async () => {
  await checkAgainstReplay([
    async ({ api }) => {
      for (const n of [1, 2, 3]) await valid(api.createSceneWithInitialContent({ sceneId: `new${n}`, sectionId: `newsec${n}`, name: `New ${n}`, sectionName: 'First', lineId: `newline${n}` }));
      await valid(api.createSectionItem({ sceneId: 'new1', sectionId: 'newsec1b', name: 'Second' }));
      await valid(api.createLineItem({ sectionId: 'newsec1b', lineId: 'second1' }));
    },
    ({ api }) => valid(api.reorderSectionItem({ sectionId: 'newsec1b', position: 'first' })),
    ({ api }) => valid(api.moveSectionItem({ sectionId: 'newsec1b', sceneId: 'new2' })),
    async ({ api }) => {
      // the only section of new3 goes to new2 once new3 has another to keep
      await valid(api.createSectionItem({ sceneId: 'new3', sectionId: 'newsec3b', name: 'Keeps' }));
      await valid(api.moveSectionItem({ sectionId: 'newsec3', sceneId: 'new2' }));
    },
    async ({ api }) => {
      // Prologue keeps a section while its Section 1 is away
      await valid(api.createSectionItem({ sceneId: PROLOGUE, sectionId: 'keeper', name: 'Keeper' }));
      await valid(api.createLineItem({ sectionId: PROLOGUE_SECTION, lineId: 'fresh' }));
    },
    ({ api }) => valid(api.moveSectionItem({ sectionId: PROLOGUE_SECTION, sceneId: TITLE })),
    async ({ repository }) => {
      await repository.getContextState({ sceneIds: [PROLOGUE] });
    },
    ({ api }) => valid(api.moveSectionItem({ sectionId: PROLOGUE_SECTION, sceneId: PROLOGUE })),
    ({ api }) => valid(api.moveSectionItem({ sectionId: PROLOGUE_SECTION, sceneId: TITLE })),
    async ({ repository }) => {
      // projecting Prologue live once Section 1 went to Title, back and again
      await repository.getContextState({ sceneIds: [PROLOGUE] });
      await repository.setActiveSceneId(TITLE);
    },
    ({ api }) => valid(api.moveLineItem({ lineId: 'fresh', toSectionId: 'newsec1' })),
    ({ api }) => valid(api.deleteSectionItem({ sceneId: 'new2', sectionIds: ['newsec3'] })),
  ]);
});

// One operation, drawn as numbers and read against the project as it stands:
// each number picks a scene, section or line by its place in a sorted list.
const OPERATIONS = ['scene', 'section', 'line', 'moveSection', 'reorderSection', 'moveLine', 'deleteLines', 'deleteSection', 'activate', 'project'];
const operation = fc.record({
  kind: fc.constantFrom(...OPERATIONS),
  a: fc.nat(50),
  b: fc.nat(50),
  c: fc.nat(50),
});

async function runDrawn(project, { kind, a, b, c }) {
  const { api, repository } = project;
  const scenes = sceneIdsOf(repository.getState());
  const state = await repository.getContextState({ sceneIds: scenes });
  const sections = scenes.flatMap((id) => sectionIdsOf(state, id).map((sectionId) => ({ sceneId: id, sectionId })));
  const lines = sections.flatMap(({ sceneId, sectionId }) => Object.keys(state.scenes.items[sceneId].sections.items[sectionId].lines?.items ?? {}).sort());
  const pick = (list, n) => list[n % list.length];
  const section = pick(sections, a);
  const scene = pick(scenes, b);
  // Refused operations (the last section of a scene, a stale pick) are part of the stream too.
  const attempt = (run) => Promise.resolve().then(run).catch(() => {});
  switch (kind) {
    case 'scene': return attempt(() => api.createSceneWithInitialContent({ name: `S${a}`, sectionName: 'First', lines: [{}, {}].slice(0, 1 + (c % 2)) }));
    case 'section': return attempt(() => api.createSectionItem({ sceneId: scene, name: `Sec${c}` }));
    case 'line': return attempt(() => api.createLineItem({ sectionId: section.sectionId, lines: Array.from({ length: 1 + (c % 3) }, () => ({})) }));
    case 'moveSection': return attempt(() => api.moveSectionItem({ sectionId: section.sectionId, sceneId: scene, position: c % 2 ? 'first' : 'last' }));
    case 'reorderSection': return attempt(() => api.reorderSectionItem({ sectionId: section.sectionId, position: c % 2 ? 'first' : 'last' }));
    case 'moveLine': return lines.length === 0 ? undefined : attempt(() => api.moveLineItem({ lineId: pick(lines, c), toSectionId: section.sectionId, position: b % 2 ? 'first' : 'last' }));
    case 'deleteLines': return lines.length === 0 ? undefined : attempt(() => api.deleteLineItem({ lineIds: [pick(lines, c), pick(lines, c + b + 1)] }));
    case 'deleteSection': return attempt(() => api.deleteSectionItem({ sceneId: section.sceneId, sectionIds: [section.sectionId] }));
    case 'activate': return repository.setActiveSceneId(scene);
    default: return repository.getContextState({ sceneIds: [scene] });
  }
}

test('random streams of section and line moves project every scene as the replay of the stored log gives it', async () => {
  await fc.assert(
    fc.asyncProperty(fc.array(operation, { minLength: 4, maxLength: 14 }), async (drawn) => {
      await checkAgainstReplay(drawn.map((op) => (project) => runDrawn(project, op)));
    }),
    { numRuns: 12, seed: 6606, endOnFailure: true, errorWithCause: true },
  );
});
