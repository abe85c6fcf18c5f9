// Shared by the player start benchmark and its trace: releases exported by
// the real host with the baseline page and the bare-PixiJS floor beside
// them, and one player run from navigation to the first dialogue line (and
// optionally a save).
import * as esbuild from 'esbuild';
import { statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import { repoRoot } from '../../tests/e2e/lib/fixtures.js';
import { builtPlayerScript, exportRelease } from '../../tests/e2e/lib/release.js';

export const NAMESPACE = 'bench-player-start';

// A page that reads the package and draws the first line's box sprite by
// sprite, then marks when that is painted: `imports`, `surface` (made once the
// project data is read, before the first image), `drawSprite` (given `el`,
// its `bitmap` and its size `w` x `h`) and `finish` are the page's own.
const boxPage = ({ imports = '', surface, drawSprite, finish = '' }) => `
import { decodePackageAssets } from ${JSON.stringify(path.join(repoRoot, 'player/packageReader.js'))};
${imports}
const response = await fetch('./package.bin');
const { assets, instructions } = await decodePackageAssets(new Uint8Array(await response.arrayBuffer()));
const data = instructions.projectData;
const layout = data.resources.layouts[BOX_LAYOUT_ID];
${surface}
for (const el of layout.elements) {
  if (el.type !== 'sprite') continue;
  const fileId = data.resources.images[el.imageId]?.fileId;
  const bitmap = await createImageBitmap(await (await fetch(assets[fileId].url)).blob());
  const w = el.width ?? bitmap.width;
  const h = el.height ?? bitmap.height;
  ${drawSprite}
}
${finish}
requestAnimationFrame(() => requestAnimationFrame(() => { window.__painted = performance.now(); }));
`;

// The baseline page: the package reader and a 2-D canvas, nothing else.
const BASELINE_SOURCE = boxPage({
  surface: `
const canvas = document.createElement('canvas');
canvas.width = data.screen.width;
canvas.height = data.screen.height;
document.body.appendChild(canvas);
const ctx = canvas.getContext('2d');
ctx.fillStyle = '#000';
ctx.fillRect(0, 0, canvas.width, canvas.height);`,
  drawSprite: 'ctx.drawImage(bitmap, el.x - (el.anchorX ?? 0) * w, el.y - (el.anchorY ?? 0) * h, w, h);',
});

// The floor under any player drawing with PixiJS's WebGL renderer: the same
// box drawn by a bare PixiJS application instead of a 2-D canvas, nothing
// else (no engine, no title, no click).
const FLOOR_SOURCE = boxPage({
  imports: "import { Application, Sprite, Texture } from 'pixi.js';",
  surface: `
const app = new Application();
await app.init({ width: data.screen.width, height: data.screen.height, backgroundColor: '#000000', preference: 'webgl', autoStart: false });
document.body.appendChild(app.canvas);`,
  drawSprite: `const sprite = new Sprite(Texture.from(bitmap));
  sprite.width = w;
  sprite.height = h;
  sprite.anchor.set(el.anchorX ?? 0, el.anchorY ?? 0);
  sprite.position.set(el.x, el.y);
  app.stage.addChild(sprite);`,
  finish: 'app.render();',
});

// In the player's page: when the last click ended, when a record holding a
// save slot was first committed to IndexedDB, and the last line of each
// section marked viewed in the last committed record. Read from the page's own
// writes: asking IndexedDB from outside every few milliseconds would add work
// to the very main thread whose time is measured.
function recordStores() {
  window.__clickEnd = undefined;
  window.__savedAt = undefined;
  window.__viewed = {};
  addEventListener('pointerup', () => { window.__clickEnd = performance.now(); }, true);
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function recordedPut(value, ...rest) {
    const request = put.call(this, value, ...rest);
    if (value?.saveSlots && Object.keys(value.saveSlots).length > 0) {
      this.transaction.addEventListener('complete', () => { window.__savedAt ??= performance.now(); });
    }
    const sections = value?.accountViewedRegistry?.sections;
    if (Array.isArray(sections)) {
      const viewed = Object.fromEntries(sections.map((s) => [s.sectionId, s.lastLineId]));
      this.transaction.addEventListener('complete', () => { window.__viewed = viewed; });
    }
    return request;
  };
}

/** Bytes received over the network by a page (data and blob URLs excluded). */
async function countBytes(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  const urls = new Map();
  let bytes = 0;
  cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
  cdp.on('Network.loadingFinished', (e) => { if (/^https?:/.test(urls.get(e.requestId) ?? '')) bytes += e.encodedDataLength; });
  return () => bytes;
}

/** Waits until the page has stored `ready(last line viewed)` for a section. */
const viewedLine = (page, sectionId, ready, label) => page.waitForFunction(
  ([id, want]) => (want === null ? typeof window.__viewed?.[id] === 'string' : window.__viewed?.[id] === want),
  [sectionId, ready],
  { polling: 5, timeout: 30000 },
).catch((error) => { throw new Error(`timed out waiting for ${label}: ${error.message}`); });

async function until(read, ready, label, waitMs = 30000) {
  const end = Date.now() + waitMs;
  for (;;) {
    const v = await read();
    if (ready(v)) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${label}`);
    await new Promise((r) => { setTimeout(r, 5); });
  }
}

const stageClick = async (page, target, { x, y }) => {
  const box = await page.locator('#canvas canvas').boundingBox();
  await page.mouse.click(box.x + (x * box.width) / target.screen.width, box.y + (y * box.height) / target.screen.height);
};

/** The colour of the stage pixel at a project position. */
async function stagePixel(page, target, { x, y }) {
  const box = await page.locator('#canvas canvas').boundingBox();
  const clip = { x: box.x + (x * box.width) / target.screen.width, y: box.y + (y * box.height) / target.screen.height, width: 1, height: 1 };
  const png = await page.screenshot({ clip, type: 'png' });
  const { data } = PNG.sync.read(png);
  return `${data[0]},${data[1]},${data[2]}`;
}

/** Opens the save page from the first line and saves to slot 1: ms from the click on the slot to the save stored. */
async function saveRun(page, target) {
  const before = await stagePixel(page, target, target.slot);
  await stageClick(page, target, target.save);
  await until(() => stagePixel(page, target, target.slot), (v) => v !== before, 'the save page');
  await page.evaluate(() => { window.__savedAt = undefined; });
  await stageClick(page, target, target.slot);
  await until(() => page.evaluate(() => window.__savedAt), (v) => v !== undefined, 'the save stored');
  return page.evaluate(() => window.__savedAt - window.__clickEnd);
}

/**
 * One cold start to the first line painted; `save` then saves, `trace` is
 * called with the fresh page and returns what stops it after the first line.
 * @returns {Promise<{ ms: number, bytes: number, saveMs?: number }>}
 */
export async function playerRun(browser, url, target, { save = false, trace } = {}) {
  const page = await browser.newPage();
  const bytes = await countBytes(page);
  await page.addInitScript(recordStores);
  const stopTrace = await trace?.(page);
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => document.getElementById('loading')?.textContent === 'Click to start', null, { polling: 'raf', timeout: 60000 });
  await page.mouse.click(10, 10);
  // the title line is marked viewed once it is shown
  await viewedLine(page, target.titleSectionId, null, 'the title');
  await stageClick(page, target, target.start);
  await viewedLine(page, target.sectionId, target.firstLineId, 'the first line');
  const ms = await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now())))));
  const result = { ms, bytes: bytes() };
  await stopTrace?.();
  if (save) result.saveMs = await saveRun(page, target);
  await page.close();
  return result;
}

export async function baselineRun(browser, url) {
  const page = await browser.newPage();
  const bytes = await countBytes(page);
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__painted !== undefined, null, { polling: 'raf', timeout: 60000 });
  const result = { ms: await page.evaluate(() => window.__painted), bytes: bytes() };
  await page.close();
  return result;
}

/** Where the clicks of a run go, read from the release's own data. */
export function targetOf(data) {
  const layouts = Object.values(data.resources.layouts);
  const title = layouts.find((l) => l.name === 'Title');
  const start = title.elements.find((e) => e.text === 'Start');
  const { sceneId, sectionId } = start.click.payload.actions.sectionTransition;
  const section = data.story.scenes[sceneId].sections[sectionId];
  const boxLayoutId = section.lines[0].actions.dialogue.ui.resourceId;
  const texts = (els, out = []) => { for (const e of els ?? []) { if (e.type === 'text') out.push(e); texts(e.children, out); } return out; };
  const save = texts(data.resources.layouts[boxLayoutId].elements).find((e) => e.text === 'Save');
  // the grid of save slots on the menu page, and its first slot
  const holder = (els) => {
    for (const e of els ?? []) {
      if ((e.children ?? []).some((c) => c.click?.payload?.actions?.saveSlot)) return e;
      const found = holder(e.children);
      if (found) return found;
    }
    return undefined;
  };
  const slotGrid = holder(layouts.find((l) => l.name === 'Menu Page').elements);
  const slot = slotGrid.children[0];
  return {
    screen: data.screen, start, sectionId, firstLineId: section.lines[0].id, boxLayoutId,
    titleSectionId: data.story.scenes[data.story.initialSceneId].initialSectionId,
    save: { x: save.x, y: save.y },
    slot: { x: slotGrid.x + slot.width / 2, y: slotGrid.y + slot.height / 2 },
  };
}

/** Exports a release with the player and the baseline page beside it, and serves it. */
export async function prepare(host, servers, { release, projectPath, into }) {
  const { zip, stats } = await exportRelease({
    invoke: host.invoke, instructions: release.instructions, fileEntries: release.fileEntries, projectPath, into, mainJs: await builtPlayerScript(),
  });
  const target = targetOf(release.projectData);
  for (const [name, contents] of [['baseline', BASELINE_SOURCE], ['floor', FLOOR_SOURCE]]) {
    await esbuild.build({
      stdin: { contents, resolveDir: repoRoot, sourcefile: `${name}.js` },
      bundle: true, format: 'esm', target: 'es2022', minify: true, logLevel: 'warning',
      define: { BOX_LAYOUT_ID: JSON.stringify(target.boxLayoutId) },
      outfile: path.join(into, `${name}.js`),
    });
    writeFileSync(path.join(into, `${name}.html`), `<!DOCTYPE html><html><body style="margin:0;background:#000"><script type="module" src="./${name}.js"></script></body></html>`);
  }
  const info = await host.invoke('start_static_web_server', { rootPath: into });
  servers.push(info.serverId);
  return {
    url: info.url, target, stats,
    sizes: { zip: statSync(zip).size, package: statSync(path.join(into, 'package.bin')).size, script: statSync(path.join(into, 'main.js')).size },
  };
}

