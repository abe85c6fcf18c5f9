// The shared widgets in the real window (WebKitGTK under Xvfb, pointer events
// from WebKitWebDriver) on the host-served widgets page over a project made
// from the default template: a drag between explorer folders, a long
// explorer list that draws only the rows near its scroll view, and a crop
// with zoom and pan.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { tempDir } from './lib/host.js';
import { openWindow, twoFrames } from './lib/webkit.js';
import { buildHostTestPages, repoRoot } from './lib/fixtures.js';

let pages;
let granted;
let win;
before(async () => {
  pages = await buildHostTestPages({ widgets: 'tests/e2e/fixtures/widgets/widgets-page.js' }, { ui: true });
  granted = tempDir('qz-widgets-window-');
  const projectPath = path.join(granted.dir, 'project');
  mkdirSync(projectPath);
  win = await openWindow({ args: [...pages.hostArgs, '--grant-path', granted.dir] });
  const d = win.driver;
  await d.get(`quillmere://localhost${pages.path('widgets')}`);
  await d.wait(async () => (await d.executeScript('return document.body && document.body.dataset.ready')) === 'true', 60000);
  const started = await d.executeAsyncScript(`const done = arguments[arguments.length - 1];
    window.widgets.start({ projectId: 'windowWidgets1', projectPath: arguments[0] }).then(done, (e) => done(String(e && e.stack || e)));`, projectPath);
  assert.equal(started, true);
});
after(async () => {
  await win?.close();
  await pages?.remove();
  granted?.remove();
});

const frames = () => twoFrames(win.driver);

/** Centre of an element inside the subject's shadow root, in viewport pixels. */
async function centreOf(selector, index = 0) {
  return win.driver.executeScript(`const el = document.querySelector('#subject').shadowRoot.querySelectorAll(arguments[0])[arguments[1]];
    const r = el.getBoundingClientRect(); return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2), top: r.top, h: r.height };`, selector, index);
}

test('explorer: a drag from one folder into another reports the drop', async () => {
  const d = win.driver;
  await d.executeScript(`document.querySelector('#stage')?.remove();
    const box = document.createElement('div'); box.id = 'stage'; box.style.width = '300px';
    const el = document.createElement('qmw-base-file-explorer'); el.id = 'subject';
    el.items = [
      { id: 'A', name: 'Folder A', type: 'folder', _level: 0, parentId: null, hasChildren: true },
      { id: 'a1', name: 'Image a1', type: 'image', _level: 1, parentId: 'A' },
      { id: 'B', name: 'Folder B', type: 'folder', _level: 0, parentId: null, hasChildren: true },
      { id: 'b1', name: 'Image b1', type: 'image', _level: 1, parentId: 'B' },
    ];
    el.allowDrag = true;
    window.seen = [];
    el.addEventListener('target-changed', (e) => window.seen.push([e.detail.source.id, e.detail.target.id, e.detail.position]));
    el.addEventListener('item-click', (e) => window.seen.push(['click', e.detail.itemId]));
    box.append(el); document.body.prepend(box);`);
  await frames();
  const a1 = await centreOf('[data-testid="explorer-row"]', 1);
  const folderB = await centreOf('[data-testid="explorer-row"]', 2);
  await d.actions({ async: true })
    .move({ x: a1.x, y: a1.y }).press()
    .move({ x: a1.x, y: a1.y + 6, duration: 50 })
    .move({ x: folderB.x, y: folderB.y - 2, duration: 150 })
    .move({ x: folderB.x, y: folderB.y, duration: 50 })
    .perform();
  await frames();
  const during = await d.executeScript(`const root = document.querySelector('#subject').shadowRoot;
    return [root.querySelector('.dropInside')?.dataset.id ?? null, root.querySelectorAll('[data-testid="drop-indicator"]').length];`);
  assert.deepEqual(during, ['B', 0], 'an inside drop outlines the folder and draws no line');
  await d.actions({ async: true }).release().perform();
  await frames();
  assert.deepEqual(await d.executeScript('return window.seen'), [['a1', 'B', 'inside']]);
});

test('explorer: a long list draws the rows near its scroll view, follows the scroll and brings a far selection into view', async () => {
  const d = win.driver;
  await d.executeScript(`document.querySelector('#stage')?.remove();
    const stage = document.createElement('div'); stage.id = 'stage';
    stage.attachShadow({ mode: 'open' }).innerHTML = '<div id="scroller" style="width: 300px; height: 400px; overflow: auto"><slot></slot></div>';
    const el = document.createElement('qmw-base-file-explorer'); el.id = 'subject';
    el.items = Array.from({ length: 2000 }, (_, i) => ({ id: 'r' + i, name: 'Row ' + i, type: 'image', _level: 0, parentId: null }));
    stage.append(el); document.body.prepend(stage);`);
  const state = () => d.executeScript(`const scroller = document.querySelector('#stage').shadowRoot.querySelector('#scroller');
    const top = scroller.getBoundingClientRect().top;
    const rows = [...document.querySelector('#subject').shadowRoot.querySelectorAll('[data-testid="explorer-row"]')]
      .map((r) => ({ id: r.dataset.id, top: Math.round(r.getBoundingClientRect().top - top), selected: r.classList.contains('selected') }));
    return { rows, scrollHeight: scroller.scrollHeight };`);
  const until = async (test, what) => {
    let last;
    await d.wait(async () => test((last = await state())), 10000, what).catch((e) => { throw new Error(`${e.message}: ${JSON.stringify(last).slice(0, 400)}`); });
    return last;
  };
  let s = await until((x) => x.rows.length > 0, 'rows drawn');
  assert.ok(s.rows.length >= 13 && s.rows.length <= 100, `${s.rows.length} rows drawn`);
  assert.ok(s.scrollHeight >= 2000 * 32, `the list keeps its height: ${s.scrollHeight}`);
  await d.executeScript(`document.querySelector('#stage').shadowRoot.querySelector('#scroller').scrollTop = 1200 * 32;`);
  s = await until((x) => x.rows.some((r) => r.id === 'r1200'), 'row 1200 drawn after the scroll');
  assert.deepEqual([s.rows.find((r) => r.id === 'r1200').top, s.rows.find((r) => r.id === 'r1205').top], [0, 160]);
  assert.ok(s.rows.length <= 100, `${s.rows.length} rows drawn`);
  await d.executeScript(`document.querySelector('#subject').selectItem({ itemId: 'r40' })`);
  s = await until((x) => x.rows.some((r) => r.id === 'r40' && r.selected && r.top >= 0 && r.top <= 368), 'row 40 selected in view');
  assert.ok(s.rows.length <= 100);
  await d.executeScript(`document.querySelector('#stage').remove()`);
});

test('cropper: zoom with the buttons and the wheel, pan with the mouse, crop a square PNG', async () => {
  const d = win.driver;
  const bytes = [...readFileSync(path.join(repoRoot, 'tests/fixtures/package/pose-a.png'))];
  await d.executeScript(`document.querySelector('#stage')?.remove();
    const box = document.createElement('div'); box.id = 'stage';
    const el = document.createElement('qmw-square-image-cropper'); el.id = 'subject';
    window.ready = [];
    el.addEventListener('ready-state-changed', (e) => window.ready.push(e.detail.isReady));
    box.append(el); document.body.prepend(box);
    el.file = new File([new Uint8Array(arguments[0])], 'pose-a.png', { type: 'image/png' });`, bytes);
  await d.wait(async () => (await d.executeScript('return window.ready.at(-1)')) === true, 10000);
  const zoomIn = await centreOf('[data-testid="zoom-in"]');
  await d.actions({ async: true }).move({ x: zoomIn.x, y: zoomIn.y }).click().perform();
  await frames();
  const viewport = await centreOf('[data-testid="crop-viewport"]');
  await d.actions({ async: true }).scroll(viewport.x, viewport.y, 0, -100).perform();
  await frames();
  const percent = () => d.executeScript('return document.querySelector("#subject").shadowRoot.querySelector("[data-testid=zoom-percent]").textContent');
  await d.wait(async () => (await percent()) === '120%', 3000).catch(() => {});
  assert.equal(await percent(), '120%');
  // 160 × 96 at 120 % shows 640 × 384: centred at (-160, -32); a drag right and down moves it to the corner.
  const transform = async () => (await d.executeScript('return document.querySelector("#subject").shadowRoot.querySelector("img").style.transform'))
    .match(/-?[\d.e-]+(?=px)/g).map((n) => Math.round(Number(n))).concat(0).slice(0, 2); // "translate(-60px)" when y is 0
  assert.deepEqual(await transform(), [-160, -32]);
  await d.actions({ async: true })
    .move({ x: viewport.x, y: viewport.y }).press()
    .move({ x: viewport.x + 60, y: viewport.y + 20, duration: 100 })
    .move({ x: viewport.x + 100, y: viewport.y + 100, duration: 100 })
    .release().perform();
  await frames();
  assert.deepEqual(await transform(), [-60, 0]);
  const cropped = await d.executeAsyncScript(`const done = arguments[arguments.length - 1];
    document.querySelector('#subject').getCroppedFile()
      .then(async (f) => { const b = await createImageBitmap(f); done({ name: f.name, type: f.type, w: b.width, h: b.height }); }, (e) => done(String(e)));`);
  assert.deepEqual(cropped, { name: 'pose-a.png', type: 'image/png', w: 80, h: 80 });
});
