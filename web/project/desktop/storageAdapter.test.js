// The desktop storage adapter over the real host: references from the project
// list, direct reads of application keys, and folders without project.db.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from '../../../tests/e2e/lib/host.js';
import { createTestKeyValueStore, quietLogger, writeProject } from '../../../tests/js/lib/projectFixtures.js';
import { createDesktopStorageAdapter, MISSING_DATABASE_ERROR } from './storageAdapter.js';

let host;
let folder;
before(() => {
  folder = tempDir('qz-storage-');
  host = startBridgeStdio({ grant: [folder.dir] });
});
after(async () => {
  await host.close();
  folder.remove();
});

test('references come from own entries of the project list; direct reads need an existing project.db', async () => {
  const invoke = host.invoke;
  const adapter = createDesktopStorageAdapter({ invoke, fsExists: (p) => invoke('plugin:fs|exists', { path: p, options: {} }), logger: quietLogger });
  const db = createTestKeyValueStore(invoke);
  const projectPath = await writeProject({ invoke, root: folder.dir, name: 'one', projectId: 'one', creatorVersion: 3, projectInfo: { id: 'one', name: 'N', junk: 1 } });
  await db.set('projectEntries', [Object.assign(Object.create({ id: 'proto', projectPath }), {}), { id: 'one', projectPath }]);
  assert.deepEqual(await adapter.resolveProjectReferenceByProjectId({ db, projectId: 'one' }), { projectPath, cacheKey: projectPath, repositoryProjectId: 'one' });
  await assert.rejects(adapter.resolveProjectReferenceByProjectId({ db, projectId: 'proto' }), { message: 'project not found' });
  await assert.rejects(adapter.resolveProjectReferenceByProjectId({ db: { get: async () => null }, projectId: 'one' }), { message: 'project not found' });
  assert.deepEqual(adapter.resolveProjectReferenceByPath({ projectPath }), { projectPath, cacheKey: projectPath, repositoryProjectId: projectPath });

  const reference = { projectPath };
  assert.equal(await adapter.readCreatorVersionByReference({ reference }), 3);
  assert.deepEqual(await adapter.readProjectInfoByReference({ reference }), { id: 'one', namespace: '', name: 'N', description: '', iconFileId: null });

  const bare = path.join(folder.dir, 'bare');
  mkdirSync(bare);
  const bareDb = `sqlite:${path.join(bare, 'project.db')}`;
  await invoke('plugin:sql|load', { db: bareDb });
  await invoke('plugin:sql|execute', { db: bareDb, query: 'CREATE TABLE other (x)', values: [] });
  await invoke('plugin:sql|close', { db: bareDb });
  assert.equal(await adapter.readCreatorVersionByReference({ reference: { projectPath: bare } }), 0, 'no app_state table');

  const empty = path.join(folder.dir, 'empty');
  mkdirSync(empty);
  await assert.rejects(adapter.readCreatorVersionByReference({ reference: { projectPath: empty } }), { message: MISSING_DATABASE_ERROR });
  assert.equal(existsSync(path.join(empty, 'project.db')), false);

  const store = await adapter.createStore({ reference: { projectPath, repositoryProjectId: 'one' } });
  assert.equal(await store.app.get('creatorVersion'), 3);
  await adapter.evictStoreByReference({ reference: { projectPath } });
  assert.notEqual(await adapter.createStore({ reference: { projectPath, repositoryProjectId: 'one' } }), store, 'evicted: a new store opens');
  await adapter.evictStoreByReference({ reference: { projectPath } });
});
