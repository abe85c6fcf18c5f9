// The shared resource-page machinery in the real window: on the colours
// catalog page (with the editor's own file explorer) over a project made from
// the default template, a pointer drag in the explorer moves a colour, and a
// second projectService reads the move back from the project's database over
// the bridge.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { tempDir } from './lib/host.js';
import { openWindow, runInPage, twoFrames } from './lib/webkit.js';
import { buildHostTestPages } from './lib/fixtures.js';

let pages;
let granted;
let win;
before(async () => {
  pages = await buildHostTestPages({ 'resource-pages': 'tests/e2e/fixtures/resourcePages/resource-pages.js' }, { ui: true });
  granted = tempDir('qz-resource-window-');
  mkdirSync(path.join(granted.dir, 'Window pages'));
  win = await openWindow({ args: [...pages.hostArgs, '--grant-path', granted.dir] });
});
after(async () => {
  await win?.close();
  await pages?.remove();
  granted?.remove();
});

const inPage = (body, ...args) => runInPage(win.driver, body, ...args);

const frames = () => twoFrames(win.driver);

/** The box of an explorer row of the colours page, in viewport pixels. */
function rowBox(index) {
  return win.driver.executeScript(`const explorer = document.querySelector('fx-colors-page').shadowRoot.querySelector('#fileExplorer');
    const row = explorer.shadowRoot.querySelectorAll('[data-testid="explorer-row"]')[arguments[0]];
    const r = row.getBoundingClientRect(); return { x: Math.round(r.x + r.width / 2), top: r.top, h: r.height, id: row.dataset.id ?? null };`, index);
}

test('a drag in the explorer of the colours page moves the colour, and the move is in project.db', async () => {
  const d = win.driver;
  await d.get(`quillmere://localhost${pages.path('resource-pages')}`);
  await d.wait(async () => (await d.executeScript('return document.body && document.body.dataset.ready')) === 'true', 60000);
  await d.manage().setTimeouts({ script: 120000 });
  const before = await inPage(`
    await window.rp.setup({ projectId: 'windowPages1', projectPath: args[0], create: true, realExplorer: true });
    const { page, idle, projectService: ps } = window.rp;
    for (const tag of ['fx-text-styles-page', 'fx-images-page']) document.querySelector(tag).remove();
    await idle();
    const folder = ps.getRepositoryState().colors.tree[0];
    return { folderId: folder.id, order: folder.children.map((n) => n.id), rows: page('fx-colors-page').explorer.items.map((r) => r.id) };`,
  path.join(granted.dir, 'Window pages'));
  // rows: the folder, then its four colours; drag the last colour above the first
  assert.deepEqual(before.rows.slice(0, 5), [before.folderId, ...before.order]);
  await frames();
  const first = await rowBox(1);
  const last = await rowBox(4);
  await d.actions({ async: true })
    .move({ x: last.x, y: Math.round(last.top + last.h / 2) }).press()
    .move({ x: last.x, y: Math.round(last.top + last.h / 2) - 6, duration: 50 })
    .move({ x: first.x, y: Math.round(first.top + first.h * 0.15) + 2, duration: 150 })
    .move({ x: first.x, y: Math.round(first.top + first.h * 0.15), duration: 50 })
    .release()
    .perform();
  const moved = await inPage(`
    const { page, idle, projectService: ps } = window.rp;
    await idle();
    for (let i = 0; i < 100 && ps.getRepositoryState().colors.tree[0].children[0].id !== args[0]; i++) { await new Promise((r) => setTimeout(r, 30)); await idle(); }
    const c = page('fx-colors-page');
    return { order: ps.getRepositoryState().colors.tree[0].children.map((n) => n.id), shown: c.grid.shown().find(([id]) => id === args[1])[1],
      revision: ps.getRepositoryRevision() };`, before.order[3], before.folderId);
  const expected = [before.order[3], ...before.order.slice(0, 3)];
  assert.deepEqual(moved.order, expected);
  assert.deepEqual(moved.shown, expected);

  const stored = await inPage(`return window.rp.readBack({ projectId: 'windowPages1' });`);
  assert.deepEqual(stored.tree.find((n) => n.id === before.folderId).children.map((n) => n.id), expected);
  assert.equal(stored.revision, moved.revision);
});
