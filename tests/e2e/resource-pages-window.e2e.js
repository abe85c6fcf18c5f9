// The shared resource-page machinery in the real window: on the colours
// catalog page over a project made from the default template, an explorer
// drop moves a colour into another place, and a second projectService reads
// the move back from the project's database over the bridge.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { tempDir } from './lib/host.js';
import { openWindow } from './lib/webkit.js';
import { buildHostTestPages } from './lib/fixtures.js';

let pages;
let granted;
let win;
before(async () => {
  pages = await buildHostTestPages({ 'resource-pages': 'tests/e2e/fixtures/resourcePages/resource-pages.js' });
  granted = tempDir('qz-resource-window-');
  mkdirSync(path.join(granted.dir, 'Window pages'));
  win = await openWindow({ args: [...pages.hostArgs, '--grant-path', granted.dir] });
});
after(async () => {
  await win?.close();
  await pages?.remove();
  granted?.remove();
});

async function inPage(script, ...args) {
  const result = await win.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
    const args = Array.from(arguments).slice(0, -1);
    (async () => { ${script} })().then(done, (e) => done({ error: String((e && e.stack) || e) }));`,
    ...args,
  );
  assert.equal(result?.error, undefined, result?.error);
  return result;
}

test('an explorer drop on the colours page moves the colour, and the move is in project.db', async () => {
  const d = win.driver;
  await d.get(`quillmere://localhost${pages.path('resource-pages')}`);
  await d.wait(async () => (await d.executeScript('return document.body && document.body.dataset.ready')) === 'true', 60000);
  await d.manage().setTimeouts({ script: 120000 });
  const moved = await inPage(`
    await window.rp.setup({ projectId: 'windowPages1', projectPath: args[0], create: true });
    const { page, idle, projectService: ps } = window.rp;
    const c = page('fx-colors-page');
    await idle();
    const folder = ps.getRepositoryState().colors.tree[0];
    const [first, second] = folder.children.map((n) => n.id);
    c.explorer.emit('target-changed', { source: c.explorer.row(second), target: c.explorer.row(first), position: 'above' });
    await idle();
    return { folderId: folder.id, first, second, order: ps.getRepositoryState().colors.tree[0].children.map((n) => n.id),
      shown: c.grid.shown().find(([id]) => id === folder.id)[1], revision: ps.getRepositoryRevision() };`, path.join(granted.dir, 'Window pages'));
  assert.deepEqual(moved.order.slice(0, 2), [moved.second, moved.first]);
  assert.deepEqual(moved.shown.slice(0, 2), [moved.second, moved.first]);

  const stored = await inPage(`return window.rp.readBack({ projectId: 'windowPages1' });`);
  const folder = stored.tree.find((n) => n.id === moved.folderId);
  assert.deepEqual(folder.children.map((n) => n.id), moved.order);
  assert.equal(stored.revision, moved.revision);
});
