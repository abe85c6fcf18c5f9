// The repository manager and open pipeline over the real host (--bridge-stdio):
// project folders with real project.db files in a granted temporary folder,
// the desktop storage adapter, and an app key-value store on the host's app.db.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import {
  MAIN_CHECKPOINT_DAMAGE, addProjectEntries, brokenDraft, commandEvent, createTestKeyValueStore, damageMainCheckpoint,
  executeOn, projectTemplate, quietLogger, renameScene, replayStoredLog, selectOn, TITLE_SCENE, writeProject,
} from '../../../tests/js/lib/projectFixtures.js';
import { createDesktopStorageAdapter } from '../desktop/storageAdapter.js';
import { closeProjectStore, openProjectStore } from '../store/projectStore.js';
import {
  DATABASE_OPEN_MESSAGE, SCHEMA_RESET_MESSAGE, STORE_FORMAT_MESSAGE, getProjectOpenErrorMessage, isProjectCompatibilityError,
} from '../metadata/compatibility.js';
import { addVersion, readVersions } from '../metadata/versions.js';
import { createRepositoryManager } from './manager.js';
import { openProjectRepository } from './openRepository.js';
import { MAIN_VIEW_NAME, OVERVIEW_VIEW_NAME, SCENE_VIEW_NAME, scenePartition } from './partitions.js';
import { applyRepositoryEvents, createEmptyRepositoryState, createProjectCreateEvent } from './modelAdapter.js';
import { readProjectEvents } from './projectEvents.js';
import { createFaultyRoad } from '../../../tests/js/lib/hostRoads.js';

let host;
let folder;
let db;
let p;
// The host road; `road.faults` answers chosen calls with an error.
const road = createFaultyRoad(() => host);
const invoke = road.invoke;
const router = { getPayload: () => ({ p }) };
const fsExists = (file) => invoke('plugin:fs|exists', { path: file, options: {} });

before(() => {
  folder = tempDir('qz-manager-');
  host = startBridgeStdio({ grant: [folder.dir] });
  db = createTestKeyValueStore(invoke);
});
after(async () => {
  await host.close();
  folder.remove();
});

function recordingLogger() {
  const warnings = [];
  return { warnings, warn: (message, meta) => warnings.push([message, meta]), error() {}, log() {}, info() {} };
}

function makeManager({ logger = quietLogger, ...extra } = {}) {
  const storageAdapter = createDesktopStorageAdapter({ invoke, fsExists, logger });
  return createRepositoryManager({ router, db, creatorVersion: 1, storageAdapter, logger, ...extra });
}

let n = 0;
async function project({ drafts = [], ...rest } = {}) {
  n += 1;
  const projectId = `proj${n}`;
  const projectPath = await writeProject({ invoke, root: folder.dir, name: projectId, projectId, drafts: drafts.map((d) => (typeof d === 'function' ? d(projectId) : d)), ...rest });
  await addProjectEntries(db, [{ id: projectId, projectPath, name: 'old', description: 'old', iconFileId: null, extra: 'kept' }]);
  return { projectId, projectPath };
}

const sceneName = (repo) => repo.getState().scenes.items[TITLE_SCENE].name;
const stagesOf = (list) => list.map((s) => s.stage);

test('stage lists with and without a reusable checkpoint; two opens at once build once; the entry is mirrored', async () => {
  const { projectId, projectPath } = await project({ drafts: [(id) => renameScene(id, 'A'), (id) => renameScene(id, 'B')] });
  p = projectId;
  let builds = 0;
  const manager = makeManager({ openRepository: (o) => { builds += 1; return openProjectRepository(o); } });
  const first = [];
  const second = [];
  const [a, b] = await Promise.all([manager.ensureRepository({ onLoadStage: (s) => first.push(s) }), manager.ensureRepository({ onLoadStage: (s) => second.push(s) })]);
  assert.equal(a, b);
  assert.equal(builds, 1);
  assert.equal(sceneName(a), 'B');
  assert.deepEqual(stagesOf(first), [
    'resolve_project_reference', 'open_project_store', 'load_main_checkpoint', 'read_project_history_stats', 'project_history_ready',
    'prepare_project_events', 'build_repository_state', 'validate_repository_state', 'finalize_repository', 'read_project_metadata',
    'sync_project_entry', 'repository_ready',
  ]);
  assert.deepEqual(stagesOf(second), ['resolve_project_reference', 'wait_repository_creation_lock', 'read_project_metadata', 'sync_project_entry', 'repository_ready']);
  assert.deepEqual(first[4], { stage: 'project_history_ready', label: 'Reading project history...', cacheKey: projectPath, eventCount: 3 });
  assert.deepEqual(first.at(-1), { stage: 'repository_ready', label: 'Project ready.', projectId, cacheKey: projectPath });
  assert.equal(await manager.ensureRepository(), a, 'the current project is returned after its check');
  assert.equal(manager.getEnsuredProjectId(), projectId);
  const entry = (await db.get('projectEntries')).find((e) => e.id === projectId);
  assert.deepEqual(entry, { id: projectId, projectPath, name: `Name ${projectId}`, description: '', iconFileId: null, extra: 'kept' });

  await manager.releaseRepositoryByProjectId(projectId);
  assert.throws(() => manager.getCachedStore(), { message: 'Adapter not initialized. Call ensureRepository() first.' });
  assert.throws(() => manager.subscribeProjectState(() => {}), { message: 'Repository not initialized. App must ensure it before subscribing.' });

  const reuse = [];
  const again = await makeManager().ensureRepository({ onLoadStage: (s) => reuse.push(s) });
  assert.equal(sceneName(again), 'B');
  assert.deepEqual(stagesOf(reuse).slice(2, 6), ['load_main_checkpoint', 'reuse_main_checkpoint', 'prepare_project_events', 'build_repository_state']);
  assert.deepEqual(reuse[3], { stage: 'reuse_main_checkpoint', label: 'Using project state checkpoint...', cacheKey: projectPath, revision: 3 });
  await closeProjectStore({ projectPath, invoke });

  // An older checkpoint without statistics is re-saved with them.
  const [row] = await selectOn(invoke, projectPath, "SELECT value FROM materialized_view_state WHERE view_name = $1 AND partition = 'm'", [MAIN_VIEW_NAME]);
  await executeOn(invoke, projectPath, "UPDATE materialized_view_state SET value = $1 WHERE view_name = $2 AND partition = 'm'", [JSON.stringify(JSON.parse(row.value).__quillmereCheckpoint.value), MAIN_VIEW_NAME]);
  const backfill = [];
  const m3 = makeManager();
  await m3.ensureRepository({ onLoadStage: (s) => backfill.push(s) });
  assert.deepEqual(stagesOf(backfill).slice(2, 5), ['load_main_checkpoint', 'backfill_main_checkpoint_metadata', 'reuse_main_checkpoint']);
  const stored = await m3.getCachedStore().loadMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: 'm' });
  assert.deepEqual(stored.meta.historyStats, { committedCount: 0, latestCommittedId: 0, draftCount: 3, latestDraftClock: 3 });
  await m3.releaseCurrentRepository();
});

test('a draft that fails replay is skipped and deleted, with and without a reused checkpoint; the next command shows', async () => {
  // Without a checkpoint.
  const plain = await project({ drafts: [(id) => renameScene(id, 'A'), (id) => brokenDraft(id, 'bad-1'), (id) => renameScene(id, 'B')] });
  p = plain.projectId;
  const logger = recordingLogger();
  const m1 = makeManager({ logger });
  const repo = await m1.ensureRepository();
  assert.equal(sceneName(repo), 'B');
  assert.equal(repo.getRevision(), 3);
  const skipped = logger.warnings.filter(([m]) => m === 'Skipping invalid local draft during project load');
  assert.equal(skipped.length, 1);
  assert.equal(skipped[0][1].draftId, 'bad-1');
  assert.deepEqual((await selectOn(invoke, plain.projectPath, 'SELECT id FROM local_drafts WHERE id = $1', ['bad-1'])), []);
  await m1.releaseCurrentRepository();

  // A reused checkpoint that counted a draft which no longer applies.
  const counted = await project({ drafts: [(id) => renameScene(id, 'A')] });
  p = counted.projectId;
  const m2 = makeManager();
  await m2.ensureRepository();
  await m2.releaseCurrentRepository();
  const store = await openProjectStore({ invoke, projectPath: counted.projectPath, projectId: p, logger: quietLogger });
  const cp = await store.loadMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: 'm' });
  await store.insertDraft(brokenDraft(p, 'bad-2'));
  await store.saveMaterializedViewCheckpoint({ viewName: MAIN_VIEW_NAME, partition: 'm', viewVersion: '1', lastCommittedId: 3, value: cp.value });
  await store.close();

  const stages = [];
  const m3 = makeManager();
  const reused = await m3.ensureRepository({ onLoadStage: (s) => stages.push(s.stage) });
  assert.ok(stages.includes('reuse_main_checkpoint'));
  assert.equal(reused.getRevision(), 3);
  const next = renameScene(p, 'C');
  await m3.getCachedStore().insertDraft(next);
  await reused.addEvent(next);
  assert.equal(sceneName(reused), 'C', 'the next command shows');
  assert.equal(reused.getRevision(), 3, 'the revision follows the loaded history');
  const ids = (await selectOn(invoke, counted.projectPath, 'SELECT id FROM local_drafts ORDER BY draft_clock')).map((r) => r.id);
  assert.equal(ids.length, 3);
  assert.ok(!ids.includes('bad-2'));
  await m3.releaseCurrentRepository();
  const after = await makeManager().ensureRepository();
  assert.equal(sceneName(after), 'C');
  assert.equal(after.getRevision(), 3);
  await closeProjectStore({ projectPath: counted.projectPath, invoke });
});

test('a committed event that fails to apply fails the load and caches nothing', async () => {
  n += 1;
  const projectId = `committed${n}`;
  const projectPath = path.join(folder.dir, projectId);
  mkdirSync(projectPath);
  const store = await openProjectStore({ invoke, projectPath, projectId, logger: quietLogger });
  await store.applyCommittedBatch({
    events: [
      { ...createProjectCreateEvent({ projectId, state: projectTemplate() }), committedId: 1, serverTs: 1 },
      { ...renameScene(projectId, 'A'), committedId: 2, serverTs: 2 },
      { ...brokenDraft(projectId, 'bad-committed'), committedId: 3, serverTs: 3 },
    ],
  });
  await store.app.set('creatorVersion', 1);
  await store.close();
  await addProjectEntries(db, [{ id: projectId, projectPath }]);
  p = projectId;
  const manager = makeManager();
  await assert.rejects(manager.ensureRepository(), { message: 'payload.sceneId must reference an existing scene' });
  assert.throws(() => manager.getCachedRepository(), { message: 'Repository not initialized. Call ensureRepository() first.' });
  assert.equal(manager.getEnsuredProjectId(), undefined);
  assert.equal((await selectOn(invoke, projectPath, 'SELECT COUNT(*) AS n FROM committed_events'))[0].n, 3, 'nothing is deleted');
  await manager.releaseRepositoryByProjectId(projectId);
  await closeProjectStore({ projectPath, invoke });
});

test('a pool closed behind the store heals once; a second closed pool in the step is thrown', async () => {
  const { projectId, projectPath } = await project({ drafts: [(id) => renameScene(id, 'A')] });
  p = projectId;
  const gapQuery = (cmd, args) => cmd === 'plugin:sql|select' && args?.query === 'SELECT value FROM app_state WHERE key = $1' && args?.values?.[0] === 'projectorGap';
  const error = 'attempted to acquire a connection on a closed pool';
  // A closed pool meets the open twice per try: the connection loads again
  // once, and the store's combined open batch falls back to its reads' own
  // batch, where the step sees the second failure.
  road.faults = { match: gapQuery, left: 4, error };
  try {
    const logger = recordingLogger();
    const manager = makeManager({ logger });
    const repo = await manager.ensureRepository();
    assert.equal(sceneName(repo), 'A');
    assert.equal(road.faults.left, 0);
    assert.equal(logger.warnings.filter(([m]) => m === 'Reopening project store after a closed pool').length, 1);
    await manager.releaseCurrentRepository();

    road.faults = { match: gapQuery, left: 8, error };
    const again = makeManager();
    await assert.rejects(again.ensureRepository(), (e) => String(e?.message ?? e).includes('closed pool'));
    assert.equal(road.faults.left, 0);
  } finally {
    road.faults = null;
    await closeProjectStore({ projectPath, invoke });
  }
});

test('compatibility cases through the pipeline give their exact texts; a missing project.db is not created', async () => {
  const version = (v) => `You're trying to open an incompatible project with version ${v} using Quillmere Ziroruv project format 1. For assistance, please reach out to Quillmere staff for support.`;
  const gap = { committedId: 4, eventId: 'e', commandId: 'c', commandType: 'scene.update', remoteSchemaVersion: 2, supportedSchemaVersion: 1, sourceType: 'remote', reason: 'r', message: '<i>raw</i>' };
  const cases = [
    ['schema version below 6', { sql: 'PRAGMA user_version=4' }, SCHEMA_RESET_MESSAGE, true],
    ['schema version above 6', { sql: 'PRAGMA user_version=7' }, 'Failed to open project. Unsupported schema version 7; runtime supports up to 6', false],
    ['another format version', { creatorVersion: 2 }, version(2), true],
    ['no creatorVersion', { creatorVersion: null }, version(0), true],
    ['a recorded gap', { appKeys: { projectorGap: gap } },
      "This project contains committed changes that this Quillmere Ziroruv build cannot project safely. Update Quillmere Ziroruv before opening the project. Last incompatible command 'scene.update' uses schemaVersion 2, while this client supports 1. <i>raw</i>", true],
    ['two bootstrap events', { drafts: [(id) => createProjectCreateEvent({ projectId: id, state: {}, commandId: 'second-boot' })] }, STORE_FORMAT_MESSAGE, true],
    ['no project.db', { missing: true }, DATABASE_OPEN_MESSAGE, false],
  ];
  for (const [name, setup, expected, compatibility] of cases) {
    const { sql, missing, ...rest } = setup;
    let projectId;
    let projectPath;
    if (missing) {
      projectId = `missing${++n}`;
      projectPath = path.join(folder.dir, projectId);
      mkdirSync(projectPath);
      await addProjectEntries(db, [{ id: projectId, projectPath }]);
    } else {
      ({ projectId, projectPath } = await project(rest));
      if (sql) {
        await executeOn(invoke, projectPath, sql);
        await invoke('plugin:sql|close', { db: `sqlite:${path.join(projectPath, 'project.db')}` });
      }
    }
    p = projectId;
    const manager = makeManager();
    const err = await manager.ensureRepository().then(() => null, (e) => e);
    assert.ok(err, name);
    assert.equal(getProjectOpenErrorMessage(err), expected, name);
    assert.equal(isProjectCompatibilityError(err), compatibility, name);
    if (missing) {
      assert.equal(existsSync(path.join(projectPath, 'project.db')), false, 'no empty database is made');
      await assert.rejects(manager.updateProjectInfoByPath(projectPath, { name: 'x' }), (e) => getProjectOpenErrorMessage(e) === DATABASE_OPEN_MESSAGE);
      await assert.rejects(manager.getProjectInfoByPath(projectPath), (e) => getProjectOpenErrorMessage(e) === DATABASE_OPEN_MESSAGE);
      assert.equal(existsSync(path.join(projectPath, 'project.db')), false);
    }
    await closeProjectStore({ projectPath, invoke });
  }
});

// project.db as it stands on disk, once the host has written its log back and let go of the file.
async function settledBytes(projectPath) {
  await closeProjectStore({ projectPath, invoke });
  await selectOn(invoke, projectPath, 'PRAGMA wal_checkpoint(TRUNCATE)');
  await invoke('plugin:sql|close', { db: `sqlite:${path.join(projectPath, 'project.db')}` });
  return readFileSync(path.join(projectPath, 'project.db'));
}

test('a file the open must refuse names the project, says what to do, and stays byte for byte as it was', async () => {
  const insertDraft = (id, type, version, payload) => (projectPath) => executeOn(invoke, projectPath,
    "INSERT INTO local_drafts (id, partition, type, schema_version, payload, client_ts, created_at) VALUES ($1, 'm', $2, $3, $4, 1, 1)", [id, type, version, payload]);
  const rename = JSON.stringify({ sceneId: TITLE_SCENE, data: { name: 'Later' } });
  const newer = (rest) => `Failed to open project "Moonlit Tale". This project was changed by a newer version of Quillmere Ziroruv: its saved change ${rest}. Nothing was changed; open the project with that newer version.`;
  const cases = [
    ['a draft of a type this build does not know', insertDraft('future-1', 'scene.teleport', 1, JSON.stringify({ sceneId: TITLE_SCENE })),
      newer('future-1 ("scene.teleport") is of a kind this build does not know')],
    ['a draft of a newer schema version', insertDraft('future-2', 'scene.update', 2, rename),
      newer('future-2 ("scene.update") has schema version 2, and this build reads up to 1')],
    ['a draft whose payload is cut short', insertDraft('cut-1', 'scene.update', 1, '{"sceneId":'),
      'Failed to open project "Moonlit Tale". Its saved change cut-1 ("scene.update") cannot be read: Unexpected end of JSON input. Nothing was changed. Restore the project folder from a backup, or send it to Quillmere support so that the change can be recovered.'],
    ['local_drafts replaced by an endless view', (projectPath) => executeOn(invoke, projectPath, `ALTER TABLE local_drafts RENAME TO kept_drafts;
      CREATE VIEW local_drafts AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT d.* FROM kept_drafts AS d, r`),
    'Failed to open project "Moonlit Tale". The project database holds a view "local_drafts" where Quillmere Ziroruv keeps its own table, so it was not opened and nothing in it was changed. Open only projects from people you trust, or ask the sender for a copy saved by Quillmere Ziroruv.'],
    // Read directly, before the store opens.
    ['app_state replaced by an endless view', (projectPath) => executeOn(invoke, projectPath, `ALTER TABLE app_state RENAME TO kept_state;
      CREATE VIEW app_state AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT s.* FROM kept_state AS s, r`),
    'Failed to open project "Moonlit Tale". The project database holds a view "app_state" where Quillmere Ziroruv keeps its own table, so it was not opened and nothing in it was changed. Open only projects from people you trust, or ask the sender for a copy saved by Quillmere Ziroruv.'],
  ];
  for (const [name, damage, expected] of cases) {
    n += 1;
    const projectId = `refused${n}`;
    const projectInfo = { id: projectId, namespace: `ns-${projectId}`, name: 'Moonlit Tale', description: '', iconFileId: null };
    const projectPath = await writeProject({ invoke, root: folder.dir, name: projectId, projectId, drafts: [renameScene(projectId, 'A')], projectInfo });
    await addProjectEntries(db, [{ id: projectId, projectPath, name: 'Moonlit Tale' }]);
    // Opened once, so that a main checkpoint exists which the new draft makes stale.
    p = projectId;
    const first = makeManager();
    await first.ensureRepository();
    await first.releaseCurrentRepository();
    await damage(projectPath);
    const before = await settledBytes(projectPath);
    const manager = makeManager();
    const err = await manager.ensureRepository().then(() => null, (e) => e);
    assert.equal(err && getProjectOpenErrorMessage(err), expected, name);
    assert.equal(isProjectCompatibilityError(err), false, name);
    // The projects page's check of the entry meets the same refusal where it concerns the store itself.
    if (err.code === 'client_store_foreign_schema') {
      const page = await manager.ensureProjectCompatibleByProjectId(projectId).then(() => null, (e) => e);
      assert.equal(page && getProjectOpenErrorMessage(page), expected, `${name}: projects page`);
    }
    await manager.releaseRepositoryByProjectId(projectId);
    assert.ok((await settledBytes(projectPath)).equals(before), `${name}: project.db changed`);
  }
});

test('drafts that fail validation are left out as before, and the author is told once how many', async () => {
  const { projectId, projectPath } = await project({ drafts: [(id) => brokenDraft(id, 'bad-a'), (id) => renameScene(id, 'A'), (id) => brokenDraft(id, 'bad-b')] });
  p = projectId;
  const manager = makeManager();
  const repo = await manager.ensureRepository();
  assert.equal(sceneName(repo), 'A');
  assert.equal(await manager.takeOpenNotice(projectId), `The project "Name ${projectId}" was opened, but 2 saved changes could not be applied to it and were left out.`);
  assert.equal(await manager.takeOpenNotice(projectId), undefined, 'told once');
  assert.deepEqual(await selectOn(invoke, projectPath, "SELECT id FROM local_drafts WHERE id LIKE 'bad-%'"), []);
  await manager.releaseCurrentRepository();
  const again = makeManager();
  await again.ensureRepository();
  assert.equal(await again.takeOpenNotice(projectId), undefined, 'a clean open tells nothing');
  await again.releaseCurrentRepository();
});

test('damaged main checkpoints open by replay, equal a replay of the stored log and lose no draft', async () => {
  for (const kind of Object.keys(MAIN_CHECKPOINT_DAMAGE)) {
    const { projectId, projectPath } = await project({ drafts: [(id) => renameScene(id, 'A'), (id) => renameScene(id, `after-${kind}`)] });
    p = projectId;
    const first = makeManager();
    await first.ensureRepository();
    await first.releaseCurrentRepository();
    await damageMainCheckpoint(invoke, projectPath, kind);
    const before = await replayStoredLog({ invoke, projectPath, projectId });

    const logger = recordingLogger();
    const manager = makeManager({ logger });
    const repo = await manager.ensureRepository();
    assert.deepEqual(repo.getState(), before.state, kind);
    assert.equal(sceneName(repo), `after-${kind}`, kind);
    assert.equal(repo.getRevision(), 3, kind);
    const next = renameScene(projectId, 'next');
    await manager.getCachedStore().insertDraft(next);
    await repo.addEvent(next);
    assert.equal(sceneName(repo), 'next', kind);
    await manager.releaseCurrentRepository();
    const afterIds = (await selectOn(invoke, projectPath, 'SELECT id FROM local_drafts ORDER BY draft_clock')).map((r) => r.id);
    assert.deepEqual(afterIds, [...before.draftIds, next.id], kind);
    await closeProjectStore({ projectPath, invoke });
  }
});

test("the map's first open takes the scenes from the open's replay and writes its overviews at once; released right after, nothing is lost", async () => {
  const PROLOGUE = 's2ZCvYbVSVEH';
  const { projectId, projectPath } = await project({
    drafts: [
      (id) => commandEvent(id, 'line.update_actions', scenePartition(PROLOGUE), { lineId: 'qYr54ryyhRQP', data: { dialogue: { content: [{ text: 'edited' }] } } }, 'edit-1'),
      (id) => renameScene(id, 'Renamed'),
    ],
  });
  p = projectId;
  // the store's view checkpoint reads and batched writes, by view
  const calls = [];
  const spied = () => makeManager({
    openRepository: (o) => openProjectRepository({
      ...o,
      store: {
        ...o.store,
        loadMaterializedViewCheckpoints: (q) => { calls.push(['read', q.viewName]); return o.store.loadMaterializedViewCheckpoints(q); },
        loadMaterializedViewCheckpoint: (q) => {
          if (q.viewName === SCENE_VIEW_NAME) calls.push(['read one', q.viewName]);
          return o.store.loadMaterializedViewCheckpoint(q);
        },
        saveMaterializedViewCheckpoints: (list) => { calls.push(['write', ...new Set(list.map((c) => c.viewName))]); return o.store.saveMaterializedViewCheckpoints(list); },
      },
    }),
  });
  const sceneIds = [TITLE_SCENE, PROLOGUE];
  const first = spied();
  const built = await (await first.ensureRepository()).loadSceneOverviews({ sceneIds });
  assert.deepEqual(Object.keys(built).sort(), [...sceneIds].sort());
  assert.equal(built[TITLE_SCENE].name, 'Renamed');
  // no scene projected again (no scene checkpoint read); the overviews written on the next turn
  await new Promise((resolve) => { setTimeout(resolve, 0); });
  assert.deepEqual(calls, [['read', OVERVIEW_VIEW_NAME], ['write', OVERVIEW_VIEW_NAME]]);
  // the scene editor's projection of a scene is the replay's too
  const opened = await first.ensureRepository();
  await opened.setActiveSceneId(PROLOGUE);
  assert.deepEqual(calls.length, 2);
  // the replay's scenes are written when the views flush, at the release
  await first.releaseCurrentRepository();
  assert.deepEqual(calls.slice(2).filter(([kind]) => kind === 'write'), [['write', SCENE_VIEW_NAME]]);

  const store = await openProjectStore({ invoke, projectPath, projectId, logger: quietLogger });
  const whole = applyRepositoryEvents({
    repositoryState: createEmptyRepositoryState(), events: await readProjectEvents(store, projectId, undefined, { logger: quietLogger }),
  }).repositoryState;
  for (const id of sceneIds) {
    const scene = await store.loadMaterializedViewCheckpoint({ viewName: SCENE_VIEW_NAME, partition: scenePartition(id) });
    assert.deepEqual(scene.value, { scenes: { items: { [id]: whole.scenes.items[id] } } }, id);
    const overview = await store.loadMaterializedViewCheckpoint({ viewName: OVERVIEW_VIEW_NAME, partition: scenePartition(id) });
    assert.deepEqual(overview.value, built[id], id);
  }
  await store.close();

  // The next open reads the overviews as they were written, building none.
  calls.length = 0;
  const second = spied();
  assert.deepEqual(await (await second.ensureRepository()).loadSceneOverviews({ sceneIds }), built);
  await second.releaseCurrentRepository();
  assert.deepEqual(calls, [['read', OVERVIEW_VIEW_NAME]]);

  // Built afresh by the scenes' own projections, they are the same.
  await executeOn(invoke, projectPath, 'DELETE FROM materialized_view_state WHERE view_name IN ($1, $2)', [SCENE_VIEW_NAME, OVERVIEW_VIEW_NAME]);
  calls.length = 0;
  const third = spied();
  assert.deepEqual(await (await third.ensureRepository()).loadSceneOverviews({ sceneIds }), built);
  await third.releaseCurrentRepository();
  assert.deepEqual(calls.slice(0, 2), [['read', OVERVIEW_VIEW_NAME], ['read', SCENE_VIEW_NAME]]);
  await closeProjectStore({ projectPath, invoke });
});

test('project info and versions: filled once, patched, mirrored; concurrent updates keep both', async () => {
  const { projectId, projectPath } = await project({ projectInfo: { id: '', name: 'Named' } });
  p = projectId;
  let ids = 0;
  const manager = makeManager({ idGenerator: () => `gen${++ids}` });
  const info = await manager.getCurrentProjectInfo();
  assert.deepEqual(info, { id: projectId, namespace: 'gen1', name: 'Named', description: '', iconFileId: null });
  assert.deepEqual(await manager.getCurrentProjectInfo(), info, 'the second read writes nothing new');
  assert.equal(ids, 1);
  const [x, y] = await Promise.all([manager.updateCurrentProjectInfo({ name: 'New' }), manager.updateCurrentProjectInfo({ description: 'Desc', iconFileId: 'icon1' })]);
  assert.equal(x.name, 'New');
  assert.deepEqual(y, { id: projectId, namespace: 'gen1', name: 'New', description: 'Desc', iconFileId: 'icon1' });
  const entry = (await db.get('projectEntries')).find((e) => e.id === projectId);
  assert.deepEqual([entry.name, entry.description, entry.iconFileId, entry.extra], ['New', 'Desc', 'icon1', 'kept']);
  assert.deepEqual(await manager.getProjectInfoByPath(projectPath), y);

  const store = await manager.getStoreByProject(projectId);
  await Promise.all([addVersion(store, { id: 'A' }), addVersion(store, { id: 'B' })]);
  assert.deepEqual(await readVersions(store), [{ id: 'B' }, { id: 'A' }]);
  await manager.releaseRepositoryByProjectId(projectId);
  await closeProjectStore({ projectPath, invoke });
});

test("the manager's state check holds for the opened state, whatever the opener's repository checks itself", async () => {
  const { projectId, projectPath } = await project({ drafts: [(id) => renameScene(id, 'Refused')] });
  p = projectId;
  const refusing = (state) => {
    if (state?.scenes?.items?.[TITLE_SCENE]?.name === 'Refused') throw new Error('refused by the check');
  };
  const checksNothing = (o) => openProjectRepository({ ...o, assertState: () => {} });
  for (const [name, options, refused] of [
    ['own opener', { assertRepositoryState: refusing }, true],
    ['an opener whose repository checks nothing', { assertRepositoryState: refusing, openRepository: checksNothing }, true],
    ['an opener whose repository checks nothing, an accepting check', { openRepository: checksNothing }, false],
  ]) {
    const manager = makeManager(options);
    if (refused) await assert.rejects(manager.ensureRepository(), { message: 'refused by the check' }, name);
    else assert.equal(sceneName(await manager.ensureRepository()), 'Refused', name);
    await manager.releaseCurrentRepository();
    await closeProjectStore({ projectPath, invoke });
  }
});

test('the open that replays drafts keeps each changed scene as a checkpoint, and a scene loads from it without its history', async () => {
  const PROLOGUE = 's2ZCvYbVSVEH';
  const lineEdit = (id, sceneId, lineId, text, eventId) => commandEvent(id, 'line.update_actions', scenePartition(sceneId), {
    lineId, data: { dialogue: { content: [{ text }] } },
  }, eventId);
  const { projectId, projectPath } = await project({
    drafts: [
      (id) => lineEdit(id, PROLOGUE, 'qYr54ryyhRQP', 'first', 'edit-1'),
      (id) => brokenDraft(id, 'bad-3'),
      (id) => lineEdit(id, PROLOGUE, 'JNX724jmuXqK', 'second', 'edit-2'),
      (id) => lineEdit(id, PROLOGUE, 'qYr54ryyhRQP', 'third', 'edit-3'),
      (id) => renameScene(id, 'Renamed'),
    ],
  });
  p = projectId;
  const sceneCheckpoint = (store, sceneId) => store.loadMaterializedViewCheckpoint({ viewName: SCENE_VIEW_NAME, partition: scenePartition(sceneId) });
  const replayOf = async (store) => applyRepositoryEvents({
    repositoryState: createEmptyRepositoryState(), events: await readProjectEvents(store, projectId, undefined, { logger: quietLogger }),
  }).repositoryState;
  const first = makeManager();
  await first.ensureRepository();
  await first.releaseCurrentRepository();
  let store = await openProjectStore({ invoke, projectPath, projectId, logger: quietLogger });
  let whole = await replayOf(store);
  let checkpoint = await sceneCheckpoint(store, PROLOGUE);
  assert.deepEqual(checkpoint.value, { scenes: { items: { [PROLOGUE]: whole.scenes.items[PROLOGUE] } } });
  // the bootstrap is 1, the refused draft is gone: the last line edit is 4
  assert.equal(checkpoint.lastCommittedId, 4);
  const title = await sceneCheckpoint(store, TITLE_SCENE);
  assert.deepEqual([title.lastCommittedId, title.value], [0, { scenes: { items: { [TITLE_SCENE]: whole.scenes.items[TITLE_SCENE] } } }], 'a scene with no line events of its own');
  await store.close();

  // A checkpoint written since the open is not overwritten by the replay's older one.
  await executeOn(invoke, projectPath, 'DELETE FROM materialized_view_state');
  const second = makeManager();
  const opened = await second.ensureRepository();
  await opened.setActiveSceneId(PROLOGUE);
  const later = lineEdit(projectId, PROLOGUE, 'JNX724jmuXqK', 'fourth', 'edit-4');
  await second.getCachedStore().insertDraft(later);
  await opened.addEvent(later);
  await second.releaseCurrentRepository();
  store = await openProjectStore({ invoke, projectPath, projectId, logger: quietLogger });
  whole = await replayOf(store);
  checkpoint = await sceneCheckpoint(store, PROLOGUE);
  assert.equal(checkpoint.lastCommittedId, 6);
  assert.deepEqual(checkpoint.value, { scenes: { items: { [PROLOGUE]: whole.scenes.items[PROLOGUE] } } });
  await store.close();

  // Opened again from its checked main checkpoint: the scene's events are not read.
  const reads = [];
  const spied = () => makeManager({
    openRepository: (o) => openProjectRepository({ ...o, store: { ...o.store, listPartitionEvents: (q) => { reads.push(q); return o.store.listPartitionEvents(q); } } }),
  });
  let manager = spied();
  let repo = await manager.ensureRepository();
  let state = await repo.getContextState({ sceneIds: [PROLOGUE] });
  assert.deepEqual(state.scenes.items[PROLOGUE], whole.scenes.items[PROLOGUE]);
  assert.deepEqual(reads, []);
  await manager.releaseCurrentRepository();

  // A line's scene is found through the checkpoint that names it: no other scene is loaded.
  const loads = [];
  manager = makeManager({
    openRepository: (o) => openProjectRepository({ ...o, store: { ...o.store, loadMaterializedViewCheckpoint: (q) => { loads.push(q.partition); return o.store.loadMaterializedViewCheckpoint(q); } } }),
  });
  repo = await manager.ensureRepository();
  loads.length = 0;
  state = await repo.getContextState({ lineIds: ['JNX724jmuXqK'] });
  assert.deepEqual(state.scenes.items[PROLOGUE], whole.scenes.items[PROLOGUE]);
  assert.deepEqual(loads, [scenePartition(PROLOGUE)]);
  await manager.releaseCurrentRepository();

  // A checkpoint that later events passed: only what came after it is read.
  store = await openProjectStore({ invoke, projectPath, projectId, logger: quietLogger });
  // the scene as the first line edit (revision 2) left it
  const early = applyRepositoryEvents({
    repositoryState: createEmptyRepositoryState(), events: (await readProjectEvents(store, projectId, undefined, { logger: quietLogger })).slice(0, 2),
  }).repositoryState;
  await store.saveMaterializedViewCheckpoint({
    ...(await sceneCheckpoint(store, PROLOGUE)), viewName: SCENE_VIEW_NAME, lastCommittedId: 2, value: { scenes: { items: { [PROLOGUE]: early.scenes.items[PROLOGUE] } } },
  });
  await store.close();
  manager = spied();
  repo = await manager.ensureRepository();
  const fifth = lineEdit(projectId, PROLOGUE, 'qYr54ryyhRQP', 'fifth', 'edit-5');
  await manager.getCachedStore().insertDraft(fifth);
  await repo.addEvent(fifth);
  state = await repo.getContextState({ sceneIds: [PROLOGUE] });
  assert.equal(state.scenes.items[PROLOGUE].sections.items.vVsBKgmCcNHX.lines.items.qYr54ryyhRQP.actions.dialogue.content[0].text, 'fifth');
  assert.ok(reads.length > 0 && reads.every((q) => q.after === 2), JSON.stringify(reads));
  await manager.releaseCurrentRepository();
  store = await openProjectStore({ invoke, projectPath, projectId, logger: quietLogger });
  assert.deepEqual(state.scenes.items[PROLOGUE], (await replayOf(store)).scenes.items[PROLOGUE]);
  await store.close();
  await closeProjectStore({ projectPath, invoke });
});
