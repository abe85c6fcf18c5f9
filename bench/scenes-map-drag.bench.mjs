// The scenes map page in headless Chromium over `--serve-test`, on two
// projects made by the editor's new-project code from generated templates:
// 2,000 scenes and 50 scenes, each scene's section leading to the next scene
// (so every scene but the last has an arrow). A scripted box drag and a pan of
// 120 moves each; main-thread time per move (CDP Performance.getMetrics
// TaskDuration over the press and the moves / moves) and the p95 frame
// interval at 2,000 scenes against 50, in the same run. Each gesture starts
// once the page is idle; the release (the drop's write and reload) is timed
// apart, as it happens once per drag.
//
// Goal: 2,000 scenes cost at most 2x the 50-scene baseline per move.
// QZ_MAP_PROFILE=DIR writes a CPU profile of each drop (release to idle) there.
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { launchChromium } from '../tests/e2e/lib/chromium.js';
import { startBridgeStdio, startServeTest, tempDir } from '../tests/e2e/lib/host.js';
import { createTestKeyValueStore, writeGeneratedProject } from '../tests/js/lib/projectFixtures.js';
import { chainedTemplate } from './lib/chainedProject.mjs';
import { taskSeconds, timeGesture } from './lib/gestureTiming.mjs';

const MOVES = 120;
const PER_ROW = 40;
// project ids of the id alphabet, so the page keeps their viewports
const PROJECTS = [{ id: 'BenchMapFifty', scenes: 50 }, { id: 'BenchMapTwoK', scenes: 2000 }];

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

const BOARD = `document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').shadowRoot.querySelector('qmw-whiteboard').shadowRoot`;

/**
 * Waits until the main thread has been idle for a while (a drop's write and
 * its reload have landed). TaskDuration grows only when a task ends, so each
 * round also runs a task on the page, which waits for a long one to finish.
 */
async function settle(page, cdp) {
  let last = await taskSeconds(cdp);
  for (;;) {
    await page.waitForTimeout(300);
    await page.evaluate(() => new Promise((resolve) => { setTimeout(resolve, 0); }));
    const now = await taskSeconds(cdp);
    if (now - last < 0.01) return;
    last = now;
  }
}

/**
 * Main-thread time per move and the p95 frame interval over `moves` (the press
 * and the moves); `release` then ends the gesture, and the time until the page
 * is idle again is reported apart as the drop.
 */
async function measure(page, cdp, moves, release, profileAs) {
  await settle(page, cdp);
  const { perMoveMs, p95FrameMs, endSeconds } = await timeGesture(page, cdp, MOVES, moves);
  const profiling = Boolean(profileAs && process.env.QZ_MAP_PROFILE);
  if (profiling) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.start');
  }
  await release();
  await settle(page, cdp);
  if (profiling) {
    const { profile } = await cdp.send('Profiler.stop');
    writeFileSync(path.join(process.env.QZ_MAP_PROFILE, `${profileAs}.cpuprofile`), JSON.stringify(profile));
  }
  const released = await taskSeconds(cdp);
  return { perMoveMs, p95FrameMs, dropMs: (released - endSeconds) * 1000 };
}

async function run(page, host, { id, scenes }) {
  await page.goto(`${host.origin}/project/scenes?p=${id}`);
  const shows = (arrows) => page.waitForFunction(({ src, n, arrows: a }) => {
    try {
      // eslint-disable-next-line no-new-func -- bench-only probe of the shadow roots
      const board = new Function(`return ${src}`)();
      return board.querySelectorAll('.box').length === n && (!a || board.querySelectorAll('[data-testid="whiteboard-arrow"]').length === n - 1);
    } catch {
      return false; // not mounted yet
    }
  }, { src: BOARD, n: scenes, arrows }, { timeout: 300000 });
  // boxes at once, arrows when the scenes' overviews arrive
  await shows(true);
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
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await dragMoves(); // warm-up
  await release();
  const dragged = await measure(page, cdp, dragMoves, release, `drop-${scenes}`);
  const dropped = await centre();
  if (dropped.x === start.x) throw new Error(`the measured drag did not move the box: ${JSON.stringify({ start, dropped })}`);
  await togglePanMode();
  const panned = await measure(page, cdp, panMoves, release);
  await togglePanMode();
  await cdp.detach();
  return { dragged, panned };
}

const root = tempDir('qz-bench-map-');
const config = tempDir('qz-bench-map-config-');
let host;
let browser;
try {
  await makeProjects(root.dir, config.dir);
  host = await startServeTest({ configDir: config.dir, args: ['--grant-path', root.dir] });
  browser = await launchChromium();
  const { page } = browser;
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(host.url);
  const small = await run(page, host, PROJECTS[0]);
  const large = await run(page, host, PROJECTS[1]);
  const line = (label, a, b) => console.log(`${label}: ${b.perMoveMs.toFixed(3)} ms/move at 2,000 vs ${a.perMoveMs.toFixed(3)} at 50 = ${(b.perMoveMs / a.perMoveMs).toFixed(2)}x; `
    + `p95 frame ${b.p95FrameMs.toFixed(1)} ms vs ${a.p95FrameMs.toFixed(1)} = ${(b.p95FrameMs / a.p95FrameMs).toFixed(2)}x (goal <= 2x)`);
  line('scenes map box drag', small.dragged, large.dragged);
  line('scenes map pan', small.panned, large.panned);
  // a drop writes the scene and reloads the project: once per drag, not per move
  console.log(`scenes map drop (write and reload after the drag, main thread): ${large.dragged.dropMs.toFixed(0)} ms at 2,000 vs ${small.dragged.dropMs.toFixed(0)} at 50`);
} finally {
  await browser?.close();
  await host?.close();
  root.remove();
  config.remove();
}
