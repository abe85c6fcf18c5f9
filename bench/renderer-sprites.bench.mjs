// The renderer's `render` for 100, 1,000 and 5,000 sprites on a 1920x1080
// stage (all moving, or one changed among N) against raw PixiJS doing the same
// in the same page and run, measured three ways: with the draw and a one-pixel
// read-back in every frame; as a frame's JavaScript work up to the GL draw
// calls ("JS frame": PixiJS's own scene work and buffer uploads included, the
// draw calls no-ops, each frame's state built just before it and, on the
// hand-written side, one built and left alone); and as the renderer's own work
// alone ("JS only": PixiJS's whole render a no-op on both sides, against the
// property writes alone). States are built as the story engine builds them
// and handed over outside the time. Prints the medians and every ratio
// renderer/raw beside its goal; without the draw also a floor: raw PixiJS
// moved by hand from the same engine-built states, as a ratio to raw.
// The goals are on a frame's work up to the draw: "JS only" sets the
// renderer's reading of a state against bare property writes, of which one
// changed among thousands is a single write, so it has none and only shows
// where the renderer's part of a frame goes.
// QZ_BENCH_MEASURE=draw|frame|js runs one measure, QZ_BENCH_CASE=5000:all (or
// :one) one case.
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { buildFixturePages } from '../tests/e2e/lib/fixtures.js';

// Software WebGL: about 7, 41 and 185 ms per frame with the draw; few frames at the top.
const COUNTS = [[100, 20], [1000, 8], [5000, 4]];
const jsGoal = (mode, count) => (mode === 'all' ? 1.5 : count === 5000 ? 2 : null);
const GOALS = { draw: () => 1.2, frame: jsGoal, js: () => null };
const LABELS = { draw: 'with draw', frame: 'JS frame ', js: 'JS only  ' };

// Each build of the two scenes lays their objects out in memory anew, which
// moves a JS frame's time by up to a third either way: there, every case
// builds them five times and pools the rounds of all five.
const BUILDS = { draw: 1, frame: 5, js: 1 };
const ROUNDS = { draw: 3, frame: 3, js: 9 };

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => (x < 0.1 ? x.toFixed(4) : x.toFixed(2));

// isolated: the page's fine clock, for the short blocks of one changed among many
const pages = await buildFixturePages({ 'renderer-sprites': 'bench/pages/renderer-sprites.page.js' }, { sourcemap: false, isolated: true });
// gc() between blocks: the garbage of the states built before a block is not collected inside it
const browser = await launchBrowser({ viewport: { width: 1920, height: 1080 }, args: ['--js-flags=--expose-gc'] });
let missed = 0;
try {
  const page = await browser.newPage();
  await page.goto(pages.url('renderer-sprites'));
  await page.waitForFunction(() => window.benchReady === true || window.benchError, null, { timeout: 120000 });
  const error = await page.evaluate(() => window.benchError);
  if (error) throw new Error(error);
  if (!(await page.evaluate(() => window.crossOriginIsolated))) throw new Error('the page is not cross-origin isolated: its clock is too coarse for the blocks');
  for (const measure of ['frame', 'js', 'draw'].filter((m) => !process.env.QZ_BENCH_MEASURE || m === process.env.QZ_BENCH_MEASURE)) {
    for (const mode of ['all', 'one']) {
      for (const [count, frames] of COUNTS) {
        if (process.env.QZ_BENCH_CASE && process.env.QZ_BENCH_CASE !== `${count}:${mode}`) continue;
        const results = [];
        let handOver = 0;
        for (let b = 0; b < BUILDS[measure]; b++) {
          const run = await page.evaluate(([c, f, m, w, r]) => window.runBench(c, f, m, w, r), [count, frames, mode, measure, ROUNDS[measure]]);
          results.push(...run.results);
          handOver += run.handOver / BUILDS[measure];
        }
        const raw = median(results.map((r) => r.raw));
        const quill = median(results.map((r) => r.quill));
        const ratio = median(results.map((r) => r.quill / r.raw));
        const goal = GOALS[measure](mode, count);
        const verdict = goal === null ? 'no goal' : `goal <= ${goal}: ${ratio <= goal ? 'met' : 'not met'}`;
        if (goal !== null && ratio > goal) missed += 1;
        const label = `${String(count).padStart(5)} sprites, ${(mode === 'all' ? 'all moving' : 'one changed').padEnd(11)}, ${LABELS[measure]}`;
        // without the draw: what any reader of the same states pays, as a ratio to raw PixiJS
        const floor = results[0].states === undefined ? ''
          : `; floor (the states read by hand) ${ms(median(results.map((r) => r.states)))} ms, ratio ${median(results.map((r) => r.states / r.raw)).toFixed(2)}`;
        console.log(`${label}: raw PixiJS ${ms(raw)} ms, renderer ${ms(quill)} ms, ratio ${ratio.toFixed(2)} (${verdict})${floor}; engine hand-over ${ms(handOver)} ms`);
      }
    }
  }
  console.log(`goals not met: ${missed}`);
} finally {
  await browser.close();
  await pages.close();
}
