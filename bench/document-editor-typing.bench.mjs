// 200 characters typed into a line of a 5,000-line section against the same
// typing in a one-line section, in headless Chromium, same run. Each key is
// timed from its dispatch to the next frame (and, second figure, the
// synchronous work of the dispatch). Target: at most 2x.
import { launchBrowser } from '../tests/e2e/lib/browser.js';
import { buildFixturePages } from '../tests/e2e/lib/fixtures.js';

const pages = await buildFixturePages({ 'document-editor': 'bench/pages/document-editor.page.js' }, { sourcemap: false });
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  page.on('crash', () => console.error('the page crashed'));
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(pages.url('document-editor'));
  await page.waitForFunction(() => window.benchReady === true);
  await page.evaluate(() => window.runTyping(50, 40)); // warm-up
  const small = await page.evaluate(() => window.runTyping(1, 200));
  const large = await page.evaluate(() => window.runTyping(5000, 200));
  const f = (x) => `${x.toFixed(2)} ms`;
  console.log(`one-line section:   key to next frame ${f(small.frame)}, dispatch ${f(small.sync)}`);
  console.log(`5,000-line section: key to next frame ${f(large.frame)}, dispatch ${f(large.sync)}`);
  console.log(`ratio 5,000/1: key to next frame ${(large.frame / small.frame).toFixed(2)} (target at most 2), dispatch ${(large.sync / small.sync).toFixed(2)}`);
} finally {
  await browser.close();
  await pages.close();
}
