// Frame time of the renderer's `render` for 100, 1,000 and 5,000 sprites on a
// 1920x1080 stage (all moving, or one changed among N) against raw PixiJS doing
// the same in the same page and run; every frame ends with a one-pixel read-back.
// The two alternate frame by frame after an untimed warm-up round. Prints the
// per-frame medians and the ratios renderer/raw.
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { buildFixturePages } from '../tests/e2e/lib/fixtures.js';

const GOAL = 1.2;
// Software WebGL: about 7, 41 and 185 ms per frame; few frames at the top.
const CASES = [[100, 20], [1000, 8], [5000, 4]];

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const pages = await buildFixturePages({ 'renderer-sprites': 'bench/pages/renderer-sprites.page.js' }, { sourcemap: false });
const browser = await launchBrowser({ viewport: { width: 1920, height: 1080 } });
let worst = 0;
try {
  const page = await browser.newPage();
  await page.goto(pages.url('renderer-sprites'));
  await page.waitForFunction(() => window.benchReady === true || window.benchError, null, { timeout: 120000 });
  const error = await page.evaluate(() => window.benchError);
  if (error) throw new Error(error);
  for (const mode of ['all', 'one']) {
    for (const [count, frames] of CASES) {
      const rounds = await page.evaluate(([c, f, m]) => window.runBench(c, f, m), [count, frames, mode]);
      const raw = median(rounds.map((r) => r.raw));
      const quill = median(rounds.map((r) => r.quill));
      const ratio = median(rounds.map((r) => r.quill / r.raw));
      worst = Math.max(worst, ratio);
      const label = mode === 'all' ? 'all moving' : 'one changed';
      console.log(`${String(count).padStart(5)} sprites, ${label.padEnd(11)}: raw PixiJS ${raw.toFixed(1)} ms, renderer ${quill.toFixed(1)} ms, ratio ${ratio.toFixed(2)}`);
    }
  }
  console.log(`worst ratio renderer/raw PixiJS: ${worst.toFixed(2)}; goal <= ${GOAL}: ${worst <= GOAL ? 'met' : 'not met'}`);
} finally {
  await browser.close();
  await pages.close();
}
