// Mount and one attribute change of 2,000 tsln-view against 2,000 divs with
// the same inline declarations, in headless Chromium with the built library.
// Prints the medians and the ratios view/div.
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { buildFixturePages } from '../tests/e2e/lib/fixtures.js';

const pages = await buildFixturePages({ 'ui-primitives': 'bench/pages/ui-primitives.page.js' }, { ui: true });
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.goto(pages.url('ui-primitives'));
  await page.waitForFunction(() => window.benchReady === true);
  await page.evaluate(() => window.runBench(3)); // warm-up
  const r = await page.evaluate(() => window.runBench(11));
  const f = (x) => `${x.toFixed(2)} ms`;
  console.log(`tsln-view mount ${f(r.views.mount)}, update ${f(r.views.update)}`);
  console.log(`div       mount ${f(r.divs.mount)}, update ${f(r.divs.update)}`);
  console.log(`ratio tsln-view/div: mount ${(r.views.mount / r.divs.mount).toFixed(2)}, update ${(r.views.update / r.divs.update).toFixed(2)}`);
} finally {
  await browser.close();
  await pages.close();
}
