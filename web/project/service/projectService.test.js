// projectService over the real host: projects made from the built-in template
// (fetched from a --serve-test host) in a granted folder, commands and SQLite
// over --bridge-stdio, the desktop adapters and the app key-value store.
//
// The command operations come from the session manager's `commandApi` and the
// uploads from the file service; tests that need either run once those are
// connected and are skipped, saying so, while they are not.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startBridgeStdio, startServeTest, tempDir } from '../../../tests/e2e/lib/host.js';
import { addProjectEntries, commandEvent, createTestKeyValueStore, quietLogger, selectOn, TITLE_SCENE } from '../../../tests/js/lib/projectFixtures.js';
import { createFilePicker } from '../../host/filePicker.js';
import { createDesktopProjectAdapters } from '../desktop/projectAdapters.js';
import { NO_PROJECT_SELECTED } from '../repository/manager.js';
import { createProjectCreateEvent } from '../repository/modelAdapter.js';
import { SCENE_VIEW_NAME, scenePartition } from '../repository/partitions.js';
import { openProjectStore, unwrapCheckpointValue } from '../store/projectStore.js';
import { createProjectService } from './projectService.js';
import { servedFetchFrom } from '../../../tests/js/lib/hostRoads.js';

// Facts of the default template.
const FOLDER = 'PhJJHvCyDo2W';
const PROLOGUE = 's2ZCvYbVSVEH';
const TITLE_LINE = 'qR7sax7wLock';
const PROLOGUE_LINE = 'JNX724jmuXqK';
const UNUSED_IMAGES = ['F1cCfmybW15b', 'e65Rh7aspsRF', 'ir5NLQgjegeo'];

let host;
let served;
let folder;
let db;
let p;
const router = { getPayload: () => ({ p }) };
before(async () => {
  folder = tempDir('qz-service-');
  host = startBridgeStdio({ grant: [folder.dir] });
  served = await startServeTest();
  db = createTestKeyValueStore(host.invoke);
});
after(async () => {
  await host?.close();
  await served?.close();
  folder?.remove();
});

const servedFetch = (url) => servedFetchFrom(served)(url);

function makeService(parts) {
  const adapters = createDesktopProjectAdapters({ invoke: host.invoke, fetch: servedFetch, creatorVersion: 1, logger: quietLogger, collabLog: () => {} });
  return createProjectService({
    router, db, filePicker: createFilePicker({ invoke: host.invoke }), creatorVersion: 1, logger: quietLogger, parts, ...adapters,
  });
}

let n = 0;
async function newProject(service) {
  n += 1;
  const projectId = `svc${n}`;
  const projectPath = path.join(folder.dir, `service project ${n}`);
  await service.initializeProject({ projectId, projectPath, template: 'default', projectInfo: { id: projectId, name: `Tale ${n}` } });
  await addProjectEntries(db, [{ id: projectId, projectPath, name: '', description: '', iconFileId: null }]);
  return { projectId, projectPath };
}

// A draft written behind the service's back, as another run of the editor would have left it.
async function appendDraft(projectPath, projectId, event) {
  const store = await openProjectStore({ invoke: host.invoke, projectPath, projectId, logger: quietLogger });
  await store.insertDraft(event);
}
const useImageInLine = (projectId, sceneId, lineId, imageId) =>
  commandEvent(projectId, 'line.update_actions', scenePartition(sceneId), { lineId, data: { background: { resourceId: imageId, resourceType: 'image' } } });

test('both state forms and subscriptions with and without the current state', async () => {
  const service = makeService();
  const { projectId } = await newProject(service);
  p = projectId;
  const repository = await service.ensureRepository();
  assert.equal(await service.getRepository(), repository);

  const domain = service.getState();
  assert.deepEqual(service.getDomainState(), domain);
  assert.deepEqual(domain.story.sceneOrder, [FOLDER, TITLE_SCENE, PROLOGUE]);
  assert.equal(domain.scenes[TITLE_SCENE].type, 'scene');
  const document = service.getRepositoryState();
  assert.equal(document.scenes.items[TITLE_SCENE].name, 'Title');
  assert.equal(document.story.sceneOrder, undefined);
  assert.equal(service.getRepositoryRevision(), 1);

  const eager = [];
  const lazy = [];
  const stopEager = service.subscribeProjectState((s) => eager.push(s), { emitCurrent: true });
  const stopLazy = service.subscribeProjectState((s) => lazy.push(s), { emitCurrent: false });
  assert.equal(eager.length, 1);
  assert.equal(lazy.length, 0);
  assert.deepEqual(eager[0], { projectId, repositoryState: document, domainState: domain, revision: 1 });

  await repository.addEvent(commandEvent(projectId, 'scene.update', 'm', { sceneId: TITLE_SCENE, data: { name: 'Opening' } }));
  for (const list of [eager, lazy]) {
    const last = list.at(-1);
    assert.equal(last.revision, 2);
    assert.equal(last.projectId, projectId);
    assert.equal(last.domainState.scenes[TITLE_SCENE].name, 'Opening');
    assert.equal(last.repositoryState.scenes.items[TITLE_SCENE].name, 'Opening');
  }
  stopEager();
  stopLazy();
  await repository.addEvent(commandEvent(projectId, 'scene.update', 'm', { sceneId: TITLE_SCENE, data: { name: 'Again' } }));
  assert.deepEqual([eager.length, lazy.length], [2, 1]);
  await service.releaseProjectRuntime();
  assert.equal(service.getEnsuredProjectId(), undefined);
});

test('without a current project: the address error, no cached state, a release that does nothing', async () => {
  const service = makeService();
  p = undefined;
  await assert.rejects(service.ensureRepository(), { message: NO_PROJECT_SELECTED });
  await assert.rejects(service.checkResourceUsage({ itemId: 'x', checkTargets: ['scenes'] }), { message: NO_PROJECT_SELECTED });
  assert.throws(() => service.getRepositoryState(), { message: 'Repository not initialized. Call ensureRepository() first.' });
  assert.throws(() => service.getState(), { message: 'Repository not initialized. Call ensureRepository() first.' });
  assert.throws(() => service.subscribeProjectState(() => {}), { message: NO_PROJECT_SELECTED });
  await service.releaseProjectRuntime();
  await service.releaseProjectRuntime('never-opened');
  assert.equal(service.getEnsuredProjectId(), undefined);
});

test('an image used only in an unopened scene or one whose checkpoint is stale is found and never deleted', async () => {
  const service = makeService();
  const { projectId, projectPath } = await newProject(service);
  const [inUnopened, inStale, unused] = UNUSED_IMAGES;
  p = projectId;

  // Title gets a scene checkpoint, then a line change the checkpoint does not hold.
  await service.ensureRepository();
  await service.setActiveSceneId(TITLE_SCENE);
  await service.releaseProjectRuntime();
  await appendDraft(projectPath, projectId, useImageInLine(projectId, TITLE_SCENE, TITLE_LINE, inStale));
  await appendDraft(projectPath, projectId, useImageInLine(projectId, PROLOGUE, PROLOGUE_LINE, inUnopened));
  const [checkpoint] = await selectOn(host.invoke, projectPath, 'SELECT value FROM materialized_view_state WHERE view_name = $1 AND partition = $2', [SCENE_VIEW_NAME, scenePartition(TITLE_SCENE)]);
  assert.ok(checkpoint, 'Title has a scene checkpoint');
  assert.ok(!JSON.stringify(unwrapCheckpointValue(checkpoint.value).value).includes(inStale), 'the checkpoint is stale');

  await service.ensureRepository();
  const table = [
    { itemId: inUnopened, checkTargets: ['scenes'], used: true },
    { itemId: inStale, checkTargets: ['scenes'], used: true },
    { itemId: inStale, checkTargets: ['layouts', 'controls', 'textStyles', 'scenes'], used: true },
    { itemId: inStale, checkTargets: ['layouts', 'controls', 'textStyles'], used: false },
    { itemId: unused, checkTargets: ['scenes', 'layouts'], used: false },
    { itemId: inUnopened, checkTargets: [], used: false },
  ];
  for (const row of table) {
    const usage = await service.checkResourceUsage({ itemId: row.itemId, checkTargets: row.checkTargets });
    assert.equal(usage.isUsed, row.used, JSON.stringify(row));
    if (row.used) assert.deepEqual(usage.inProps, { lines: [{ property: 'resourceId' }] }, JSON.stringify(row));
    else assert.deepEqual(usage, { inProps: {}, isUsed: false, count: 0 }, JSON.stringify(row));
  }
  for (const imageId of [inUnopened, inStale]) {
    const result = await service.deleteImageIfUnused({ imageId, checkTargets: ['scenes'] });
    assert.equal(result.deleted, false);
    assert.equal(result.usage.isUsed, true);
    assert.equal(result.deleteResult, undefined);
    assert.ok(service.getRepositoryState().images.items[imageId], imageId);
  }
  await service.releaseProjectRuntime();
});

test('scene deletion usage of the initial scene, of a scene led to, and of the folder holding both', async () => {
  const service = makeService();
  const { projectId } = await newProject(service);
  p = projectId;
  // The title's layout leads to the prologue; nothing leads back.
  const cases = [
    { sceneId: TITLE_SCENE, reasons: [{ type: 'initial-scene', sceneId: TITLE_SCENE }] },
    { sceneId: PROLOGUE, reasons: [{ type: 'incoming-scene-transition', sceneId: PROLOGUE, sourceSceneId: TITLE_SCENE }] },
    {
      sceneId: FOLDER,
      reasons: [
        { type: 'initial-scene', sceneId: TITLE_SCENE },
        { type: 'incoming-scene-transition', sceneId: PROLOGUE, sourceSceneId: TITLE_SCENE },
      ],
    },
    { sceneId: 'NoSuchScene1', reasons: [] },
  ];
  for (const c of cases) {
    const usage = await service.checkSceneDeletionUsage({ sceneId: c.sceneId });
    assert.deepEqual(usage, { isUsed: c.reasons.length > 0, count: c.reasons.length, reasons: c.reasons }, c.sceneId);
  }
  const refused = await service.deleteSceneIfUnused({ sceneId: TITLE_SCENE });
  assert.equal(refused.deleted, false);
  assert.equal(refused.usage.reasons[0].type, 'initial-scene');
  assert.ok(service.getRepositoryState().scenes.items[TITLE_SCENE]);
  await service.releaseProjectRuntime();
});

test('importing an image whose upload gives nothing fails with upload_failed and submits nothing', async () => {
  // A file service whose upload answers with no result, as one that skipped the file would.
  const service = makeService({ createFileService: () => ({ uploadFiles: async () => [] }) });
  const { projectId, projectPath } = await newProject(service);
  p = projectId;
  await service.ensureRepository();
  const result = await service.importImageFile({ file: new Blob([new Uint8Array([1, 2, 3])]), parentId: undefined, imageId: 'newImage1234' });
  assert.deepEqual(result, { valid: false, error: { code: 'upload_failed', message: 'Failed to upload image.' } });
  const drafts = await selectOn(host.invoke, projectPath, 'SELECT id FROM local_drafts');
  assert.deepEqual(drafts.map((d) => d.id), [`project-create:${projectId}`]);
  await service.releaseProjectRuntime();
});

test('operations of pieces that are not connected fail with a stable code', async () => {
  const service = makeService({ createFileService: null, createReleaseExportService: null });
  for (const call of [() => service.storeFile({ file: new Blob([]) }), () => service.uploadFiles([]), () => service.createDistributionZipStreamed({}, [], 'release')]) {
    await assert.rejects(call(), { code: 'not_connected' });
  }
});

const withCommands = (service) => typeof service.upgradeLayoutSchemaVersion === 'function' && typeof service.deleteImages === 'function';
const commandsSkip = withCommands(makeServiceLater()) ? false : 'needs the command operations of the session manager (not connected yet)';
function makeServiceLater() {
  // Built without a host: only the operation names are read.
  return createProjectService({ router, db: null, creatorVersion: 1, storageAdapter: {}, logger: quietLogger });
}

test('a project whose layouts are at schema version 1 is upgraded once on open', async () => {
  const service = makeService();
  n += 1;
  const projectId = `svc${n}`;
  const projectPath = path.join(folder.dir, `old layouts ${n}`);
  await service.initializeProject({ projectId, projectPath, template: 'default', projectInfo: { id: projectId } });
  const store = await openProjectStore({ invoke: host.invoke, projectPath, projectId, logger: quietLogger });
  const [draft] = await store.listDraftsOrdered();
  const state = structuredClone(draft.payload.state);
  // An older editor's layout carries no version at all; that is version 1.
  for (const layout of Object.values(state.layouts.items)) if (layout.type === 'layout') delete layout.layoutSchemaVersion;
  await store.clearEvents();
  await store.clearMaterializedViewCheckpoints();
  await store.insertDraft(createProjectCreateEvent({ projectId, state }));
  await addProjectEntries(db, [{ id: projectId, projectPath }]);
  p = projectId;
  await service.ensureRepository();
  await service.ensureRepository();
  const upgrades = await selectOn(host.invoke, projectPath, "SELECT id FROM local_drafts WHERE type = 'layout.schema.upgrade'");
  assert.equal(upgrades.length, 1);
  const versions = Object.values(service.getRepositoryState().layouts.items).filter((l) => l.type === 'layout').map((l) => l.layoutSchemaVersion);
  assert.ok(versions.length > 0 && versions.every((v) => v === 2), JSON.stringify(versions));
  await service.releaseProjectRuntime();
});

test('an unused image and an unused scene are deleted', { skip: commandsSkip }, async () => {
  const service = makeService();
  const { projectId } = await newProject(service);
  p = projectId;
  await service.ensureRepository();
  const image = await service.deleteImageIfUnused({ imageId: UNUSED_IMAGES[2], checkTargets: ['scenes', 'layouts', 'controls', 'textStyles'] });
  assert.equal(image.deleted, true, JSON.stringify(image.deleteResult));
  assert.equal(service.getRepositoryState().images.items[UNUSED_IMAGES[2]], undefined);
  const sceneId = await service.createSceneItem({ parentId: FOLDER, data: { type: 'scene', name: 'Lonely' } });
  const scene = await service.deleteSceneIfUnused({ sceneId });
  assert.equal(scene.deleted, true, JSON.stringify(scene));
  assert.equal(service.getRepositoryState().scenes.items[sceneId], undefined);
  await service.releaseProjectRuntime();
});
