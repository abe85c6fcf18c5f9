// A CPU profile of the renderer's frames without the draw (one changed among
// 5,000 sprites unless told otherwise), taken as a Chromium performance trace
// through playwright; prints the functions with the most self time.
// Usage: node bench/renderer-sprites-profile.mjs [count] [all|one] [frames] [trace.json] [js|frame] [renderer|raw]
// (`frame`: PixiJS's render runs up to its GL draw calls; `raw`: the hand-written side)
import { writeFile } from 'node:fs/promises';
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { buildFixturePages } from '../tests/e2e/lib/fixtures.js';
import { printSelfTimes, selfTimes } from './lib/cpuTrace.mjs';

const [count = 5000, mode = 'one', frames = 200, out, measure = 'js', side = 'renderer'] = process.argv.slice(2);

const pages = await buildFixturePages({ 'renderer-sprites': 'bench/pages/renderer-sprites.page.js' }, { sourcemap: false, minify: false });
const browser = await launchBrowser({ viewport: { width: 1920, height: 1080 } });
try {
  const page = await browser.newPage();
  await page.goto(pages.url('renderer-sprites'));
  await page.waitForFunction(() => window.benchReady === true || window.benchError, null, { timeout: 120000 });
  await page.evaluate(([c, m, f, w, s]) => window.prepareProfile(c, m, f, w, s), [Number(count), mode, Number(frames), measure, side]);
  await browser.browser.startTracing(page, { categories: ['disabled-by-default-v8.cpu_profiler', 'v8', 'devtools.timeline'] });
  const started = Date.now();
  await page.evaluate(() => window.runProfiled());
  const wall = Date.now() - started;
  const trace = JSON.parse((await browser.browser.stopTracing()).toString());
  if (out) await writeFile(out, JSON.stringify(trace));
  const times = selfTimes(trace.traceEvents ?? trace);
  console.log(`${frames} frames, ${count} sprites, ${mode === 'all' ? 'all moving' : 'one changed'}, ${side}, ${measure}: ${wall} ms wall, ${times.total.toFixed(0)} ms sampled`);
  printSelfTimes(times);
} finally {
  await browser.close();
  await pages.close();
}
