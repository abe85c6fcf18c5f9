// The scenes map page in headless Chromium over `--serve-test`, on two
// projects made by the editor's new-project code from generated templates:
// 2,000 scenes and 50 scenes (the baseline, measured in the same run), rows of
// 40, each scene's section leading to the next scene (so every scene but the
// last has an arrow). Per project:
// - first open (no overview built yet) and a second open: from the page load
//   to all boxes, to all arrows and to idle, and the main thread's CPU time;
// - the renderer's memory (resident set and JS heap, after a collection) with
//   the map open;
// - a scripted box drag and a pan of 120 moves each from an idle page:
//   main-thread time per move (CDP Performance.getMetrics TaskDuration over
//   the press and the moves / moves), the main thread's CPU time per move
//   (which a loaded machine does not inflate) and the p95 frame interval;
// - the drop: from the release to the page's save of the position resolving,
//   and the main thread's CPU time until the page is idle again.
//
// Goals: 2,000 scenes cost at most 2x the 50-scene baseline (open to idle,
// drag, pan, memory); a drop is saved in at most 100 ms.
// QZ_MAP_PROFILE=DIR writes a CPU profile of each phase there; QZ_MAP_TRACE=DIR
// a trace of it (style, layout, paint and the rest of the renderer's work).
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM_ARGS } from '../tests/e2e/lib/chromium.js';
import { startBridgeStdio, startServeTest, tempDir } from '../tests/e2e/lib/host.js';
import { createTestKeyValueStore, writeGeneratedProject } from '../tests/js/lib/projectFixtures.js';
import { chainedTemplate } from './lib/chainedProject.mjs';
import { taskSeconds, timeGesture } from './lib/gestureTiming.mjs';

const MOVES = 120;
const PER_ROW = 40;
const DROPS = 5;
// project ids of the id alphabet, so the page keeps their viewports
const PROJECTS = [{ id: 'BenchMapFifty', scenes: 50 }, { id: 'BenchMapTwoK', scenes: 2000 }];
const PROFILE_DIR = process.env.QZ_MAP_PROFILE;
const TRACE_DIR = process.env.QZ_MAP_TRACE;
const TRACE_CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink', 'cc', 'v8'];

// rows of PER_ROW scenes
const gridPosition = (i) => ({ x: 100 + (i % PER_ROW) * 220, y: 100 + Math.floor(i / PER_ROW) * 140 });

async function makeProjects(root, configDir) {
  const bridge = startBridgeStdio({ configDir, grant: [root] });
  const { invoke } = bridge;
  try {
    const db = createTestKeyValueStore(invoke);
    for (const { id, scenes } of PROJECTS) {
      await writeGeneratedProject({ invoke, db, root, id, repository: chainedTemplate(scenes, gridPosition) });
    }
  } finally {
    await bridge.close();
  }
}

const SCENES = `document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes')`;
const BOARD = `${SCENES}.shadowRoot.querySelector('qmw-whiteboard').shadowRoot`;

/** The trace events gathered since Tracing.start, once Tracing.end was sent. */
function traceEvents(cdp) {
  return new Promise((resolve) => {
    const events = [];
    cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
    cdp.once('Tracing.tracingComplete', () => resolve(events));
  });
}

/** Runs `work` under the CPU profiler (QZ_MAP_PROFILE) or the tracer (QZ_MAP_TRACE). */
async function profiled(cdp, label, work) {
  if (TRACE_DIR) {
    await cdp.send('Tracing.start', { traceConfig: { includedCategories: TRACE_CATEGORIES } });
    try {
      return await work();
    } finally {
      const done = traceEvents(cdp);
      await cdp.send('Tracing.end');
      writeFileSync(path.join(TRACE_DIR, `${label}.json`), JSON.stringify({ traceEvents: await done }));
    }
  }
  if (!PROFILE_DIR) return work();
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.start');
  try {
    return await work();
  } finally {
    const { profile } = await cdp.send('Profiler.stop');
    writeFileSync(path.join(PROFILE_DIR, `${label}.cpuprofile`), JSON.stringify(profile));
  }
}

/**
 * Waits until the main thread has been idle for 600 ms; returns the wall time
 * (ms) at which it was last seen busy. TaskDuration grows only when a task
 * ends, so each round also runs a task on the page, which waits for a long one.
 */
async function settle(page, cdp) {
  let last = await taskSeconds(cdp);
  let busyAt = performance.now();
  let quiet = 0;
  while (quiet < 6) {
    await page.waitForTimeout(100);
    await page.evaluate(() => new Promise((resolve) => { setTimeout(resolve, 0); }));
    const now = await taskSeconds(cdp);
    if (now - last < 0.005) quiet += 1;
    else {
      quiet = 0;
      busyAt = performance.now();
    }
    last = now;
  }
  return busyAt;
}

const counts = (page) => page.evaluate((src) => {
  try {
    // eslint-disable-next-line no-new-func -- bench-only probe of the shadow roots
    const board = new Function(`return ${src}`)();
    return { boxes: board.querySelectorAll('.box').length, arrows: board.querySelectorAll('[data-testid="whiteboard-arrow"]').length };
  } catch {
    return { boxes: 0, arrows: 0 }; // not mounted yet
  }
}, BOARD);

/** Opens the map: wall ms to all boxes, to all arrows and to idle, and the main-thread seconds of it. */
async function open(page, cdp, host, { id, scenes }, label) {
  return profiled(cdp, label, async () => {
    const cpu0 = mainCpuMs(PROFILE);
    const t0 = performance.now();
    await page.goto(`${host.origin}/project/scenes?p=${id}`);
    let boxesMs;
    let arrowsMs;
    for (;;) {
      const { boxes, arrows } = await counts(page);
      if (boxesMs === undefined && boxes === scenes) boxesMs = performance.now() - t0;
      if (boxes === scenes && arrows === scenes - 1) {
        arrowsMs = performance.now() - t0;
        break;
      }
      if (performance.now() - t0 > 600000) throw new Error(`the map of ${scenes} scenes did not show: ${JSON.stringify({ boxes, arrows })}`);
      await page.waitForTimeout(20);
    }
    const idleMs = (await settle(page, cdp)) - t0;
    return { boxesMs, arrowsMs, idleMs, cpuMs: mainCpuMs(PROFILE) - cpu0 };
  });
}

/** The renderer processes of this browser (children of its zygotes or of itself): pid → resident kB. */
function renderers(profileDir) {
  const procs = new Map();
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      procs.set(pid, { ppid: /PPid:\s*(\d+)/.exec(status)[1], rss: Number(/VmRSS:\s*(\d+)/.exec(status)?.[1] ?? 0), cmd });
    } catch { /* gone */ }
  }
  const browserPid = [...procs].find(([, p]) => !p.cmd.includes('--type=') && p.cmd.includes(profileDir))?.[0];
  const ofBrowser = (pid) => {
    for (let p = procs.get(pid), hops = 0; p && hops < 4; p = procs.get(p.ppid), hops += 1) if (p.ppid === browserPid) return true;
    return false;
  };
  const out = new Map();
  for (const [pid, p] of procs) if (p.cmd.includes('--type=renderer') && ofBrowser(pid)) out.set(pid, p.rss);
  return out;
}
const rendererKb = (profileDir) => [...renderers(profileDir).values()].reduce((a, b) => a + b, 0);

/**
 * CPU time (ms) the renderers' main threads have run so far (the main thread's
 * id is the process id): unlike task time it does not grow while the thread
 * waits for a core on a loaded machine.
 */
function mainCpuMs(profileDir) {
  let ns = 0;
  for (const pid of renderers(profileDir).keys()) {
    try {
      ns += Number(readFileSync(`/proc/${pid}/task/${pid}/schedstat`, 'utf8').split(' ')[0]);
    } catch { /* gone */ }
  }
  return ns / 1e6;
}

async function memory(cdp, profileDir) {
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  const metrics = (await cdp.send('Performance.getMetrics')).metrics;
  const heap = metrics.find((m) => m.name === 'JSHeapUsedSize').value;
  const nodes = metrics.find((m) => m.name === 'Nodes').value;
  return { rssMb: rendererKb(profileDir) / 1024, heapMb: heap / 2 ** 20, nodes };
}

/** Records, in the page, the release of the mouse and the moment the page's position save resolves. */
const watchDrops = (page) => page.evaluate((src) => {
  // eslint-disable-next-line no-new-func -- bench-only probe
  const service = new Function(`return ${src}`)().deps.projectService;
  window.drops_ = [];
  window.addEventListener('mouseup', () => window.drops_.push({ up: performance.now() }), true);
  const real = service.updateSceneItem;
  service.updateSceneItem = async (args) => {
    const result = await real(args);
    const drop = window.drops_.at(-1);
    if (drop && drop.saved === undefined) drop.saved = performance.now();
    return result;
  };
}, SCENES);

async function run(page, cdp, host, project) {
  const { scenes } = project;
  const first = await open(page, cdp, host, project, `open-first-${scenes}`);
  const again = await open(page, cdp, host, project, `open-again-${scenes}`);
  const mem = await memory(cdp, PROFILE);
  await watchDrops(page);
  // the box's centre now: each drag leaves it elsewhere
  const centre = () => page.evaluate((src) => {
    // eslint-disable-next-line no-new-func -- bench-only probe
    const r = new Function(`return ${src}`)().getElementById('item-Chain1').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, BOARD);
  let start;
  const dragMoves = async () => {
    start = await centre();
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    // out and back, ending a little to the right: the box lands on no other
    for (let i = 1; i <= MOVES; i += 1) await page.mouse.move(start.x + 300 * Math.sin(i / 20) ** 2, start.y + 200 * Math.sin((Math.PI * i) / MOVES));
  };
  const panMoves = async () => {
    await page.mouse.move(700, 500);
    await page.mouse.down();
    for (let i = 1; i <= MOVES; i += 1) await page.mouse.move(700 - 3 * i, 500 - i);
  };
  const release = () => page.mouse.up();
  const togglePanMode = () => page.evaluate((src) => new Function(`return ${src}`)().querySelector('[data-testid=pan-button]').click(), BOARD); // eslint-disable-line no-new-func
  await dragMoves(); // warm-up
  await release();
  await settle(page, cdp);
  const dragged = await profiled(cdp, `drag-${scenes}`, () => gesture(page, cdp, dragMoves));
  const dropCpu = await profiled(cdp, `drop-${scenes}`, async () => {
    const cpu0 = mainCpuMs(PROFILE);
    await release();
    await settle(page, cdp);
    return mainCpuMs(PROFILE) - cpu0;
  });
  const dropped = await centre();
  if (dropped.x === start.x) throw new Error(`the measured drag did not move the box: ${JSON.stringify({ start, dropped })}`);
  // more drops, short drags, for the time to the save
  for (let d = 0; d < DROPS; d += 1) {
    const c = await centre();
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    for (let i = 1; i <= 10; i += 1) await page.mouse.move(c.x + (d % 2 === 0 ? 4 : -4) * i, c.y);
    await release();
    await page.waitForFunction(() => window.drops_.at(-1)?.saved !== undefined, null, { timeout: 60000 });
  }
  const savedMs = await page.evaluate(() => window.drops_.filter((d) => d.saved !== undefined).map((d) => d.saved - d.up));
  await settle(page, cdp);
  await togglePanMode();
  await settle(page, cdp);
  const panned = await profiled(cdp, `pan-${scenes}`, async () => {
    const timed = await gesture(page, cdp, panMoves);
    await release();
    return timed;
  });
  await togglePanMode();
  await settle(page, cdp);
  return { first, again, mem, dragged, panned, dropCpuMs: dropCpu, savedMs };
}

/** timeGesture with the main thread's CPU time per move beside it. */
async function gesture(page, cdp, moves) {
  const cpu0 = mainCpuMs(PROFILE);
  const timed = await timeGesture(page, cdp, MOVES, moves);
  return { ...timed, cpuPerMoveMs: (mainCpuMs(PROFILE) - cpu0) / MOVES };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ratio = (b, a) => (b / a).toFixed(2);

const root = tempDir('qz-bench-map-');
const config = tempDir('qz-bench-map-config-');
const profile = tempDir('qz-bench-map-chromium-');
const PROFILE = profile.dir;
let host;
let context;
try {
  await makeProjects(root.dir, config.dir);
  host = await startServeTest({ configDir: config.dir, args: ['--grant-path', root.dir] });
  context = await chromium.launchPersistentContext(profile.dir, { executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(host.url);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const small = await run(page, cdp, host, PROJECTS[0]);
  const large = await run(page, cdp, host, PROJECTS[1]);
  await cdp.detach();
  const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
  for (const [label, key] of [['first open', 'first'], ['open again', 'again']]) {
    const a = small[key];
    const b = large[key];
    console.log(`scenes map ${label}: boxes ${s(b.boxesMs)} vs ${s(a.boxesMs)} = ${ratio(b.boxesMs, a.boxesMs)}x, arrows ${s(b.arrowsMs)} vs ${s(a.arrowsMs)} = ${ratio(b.arrowsMs, a.arrowsMs)}x, `
      + `idle ${s(b.idleMs)} vs ${s(a.idleMs)} = ${ratio(b.idleMs, a.idleMs)}x (goal <= 2x); main-thread CPU ${s(b.cpuMs)} vs ${s(a.cpuMs)} = ${ratio(b.cpuMs, a.cpuMs)}x (goal <= 2x)`);
  }
  const line = (label, a, b) => console.log(`scenes map ${label}: ${b.perMoveMs.toFixed(3)} ms/move at 2,000 vs ${a.perMoveMs.toFixed(3)} at 50 = ${ratio(b.perMoveMs, a.perMoveMs)}x (goal <= 2x); `
    + `main-thread CPU ${b.cpuPerMoveMs.toFixed(3)} vs ${a.cpuPerMoveMs.toFixed(3)} ms/move = ${ratio(b.cpuPerMoveMs, a.cpuPerMoveMs)}x (goal <= 2x); `
    + `p95 frame ${b.p95FrameMs.toFixed(1)} ms vs ${a.p95FrameMs.toFixed(1)} = ${ratio(b.p95FrameMs, a.p95FrameMs)}x`);
  line('box drag', small.dragged, large.dragged);
  line('pan', small.panned, large.panned);
  console.log(`scenes map drop saved (release to the stored move, median of ${DROPS + 1}): ${median(large.savedMs).toFixed(0)} ms at 2,000 (max ${Math.max(...large.savedMs).toFixed(0)}) `
    + `vs ${median(small.savedMs).toFixed(0)} ms at 50 (goal <= 100 ms); main-thread CPU after the release ${large.dropCpuMs.toFixed(0)} ms vs ${small.dropCpuMs.toFixed(0)} ms`);
  console.log(`scenes map memory (renderer resident, after a collection): ${large.mem.rssMb.toFixed(0)} MB at 2,000 vs ${small.mem.rssMb.toFixed(0)} MB at 50 = ${ratio(large.mem.rssMb, small.mem.rssMb)}x (goal <= 2x); `
    + `JS heap ${large.mem.heapMb.toFixed(1)} MB vs ${small.mem.heapMb.toFixed(1)} MB = ${ratio(large.mem.heapMb, small.mem.heapMb)}x; DOM nodes ${large.mem.nodes} vs ${small.mem.nodes}`);
} finally {
  await context?.close();
  await host?.close();
  profile.remove();
  root.remove();
  config.remove();
}
