// The story preview in the real window (WebKitGTK): a project made from the
// template in a picked folder, qmw-vn-preview on the Prologue drawn through
// the media server, and Escape closing it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { tempDir } from './lib/host.js';
import { openWindow, runInPage } from './lib/webkit.js';
import { buildHostTestPages } from './lib/fixtures.js';
import { decodePng } from './lib/colour.js';

const PROLOGUE = 's2ZCvYbVSVEH';
let pages;
let root;
let picked;
let win;
before(async () => {
  pages = await buildHostTestPages({ graphics: 'tests/e2e/fixtures/graphics/graphics-page.js' }, { ui: true, sourcemap: false });
  root = tempDir('qz-graphics-window-');
  picked = path.join(root.dir, 'Tale #2 ü');
  mkdirSync(picked);
  win = await openWindow({ args: [...pages.hostArgs, '--test-dialog-answer', picked] });
  const d = win.driver;
  await d.manage().setTimeouts({ script: 120000 });
  await d.get(`quillmere://localhost${pages.path('graphics')}`);
  await d.wait(async () => (await d.executeScript('return document.body && document.body.dataset.ready')) === 'true', 60000);
});
after(async () => {
  await win?.driver.executeScript('return window.gsw && window.gsw.destroy()').catch(() => {});
  await win?.close();
  await pages?.remove();
  root?.remove();
});

const inPage = (body, ...args) => runInPage(win.driver, body, ...args);

test('the preview of a template project draws in the real window and Escape closes it', { timeout: 180000 }, async () => {
  const r = await inPage(`
    const [prologue] = args;
    const { gfx } = window;
    const project = await gfx.openProject({ projectId: 'windowGraphics1', create: { resolution: { width: 960, height: 540 } } });
    const origin = await gfx.invoke('get_project_media_server_origin');
    const gs = await gfx.createGraphicsService({ subject: new gfx.ActionBus(), projectMediaOrigin: origin });
    window.gsw = gs;
    const log = window.previewLog = { alerts: [], lines: [], closes: 0 };
    gfx.definePreview({ projectService: project, graphicsService: gs, appService: { showAlert: (a) => log.alerts.push(a) } });
    const el = document.createElement('qmw-vn-preview');
    el.setAttribute('scene-id', prologue);
    el.addEventListener('current-line-changed', (e) => log.lines.push(e.detail));
    el.addEventListener('close', () => { log.closes += 1; el.remove(); });
    document.body.append(el);
    const ready = () => el.shadowRoot.querySelector('#previewSurface')?.getAttribute('data-preview-ready') === 'true';
    const until = Date.now() + 90000;
    while (!ready() && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 50));
    // PixiJS fetches images in a worker, out of the page's resource timing: the sources it was
    // handed are read from its resolver instead
    const { Assets } = await gfx.loadRendererModule();
    const repository = await project.ensureRepository();
    const pd = gfx.toEngineProjectData(await repository.getContextState({ sceneIds: [prologue] }), { initialSceneId: prologue });
    const images = gfx.collectScenesAssets(pd, [prologue]).filter((a) => a.type.startsWith('image/')).map((a) => a.url);
    const media = images.map((id) => (Assets.resolver.hasKey(id) ? Assets.resolver.resolve(id).src : 'unresolved ' + id));
    return { ready: ready(), png: await gs.extractBase64(), log, media, origin };
  `, PROLOGUE);
  assert.equal(r.ready, true);
  assert.deepEqual(r.log.alerts, []);
  assert.equal(r.log.lines.length >= 1, true);
  assert.ok(r.media.length > 0);
  for (const url of r.media) {
    assert.ok(url.startsWith(`${r.origin}/pixi-asset.`), url);
    assert.ok(new URL(url).searchParams.get('path').startsWith(picked), url);
  }
  const stage = decodePng(Buffer.from(r.png.split(',')[1], 'base64'));
  assert.deepEqual([stage.width, stage.height], [960, 540]);
  let lit = 0;
  for (let i = 0; i < stage.data.length; i += 4) if (stage.data[i] + stage.data[i + 1] + stage.data[i + 2] > 30) lit += 1;
  // the dialogue box picture covers the lower 30 %; its text alone lights far less
  assert.ok(lit > (960 * 540) / 5, `the dialogue box is drawn (${lit} lit pixels)`);

  await win.driver.actions().sendKeys(Key.ESCAPE).perform();
  await win.driver.wait(async () => (await win.driver.executeScript('return window.previewLog.closes')) === 1, 10000);
  const after = await win.driver.executeScript('return { left: !!document.querySelector("qmw-vn-preview"), closes: window.previewLog.closes }');
  assert.deepEqual(after, { left: false, closes: 1 });
});
