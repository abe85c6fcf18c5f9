// The whiteboard in headless Chromium: a scripted box drag and a pan of 120
// moves each, over 2,000 chained boxes (every box has an arrow) against the
// same gestures over 50 boxes in the same run. Main-thread time per move (CDP
// Performance.getMetrics TaskDuration over the gesture / moves) and the p95
// frame interval are printed with their ratios.
//
// Goal: 2,000 boxes cost at most 2x the 50-box baseline per move.
import { launchChromium } from '../tests/e2e/lib/chromium.js';
import { buildFixturePages } from '../tests/e2e/lib/fixtures.js';
import { timeGesture } from './lib/gestureTiming.mjs';

const MOVES = 120;
const pages = await buildFixturePages({ whiteboard: 'tests/e2e/fixtures/whiteboard/whiteboard-page.js' }, { sourcemap: false });
const browser = await launchChromium();
const { page } = browser;

const measure = (cdp, gesture) => timeGesture(page, cdp, MOVES, gesture);

// box 0's centre now: each drag leaves it elsewhere
const centre = () => page.evaluate(() => {
  const r = document.querySelector('#board').shadowRoot.getElementById('item-scene-0').getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
});

/** Drags box 0 from where it is, out and back, ending a little to the right (on no other box); throws when it did not move. */
async function drag() {
  const start = await centre();
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (let i = 1; i <= MOVES; i += 1) await page.mouse.move(start.x + 300 * Math.sin(i / 20) ** 2, start.y + 200 * Math.sin((Math.PI * i) / MOVES));
  await page.mouse.up();
  const dropped = await centre();
  if (dropped.x === start.x) throw new Error(`the drag did not move the box: ${JSON.stringify({ start, dropped })}`);
}

const togglePanMode = () => page.evaluate(() => document.querySelector('#board').shadowRoot.querySelector('[data-testid=pan-button]').click());

async function pan() {
  await page.mouse.move(400, 300);
  await page.mouse.down();
  for (let i = 1; i <= MOVES; i += 1) await page.mouse.move(400 - 3 * i, 300 - i);
  await page.mouse.up();
}

async function run(n) {
  await page.evaluate((count) => window.whiteboardPage.mount({ items: window.whiteboardPage.chain(count) }), n);
  await page.waitForTimeout(200);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await drag(); // warm-up
  const dragged = await measure(cdp, drag);
  await togglePanMode();
  const panned = await measure(cdp, pan);
  await togglePanMode();
  await cdp.detach();
  return { dragged, panned };
}

try {
  await page.setViewportSize({ width: 1000, height: 700 });
  await page.goto(pages.url('whiteboard'));
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  const small = await run(50);
  const large = await run(2000);
  const line = (label, a, b) => console.log(`${label}: ${b.perMoveMs.toFixed(3)} ms/move at 2,000 vs ${a.perMoveMs.toFixed(3)} at 50 = ${(b.perMoveMs / a.perMoveMs).toFixed(2)}x; `
    + `p95 frame ${b.p95FrameMs.toFixed(1)} ms vs ${a.p95FrameMs.toFixed(1)} = ${(b.p95FrameMs / a.p95FrameMs).toFixed(2)}x (goal <= 2x)`);
  line('whiteboard box drag', small.dragged, large.dragged);
  line('whiteboard pan', small.panned, large.panned);
} finally {
  await browser.close();
  await pages.close();
}
