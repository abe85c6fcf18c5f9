// Mount and update of 1,000 list items: a framework component against the same
// list patched directly with snabbdom in the same page (headless Chromium).
// Prints the medians and the ratios component/snabbdom, for an update of
// every item and for one item changed.
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { buildFixturePages } from '../tests/e2e/lib/fixtures.js';

const pages = await buildFixturePages({ 'framework-list': 'bench/pages/framework-list.page.js' });
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.goto(pages.url('framework-list'));
  await page.waitForFunction(() => window.benchReady === true);
  await page.evaluate(() => window.runBench(3)); // warm-up
  const r = await page.evaluate(() => window.runBench(15));
  const f = (x) => `${x.toFixed(2)} ms`;
  const GOAL = 1.5;
  const one = r.component.updateOne / r.snabbdom.updateOne;
  console.log(`component mount ${f(r.component.mount)}, update ${f(r.component.update)}, one item changed ${f(r.component.updateOne)}`);
  console.log(`snabbdom  mount ${f(r.snabbdom.mount)}, update ${f(r.snabbdom.update)}, one item changed ${f(r.snabbdom.updateOne)}`);
  console.log(`ratio component/snabbdom: mount ${(r.component.mount / r.snabbdom.mount).toFixed(2)}, update ${(r.component.update / r.snabbdom.update).toFixed(2)}`);
  console.log(`ratio component/snabbdom, one item of ${1000} changed: ${one.toFixed(2)}; goal <= ${GOAL}: ${one <= GOAL ? 'met' : 'not met'}`);
} finally {
  await browser.close();
  await pages.close();
}
