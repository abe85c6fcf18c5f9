// The graphics service and the story preview in headless Chromium, on a page
// the host serves itself (--serve-test --test-pages) with a project made from
// the built-in template: the Title scene played by the engine through the real
// media server, loading and releasing assets, debounced clicks, music decoded
// after its first render, and qmw-vn-preview on the Prologue.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import jpeg from 'jpeg-js';
import { openHostPage } from './lib/fixtureSession.js';
import { decodePng } from './lib/colour.js';
import { makeWav } from './lib/mediaFixtures.js';
import { readUntil } from './lib/poll.js';

const PROJECT_ID = 'graphicsTale1';
const TITLE = 'Lukcr7B6aXJj';
const PROLOGUE = 's2ZCvYbVSVEH';
const WIDTH = 960;
const HEIGHT = 540;

let session;
let granted;
let projectPath;
let host;
let page;
const requests = [];

before(async () => {
  session = await openHostPage({
    name: 'graphics', entry: 'tests/e2e/fixtures/graphics/graphics-page.js', build: { ui: true, sourcemap: false }, prefix: 'qz-graphics',
    onPage: (p) => p.on('request', (r) => requests.push(r.url())),
  });
  ({ granted, host, page } = session);
  projectPath = path.join(granted.dir, 'Tale #1 ü?');
  await page.evaluate(async ({ projectId, projectPath: p, width, height }) => {
    window.project = await window.gfx.openProject({ projectId, projectPath: p, create: { resolution: { width, height } } });
  }, { projectId: PROJECT_ID, projectPath, width: WIDTH, height: HEIGHT });
});

after(async () => {
  await page?.evaluate(() => window.gs?.destroy()).catch(() => {});
  await session?.close();
});

const fileOf = (id) => path.join(projectPath, 'files', id);
const mediaUrl = (origin, ext, id) => `${origin}/pixi-asset.${ext}?path=${encodeURIComponent(fileOf(id))}`;
const requestsTo = (url) => requests.filter((u) => u === url).length;

// Average colour of a 9 x 9 patch around (x, y) of an RGBA image.
function patch({ data, width }, x, y) {
  const sum = [0, 0, 0];
  for (let j = -4; j <= 4; j++) {
    for (let i = -4; i <= 4; i++) {
      const k = ((y + j) * width + (x + i)) * 4;
      for (let c = 0; c < 3; c++) sum[c] += data[k + c];
    }
  }
  return sum.map((v) => Math.round(v / 81));
}
const far = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));

test('the service plays the Title scene with the engine; images come from the media server', async () => {
  const r = await page.evaluate(async ({ title, projectPath: p, width, height }) => {
    const { gfx } = window;
    const origin = await gfx.invoke('get_project_media_server_origin');
    const gs = await gfx.createGraphicsService({ subject: new gfx.ActionBus(), projectMediaOrigin: origin });
    window.gs = gs;
    window.hooked = [];
    const box = document.createElement('div');
    box.id = 'stageBox';
    box.style.cssText = `position: fixed; left: 0; top: 0; width: ${width / 2}px; height: ${height / 2}px`;
    document.body.append(box);
    const bad = await gs.init({ canvas: box, width: 0, height }).then(() => 'resolved', (e) => e.message);
    await gs.init({ canvas: box, width, height, beforeHandleActions: (actions) => { window.hooked.push(actions); return actions; } });
    const repository = await window.project.ensureRepository();
    const pd = gfx.toEngineProjectData(await repository.getContextState({ sceneIds: [title] }), { initialSceneId: title });
    window.titleData = pd;
    const fileUrl = (id, type) => gfx.toHostFileUrl(`${p}/files/${id}`, 'asset', /^(image|video)\//.test(type) ? { transport: 'ipc' } : undefined);
    // the scene's files, and the template's sounds beside them
    const assets = [...gfx.collectScenesAssets(pd, [title]),
      ...Object.values(pd.resources.sounds).map((s) => ({ url: s.fileId, type: s.fileType ?? 'audio/mpeg' }))];
    window.titleMap = Object.fromEntries(assets.map((a) => [a.url, { url: fileUrl(a.url, a.type), type: a.type }]));
    await gs.loadAssets(window.titleMap);
    const renders = [];
    gs.initQuillEngine(pd, { onRenderState: ({ renderState, systemState }) => renders.push([renderState.id, systemState.contexts.length]) });
    await new Promise((resolve) => { requestAnimationFrame(() => requestAnimationFrame(resolve)); });
    const canvas = box.querySelector('canvas');
    return {
      origin, bad, renders, assets, png: await gs.extractBase64(),
      background: pd.resources.images['1kfTbuU59ySa']?.fileId,
      loaded: Object.fromEntries(assets.map((a) => [a.url, gs.hasLoadedAsset(a.url)])),
      canvas: { parent: canvas?.parentElement?.id, width: canvas?.style.width, display: canvas?.style.display },
    };
  }, { title: TITLE, projectPath, width: WIDTH, height: HEIGHT });

  assert.equal(r.bad, 'Graphics runtime resolution is required and must include positive integer width and height values.');
  assert.match(r.origin, /^http:\/\/127\.0\.0\.1:\d+$/);
  assert.ok(r.renders.length >= 1, 'the engine rendered');
  assert.deepEqual(r.canvas, { parent: 'stageBox', width: '100%', display: 'block' });
  assert.ok(r.background, 'the title background image is known');
  const types = Object.fromEntries(r.assets.map((a) => [a.url, a.type]));
  assert.ok(Object.values(types).some((t) => t.startsWith('font/') || t.includes('font')), JSON.stringify(types));
  assert.ok(Object.values(r.loaded).every(Boolean), JSON.stringify(r.loaded));

  // Every image and the background's JPEG went to the media server, path encoded as one component.
  const ext = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/webp': 'webp' };
  for (const [id, type] of Object.entries(types)) {
    if (ext[type]) assert.equal(requestsTo(mediaUrl(r.origin, ext[type], id)), 1, `${id} ${type}`);
  }
  assert.equal(types[r.background], 'image/jpeg');

  // Pixel probes: the stage shows the background picture scaled to the runtime size.
  const stage = decodePng(Buffer.from(r.png.split(',')[1], 'base64'));
  assert.deepEqual([stage.width, stage.height], [WIDTH, HEIGHT]);
  const source = jpeg.decode(readFileSync(fileOf(r.background)), { useTArray: true });
  for (const [x, y] of [[40, 40], [WIDTH - 40, 40], [40, HEIGHT - 40], [WIDTH - 40, HEIGHT - 40]]) {
    const want = patch(source, Math.round((x * source.width) / WIDTH), Math.round((y * source.height) / HEIGHT));
    const got = patch(stage, x, y);
    assert.ok(far(got, want) <= 24, `(${x}, ${y}) drew ${got}, the picture has ${want}`);
  }
});

test('two clicks on one element within one turn run its actions once', async () => {
  const r = await page.evaluate(async ({ width }) => {
    window.hooked.length = 0;
    const canvas = document.querySelector('#stageBox canvas');
    const rect = canvas.getBoundingClientRect();
    // the "Start" text of the title layout, at (960, 680) of 1920 x 1080
    const x = rect.left + (rect.width * 960) / 1920;
    const y = rect.top + (rect.height * 680) / 1080;
    const fire = (type, buttons) => canvas.dispatchEvent(new PointerEvent(type, {
      clientX: x, clientY: y, pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons, bubbles: true, cancelable: true, composed: true,
    }));
    fire('pointermove', 0);
    for (let i = 0; i < 2; i++) {
      fire('pointerdown', 1);
      fire('pointerup', 0);
    }
    const sameTurn = window.hooked.length;
    await new Promise((resolve) => { setTimeout(resolve, 100); });
    return { sameTurn, hooked: window.hooked, pointer: window.gs.engineSelectPresentationState() !== undefined, width };
  }, { width: WIDTH });
  assert.equal(r.sameTurn, 0, 'clicks wait for the end of the turn');
  assert.equal(r.hooked.length, 1, JSON.stringify(r.hooked));
  assert.equal(r.hooked[0].sectionTransition.sceneId, PROLOGUE);
});

test('a key loads once, again after destroy; destroy releases what it loaded and nothing else', async () => {
  writeFileSync(fileOf('toneWav'), makeWav(Array.from({ length: 800 }, (_, i) => Math.sin(i / 4) * 0.3)));
  const r = await page.evaluate(async ({ projectPath }) => {
    const { gfx, gs, titleMap } = window;
    const { Assets, AudioAsset } = await gfx.loadRendererModule();
    const { Texture } = gfx;
    // the template has no sounds: a WAV the test wrote into the project's files
    const sound = 'toneWav';
    titleMap[sound] = { url: gfx.toHostFileUrl(`${projectPath}/files/toneWav`), type: 'audio/wav' };
    const keys = Object.keys(titleMap);
    const font = keys.find((k) => /font/.test(titleMap[k].type));
    const image = keys.find((k) => titleMap[k].type === 'image/jpeg');
    const first = Assets.cache.get(image);
    await gs.loadAssets({ [image]: titleMap[image], [sound]: titleMap[sound] });
    const again = Assets.cache.get(image);
    const families = () => [...document.fonts].map((f) => f.family.replace(/^["']|["']$/g, ''));
    // things the service did not load
    Assets.cache.set('foreign-texture', Texture.WHITE);
    const foreignFace = new FontFace('foreign-face', 'local(DejaVu Sans)');
    document.fonts.add(foreignFace);
    // (the sound is not checked here: the running story's renders unload sounds that nothing plays)
    const before = { font: gs.hasLoadedAsset(font), image: gs.hasLoadedAsset(image), fontFaces: families().filter((f) => keys.includes(f)).length };
    await gs.destroy();
    const after = {
      cached: keys.filter((k) => Assets.cache.has(k)), faces: families().filter((f) => keys.includes(f)), audio: AudioAsset.keys(),
      loaded: keys.filter((k) => gs.hasLoadedAsset(k)),
      foreign: [Assets.cache.has('foreign-texture'), families().includes('foreign-face'), Texture.WHITE.destroyed],
      extract: gs.extractBase64() ?? null,
    };
    Assets.cache.remove('foreign-texture');
    document.fonts.delete(foreignFace);
    const box = document.querySelector('#stageBox');
    await gs.init({ canvas: box, width: 960, height: 540, beforeHandleActions: (actions) => { window.hooked.push(actions); return actions; } });
    await gs.loadAssets({ [image]: titleMap[image], [font]: titleMap[font], [sound]: titleMap[sound] });
    const reloaded = { image: gs.hasLoadedAsset(image), font: gs.hasLoadedAsset(font), sound: gs.hasLoadedAsset(sound) };
    const fresh = Assets.cache.get(image);
    const textures = { keptOnSecondLoad: first === again, firstDestroyed: first.destroyed, newAfterDestroy: fresh !== first && !fresh.destroyed };
    return { image, url: titleMap[image].url, before, after, reloaded, textures };
  }, { projectPath });
  assert.deepEqual(r.before, { font: true, image: true, fontFaces: r.before.fontFaces });
  assert.ok(r.before.fontFaces >= 1);
  assert.deepEqual(r.after, { cached: [], faces: [], audio: [], loaded: [], foreign: [true, true, false], extract: null });
  assert.deepEqual(r.reloaded, { image: true, font: true, sound: true });
  const origin = await page.evaluate(() => window.gfx.invoke('get_project_media_server_origin'));
  assert.deepEqual(r.textures, { keptOnSecondLoad: true, firstDestroyed: true, newAfterDestroy: true });
  // the browser may answer the load after destroy from its own cache; the first test saw the one request
  assert.ok(requestsTo(mediaUrl(origin, 'jpg', r.image)) >= 1);
});

test('init twice and destroy, asked at once on a running service, all settle in that order', async () => {
  const r = await page.evaluate(async () => {
    const { gs } = window;
    const options = { canvas: document.querySelector('#stageBox'), width: 960, height: 540 };
    const order = [];
    const all = Promise.all([
      gs.init(options).then(() => order.push('init')), gs.init(options).then(() => order.push('init again')), gs.destroy().then(() => order.push('destroy')),
    ]).then(() => 'settled');
    const settled = await Promise.race([all, new Promise((resolve) => setTimeout(() => resolve('still waiting after 20 s'), 20000))]);
    const torn = gs.extractBase64() ?? null;
    // the service as the test before left it, for the tests after (a stuck one would wait forever)
    if (settled === 'settled') await gs.init({ ...options, beforeHandleActions: (actions) => { window.hooked.push(actions); return actions; } });
    return { settled, order, torn };
  });
  assert.deepEqual(r, { settled: 'settled', order: ['init', 'init again', 'destroy'], torn: null });
});

test('music not decoded yet renders silent, then with it; muting drops it', async () => {
  const wav = `data:audio/wav;base64,${makeWav(Array.from({ length: 4000 }, (_, i) => Math.sin(i / 5) * 0.5)).toString('base64')}`;
  const r = await page.evaluate(async ({ wav: music }) => {
    const { gfx, gs, titleData } = window;
    const { AudioAsset } = await gfx.loadRendererModule();
    const pd = structuredClone(titleData);
    pd.resources.sounds.wavMusic = { fileId: music, fileType: 'audio/wav', name: 'Tone' };
    const scene = pd.story.scenes[pd.story.initialSceneId];
    scene.sections.musicSection = { id: 'musicSection', lines: [{ id: 'm1', actions: { bgm: { resourceId: 'wavMusic' } } }] };
    await gs.loadAssets({ [music]: { url: music, type: 'audio/wav' } });
    const out = { decodedAtLoad: AudioAsset.getAsset(music) !== undefined };
    gs.initQuillEngine(pd, {});
    out.afterTitle = AudioAsset.getAsset(music) !== undefined;
    const { started } = gfx;
    started.length = 0;
    gs.engineHandleActions({ sectionTransition: { sectionId: 'musicSection' } });
    out.startedAtOnce = started.length;
    const until = Date.now() + 5000;
    while (started.length === 0 && Date.now() < until) await new Promise((resolve) => { setTimeout(resolve, 20); });
    out.started = started.slice();
    out.decodedWhilePlaying = AudioAsset.getAsset(music) !== undefined;
    gs.setEngineAudioMuted(true);
    gs.engineRenderCurrentState({});
    out.decodedWhenMuted = AudioAsset.getAsset(music) !== undefined;
    gs.setEngineAudioMuted(false);
    return out;
  }, { wav });
  assert.equal(r.decodedAtLoad, true);
  assert.equal(r.afterTitle, false, 'a sound no render uses is not kept decoded');
  assert.equal(r.startedAtOnce, 0, 'the first render of the line plays nothing');
  assert.equal(r.started.length, 1, JSON.stringify(r.started));
  assert.ok(Math.abs(r.started[0].duration - 0.5) < 0.01, `the WAV's half second plays (${r.started[0].duration})`);
  assert.equal(r.decodedWhilePlaying, true);
  assert.equal(r.decodedWhenMuted, false);
});

test('qmw-vn-preview on the Prologue: overlay, line changes, Escape from anywhere, a missing file', async () => {
  const files = await page.evaluate(async ({ prologue }) => {
    const repository = await window.project.ensureRepository();
    const pd = window.gfx.toEngineProjectData(await repository.getContextState({ sceneIds: [prologue] }), { initialSceneId: prologue });
    const first = pd.story.scenes[prologue];
    return { assets: window.gfx.collectScenesAssets(pd, [prologue]), section: first.initialSectionId, line: first.sections[first.initialSectionId].lines[0].id };
  }, { prologue: PROLOGUE });
  const missing = files.assets.find((a) => a.type === 'image/png');
  assert.ok(missing, JSON.stringify(files.assets));
  rmSync(fileOf(missing.url));

  await page.evaluate(async ({ prologue }) => {
    const { gfx } = window;
    window.gs2 = await gfx.createGraphicsService({ subject: new gfx.ActionBus(), projectMediaOrigin: await gfx.invoke('get_project_media_server_origin') });
    window.previewLog = { alerts: [], lines: [], closes: 0, overlaySeen: false, outsideKeys: 0 };
    const log = window.previewLog;
    gfx.definePreview({ projectService: window.project, graphicsService: window.gs2, appService: { showAlert: (a) => log.alerts.push(a) } });
    const outside = document.createElement('input');
    outside.id = 'outside';
    outside.addEventListener('keydown', () => { log.outsideKeys += 1; });
    document.body.append(outside);
    const el = document.createElement('qmw-vn-preview');
    el.setAttribute('scene-id', prologue);
    el.setAttribute('section-id', 'undefined');
    el.addEventListener('current-line-changed', (e) => log.lines.push(e.detail));
    el.addEventListener('close', () => { log.closes += 1; });
    document.body.append(el);
    new MutationObserver(() => {
      if (el.shadowRoot.textContent.includes('Loading preview...')) log.overlaySeen = true;
    }).observe(el.shadowRoot, { subtree: true, childList: true, characterData: true });
  }, { prologue: PROLOGUE });
  await page.waitForFunction(() => document.querySelector('qmw-vn-preview')?.shadowRoot.querySelector('#previewSurface')?.getAttribute('data-preview-ready') === 'true', null, { timeout: 30000 });
  const shown = await page.evaluate(() => {
    const el = document.querySelector('qmw-vn-preview');
    const surface = el.shadowRoot.querySelector('#previewSurface');
    const box = el.shadowRoot.querySelector('#previewBox').getBoundingClientRect();
    return {
      log: structuredClone(window.previewLog), overlayNow: el.shadowRoot.textContent.includes('Loading preview...'),
      z: getComputedStyle(surface).zIndex, box: [Math.round(box.width), Math.round(box.height)], canvas: !!el.shadowRoot.querySelector('#canvas canvas'),
    };
  });
  assert.equal(shown.log.overlaySeen, true, 'the overlay showed while files loaded');
  assert.equal(shown.overlayNow, false);
  assert.deepEqual(shown.log.alerts, [{ message: 'Failed to load some preview assets', title: 'Warning' }]);
  assert.deepEqual(shown.log.lines[0], { sectionId: files.section, lineId: files.line });
  assert.equal(shown.z, '3500');
  assert.equal(shown.canvas, true);
  // 1280 x 800 viewport, 16:9 project: as wide as the viewport
  assert.deepEqual(shown.box, [1280, 720]);

  await page.focus('#outside');
  await page.keyboard.press('Escape');
  const closed = await readUntil(() => page.evaluate(() => structuredClone(window.previewLog)), (l) => l.closes > 0);
  assert.equal(closed.closes, 1);
  assert.equal(closed.outsideKeys, 0, 'Escape stops at the window');

  const released = await page.evaluate(async (keys) => {
    const { Assets } = await window.gfx.loadRendererModule();
    const el = document.querySelector('qmw-vn-preview');
    el.remove();
    await window.gs2.waitUntilReady();
    await window.gs2.destroy();
    return { cached: keys.filter((k) => Assets.cache.has(k)), extract: window.gs2.extractBase64() ?? null };
  }, files.assets.map((a) => a.url));
  assert.deepEqual(released, { cached: [], extract: null });
});
