// A CPU profile of the renderer's frames without the draw (one changed among
// 5,000 sprites unless told otherwise), taken as a Chromium performance trace
// through playwright; prints the functions with the most self time.
// Usage: node bench/renderer-sprites-profile.mjs [count] [all|one] [frames] [trace.json]
import { writeFile } from 'node:fs/promises';
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { buildFixturePages } from '../tests/e2e/lib/fixtures.js';

const [count = 5000, mode = 'one', frames = 200, out] = process.argv.slice(2);

/** Self time per function from the trace's sampled profile chunks. */
function selfTimes(events) {
  const nodes = new Map();
  const self = new Map();
  let total = 0;
  for (const event of events) {
    if (event.name !== 'ProfileChunk') continue;
    const data = event.args?.data?.cpuProfile ?? {};
    for (const node of data.nodes ?? []) nodes.set(`${event.id}:${node.id}`, node.callFrame);
    const deltas = event.args.data.timeDeltas ?? [];
    (data.samples ?? []).forEach((id, i) => {
      const frame = nodes.get(`${event.id}:${id}`);
      const name = frame ? `${frame.functionName || '(anonymous)'} ${(frame.url ?? '').split('/').pop()}:${(frame.lineNumber ?? 0) + 1}` : '?';
      const dt = (deltas[i + 1] ?? deltas[i] ?? 0) / 1000;
      self.set(name, (self.get(name) ?? 0) + dt);
      total += dt;
    });
  }
  return { self, total };
}

const pages = await buildFixturePages({ 'renderer-sprites': 'bench/pages/renderer-sprites.page.js' }, { sourcemap: false, minify: false });
const browser = await launchBrowser({ viewport: { width: 1920, height: 1080 } });
try {
  const page = await browser.newPage();
  await page.goto(pages.url('renderer-sprites'));
  await page.waitForFunction(() => window.benchReady === true || window.benchError, null, { timeout: 120000 });
  await page.evaluate(([c, m, f]) => window.prepareProfile(c, m, f), [Number(count), mode, Number(frames)]);
  await browser.browser.startTracing(page, { categories: ['disabled-by-default-v8.cpu_profiler', 'v8', 'devtools.timeline'] });
  const started = Date.now();
  await page.evaluate(() => window.runProfiled());
  const wall = Date.now() - started;
  const trace = JSON.parse((await browser.browser.stopTracing()).toString());
  if (out) await writeFile(out, JSON.stringify(trace));
  const { self, total } = selfTimes(trace.traceEvents ?? trace);
  console.log(`${frames} frames, ${count} sprites, ${mode === 'all' ? 'all moving' : 'one changed'}: ${wall} ms wall, ${total.toFixed(0)} ms sampled`);
  for (const [name, t] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) {
    console.log(`${t.toFixed(1).padStart(9)} ms ${((100 * t) / total).toFixed(1).padStart(5)}%  ${name}`);
  }
} finally {
  await browser.close();
  await pages.close();
}
