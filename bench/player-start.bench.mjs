// Cold start of an exported release in headless Chromium: the default template
// written by the real host and served by its static web server, each run in a
// fresh context (no cache, no saves). Measures the bytes transferred and the
// time from navigation to the first dialogue line painted, each click sent as
// soon as its screen shows. Baseline, same run and folder: a plain page that
// fetches the same "package.bin", decodes it with the package reader and draws
// that line's dialogue box on a 2-D canvas. QZ_BENCH_RUNS sets the run count.
import * as esbuild from 'esbuild';
import { statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { repoRoot } from '../tests/e2e/lib/fixtures.js';
import { startBridgeStdio, tempDir } from '../tests/e2e/lib/host.js';
import { builtPlayerScript, exportRelease, templateDir, templateRelease } from '../tests/e2e/lib/release.js';

const RUNS = Math.max(1, Number(process.env.QZ_BENCH_RUNS ?? 5));
const NAMESPACE = 'bench-player-start';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The baseline page: the package reader and a 2-D canvas, nothing else.
const BASELINE_SOURCE = `
import { decodePackageAssets } from ${JSON.stringify(path.join(repoRoot, 'player/packageReader.js'))};
const response = await fetch('./package.bin');
const { assets, instructions } = await decodePackageAssets(new Uint8Array(await response.arrayBuffer()));
const data = instructions.projectData;
const layout = data.resources.layouts[BOX_LAYOUT_ID];
const canvas = document.createElement('canvas');
canvas.width = data.screen.width;
canvas.height = data.screen.height;
document.body.appendChild(canvas);
const ctx = canvas.getContext('2d');
ctx.fillStyle = '#000';
ctx.fillRect(0, 0, canvas.width, canvas.height);
for (const el of layout.elements) {
  if (el.type !== 'sprite') continue;
  const fileId = data.resources.images[el.imageId]?.fileId;
  const bitmap = await createImageBitmap(await (await fetch(assets[fileId].url)).blob());
  const w = el.width ?? bitmap.width;
  const h = el.height ?? bitmap.height;
  ctx.drawImage(bitmap, el.x - (el.anchorX ?? 0) * w, el.y - (el.anchorY ?? 0) * h, w, h);
}
requestAnimationFrame(() => requestAnimationFrame(() => { window.__painted = performance.now(); }));
`;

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

/** The last line of a section marked viewed in the release's saves, read from IndexedDB. */
const viewedLine = (page, sectionId) => page.evaluate(([id, ns]) => new Promise((resolve) => {
  const open = indexedDB.open('quill-engine', 1);
  open.onupgradeneeded = () => open.result.createObjectStore('projectPersistence', { keyPath: 'namespace' });
  open.onerror = () => resolve(undefined);
  open.onsuccess = () => {
    const get = open.result.transaction('projectPersistence').objectStore('projectPersistence').get(ns);
    get.onsuccess = () => {
      open.result.close();
      resolve((get.result?.accountViewedRegistry?.sections ?? []).find((s) => s.sectionId === id)?.lastLineId);
    };
    get.onerror = () => resolve(undefined);
  };
}), [sectionId, NAMESPACE]).catch(() => undefined);

async function until(read, ready, label, waitMs = 30000) {
  const end = Date.now() + waitMs;
  for (;;) {
    const v = await read();
    if (ready(v)) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${label}`);
    await new Promise((r) => { setTimeout(r, 5); });
  }
}

async function playerRun(browser, url, target) {
  const page = await browser.newPage();
  const bytes = await countBytes(page);
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => document.getElementById('loading')?.textContent === 'Click to start', null, { polling: 'raf', timeout: 60000 });
  await page.mouse.click(10, 10);
  // the title line is marked viewed once it is shown
  await until(() => viewedLine(page, target.titleSectionId), (v) => typeof v === 'string', 'the title');
  const box = await page.locator('#canvas canvas').boundingBox();
  await page.mouse.click(box.x + (target.start.x * box.width) / target.screen.width, box.y + (target.start.y * box.height) / target.screen.height);
  await until(() => viewedLine(page, target.sectionId), (v) => v === target.firstLineId, 'the first line');
  const ms = await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now())))));
  const result = { ms, bytes: bytes() };
  await page.close();
  return result;
}

async function baselineRun(browser, url) {
  const page = await browser.newPage();
  const bytes = await countBytes(page);
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => window.__painted !== undefined, null, { polling: 'raf', timeout: 60000 });
  const result = { ms: await page.evaluate(() => window.__painted), bytes: bytes() };
  await page.close();
  return result;
}

async function main() {
  const folder = tempDir('qz-bench-player-');
  const host = startBridgeStdio({ grant: [folder.dir, templateDir] });
  let browser;
  const servers = [];
  try {
    const release = templateRelease({ namespace: NAMESPACE });
    const into = path.join(folder.dir, 'release');
    const { zip, stats } = await exportRelease({
      invoke: host.invoke, instructions: release.instructions, fileEntries: release.fileEntries, projectPath: templateDir, into, mainJs: await builtPlayerScript(),
    });
    const data = release.projectData;
    const title = Object.values(data.resources.layouts).find((l) => l.name === 'Title');
    const start = title.elements.find((e) => e.text === 'Start');
    const { sceneId, sectionId } = start.click.payload.actions.sectionTransition;
    const section = data.story.scenes[sceneId].sections[sectionId];
    const boxLayoutId = section.lines[0].actions.dialogue.ui.resourceId;
    const target = {
      screen: data.screen, start, sectionId, firstLineId: section.lines[0].id,
      titleSectionId: data.story.scenes[data.story.initialSceneId].initialSectionId,
    };
    await esbuild.build({
      stdin: { contents: BASELINE_SOURCE, resolveDir: repoRoot, sourcefile: 'baseline.js' },
      bundle: true, format: 'esm', target: 'es2022', minify: true, logLevel: 'warning',
      define: { BOX_LAYOUT_ID: JSON.stringify(boxLayoutId) },
      outfile: path.join(into, 'baseline.js'),
    });
    writeFileSync(path.join(into, 'baseline.html'), '<!DOCTYPE html><html><body style="margin:0;background:#000"><script type="module" src="./baseline.js"></script></body></html>');
    const info = await host.invoke('start_static_web_server', { rootPath: into });
    servers.push(info.serverId);

    browser = await launchBrowser({ viewport: { width: 1280, height: 720 } });
    const player = [];
    const baseline = [];
    // Interleaved so that machine load hits both alike.
    for (let i = 0; i < RUNS; i += 1) {
      baseline.push(await baselineRun(browser, `${info.url}baseline.html`));
      player.push(await playerRun(browser, info.url, target));
    }
    const p = { ms: median(player.map((r) => r.ms)), bytes: median(player.map((r) => r.bytes)) };
    const b = { ms: median(baseline.map((r) => r.ms)), bytes: median(baseline.map((r) => r.bytes)) };
    console.log(`release: ${release.fileEntries.length} files, ZIP ${statSync(zip).size} bytes, player script ${statSync(path.join(into, 'main.js')).size} bytes`);
    console.log(`export statistics: ${JSON.stringify(stats)}`);
    console.log(`player   cold start to first dialogue line: median ${p.ms.toFixed(0)} ms, ${p.bytes} bytes (runs: ${player.map((r) => r.ms.toFixed(0)).join(', ')} ms)`);
    console.log(`baseline fetch + decode + 2-D draw of that box: median ${b.ms.toFixed(0)} ms, ${b.bytes} bytes (runs: ${baseline.map((r) => r.ms.toFixed(0)).join(', ')} ms)`);
    console.log(`ratio player/baseline: time ${(p.ms / b.ms).toFixed(2)}, bytes ${(p.bytes / b.bytes).toFixed(2)}`);
  } finally {
    await browser?.close();
    for (const serverId of servers) await host.invoke('stop_static_web_server', { serverId }).catch(() => {});
    await host.close();
    folder.remove();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
