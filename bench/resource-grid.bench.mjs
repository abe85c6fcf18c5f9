// First paint of the media grid with progressive rendering: a folder of
// 2,000 images against a folder of 8 (the baseline), mounted in headless
// Chromium; the 2,000 without progressive rendering is printed beside them.
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { buildFixturePages } from '../tests/e2e/lib/fixtures.js';

const pages = await buildFixturePages({ 'resource-grid': 'bench/pages/resource-grid.page.js' }, { ui: true, sourcemap: false });
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto(pages.url('resource-grid'));
  await page.waitForFunction(() => window.benchReady === true);
  await page.evaluate(() => window.runBench(2)); // warm-up
  const r = await page.evaluate(() => window.runBench(9, { allAtOnce: true }));
  const f = (x) => `${x.toFixed(2)} ms`;
  console.log(`first paint, 8 images ${f(r.small)}, 2,000 images progressive ${f(r.large)}, 2,000 images all at once ${f(r.largeAll)}`);
  console.log(`ratio 2,000/8 images (progressive): ${(r.large / r.small).toFixed(2)}; all at once: ${(r.largeAll / r.small).toFixed(2)}`);
} finally {
  await browser.close();
  await pages.close();
}
