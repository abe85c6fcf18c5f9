// New projects from the built-in template over the real host: commands over
// --bridge-stdio into a granted temporary folder, the template fetched from a
// --serve-test host so that the real built-in file table answers.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, startServeTest, tempDir } from '../../../tests/e2e/lib/host.js';
import { addProjectEntries, createTestKeyValueStore, quietLogger, selectOn, writeProject } from '../../../tests/js/lib/projectFixtures.js';
import { draftFromRow } from '../../consortine/libsqlClientStore.js';
import { rescaleRepositoryToResolution } from '../model/resolution.js';
import { createRepositoryManager } from '../repository/manager.js';
import { stripSceneLines } from '../repository/partitions.js';
import { unwrapCheckpointValue } from '../store/projectStore.js';
import { createDesktopStorageAdapter } from './storageAdapter.js';
import { normalizeBootstrapDraft, PROJECT_ALREADY_EXISTS } from './templateProject.js';
import { servedFetchFrom } from '../../../tests/js/lib/hostRoads.js';

const templateDir = new URL('../../../templates/default/', import.meta.url);
const template = JSON.parse(readFileSync(new URL('repository.json', templateDir), 'utf8'));
const templateFiles = JSON.parse(readFileSync(new URL('files/files.json', templateDir), 'utf8')).files;
const NOW = 1_750_000_000_000;

let host;
let served;
let folder;
let db;
before(async () => {
  folder = tempDir('qz-template-');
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

function recordingLogger() {
  const errors = [];
  return { errors, ...quietLogger, error: (...a) => errors.push(a) };
}
const adapterWith = ({ fetch = servedFetch, logger = quietLogger } = {}) =>
  createDesktopStorageAdapter({ invoke: host.invoke, fetch, logger, creatorVersion: 1, now: () => NOW });

let n = 0;
const freshFolder = () => {
  n += 1;
  return { projectId: `made${n}`, projectPath: path.join(folder.dir, `made ${n}`) };
};

async function rowsOf(projectPath) {
  const q = (sql) => selectOn(host.invoke, projectPath, sql);
  return {
    committed: await q('SELECT * FROM committed_events'),
    drafts: (await q('SELECT * FROM local_drafts')).map((r) => draftFromRow({ ...r, payload: Uint8Array.from(r.payload) })),
    views: await q('SELECT * FROM materialized_view_state'),
    app: Object.fromEntries((await q('SELECT key, value FROM app_state')).map((r) => [r.key, JSON.parse(r.value)])),
  };
}

test('a new project holds one bootstrap draft, its checkpoint, the two keys and every template file', async () => {
  const cases = [
    { name: 'a chosen resolution', projectResolution: { width: 1280, height: 720 }, expected: { width: 1280, height: 720 } },
    { name: 'no resolution', projectResolution: undefined, expected: { width: 1920, height: 1080 } },
    { name: 'only a width', projectResolution: { width: 1280 }, expected: { width: 1920, height: 1080 } },
  ];
  for (const c of cases) {
    const { projectId, projectPath } = freshFolder();
    await adapterWith().initializeProject({
      projectId, projectPath, template: 'default', projectResolution: c.projectResolution,
      projectInfo: { id: projectId, namespace: 'ns', name: 'Tale', extra: 'dropped' },
    });
    const rows = await rowsOf(projectPath);
    assert.deepEqual(rows.committed, [], c.name);

    assert.equal(rows.drafts.length, 1, c.name);
    const [draft] = rows.drafts;
    assert.deepEqual(
      { id: draft.id, type: draft.type, partition: draft.partition, schemaVersion: draft.schemaVersion, clientTs: draft.clientTs, createdAt: draft.createdAt },
      { id: `project-create:${projectId}`, type: 'project.create', partition: 'm', schemaVersion: 1, clientTs: NOW, createdAt: NOW },
      c.name,
    );
    const state = draft.payload.state;
    assert.deepEqual(state.project.resolution, c.expected, c.name);
    assert.deepEqual(state, rescaleRepositoryToResolution(template, c.expected), c.name);

    assert.equal(rows.views.length, 1, c.name);
    const [view] = rows.views;
    assert.deepEqual(
      { view: view.view_name, partition: view.partition, version: view.view_version, position: Number(view.last_committed_id), updatedAt: Number(view.updated_at) },
      { view: 'project_repository_main_state', partition: 'm', version: '1', position: 1, updatedAt: NOW },
      c.name,
    );
    const stored = unwrapCheckpointValue(view.value);
    assert.deepEqual(stored.value, stripSceneLines(state), c.name);
    assert.deepEqual(stored.meta.historyStats, { committedCount: 0, latestCommittedId: 0, draftCount: 1, latestDraftClock: draft.draftClock }, c.name);
    assert.deepEqual(rows.app, { creatorVersion: 1, projectInfo: { id: projectId, namespace: 'ns', name: 'Tale', description: '', iconFileId: null } }, c.name);

    const filesPath = path.join(projectPath, 'files');
    assert.deepEqual(readdirSync(filesPath).sort(), [...templateFiles].sort(), c.name);
    for (const id of templateFiles) assert.ok(readFileSync(path.join(filesPath, id)).equals(readFileSync(new URL(`files/${id}`, templateDir))), id);
  }
  // Resolution changes rescale positions: a transform at x 1920 scale lands at 2/3 of it.
  const { projectId, projectPath } = freshFolder();
  await adapterWith().initializeProject({ projectId, projectPath, template: 'default', projectResolution: { width: 1280, height: 720 } });
  const [{ payload }] = (await rowsOf(projectPath)).drafts;
  const [tid, transform] = Object.entries(template.transforms.items).find(([, t]) => t.type === 'transform' && Number(t.x) > 0);
  assert.equal(payload.state.transforms.items[tid].x, Math.round((transform.x * 1280) / 1920));
});

test('reopening a new project reuses its checkpoint; its history is the one draft', async () => {
  const { projectId, projectPath } = freshFolder();
  const storageAdapter = adapterWith();
  await storageAdapter.initializeProject({ projectId, projectPath, template: 'default', projectResolution: { width: 1280, height: 720 } });
  const before = (await rowsOf(projectPath)).views[0];
  await addProjectEntries(db, [{ id: projectId, projectPath, name: '', description: '', iconFileId: null }]);
  const manager = createRepositoryManager({ router: { getPayload: () => ({ p: projectId }) }, db, creatorVersion: 1, storageAdapter, logger: quietLogger });
  const stages = [];
  const repository = await manager.ensureRepository({ onLoadStage: (s) => stages.push(s.stage) });
  assert.ok(stages.includes('reuse_main_checkpoint'), stages.join());
  assert.ok(!stages.includes('read_project_history_stats'), stages.join());
  assert.equal(repository.getRevision(), 1);
  assert.deepEqual(repository.getState().project.resolution, { width: 1280, height: 720 });
  const history = await repository.loadEvents();
  assert.deepEqual(history.map((e) => [e.type, e.id]), [['project.create', `project-create:${projectId}`]]);
  const afterOpen = (await rowsOf(projectPath)).views[0];
  assert.deepEqual(unwrapCheckpointValue(afterOpen.value).meta, unwrapCheckpointValue(before.value).meta);
  await manager.releaseCurrentRepository();
});

test('creation refusals: missing arguments, a missing template, a folder that already holds a project', async () => {
  const refusals = [
    { name: 'no project id', args: { projectId: '', template: 'default' }, message: 'projectId is required for Hostkit project initialization' },
    { name: 'no template', args: { template: '' }, message: 'Template is required for project initialization' },
    { name: 'an unknown template', args: { template: 'no-such-template' }, message: 'Failed to load template: no-such-template' },
  ];
  for (const r of refusals) {
    const made = freshFolder();
    const logger = recordingLogger();
    await assert.rejects(adapterWith({ logger }).initializeProject({ ...made, ...r.args }), { message: r.message }, r.name);
    assert.equal(existsSync(path.join(made.projectPath, 'project.db')), false, r.name);
  }
  // The served page shell (HTML) never reaches JSON.parse as a template.
  const logger = recordingLogger();
  await assert.rejects(adapterWith({ logger }).loadTemplateRepository('no-such-template'), { message: 'Failed to load template: no-such-template' });
  assert.equal(logger.errors[0][0], 'Error loading template:');
  await assert.rejects(adapterWith({ logger }).loadTemplateFileList('no-such-template'), { message: 'Failed to load file list: no-such-template' });

  // A folder holding a project stays as it was, byte for byte.
  const projectId = 'held';
  const projectPath = await writeProject({ invoke: host.invoke, root: folder.dir, name: 'held project', projectId });
  const snapshot = () => ({
    names: readdirSync(projectPath).sort(),
    files: readdirSync(path.join(projectPath, 'files')).sort(),
    db: readFileSync(path.join(projectPath, 'project.db')),
  });
  const beforeState = snapshot();
  await assert.rejects(
    adapterWith().initializeProject({ projectId: 'other', projectPath, template: 'default' }),
    (err) => err.code === PROJECT_ALREADY_EXISTS && err.message === 'This folder already holds a project.',
  );
  const afterState = snapshot();
  assert.deepEqual(afterState.names, beforeState.names);
  assert.deepEqual(afterState.files, beforeState.files);
  assert.ok(afterState.db.equals(beforeState.db));
});

test('template files: an unsafe name is refused, a name the table lacks is left out, the rest are copied', async () => {
  const [first, second] = templateFiles;
  const listed = [first, '../project.db', 'NoSuchFile12', ' ', second];
  // The real table answers every fetch but the file list, which names odd entries.
  const fetchList = (url) =>
    url === '/templates/default/files/files.json'
      ? Promise.resolve(new Response(JSON.stringify({ files: listed }), { headers: { 'content-type': 'application/json' } }))
      : servedFetch(url);
  const logger = recordingLogger();
  const { projectId, projectPath } = freshFolder();
  await adapterWith({ fetch: fetchList, logger }).initializeProject({ projectId, projectPath, template: 'default' });
  assert.deepEqual(readdirSync(path.join(projectPath, 'files')).sort(), [first, second].sort());
  assert.deepEqual(logger.errors.map((e) => e[0]), ['Failed to copy template file ../project.db:', 'Failed to copy template file  :']);
  assert.equal(existsSync(path.join(folder.dir, 'project.db')), false);
  // The page shell answered for the missing file: nothing was written in its place.
  assert.equal(existsSync(path.join(projectPath, 'files', 'NoSuchFile12')), false);
});

test('bootstrap draft times fall back in order and are always finite', () => {
  const cases = [
    { event: { clientTs: 5, createdAt: 7 }, fallback: 0, expected: [5, 7] },
    { event: { clientTs: '5' }, fallback: 0, expected: [5, 5] },
    { event: { meta: { clientTs: 9 } }, fallback: 0, expected: [9, 9] },
    { event: { clientTs: 'soon', meta: { clientTs: 'later' } }, fallback: 10, expected: [11, 11] },
    { event: { clientTs: null, createdAt: 3 }, fallback: 0, expected: [1, 3] },
    { event: { clientTs: Infinity, createdAt: NaN, meta: { clientTs: 4 } }, fallback: 'x', expected: [4, 4] },
  ];
  for (const c of cases) {
    const { clientTs, createdAt, ...rest } = normalizeBootstrapDraft({ id: 'b', ...c.event }, c.fallback);
    assert.deepEqual([clientTs, createdAt], c.expected, JSON.stringify(c));
    assert.equal(rest.id, 'b');
  }
});
