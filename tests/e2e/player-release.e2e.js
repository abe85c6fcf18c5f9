// An exported release played in headless Chromium: the default template goes
// through the release build, the real host writes the ZIP (over --bridge-stdio)
// with the built player, the archive is unpacked and served by the host's
// static web server. Small releases from tests/fixtures/player/ show start-up
// failures, namespaces by page path and an unloadable saved thumbnail.
// QZ_UPDATE_GOLDENS=1 rewrites the golden screenshot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import pixelmatch from 'pixelmatch';
import { launchBrowser } from './lib/browser.js';
import { repoRoot } from './lib/fixtures.js';
import { startBridgeStdio, tempDir } from './lib/host.js';
import { readUntil } from './lib/poll.js';
import { INTERLUDE, builtPlayerScript, exportRelease, largeTemplateRelease, templateDir, templateRelease } from './lib/release.js';
import { SERVE_RELEASE_MESSAGE, buildBundleInstructions } from '../../web/release/exportService.js';

const fixtureDir = path.join(repoRoot, 'tests/fixtures/player');
const goldenFile = path.join(fixtureDir, 'first-line.png');
const NAMESPACE = 'quillmere-default-template';
const TALE = 'A <Tale> & "Rain"';

let folder;
let host;
let browser;
let mainJs;
let template;
let templateUrl;
let fixturesUrl;
const servers = [];

const exportTo = (instructions, fileEntries, projectPath, into) =>
  exportRelease({ invoke: host.invoke, instructions, fileEntries, projectPath, into, mainJs });

async function serve(rootPath) {
  const info = await host.invoke('start_static_web_server', { rootPath });
  servers.push(info.serverId);
  return info.url;
}

before(async () => {
  folder = tempDir('qz-player-');
  host = startBridgeStdio({ grant: [folder.dir, templateDir] });
  mainJs = await builtPlayerScript();
  template = templateRelease({ namespace: NAMESPACE, name: TALE });
  const { stats } = await exportTo(template.instructions, template.fileEntries, templateDir, path.join(folder.dir, 'template'));
  assert.equal(stats.assetCount, template.fileEntries.length, 'every used file is packed');
  templateUrl = await serve(path.join(folder.dir, 'template'));

  // Small releases side by side under one served folder.
  const site = path.join(folder.dir, 'site');
  const story = JSON.parse(readFileSync(path.join(fixtureDir, 'story.json'), 'utf8'));
  const small = (name, projectData) => exportTo(buildBundleInstructions({ projectData }), [], folder.dir, path.join(site, name));
  await small('games/a', story);
  cpSync(path.join(site, 'games/a'), path.join(site, 'games/b'), { recursive: true });
  await small('thumb', story);
  await small('missing', story);
  rmSync(path.join(site, 'missing/package.bin'));
  await small('width0', { ...story, screen: { ...story.screen, width: 0 } });
  writeFileSync(path.join(site, 'index.html'), '<!DOCTYPE html><title>releases</title>');
  fixturesUrl = await serve(site);

  browser = await launchBrowser({ viewport: { width: 1280, height: 720 } });
});

after(async () => {
  await browser?.close();
  for (const serverId of servers) await host?.invoke('stop_static_web_server', { serverId }).catch(() => {});
  await host?.close();
  folder?.remove();
});

/** A fresh page that records page errors, console lines and how wheel listeners were added. */
async function playerPage() {
  const page = await browser.newPage();
  const log = { errors: [], console: [] };
  await page.addInitScript(() => {
    window.__passiveWheel = 0;
    const add = EventTarget.prototype.addEventListener;
    EventTarget.prototype.addEventListener = function addEventListener(type, listener, options) {
      if (type === 'wheel' && options && typeof options === 'object' && options.passive === true) window.__passiveWheel += 1;
      return add.call(this, type, listener, options);
    };
  });
  page.on('pageerror', (e) => log.errors.push(String(e)));
  page.on('console', (m) => log.console.push({ type: m.type(), text: m.text() }));
  // the browser asks for an icon no release ships; its 404 is not the player's
  await page.route('**/favicon.ico', (route) => route.fulfill({ status: 204 }));
  return { page, log };
}

const overlay = (page) => page.evaluate(() => {
  const el = document.getElementById('loading');
  return { text: el.textContent, classes: [...el.classList] };
});

const waitForOverlay = (page, text) => page.waitForFunction((t) => document.getElementById('loading')?.textContent === t, text);

/** The persistence record IndexedDB holds for a namespace, or null. */
const savedRecord = (page, namespace) => page.evaluate((ns) => new Promise((resolve, reject) => {
  const open = indexedDB.open('quill-engine', 1);
  open.onupgradeneeded = () => open.result.createObjectStore('projectPersistence', { keyPath: 'namespace' });
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const get = open.result.transaction('projectPersistence').objectStore('projectPersistence').get(ns);
    get.onsuccess = () => { open.result.close(); resolve(get.result ?? null); };
    get.onerror = () => reject(get.error);
  };
}), namespace);

/** A click at a stage position of the project, mapped onto the letterboxed canvas. */
async function clickStage(page, x, y, screen) {
  const box = await page.locator('#canvas canvas').boundingBox();
  await page.mouse.click(box.x + (x * box.width) / screen.width, box.y + (y * box.height) / screen.height);
}

async function stagePixels(page) {
  const box = await page.locator('#canvas canvas').boundingBox();
  const png = PNG.sync.read(await page.screenshot({ clip: box }));
  return png;
}

test('the template release: loading, click to start, title, Start, the first line, three more lines', async () => {
  const { page, log } = await playerPage();
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.route('**/package.bin', async (route) => { await held; await route.continue(); });
  await page.goto(templateUrl);
  assert.deepEqual(await overlay(page), { text: 'Loading...', classes: [] });
  release();
  await waitForOverlay(page, 'Click to start');
  assert.equal(await page.title(), TALE, 'the project name is the title, as text');
  assert.equal(await page.evaluate(() => window.__passiveWheel), 0, 'the player listens to the wheel actively');
  assert.deepEqual(await overlay(page), { text: 'Click to start', classes: ['ready'] });
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('loading')).cursor), 'pointer');
  assert.deepEqual(await page.evaluate(() => {
    const s = document.getElementById('canvas').style;
    return [s.getPropertyValue('--project-screen-width'), s.getPropertyValue('--project-screen-height')];
  }), ['1280', '720']);
  assert.equal(await savedRecord(page, NAMESPACE), null, 'nothing of the story runs before the click');
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('#canvas canvas')).visibility), 'hidden',
    'no stage is shown (and read back) behind the overlay');

  await page.mouse.click(20, 20);
  assert.deepEqual(await overlay(page), { text: 'Click to start', classes: ['hidden'] });
  const { screen } = template.projectData;
  const titleLayout = Object.values(template.projectData.resources.layouts).find((l) => l.name === 'Title');
  const start = titleLayout.elements.find((e) => e.text === 'Start');
  // the title's background image is drawn once the story has started
  const lit = await readUntil(async () => {
    const png = await stagePixels(page);
    let bright = 0;
    for (let i = 0; i < png.data.length; i += 4 * 97) if (png.data[i] + png.data[i + 1] + png.data[i + 2] > 60) bright += 1;
    return bright;
  }, (n) => n > 100, 5000);
  assert.ok(lit > 100, 'the title is drawn');

  await clickStage(page, start.x, start.y, screen);
  const { sceneId, sectionId } = start.click.payload.actions.sectionTransition;
  const section = template.projectData.story.scenes[sceneId].sections[sectionId];
  const viewed = async () => (await savedRecord(page, NAMESPACE))?.accountViewedRegistry?.sections?.find((s) => s.sectionId === sectionId)?.lastLineId;
  assert.equal(await readUntil(viewed, (id) => id === section.lines[0].id, 5000), section.lines[0].id);

  const updating = process.env.QZ_UPDATE_GOLDENS === '1';
  const golden = updating ? null : PNG.sync.read(readFileSync(goldenFile));
  let shot;
  const differing = await readUntil(async () => {
    shot = await stagePixels(page);
    if (updating) return 0;
    if (shot.width !== golden.width || shot.height !== golden.height) return Infinity;
    return pixelmatch(golden.data, shot.data, null, shot.width, shot.height, { threshold: 0.1 });
  }, (n) => n <= shot.width * shot.height * 0.002, 5000);
  if (updating) writeFileSync(goldenFile, PNG.sync.write(shot));
  else assert.ok(differing <= shot.width * shot.height * 0.002, `${differing} pixels differ from the golden first line`);

  for (const line of section.lines.slice(1, 4)) {
    await clickStage(page, screen.width / 2, screen.height / 4, screen);
    assert.equal(await readUntil(viewed, (id) => id === line.id, 5000), line.id);
  }
  await page.mouse.wheel(0, 120);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.deepEqual(log.console.filter((m) => /passive event listener/.test(m.text)), []);
  assert.deepEqual(log.errors, []);
  assert.deepEqual(log.console.filter((m) => m.type === 'error'), []);
  await page.close();
});

test('an editor answering the script path with its page shell ships a release without "main.js"', async () => {
  const into = path.join(folder.dir, 'shell-answer');
  const answer = () => new Response('<!DOCTYPE html><html></html>', { headers: { 'content-type': 'text/html; charset=utf-8' } });
  const { stats } = await exportRelease({ invoke: host.invoke, instructions: buildBundleInstructions({ projectData: { screen: { width: 2, height: 1 } } }), fileEntries: [], projectPath: folder.dir, into, answer });
  assert.equal(stats.assetCount, 0);
  assert.deepEqual(readdirSync(into).sort(), ['index.html', 'package.bin']);
});

test('a release opened from disk says on the page that it must be served', async () => {
  const { page } = await playerPage();
  await page.goto(`file://${path.join(folder.dir, 'template', 'index.html')}`);
  await waitForOverlay(page, SERVE_RELEASE_MESSAGE);
  assert.match(await page.locator('#loading').innerText(), /Web Server page/);
  await page.close();
});

test('start-up failures leave "Failed to load" and say why in the console', async () => {
  const cases = [
    ['missing', /^Failed to start bundle player: .*Failed to fetch BIN bundle: Not Found/s],
    ['width0', /^Failed to start bundle player: .*Bundle projectData\.screen\.width is required and must be a positive number\./s],
  ];
  for (const [name, logged] of cases) {
    const { page, log } = await playerPage();
    await page.goto(`${fixturesUrl}${name}/`);
    await waitForOverlay(page, 'Failed to load');
    const errors = log.console.filter((m) => m.type === 'error' && m.text.startsWith('Failed to start bundle player:'));
    assert.equal(errors.length, 1, name);
    assert.match(errors[0].text, logged, name);
    assert.deepEqual(log.errors, [], name);
    await page.close();
  }
});

/** Loads a small release, starts it and, once its blue stage shows, clicks it (which saves to slot "1"). */
async function startAndSave(page, url, namespace) {
  await page.goto(url);
  await waitForOverlay(page, 'Click to start');
  await page.mouse.click(10, 10);
  const blue = await readUntil(async () => {
    const png = await stagePixels(page);
    const at = ((png.height >> 1) * png.width + (png.width >> 1)) * 4;
    return [png.data[at], png.data[at + 1], png.data[at + 2]];
  }, ([r, g, b]) => b > 150 && r < 90, 15000);
  assert.ok(blue[2] > 150 && blue[0] < 90, `the stage is drawn: ${blue}`);
  await clickStage(page, 160, 90, { width: 320, height: 180 });
  return readUntil(async () => (await savedRecord(page, namespace))?.saveSlots?.['1'], (slot) => slot !== undefined, 15000);
}

test('without a namespace two copies at different paths keep separate saves', async () => {
  const { page, log } = await playerPage();
  const a = await startAndSave(page, `${fixturesUrl}games/a/`, 'bundle:/games/a/');
  assert.match(a?.image ?? '', /^data:image\/jpeg;base64,/, `the save carries the stage thumbnail: ${JSON.stringify(a)?.slice(0, 300)} ${JSON.stringify(log)}`);
  assert.equal(await savedRecord(page, 'bundle:/games/b/'), null);
  await page.goto(`${fixturesUrl}games/b/`);
  await waitForOverlay(page, 'Click to start');
  await page.mouse.click(10, 10);
  await page.waitForFunction(() => document.getElementById('loading').classList.contains('hidden'));
  const b = await savedRecord(page, 'bundle:/games/b/');
  assert.deepEqual(b?.saveSlots ?? {}, {}, 'b starts without the save made in a');
  assert.ok((await savedRecord(page, 'bundle:/games/a/')).saveSlots['1'], 'a keeps its save');
  assert.deepEqual(log.errors, []);
  assert.deepEqual(log.console.filter((m) => m.type === 'error' || (m.type === 'warning' && !m.text.includes('GL Driver Message'))), []);
  await page.close();
});

test('a saved thumbnail that cannot be loaded only warns; the player still starts', async () => {
  const { page, log } = await playerPage();
  const namespace = 'bundle:/thumb/';
  const url = `${fixturesUrl}thumb/`;
  assert.ok(await startAndSave(page, url, namespace));
  // the saved slot now points at an image no decoder takes
  await page.evaluate((ns) => new Promise((resolve, reject) => {
    const open = indexedDB.open('quill-engine', 1);
    open.onsuccess = () => {
      const store = open.result.transaction('projectPersistence', 'readwrite').objectStore('projectPersistence');
      const get = store.get(ns);
      get.onsuccess = () => {
        const record = get.result;
        record.saveSlots['1'].image = 'data:image/png;base64,AAAA';
        const put = store.put(record);
        put.onsuccess = () => { open.result.close(); resolve(); };
        put.onerror = () => reject(put.error);
      };
    };
    open.onerror = () => reject(open.error);
  }), namespace);
  log.console.length = 0;
  await page.goto(url);
  await waitForOverlay(page, 'Click to start');
  const warnings = log.console.filter((m) => m.type === 'warning' && m.text.includes('saved thumbnail'));
  assert.deepEqual(warnings.map((m) => m.text), ['Failed to preload 1 saved thumbnail image(s) during bundle startup.']);
  await page.mouse.click(10, 10);
  await page.waitForFunction(() => document.getElementById('loading').classList.contains('hidden'))
    .catch((e) => { throw new Error(`${e.message}\n${JSON.stringify(log)}`); });
  assert.equal(log.console.filter((m) => m.text.startsWith('Failed to start bundle player:')).length, 0);
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('a release whose texts and names look like template syntax plays through them', async () => {
  const PROLOGUE = 's2ZCvYbVSVEH';
  const hostile = templateRelease({
    namespace: 'hostile-texts',
    edit(state) {
      const section = Object.values(state.scenes.items[PROLOGUE].sections.items)[0];
      section.name = 'Section #{1}';
      state.scenes.items[PROLOGUE].name = 'Prologue ${now()}';
      state.characters.items.hostile = { id: 'hostile', type: 'character', name: '${now()}', sprites: { items: {}, tree: [] } };
      state.characters.tree.push({ id: 'hostile', children: [] });
      const [first, second, third] = section.lines.tree.map((n) => section.lines.items[n.id]);
      const box = first.actions.dialogue.ui ?? first.actions.dialogue.gui;
      const choiceUi = Object.values(state.layouts.items).find((l) => l.layoutType === 'choice').id;
      first.actions = { ...first.actions, dialogue: { ui: box, mode: 'adv', content: [{ text: 'Use key #{1}' }], character: { name: 'Agent #{7}' } } };
      second.actions = { dialogue: { ui: box, mode: 'adv', content: [{ text: '\\${x} and #{' }], characterId: 'hostile' } };
      third.actions = { dialogue: { ui: box, mode: 'adv', content: [{ text: '}' }] },
        choice: { resourceId: choiceUi, items: [{ content: 'email me at a#{b}c', events: { click: { actions: { nextLine: {} } } } }] } };
    },
  });
  await exportTo(hostile.instructions, hostile.fileEntries, templateDir, path.join(folder.dir, 'hostile'));
  const url = await serve(path.join(folder.dir, 'hostile'));
  const { page, log } = await playerPage();
  await page.goto(url);
  await waitForOverlay(page, 'Click to start');
  await page.mouse.click(20, 20);
  const { screen } = hostile.projectData;
  const start = Object.values(hostile.projectData.resources.layouts).find((l) => l.name === 'Title').elements.find((e) => e.text === 'Start');
  const section = hostile.projectData.story.scenes[PROLOGUE].sections[hostile.projectData.story.scenes[PROLOGUE].initialSectionId];
  const viewed = async () => (await savedRecord(page, 'hostile-texts'))?.accountViewedRegistry?.sections?.find((s) => s.sectionId === start.click.payload.actions.sectionTransition.sectionId)?.lastLineId;
  // the title is drawn once the story has started
  await readUntil(async () => {
    const png = await stagePixels(page);
    let bright = 0;
    for (let i = 0; i < png.data.length; i += 4 * 97) if (png.data[i] + png.data[i + 1] + png.data[i + 2] > 60) bright += 1;
    return bright;
  }, (n) => n > 100, 5000);
  // Start, again while a loaded machine has not taken the click yet
  let reached;
  for (let tries = 0; tries < 5 && reached === undefined; tries += 1) {
    await clickStage(page, start.x, start.y, screen);
    reached = await readUntil(viewed, (id) => id !== undefined, 3000);
  }
  assert.equal(reached, section.lines[0].id);
  // a click completes a line's text, the next moves on; the third line's choice holds the story there
  const third = section.lines[2].id;
  for (let clicks = 0; clicks < 12 && reached !== third; clicks += 1) {
    const from = reached;
    await clickStage(page, screen.width / 2, screen.height / 4, screen);
    reached = await readUntil(viewed, (id) => id !== from, 1500);
  }
  assert.equal(reached, third);
  assert.deepEqual(log.errors, []);
  assert.deepEqual(log.console.filter((m) => m.type === 'error'), []);
  await page.close();
});

/** The colour at a project position of the stage. */
async function stageColour(page, x, y, screen) {
  const png = await stagePixels(page);
  const at = ((Math.round((y * png.height) / screen.height)) * png.width + Math.round((x * png.width) / screen.width)) * 4;
  return [png.data[at], png.data[at + 1], png.data[at + 2]];
}

const near = (a, b, by = 12) => a.every((v, i) => Math.abs(v - b[i]) <= by);

/** Clicks the stage until `read` gives something other than `from`; the value it reached. */
async function clickOn(page, screen, read, from, tries = 6) {
  let reached = from;
  for (let i = 0; i < tries && reached === from; i += 1) {
    await clickStage(page, screen.width / 2, screen.height / 4, screen);
    reached = await readUntil(read, (v) => v !== from, 1500);
  }
  return reached;
}

test('a release with 50 MB of later-scene backgrounds shows its first line without decoding them, then each when its scene comes', async () => {
  const namespace = 'large-release';
  const { release, projectPath, later } = largeTemplateRelease({ dir: folder.dir, namespace });
  await exportTo(release.instructions, release.fileEntries, projectPath, path.join(folder.dir, 'large'));
  const url = await serve(path.join(folder.dir, 'large'));
  const { page, log } = await playerPage();
  // every image decoded from a blob and every object URL made, by size
  await page.addInitScript(() => {
    window.__blobSizes = [];
    const decode = window.createImageBitmap;
    window.createImageBitmap = function recordedDecode(source, ...rest) {
      if (source instanceof Blob) window.__blobSizes.push(source.size);
      return decode.call(this, source, ...rest);
    };
    const toUrl = URL.createObjectURL;
    URL.createObjectURL = (object) => {
      if (object instanceof Blob) window.__blobSizes.push(object.size);
      return toUrl(object);
    };
  });
  await page.goto(url);
  await waitForOverlay(page, 'Click to start');
  await page.mouse.click(20, 20);
  const { screen } = release.projectData;
  const start = Object.values(release.projectData.resources.layouts).find((l) => l.name === 'Title').elements.find((e) => e.text === 'Start');
  const { sectionId } = start.click.payload.actions.sectionTransition;
  const prologue = release.projectData.story.scenes[start.click.payload.actions.sectionTransition.sceneId].sections[sectionId];
  const viewedIn = (id) => async () => (await savedRecord(page, namespace))?.accountViewedRegistry?.sections?.find((s) => s.sectionId === id)?.lastLineId;
  let reached;
  for (let tries = 0; tries < 5 && reached === undefined; tries += 1) {
    await clickStage(page, start.x, start.y, screen);
    reached = await readUntil(viewedIn(sectionId), (id) => id !== undefined, 3000);
  }
  assert.equal(reached, prologue.lines[0].id, 'the first line shows');
  const smallest = Math.min(...later.flatMap((scene) => scene.lines.map((line) => line.bytes)));
  const sizes = await page.evaluate(() => window.__blobSizes);
  assert.ok(sizes.length > 0, 'the first screens decoded their own images');
  assert.deepEqual(sizes.filter((n) => n >= smallest), [], 'no later background was assembled into a blob or decoded');

  // on through the Prologue and the interlude into the first later scene: its background is drawn
  for (let clicks = 0; clicks < 20 && reached !== INTERLUDE.lineId; clicks += 1) {
    const inInterlude = await viewedIn(INTERLUDE.sectionId)();
    if (inInterlude !== undefined) break;
    reached = await clickOn(page, screen, viewedIn(sectionId), reached);
  }
  const first = later[0];
  let shown;
  for (let clicks = 0; clicks < 8 && shown === undefined; clicks += 1) {
    await clickStage(page, screen.width / 2, screen.height / 4, screen);
    shown = await readUntil(viewedIn(first.sectionId), (id) => id !== undefined, 1500);
  }
  const line = first.lines.find((l) => l.id === shown);
  assert.ok(line, `the first later scene is reached: ${shown}`);
  // the background of the line shown (or of the next, should a click have moved on meanwhile)
  const expected = first.lines.slice(first.lines.indexOf(line)).map((l) => l.colour);
  const colour = await readUntil(() => stageColour(page, screen.width / 2, screen.height / 4, screen), (c) => expected.some((e) => near(c, e)), 10000);
  assert.ok(expected.some((e) => near(colour, e)), `its background is drawn: ${colour} for one of ${JSON.stringify(expected)}`);
  assert.deepEqual(log.errors, []);
  assert.deepEqual(log.console.filter((m) => m.type === 'error'), []);
  await page.close();
});

test('a release saves to a slot with its thumbnail, rolls back a line and loads the save', async () => {
  const namespace = 'save-load';
  const PROLOGUE = 's2ZCvYbVSVEH';
  const texts = ['The first line', 'A second line', 'And a third'];
  const release = templateRelease({
    namespace,
    edit(state) {
      const section = Object.values(state.scenes.items[PROLOGUE].sections.items)[0];
      const lines = section.lines.tree.map((n) => section.lines.items[n.id]);
      const box = lines[0].actions.dialogue.ui ?? lines[0].actions.dialogue.gui;
      texts.forEach((text, i) => { lines[i].actions = { ...lines[i].actions, dialogue: { ui: box, mode: 'adv', content: [{ text }] } }; });
    },
  });
  await exportTo(release.instructions, release.fileEntries, templateDir, path.join(folder.dir, 'save-load'));
  const url = await serve(path.join(folder.dir, 'save-load'));
  const { page, log } = await playerPage();
  await page.goto(url);
  await waitForOverlay(page, 'Click to start');
  await page.mouse.click(20, 20);
  const { screen } = release.projectData;
  const layouts = Object.values(release.projectData.resources.layouts);
  const start = layouts.find((l) => l.name === 'Title').elements.find((e) => e.text === 'Start');
  const { sceneId, sectionId } = start.click.payload.actions.sectionTransition;
  const lines = release.projectData.story.scenes[sceneId].sections[sectionId].lines;
  const viewed = async () => (await savedRecord(page, namespace))?.accountViewedRegistry?.sections?.find((s) => s.sectionId === sectionId)?.lastLineId;
  let reached;
  for (let tries = 0; tries < 5 && reached !== lines[0].id; tries += 1) {
    await clickStage(page, start.x, start.y, screen);
    reached = await readUntil(viewed, (id) => id === lines[0].id, 3000);
  }
  assert.equal(reached, lines[0].id);

  // the dialogue text, once it has stopped revealing
  const textArea = async () => {
    const box = await page.locator('#canvas canvas').boundingBox();
    const k = box.width / screen.width;
    return PNG.sync.read(await page.screenshot({ clip: { x: box.x + 133 * k, y: box.y + 560 * k, width: 800 * k, height: 60 * k } }));
  };
  const differs = (a, b) => a.width !== b.width || a.height !== b.height || pixelmatch(a.data, b.data, null, a.width, a.height, { threshold: 0.1 }) > 20;
  const settled = async () => {
    let last = await textArea();
    for (let i = 0; i < 40; i += 1) {
      await page.evaluate(() => new Promise((r) => { setTimeout(r, 100); }));
      const next = await textArea();
      if (!differs(last, next)) return next;
      last = next;
    }
    return last;
  };
  const firstText = await settled();
  const showsFirst = async (what) => {
    const shown = await readUntil(settled, (png) => !differs(png, firstText), 8000);
    assert.ok(!differs(shown, firstText), `${what}: the first line's text shows`);
  };
  const moveOn = async (what) => {
    let shown = firstText;
    for (let clicks = 0; clicks < 4 && !differs(shown, firstText); clicks += 1) {
      await clickStage(page, screen.width / 2, screen.height / 4, screen);
      shown = await readUntil(settled, (png) => differs(png, firstText), 3000);
    }
    assert.ok(differs(shown, firstText), `${what}: another line shows`);
  };

  // save: the dialogue box's Save, then the first slot of the save page
  const textsOf = (els, out = []) => { for (const e of els ?? []) { if (e.type === 'text') out.push(e); textsOf(e.children, out); } return out; };
  const box = textsOf(release.projectData.resources.layouts[lines[0].actions.dialogue.ui.resourceId].elements);
  const saveButton = box.find((e) => e.text === 'Save');
  const loadButton = box.find((e) => e.text === 'Load');
  const slot = { x: 347 + 133, y: 147 + 75 };
  const slotColour = () => stageColour(page, slot.x, slot.y, screen);
  const onBox = await slotColour();
  const stageShot = () => page.locator('#canvas canvas').screenshot({ type: 'png' }).then((b) => b.toString('base64'));
  const storySeen = await stageShot();
  await clickStage(page, saveButton.x, saveButton.y, screen);
  const emptySlot = await readUntil(slotColour, (c) => !near(c, onBox, 2), 5000);
  assert.ok(!near(emptySlot, onBox, 2), 'the save page shows');
  const savePage = await stageShot();
  await clickStage(page, slot.x, slot.y, screen);
  const saved = await readUntil(async () => (await savedRecord(page, namespace))?.saveSlots?.['1'], (v) => v !== undefined, 5000);
  assert.match(saved?.image ?? '', /^data:image\/jpeg;base64,/, 'the save carries its thumbnail');
  const thumb = await page.evaluate(async (src) => {
    const bitmap = await createImageBitmap(await (await fetch(src)).blob());
    return { width: bitmap.width, height: bitmap.height };
  }, saved.image);
  assert.deepEqual(thumb, { width: 400, height: 225 }, 'the thumbnail is fitted into 400 x 225');
  // it shows the story as it was before the save page opened, not the save page
  const offFrom = await page.evaluate(async ([src, shots]) => {
    const pixels = async (url) => {
      const canvas = new OffscreenCanvas(400, 225);
      const context = canvas.getContext('2d');
      context.drawImage(await createImageBitmap(await (await fetch(url)).blob()), 0, 0, 400, 225);
      return context.getImageData(0, 0, 400, 225).data;
    };
    const saved = await pixels(src);
    const off = async (shot) => {
      const other = await pixels(`data:image/png;base64,${shot}`);
      let sum = 0;
      for (let i = 0; i < saved.length; i += 4) sum += Math.abs(saved[i] - other[i]) + Math.abs(saved[i + 1] - other[i + 1]) + Math.abs(saved[i + 2] - other[i + 2]);
      return sum / ((saved.length / 4) * 3);
    };
    return { story: await off(shots[0]), savePage: await off(shots[1]) };
  }, [saved.image, [storySeen, savePage]]);
  assert.ok(offFrom.story < 8 && offFrom.savePage > 3 * offFrom.story, `the thumbnail is the story seen before saving: ${JSON.stringify(offFrom)}`);
  const withThumb = await readUntil(slotColour, (c) => !near(c, emptySlot, 2), 5000);
  assert.ok(!near(withThumb, emptySlot, 2), 'the slot shows the thumbnail');

  // back to the story, on a line, then the wheel rolls back to the first
  const back = textsOf(layouts.find((l) => l.name === 'Menu Page').elements).find((e) => e.text === 'Back');
  await clickStage(page, back.x + 10, back.y, screen);
  await readUntil(slotColour, (c) => near(c, onBox, 2), 5000);
  await moveOn('after the save');
  let rolled = false;
  for (let rolls = 0; rolls < 3 && !rolled; rolls += 1) {
    await page.mouse.move(640, 200);
    await page.mouse.wheel(0, -120);
    rolled = !differs(await readUntil(settled, (png) => !differs(png, firstText), 3000), firstText);
  }
  await showsFirst('rolled back');

  // on again, then the save loads: the first line again
  await moveOn('after the rollback');
  await clickStage(page, loadButton.x, loadButton.y, screen);
  await readUntil(slotColour, (c) => near(c, withThumb, 8), 5000);
  await clickStage(page, slot.x, slot.y, screen);
  await showsFirst('loaded');
  assert.deepEqual(log.errors, []);
  assert.deepEqual(log.console.filter((m) => m.type === 'error'), []);
  await page.close();
});
