// projectService in the real window, on a page the host serves itself: a
// project made from the built-in template into a folder picked in the dialog
// (a long name with quotes, "%27", spaces and unicode), edited, released, and
// opened again after the host restarts on the same configuration folder, then
// opened on the editor's own project page. A stand-in sync server listens on
// 127.0.0.1 all the while: nothing of this connects to it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { tempDir } from './lib/host.js';
import { openWindow, pageNodeScript } from './lib/webkit.js';
import { buildHostTestPages } from './lib/fixtures.js';
import { startSyncServer } from '../fixtures/sync-server/server.js';

const PROJECT_ID = 'windowTale1';
let pages;
let parent;
let config;
let folder;
let syncServer;
before(async () => {
  syncServer = await startSyncServer();
  pages = await buildHostTestPages({ project: 'tests/e2e/fixtures/project/project-page.js' });
  parent = tempDir('qz-project-window-');
  config = tempDir('qz-project-config-');
  folder = path.join(parent.dir, `Tale "quoted" it's %27 – Ünïcødé 物語 ${'and a long name '.repeat(6)}end`);
  mkdirSync(folder);
});
after(async () => {
  await syncServer?.close();
  await pages?.remove();
  parent?.remove();
  config?.remove();
});

async function onPage(win, script, ...args) {
  const d = win.driver;
  await d.get(`quillmere://localhost${pages.path('project')}`);
  await d.wait(async () => (await d.executeScript('return document.body && document.body.dataset.ready')) === 'true', 60000);
  const result = await d.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
    const args = Array.from(arguments).slice(0, -1);
    (async () => {
      const { createDesktopProjectService, createFilePicker, createKeyValueStore } = window.project;
      const db = createKeyValueStore();
      await db.init();
      const filePicker = createFilePicker();
      const router = { getPayload: () => ({ p: args[0] }) };
      const service = createDesktopProjectService({ router, db, filePicker, creatorVersion: 1 });
      ${script}
    })().then(done, (e) => done({ error: String((e && e.stack) || e) }));`,
    ...args,
  );
  assert.equal(result?.error, undefined, result?.error);
  return result;
}

test('create from the template into a picked folder, edit, release, restart the host, reopen and edit, open the project page: same state and revision, and no connection to the listening sync server', async (t) => {
  const first = await openWindow({ configDir: config.dir, args: [...pages.hostArgs, '--test-dialog-answer', folder] });
  let made;
  try {
    made = await onPage(first, `
      const projectPath = await filePicker.openFolderPicker({ title: 'Project folder' });
      const t0 = performance.now();
      await service.initializeProject({ projectId: args[0], projectPath, template: 'default',
        projectInfo: { id: args[0], namespace: 'ns', name: 'Window tale' }, projectResolution: { width: 1280, height: 720 } });
      const createMs = performance.now() - t0;
      await db.set('projectEntries', [{ id: args[0], projectPath, name: '', description: '', iconFileId: null }]);
      await service.ensureRepository();
      await service.createColor({ colorId: 'windowRed1', data: { type: 'color', name: 'Window red', hex: '#aa0000' } });
      const result = { projectPath, createMs, revision: service.getRepositoryRevision(), state: service.getRepositoryState(),
        sceneOrder: service.getState().story.sceneOrder, info: await service.getCurrentProjectInfo() };
      await service.releaseProjectRuntime();
      result.ensuredAfterRelease = service.getEnsuredProjectId() ?? null;
      return result;`, PROJECT_ID);
  } finally {
    await first.close();
  }
  assert.equal(made.projectPath, folder);
  assert.equal(made.revision, 2);
  assert.equal(made.state.colors.items.windowRed1.name, 'Window red');
  assert.deepEqual(made.state.project.resolution, { width: 1280, height: 720 });
  assert.equal(made.sceneOrder.length, 3);
  assert.deepEqual(made.info, { id: PROJECT_ID, namespace: 'ns', name: 'Window tale', description: '', iconFileId: null });
  assert.equal(made.ensuredAfterRelease, null);
  assert.ok(readdirSync(path.join(folder, 'files')).length > 0);

  const second = await openWindow({ configDir: config.dir, args: pages.hostArgs });
  let reopened;
  try {
    reopened = await onPage(second, `
      const t0 = performance.now();
      await service.ensureRepository();
      const openMs = performance.now() - t0;
      const result = { openMs, revision: service.getRepositoryRevision(), state: service.getRepositoryState(), entries: await db.get('projectEntries') };
      await service.createColor({ colorId: 'windowBlue1', data: { type: 'color', name: 'Window blue', hex: '#0000aa' } });
      result.edited = service.getRepositoryState().colors.items.windowBlue1?.name ?? null;
      await service.releaseProjectRuntime();
      return result;`, PROJECT_ID);
    // The editor itself: its start-up and its project page on the same project.
    const d = second.driver;
    await d.get(`quillmere://localhost/project?p=${PROJECT_ID}`);
    const title = `return ${pageNodeScript('qmw-project', '[data-testid="project-title"]')}?.textContent?.trim() ?? null`;
    await d.wait(async () => (await d.executeScript(title)) === 'Window tale', 60000, 'the project page shows the project');
  } finally {
    await second.close();
  }
  assert.equal(reopened.revision, made.revision);
  assert.deepEqual(reopened.state, made.state);
  assert.equal(reopened.entries[0].name, 'Window tale');
  assert.equal(reopened.edited, 'Window blue');
  assert.deepEqual([syncServer.stats.tcpConnections, syncServer.stats.connects], [0, 0], 'no connection reached the sync server');
  t.diagnostic(`create ${Math.round(made.createMs)} ms, reopen ${Math.round(reopened.openMs)} ms`);
});
