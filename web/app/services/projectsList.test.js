// The projects list over the real app.db and the real host's path and file
// commands (--bridge-stdio, a granted folder); projectService is recorded,
// since only the calls the list makes of it matter here.
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import { createKeyValueStore } from '../../host/keyValueStore.js';
import { fsExists, fsReadDir, toHostFileUrl } from '../../host/hostCommands.js';
import { joinPathWith } from '../../host/paths.js';
import { createProjectsList } from './projectsList.js';

let host;
let granted;
let store;
let payload;
let calls;
let infoByPath;
const errors = [];
const logger = { error: (...a) => errors.push(a.map(String).join(' ')), warn() {} };

const projectService = {
  async getProjectInfoByPath(p) {
    calls.push(['getProjectInfoByPath', p]);
    if (!(p in infoByPath)) throw new Error('unable to open database file');
    return infoByPath[p];
  },
  async initializeProject(args) {
    calls.push(['initializeProject', args.projectPath]);
  },
  async storeFileForProject() {
    calls.push(['storeFileForProject']);
    return { fileId: 'icon1' };
  },
  async updateProjectInfoByPath(p, patch) {
    calls.push(['updateProjectInfoByPath', p, patch]);
  },
};

const makeList = (o = {}) => {
  const road = { invoke: host.invoke };
  return createProjectsList({
    keyValueStore: store,
    getProjectService: () => projectService,
    getPayload: () => payload,
    host: {
      joinPath: (...parts) => joinPathWith(host.invoke, ...parts),
      fsExists: (p) => fsExists(p, {}, road),
      fsReadDir: (p) => fsReadDir(p, {}, road),
      toHostFileUrl: (p) => toHostFileUrl(p, 'asset', { transport: 'ipc' }),
    },
    now: () => 5000,
    generateId: (() => { let n = 0; return () => `id${++n}`; })(),
    logger,
    ...o,
  });
};
const folder = (name, parts = []) => {
  const dir = path.join(granted.dir, name);
  mkdirSync(dir, { recursive: true });
  for (const part of parts) {
    if (part.endsWith('/')) mkdirSync(path.join(dir, part), { recursive: true });
    else writeFileSync(path.join(dir, part), 'x');
  }
  return dir;
};

before(async () => {
  granted = tempDir('qz-projects-');
  host = startBridgeStdio({ grant: [granted.dir] });
  store = createKeyValueStore({ invoke: host.invoke });
  await store.init();
});
after(async () => {
  await host.close();
  granted.remove();
});
beforeEach(async () => {
  payload = {};
  calls = [];
  infoByPath = {};
  errors.length = 0;
  await store.set('projectEntries', []);
});

test('adding merges by id keeping createdAt; a listed folder under a second id is refused and nothing changes', async () => {
  const list = makeList();
  await list.addProjectEntry({ id: 'p1', projectPath: '/tales/one', name: 'One', createdAt: 100, lastOpenedAt: null });
  await list.addProjectEntry({ id: 'p1', projectPath: '/tales/one', name: 'Renamed', createdAt: 999, lastOpenedAt: null });
  assert.deepEqual(await store.get('projectEntries'), [{ id: 'p1', projectPath: '/tales/one', name: 'Renamed', createdAt: 100, lastOpenedAt: null }]);
  for (const projectPath of ['/tales/one', '/tales/one/']) {
    await assert.rejects(list.addProjectEntry({ id: 'p2', projectPath, name: 'Two', createdAt: 1 }), { message: 'This project has already been added.' });
  }
  await assert.rejects(list.addProjectEntry({ projectPath: '/tales/three' }), {
    code: 'invalid_project_entry',
    message: 'The project in "/tales/three" cannot be added: its project.db does not say which project it is (no project id). '
      + 'It may be damaged or not made by this editor. Choose the project\'s own folder, or restore its project.db from a copy.',
  });
  await assert.rejects(list.addProjectEntry({ id: 'p3', name: 'Three' }), {
    code: 'invalid_project_entry', message: 'The project "Three" cannot be added: it has no folder. Open its folder again from the projects page.',
  });
  assert.equal((await store.get('projectEntries')).length, 1);

  // The current entry follows the address.
  payload = { p: 'p1' };
  assert.deepEqual(await list.refreshCurrentProjectEntry(), { id: 'p1', projectPath: '/tales/one', name: 'Renamed', description: '', iconFileId: null, createdAt: 100, lastOpenedAt: null, source: 'local' });
  await list.updateProjectEntry('p1', { description: 'A tale' });
  assert.equal(list.getCurrentProjectEntry().description, 'A tale');
  await list.removeProjectEntry('p1');
  assert.deepEqual(list.getCurrentProjectEntry(), { id: 'p1', name: '', description: '', source: 'cloud', iconFileId: null });
  payload = {};
  assert.deepEqual(await list.refreshCurrentProjectEntry(), { id: '', name: '', description: '', source: 'local', iconFileId: null });
});

test('loading the list repairs entries without ids and removes duplicates', async () => {
  const cases = [
    {
      name: 'an entry without id takes the folder\'s information; a failing read leaves it as it was',
      stored: [{ projectPath: '/a', name: 'old' }, 'junk', { projectPath: '/gone', name: 'gone' }],
      info: { '/a': { id: 'pa', name: 'Alpha', description: 'd', iconFileId: null } },
      saved: [{ projectPath: '/a', id: 'pa', name: 'Alpha', description: 'd', iconFileId: null }, { projectPath: '/gone', name: 'gone' }],
    },
    {
      name: 'equal ids: the later merges over the earlier, which keeps its folder',
      stored: [{ id: 'p1', projectPath: '/x', name: 'first', createdAt: 1 }, { id: 'p1', projectPath: '/y', name: 'second' }],
      saved: [{ id: 'p1', projectPath: '/x', name: 'second', createdAt: 1 }],
    },
    {
      name: 'without both ids, equal folders are one entry',
      stored: [{ projectPath: '/x', name: 'a' }, { id: 'p2', projectPath: '/x', name: 'b' }],
      saved: [{ projectPath: '/x', id: 'p2', name: 'b' }],
    },
    {
      name: 'an entry repaired into an id already listed merges into it',
      stored: [{ id: 'pa', projectPath: '/a', name: 'A', createdAt: 7 }, { projectPath: '/a' }],
      info: { '/a': { id: 'pa', name: 'Alpha', description: '', iconFileId: null } },
      saved: [{ id: 'pa', projectPath: '/a', name: 'Alpha', createdAt: 7, description: '', iconFileId: null }],
    },
    { name: 'a clean list is not rewritten', stored: [{ id: 'p1', projectPath: '/x', name: 'n' }], saved: null },
    { name: 'a stored value that is not a list reads as empty and stays', stored: { not: 'a list' }, saved: null, paths: [] },
  ];
  for (const c of cases) {
    await store.set('projectEntries', c.stored);
    infoByPath = c.info ?? {};
    let writes = 0;
    const counting = { get: (k) => store.get(k), set: (k, v) => { writes += 1; return store.set(k, v); } };
    const items = await makeList({ keyValueStore: counting }).loadAllProjects();
    const after = await store.get('projectEntries');
    if (c.saved === null) {
      assert.equal(writes, 0, c.name);
      assert.deepEqual(after, c.stored, c.name);
    } else {
      assert.deepEqual(after, c.saved, c.name);
    }
    assert.deepEqual(items.map((i) => i.projectPath), c.paths ?? (c.saved ?? c.stored).map((e) => e.projectPath), c.name);
  }
  await store.set('projectEntries', [{ id: 'p1', projectPath: '/x', name: 'n' }]);
  const [item] = await makeList().loadAllProjects();
  assert.deepEqual(item, { id: 'p1', name: 'n', description: '', iconFileId: null, createdAt: undefined, lastOpenedAt: undefined, projectPath: '/x' });
  await store.set('projectEntries', [{ id: 'p0', projectPath: '/x', name: '' }]);
  assert.equal((await makeList().loadAllProjects())[0].name, 'Untitled Project');
});

test('icons: an existing file gives its asset URL; a bad id or a missing file gives no icon and no failure', async () => {
  const withIcon = folder('with-icon', ['project.db', 'files/', 'files/icon_1']);
  const entries = [
    { id: 'i1', projectPath: withIcon, iconFileId: 'icon_1' },
    { id: 'i2', projectPath: folder('missing-icon', ['files/']), iconFileId: 'nothing-here' },
    { id: 'i3', projectPath: withIcon + '-x', iconFileId: '../with-icon/files/icon_1' },
    { id: 'i4', projectPath: folder('outside'), iconFileId: ' ' },
  ];
  await store.set('projectEntries', entries);
  const items = await makeList().loadAllProjects();
  assert.deepEqual(items.map((i) => i.iconUrl ?? null), [toHostFileUrl(path.join(withIcon, 'files', 'icon_1'), 'asset', { transport: 'ipc' }), null, null, null]);
  assert.equal(errors.filter((e) => e.startsWith('Failed to load project icon: Error: Project icon file id is invalid.')).length, 2);
});

test('project folders: validation, opening, and creating only in an empty folder the list does not hold', async () => {
  const list = makeList();
  const cases = [
    [folder('empty'), { valid: false, error: 'Missing project.db and files folder' }],
    [folder('db-only', ['project.db']), { valid: false, error: 'Missing files folder' }],
    [folder('files-only', ['files/']), { valid: false, error: 'Missing project.db' }],
    [folder('both', ['project.db', 'files/']), { valid: true }],
  ];
  for (const [dir, expected] of cases) assert.deepEqual(await list.validateProjectFolder(dir), expected, dir);
  const refused = await list.validateProjectFolder('/not/granted');
  assert.equal(refused.valid, false);
  assert.ok(refused.error, 'a host refusal is invalid with its message');

  await assert.rejects(list.openExistingProject(cases[1][0]), { message: 'Missing files folder' });
  // a project.db that names no project: the folder is named and the way out given
  infoByPath = { [cases[3][0]]: { name: 'Both', description: '' } };
  await assert.rejects(list.openExistingProject(cases[3][0]), { code: 'invalid_project_entry', message: new RegExp(`^The project in "${cases[3][0]}" cannot be added: its project.db does not say which project it is`) });
  infoByPath = { [cases[3][0]]: { id: 'pb', name: 'Both', description: '', iconFileId: null } };
  const opened = await list.openExistingProject(cases[3][0]);
  assert.deepEqual(opened, { id: 'pb', projectPath: cases[3][0], name: 'Both', description: '', iconFileId: null, createdAt: 5000, lastOpenedAt: null });

  calls = [];
  await assert.rejects(list.createNewProject({ name: 'N', projectPath: cases[1][0] }), { message: 'The selected folder must be empty. Please choose an empty folder for your new project.' });
  // A listed folder emptied by hand: refused before projectService writes anything there.
  const listed = folder('listed');
  await list.addProjectEntry({ id: 'old', projectPath: listed, name: 'Old', createdAt: 1, lastOpenedAt: null });
  await assert.rejects(list.createNewProject({ name: 'N', projectPath: listed }), { message: 'This project has already been added.' });
  assert.deepEqual(calls, []);

  const made = await list.createNewProject({ name: 'New', description: 'd', projectPath: folder('new'), iconFile: { name: 'icon.png' } });
  assert.deepEqual(calls.map((c) => c[0]), ['initializeProject', 'storeFileForProject', 'updateProjectInfoByPath']);
  assert.deepEqual(calls[2].slice(1), [path.join(granted.dir, 'new'), { iconFileId: 'icon1' }]);
  assert.deepEqual({ ...made, iconUrl: undefined }, { id: 'id1', projectPath: path.join(granted.dir, 'new'), name: 'New', description: 'd', iconFileId: 'icon1', createdAt: 5000, lastOpenedAt: null, iconUrl: undefined });
  assert.deepEqual(list.importProject('/some/where/My Tale/\\'), { name: 'My Tale', description: '', iconFileId: null });
  assert.equal(list.importProject('///').name, 'Untitled Project');
});
