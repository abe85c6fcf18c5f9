// The shell's services in headless Chromium on a page the host serves itself,
// with the page's `tsln-global-ui` and the real projectService over the real
// bridge: creating and opening project folders in a granted folder, picking
// and uploading files, static web servers, and the sound player on a WAV
// written by the test.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { openHostPage } from './lib/fixtureSession.js';
import { makePng, makeWav } from './lib/mediaFixtures.js';

let session;
let granted;
let host;
let browser;
let page;
const errors = [];
before(async () => {
  session = await openHostPage({
    name: 'services', entry: 'tests/e2e/fixtures/services/services-page.js', build: { ui: true }, prefix: 'qz-services',
    prepare: (dir) => {
      for (const d of ['full', 'empty', 'no-db', 'site']) mkdirSync(path.join(dir, d));
      writeFileSync(path.join(dir, 'full', 'notes.txt'), 'keep me');
      mkdirSync(path.join(dir, 'no-db', 'files'));
      writeFileSync(path.join(dir, 'site', 'index.html'), '<!DOCTYPE html><title>served</title><p>hello from the site</p>');
      // A second of a 440 Hz tone, then a quarter second of silence.
      const rate = 8000;
      writeFileSync(path.join(dir, 'tone.wav'), makeWav(Array.from({ length: rate * 1.25 }, (_, i) => (i < rate ? 0.5 * Math.sin((2 * Math.PI * 440 * i) / rate) : 0)), rate));
    },
    onPage: (p) => p.on('pageerror', (e) => errors.push(String(e))),
  });
  ({ granted, host, browser, page } = session);
});
after(async () => {
  await session?.close();
});

const inGranted = (...parts) => path.join(granted.dir, ...parts);
// Runs `body` (the source of an async function of `arg`) in the page; a rejection comes back as { error }.
const run = (body, arg) => page.evaluate(async ([src, a]) => {
  try {
    // eslint-disable-next-line no-new-func
    return await new Function('arg', `return (async () => { ${src} })();`)(a);
  } catch (err) {
    return { error: err?.message ?? String(err) };
  }
}, [body, arg]);

test('project folders: a non-empty folder is refused, an empty one becomes a listed project, a folder without project.db is not opened', async () => {
  const refused = await run('return appService.createNewProject({ name: "Tale", description: "", projectPath: arg, template: "default" });', inGranted('full'));
  assert.deepEqual(refused, { error: 'The selected folder must be empty. Please choose an empty folder for your new project.' });
  assert.deepEqual(readdirSync(inGranted('full')), ['notes.txt'], 'nothing was written into the refused folder');

  const made = await run(`const made = await appService.createNewProject({ name: 'Tale', description: 'A short one', projectPath: arg,
      template: 'default', projectResolution: { width: 1280, height: 720 } });
    return { made, entries: await db.get('projectEntries'), info: await projectService.getProjectInfoByPath(arg) };`, inGranted('empty'));
  assert.ok(!made.error, made.error);
  assert.match(made.made.id, /^[1-9A-HJ-NP-Za-km-z]{12}$/);
  assert.deepEqual(made.entries, [{ id: made.made.id, projectPath: inGranted('empty'), name: 'Tale', description: 'A short one', iconFileId: null, createdAt: made.made.createdAt, lastOpenedAt: null }]);
  assert.deepEqual([made.info.id, made.info.name], [made.made.id, 'Tale']);
  assert.ok(existsSync(inGranted('empty', 'project.db')));
  assert.ok(existsSync(inGranted('empty', 'files')));

  const opened = await run('return appService.openExistingProject(arg);', inGranted('no-db'));
  assert.deepEqual(opened, { error: 'Missing project.db' });
  const nothing = await run('return appService.openExistingProject(arg);', inGranted('full'));
  assert.deepEqual(nothing, { error: 'Missing project.db and files folder' });
  const reopened = await run('return appService.openExistingProject(arg);', inGranted('empty'));
  assert.equal(reopened.id, made.made.id);
  assert.equal(reopened.createdAt, made.made.createdAt, 'opening a listed project keeps when it was added');

  const listed = await run('return appService.loadAllProjects();');
  assert.deepEqual(listed.map((p) => [p.id, p.name, p.iconUrl]), [[made.made.id, 'Tale', undefined]]);
});

test('pickFiles with multiple false checks and uploads only the first of three files', async () => {
  const projectId = await run('const [e] = await db.get("projectEntries"); router.replace("/project", { p: e.id }); await projectService.ensureRepository(); return e.id;');
  assert.equal(typeof projectId, 'string');
  const pngs = { square: makePng(64, 64), wide: makePng(80, 64), tiny: makePng(10, 10) };
  const files = Object.fromEntries(Object.entries(pngs).map(([k, v]) => [k, [...v]]));
  const before = readdirSync(inGranted('empty', 'files')).length;
  const result = await run(`
    const make = (name) => new File([new Uint8Array(arg[name])], name + '.png', { type: 'image/png' });
    const choose = (names) => {
      const original = HTMLInputElement.prototype.click;
      HTMLInputElement.prototype.click = function click() {
        HTMLInputElement.prototype.click = original;
        window.chosenInput = { type: this.type, multiple: this.multiple, accept: this.accept, attached: this.isConnected };
        const dt = new DataTransfer();
        for (const n of names) dt.items.add(make(n));
        this.files = dt.files;
        this.dispatchEvent(new Event('change'));
      };
    };
    const alerts = [];
    const ui = document.querySelector('tsln-global-ui');
    choose(['square', 'wide', 'tiny']);
    const uploaded = await appService.pickFiles({ upload: true, validations: [{ type: 'square' }], accept: 'image/*' });
    const input = window.chosenInput;
    choose(['wide', 'square']);
    const refused = await appService.pickFiles({ upload: true, validations: [{ type: 'square' }] });
    await new Promise((r) => setTimeout(r, 50));
    const root = ui.shadowRoot;
    const alert = { title: root.getElementById('alertTitle')?.textContent, message: root.getElementById('alertMessage')?.textContent };
    root.getElementById('alertConfirm').shadowRoot.querySelector('button').click();
    choose(['tiny', 'wide', 'square']);
    const many = await appService.pickFiles({ multiple: true, validations: [{ type: 'image-min-size', minWidth: 8, minHeight: 8 }] });
    choose([]);
    const none = [await appService.pickFiles({}), await appService.pickFiles({ multiple: true })];
    return {
      name: uploaded.name, flags: [uploaded.uploadSuccessful, uploaded.uploadSucessful], fileId: uploaded.uploadResult?.fileId,
      dims: uploaded.uploadResult?.dimensions, input, refused, alert, many: many.map((f) => f.name), none,
      left: document.querySelectorAll('input[type=file]').length,
    };`, files);
  assert.ok(!result.error, result.error);
  assert.equal(result.name, 'square.png');
  assert.deepEqual(result.flags, [true, true]);
  assert.deepEqual(result.dims, { width: 64, height: 64 });
  assert.deepEqual(result.input, { type: 'file', multiple: false, accept: 'image/*', attached: true });
  const stored = readdirSync(inGranted('empty', 'files'));
  assert.ok(stored.includes(result.fileId));
  assert.equal(stored.length - before, 2, 'one upload: the file and its thumbnail');
  assert.equal(result.refused, null);
  assert.deepEqual(result.alert, { title: 'Error', message: 'Image must be square. Current size: 80x64' });
  assert.deepEqual(result.many, ['tiny.png', 'wide.png', 'square.png']);
  assert.deepEqual(result.none, [null, []]);
  assert.equal(result.left, 0, 'the hidden input is removed');
});

test('static web servers on a granted folder: started, listed, serving, stopped', async () => {
  const got = await run(`
    const missing = await appService.startStaticWebServer({}).catch((e) => e.message);
    const started = await appService.startStaticWebServer({ rootPath: arg });
    return { missing, started, listed: await appService.listStaticWebServers() };`, inGranted('site'));
  assert.ok(!got.error, got.error);
  assert.equal(got.missing, 'rootPath is required');
  assert.match(got.started.url, /^http:\/\/127\.0\.0\.1:\d+/);
  assert.deepEqual(got.listed.map((s) => s.serverId), [got.started.serverId]);
  assert.match(await (await fetch(new URL('index.html', got.started.url))).text(), /hello from the site/);
  const stopped = await run(`return { stopped: [await appService.stopStaticWebServer({}), await appService.stopStaticWebServer({ serverId: arg })],
    after: await appService.listStaticWebServers() };`, got.started.serverId);
  assert.deepEqual(stopped, { stopped: [false, true], after: [] });
  const outside = await run('return appService.startStaticWebServer({ rootPath: "/etc" });');
  assert.ok(outside.error, 'a folder outside the grants is refused');
});

test('the sound player on a WAV written by the test', async () => {
  await page.locator('body').click();
  const got = await run(`
    const audio = audioService;
    const events = [];
    for (const e of ['loaded', 'play', 'pause', 'timeupdate', 'ended', 'error']) audio.on(e, (v) => events.push([e, typeof v === 'number' ? 'n' : v]));
    audio.on('play', () => { throw new Error('listener fails'); });
    const failed = await audio.loadAudio(toHostFileUrl(arg.missing)).catch((e) => e.message);
    await audio.loadAudio(toHostFileUrl(arg.wav));
    const duration = audio.getDuration();
    events.length = 0;
    audio.seek(0.5);
    const seekPaused = [events.splice(0), audio.isPlaying(), audio.getCurrentTime()];
    audio.setVolume(3);
    const volume = audio.getVolume();
    await audio.play();
    await new Promise((r) => setTimeout(r, 250));
    const playing = [audio.isPlaying(), audio.getCurrentTime() > 0.5];
    audio.pause();
    const pausedAt = audio.getCurrentTime();
    await audio.play();
    await new Promise((resolve) => audio.on('ended', resolve));
    return { failed, duration, seekPaused, volume, playing, pausedAt, events: events.filter(([e]) => e !== 'timeupdate'),
      ticks: events.filter(([e]) => e === 'timeupdate').length, end: [audio.isPlaying(), audio.getCurrentTime()] };`,
  { wav: inGranted('tone.wav'), missing: inGranted('nothing.wav') });
  assert.ok(!got.error, got.error);
  assert.match(got.failed, /^Failed to fetch audio: 4\d\d$/);
  assert.ok(Math.abs(got.duration - 1.25) < 0.01, String(got.duration));
  assert.deepEqual(got.seekPaused, [[['timeupdate', 'n']], false, 0.5]);
  assert.equal(got.volume, 1);
  assert.deepEqual(got.playing, [true, true]);
  assert.ok(got.pausedAt > 0.5 && got.pausedAt < 1.25, String(got.pausedAt));
  assert.deepEqual(got.events, [['play', undefined], ['pause', undefined], ['play', undefined], ['pause', undefined], ['ended', undefined]]);
  assert.ok(got.ticks > 2, 'the position is reported while playing');
  assert.deepEqual(got.end, [false, 0]);
  assert.deepEqual(errors, []);
});

test('theme, focus through shadow roots and the clipboard', async () => {
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
  const got = await run(`
    const classes = () => [document.documentElement.classList.contains('dark'), document.body.classList.contains('dark')];
    const theme = [appService.getTheme(), appService.setTheme('light'), classes(), appService.getTheme(), appService.setTheme('sepia'), classes()];
    const stored = (await appService.flushUserConfig(), (await db.get('userConfig')).appearance);
    const holder = document.createElement('div');
    holder.attachShadow({ mode: 'open' }).innerHTML = '<input id="deep">';
    document.body.append(holder);
    const before = appService.isInputFocused();
    holder.shadowRoot.getElementById('deep').focus();
    const focused = appService.isInputFocused();
    appService.blurActiveElement();
    const blurred = appService.isInputFocused();
    holder.remove();
    await appService.copyText('line one\\nline two');
    const copied = await navigator.clipboard.readText();
    await appService.copyText(null);
    return { theme, stored, focus: [before, focused, blurred], copied, empty: await navigator.clipboard.readText() };`);
  assert.ok(!got.error, got.error);
  assert.deepEqual(got.theme, ['dark', 'light', [false, false], 'light', 'dark', [true, true]]);
  assert.deepEqual(got.stored, { theme: 'dark' });
  assert.deepEqual(got.focus, [false, true, false]);
  assert.equal(got.copied, 'line one\nline two');
  assert.equal(got.empty, '');
});
