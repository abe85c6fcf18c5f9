// The whiteboard in headless Chromium on a fixture page: boxes, arrows, the
// Start badge and the minimap; box drags (snapped, clamped, written straight to
// the box and its arrows); wheel and button zoom; pan by button and space bar;
// the minimap viewport drag; menus and double clicks; which events bubble.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium } from './lib/chromium.js';
import { buildFixturePages } from './lib/fixtures.js';
import { minimapLayout, minimapItemRect } from '../../web/scenes/whiteboard/geometry.js';

let pages;
let browser;
let page;
before(async () => {
  pages = await buildFixturePages({ whiteboard: 'tests/e2e/fixtures/whiteboard/whiteboard-page.js' });
  browser = await launchChromium();
  page = browser.page;
  page.on('pageerror', (e) => console.error('page error:', e));
  await page.setViewportSize({ width: 1000, height: 700 });
  await page.goto(pages.url('whiteboard'));
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
});
after(async () => {
  await browser?.close();
  await pages?.close();
});

const ITEMS = [
  { id: 'scene-a', name: 'Opening', x: 100, y: 100, isInit: true, transitions: ['scene-b', 'scene-a', 'missing'] },
  { id: 'scene-b', name: '<b>Hall</b>', x: 400, y: 300, transitions: [] },
];

const mount = (options) => page.evaluate((o) => window.whiteboardPage.mount(o), options);
const seen = (name) => page.evaluate((n) => window.seen.filter((e) => e.name === n).map((e) => e.detail), name);
const clearSeen = () => page.evaluate(() => { window.seen = []; window.bubbled = []; });
const inBoard = (fn, arg) => page.evaluate(({ src, arg }) => {
  const root = document.querySelector('#board').shadowRoot;
  // eslint-disable-next-line no-new-func -- test-only probe of the shadow root
  return new Function('root', 'arg', src)(root, arg);
}, { src: fn, arg });
const boxStyle = (id) => inBoard('const b = root.getElementById("item-" + arg); return b && { left: b.style.left, top: b.style.top };', id);
// A minimap rectangle's place inside the minimap's border, in screen pixels.
const miniRect = (id) => inBoard(`const m = root.querySelector('.minimap').getBoundingClientRect();
  const r = root.getElementById('mini-' + arg).getBoundingClientRect();
  return { x: r.x - m.x - 1, y: r.y - m.y - 1, width: r.width, height: r.height };`, id);
const near = (a, b, what) => {
  for (const k of Object.keys(b)) assert.ok(Math.abs(a[k] - b[k]) < 0.6, `${what}: ${JSON.stringify(a)} vs ${JSON.stringify(b)}`);
};
const arrowPath = (id) => inBoard('const a = root.getElementById(arg); return a && a.querySelector("path").getAttribute("d");', id);

test('draws boxes with text names, the Start badge, arrows to known others and the minimap', async () => {
  await mount({ items: ITEMS });
  const drawn = await inBoard(`return {
    names: [...root.querySelectorAll('.box .name')].map((n) => n.textContent),
    bold: root.querySelectorAll('.box b').length,
    badges: [...root.querySelectorAll('[data-testid="start-badge"]')].map((b) => b.closest('.box').id),
    arrows: [...root.querySelectorAll('[data-testid="whiteboard-arrow"]')].map((a) => a.id),
    minimapItems: root.querySelectorAll('.minimapItem').length,
    viewport: root.querySelector('.minimapViewport').style.display,
    zoom: root.querySelector('[data-testid="zoom-text"]').textContent,
  };`);
  assert.deepEqual(drawn, {
    names: ['Opening', '<b>Hall</b>'], bold: 0, badges: ['item-scene-a'], arrows: ['arrow-scene-a-to-scene-b'],
    minimapItems: 2, viewport: 'block', zoom: '100%',
  });
  const layout = minimapLayout(ITEMS, { zoomLevel: 1, panX: 0, panY: 0 }, { width: 800, height: 600 });
  for (const item of ITEMS) near(await miniRect(item.id), minimapItemRect(layout, item), `minimap ${item.id}`);
  await mount({ items: [ITEMS[0]] });
  assert.equal(await inBoard('return root.querySelector(".minimap") === null;'), true, 'a single item shows no minimap');
});

test('a box drag snaps, clamps, moves its arrows as it goes and ends with one change', async () => {
  await mount({ items: ITEMS });
  const before = await arrowPath('arrow-scene-a-to-scene-b');
  // moves touch only the dragged box, its minimap rectangle and its arrow
  await inBoard(`window.touched = new Set();
    window.observer = new MutationObserver((records) => { for (const r of records) window.touched.add(r.target.id || r.target.parentNode.id); });
    window.observer.observe(root, { subtree: true, attributes: true, childList: true, characterData: true });`);
  // grab scene-a 10 px in from its corner, move so its corner lands on world (103, 47)
  await page.mouse.move(110, 110);
  await page.mouse.down();
  await page.mouse.move(113, 57, { steps: 3 });
  const during = await boxStyle('scene-a');
  assert.deepEqual(during, { left: '105px', top: '45px' });
  const layout = minimapLayout(ITEMS, { zoomLevel: 1, panX: 0, panY: 0 }, { width: 800, height: 600 });
  near(await miniRect('scene-a'), minimapItemRect(layout, { x: 105, y: 45 }), 'the minimap rectangle follows');
  assert.notEqual(await arrowPath('arrow-scene-a-to-scene-b'), before, 'the arrow follows during the drag');
  const touched = await page.evaluate(() => { window.observer.disconnect(); return [...window.touched].sort(); });
  assert.deepEqual(touched, ['arrow-scene-a-to-scene-b', 'item-scene-a', 'mini-scene-a']);
  await page.mouse.move(5000, 5000);
  await page.mouse.up();
  const updating = await seen('item-position-updating');
  assert.ok(updating.length >= 3);
  assert.deepEqual(updating[2], { itemId: 'scene-a', x: 105, y: 45 });
  assert.deepEqual(await seen('item-selected'), [{ itemId: 'scene-a' }]);
  // past the right and bottom edges of the 800 × 600 view: its far sides on the edges
  assert.deepEqual(await seen('item-position-changed'), [{ itemId: 'scene-a', x: 640, y: 520 }]);
  assert.deepEqual(await boxStyle('scene-a'), { left: '640px', top: '520px' });
  const bubbled = await page.evaluate(() => window.bubbled);
  assert.ok(!bubbled.includes('item-selected') && !bubbled.includes('item-position-changed'), 'drag events do not bubble');

  // a click without a move still reports the (unchanged) place
  await clearSeen();
  await page.mouse.move(410, 310);
  await page.mouse.down();
  await page.mouse.up();
  assert.deepEqual(await seen('item-position-changed'), [{ itemId: 'scene-b', x: 400, y: 300 }]);

  // a refused move: the page keeps the items, the box goes back where it is stored
  await mount({ items: ITEMS, follow: false });
  await page.mouse.move(110, 110);
  await page.mouse.down();
  await page.mouse.move(300, 200, { steps: 2 });
  await page.mouse.up();
  assert.deepEqual(await boxStyle('scene-a'), { left: '100px', top: '100px' });
  near(await miniRect('scene-a'), minimapItemRect(layout, ITEMS[0]), 'the minimap rectangle goes back too');
});

test('zoom by wheel keeps the pointer point, buttons step, both report zoom and pan', async () => {
  await mount({ items: ITEMS });
  await page.mouse.move(300, 200);
  await page.mouse.wheel(0, -100);
  await page.waitForFunction(() => window.seen.some((e) => e.name === 'zoom-changed'));
  const [zoom] = await seen('zoom-changed');
  const [pan] = await seen('pan-changed');
  assert.ok(Math.abs(zoom.zoomLevel - 1.1) < 1e-9);
  // world point (300, 200) stays under the pointer
  assert.ok(Math.abs((300 - pan.panX) / zoom.zoomLevel - 300) < 1e-6 && Math.abs((200 - pan.panY) / zoom.zoomLevel - 200) < 1e-6);
  assert.equal(await inBoard('return root.querySelector("[data-testid=zoom-text]").textContent;'), '110%');
  await clearSeen();
  await inBoard('root.querySelector("[data-testid=zoom-in]").click();');
  assert.deepEqual((await seen('zoom-changed')).map((z) => z.zoomLevel), [1.25]);
  assert.equal((await seen('pan-changed')).length, 1);
  const bubbled = await page.evaluate(() => window.bubbled);
  assert.ok(bubbled.includes('zoom-changed') && bubbled.includes('pan-changed'));
  assert.equal(await inBoard('return root.querySelector("[data-testid=zoom-text]").textContent;'), '125%');
});

test('pan by the pan button and by the space bar; the minimap viewport pans on release', async () => {
  await mount({ items: ITEMS });
  await inBoard('root.querySelector("[data-testid=pan-button]").click();');
  assert.equal(await inBoard('return root.querySelector(".container").style.cursor;'), 'grab');
  await page.mouse.move(600, 100);
  await page.mouse.down();
  await page.mouse.move(650, 130, { steps: 2 });
  assert.equal(await inBoard('return root.querySelector(".container").style.cursor;'), 'grabbing');
  await page.mouse.up();
  assert.deepEqual((await seen('pan-changed')).at(-1), { panX: 50, panY: 30 });
  assert.equal((await seen('item-selected')).length, 0, 'pan mode selects nothing');
  assert.equal((await seen('canvas-click')).length, 0);
  await inBoard('root.querySelector("[data-testid=pan-button]").click();');
  assert.equal(await inBoard('return root.querySelector(".container").style.cursor;'), 'default');

  await clearSeen();
  await page.keyboard.down('Space');
  await page.mouse.move(110 + 50, 110 + 30); // on scene-a: in pan mode it pans all the same
  await page.mouse.down();
  await page.mouse.move(100 + 50, 110 + 30);
  await page.mouse.up();
  await page.keyboard.up('Space');
  assert.deepEqual((await seen('pan-changed')).at(-1), { panX: 40, panY: 30 });
  assert.equal((await seen('item-selected')).length, 0);

  await clearSeen();
  const vp = await inBoard('const r = root.querySelector(".minimapViewport").getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 };');
  const scale = await inBoard('return Number(/scale\\(([^)]+)\\)/.exec(root.querySelector(".minimapItems").style.transform)[1]);');
  await page.mouse.move(vp.x, vp.y);
  await page.mouse.down();
  await page.mouse.move(vp.x + 10, vp.y, { steps: 2 });
  assert.equal((await seen('pan-changed')).length, 0, 'reported on release');
  await page.mouse.up();
  const [after] = await seen('pan-changed');
  assert.ok(Math.abs(after.panX - (40 - 10 / scale)) < 1e-3, `${after.panX} vs ${40 - 10 / scale}`);
  assert.equal(after.panY, 30);
});

test('boxes and arrows far from the view are not drawn until a pan or zoom brings them near', async () => {
  // the view is 800 × 600 at zoom 1: drawn is world x -400..1200, y -300..900
  const far = [
    { id: 'near', name: 'Near', x: 100, y: 100, transitions: ['far'] },
    { id: 'far', name: 'Far', x: 3000, y: 100, transitions: ['farther'] },
    { id: 'farther', name: 'Farther', x: 3000, y: 2000, transitions: [] },
  ];
  await mount({ items: far });
  const drawn = () => inBoard(`return [...root.querySelectorAll('.box, [data-testid="whiteboard-arrow"]')]
    .filter((el) => getComputedStyle(el).display !== 'none').map((el) => el.id).sort();`);
  assert.deepEqual(await drawn(), ['arrow-near-to-far', 'item-near'], 'the long arrow crosses the view');
  assert.equal(await inBoard('return root.querySelectorAll(".box").length;'), 3, 'all boxes stay in the DOM');
  // pan right by 2,400 px in pan mode: the view is then world x 2400..3200
  await inBoard('root.querySelector("[data-testid=pan-button]").click();');
  for (let i = 0; i < 4; i += 1) {
    await page.mouse.move(750, 300);
    await page.mouse.down();
    await page.mouse.move(150, 300, { steps: 2 });
    await page.mouse.up();
  }
  await inBoard('root.querySelector("[data-testid=pan-button]").click();');
  assert.deepEqual(await drawn(), ['arrow-far-to-farther', 'arrow-near-to-far', 'item-far']);
  // zoomed out to 0.2 around the same place, everything is near
  await inBoard('root.host.transformedHandlers.handleInitialZoomAndPanSetup({ zoomLevel: 0.2, panX: -100, panY: 0 });');
  assert.deepEqual(await drawn(), ['arrow-far-to-farther', 'arrow-near-to-far', 'item-far', 'item-farther', 'item-near']);
  // back at the start, dragging the near box keeps its arrow drawn as it goes
  await inBoard('root.host.transformedHandlers.handleInitialZoomAndPanSetup({ zoomLevel: 1, panX: 0, panY: 0 });');
  assert.deepEqual(await drawn(), ['arrow-near-to-far', 'item-near']);
  await page.mouse.move(110, 110);
  await page.mouse.down();
  await page.mouse.move(150, 300, { steps: 3 });
  assert.deepEqual(await drawn(), ['arrow-near-to-far', 'item-near']);
  await page.mouse.up();
});

test('menus, double clicks and canvas clicks carry their places', async () => {
  await mount({ items: ITEMS });
  await inBoard('root.host.transformedHandlers.handleInitialZoomAndPanSetup({ zoomLevel: 0.5, panX: 100, panY: 20 });');
  // scene-b at world (400, 300) is at screen (300, 170)
  await page.mouse.click(310, 180, { button: 'right' });
  await page.mouse.click(700, 520, { button: 'right' });
  await page.mouse.dblclick(310, 180);
  await clearSeen();
  await page.mouse.click(700, 520, { button: 'right' });
  await page.mouse.dblclick(310, 180);
  await page.mouse.click(700, 520);
  assert.deepEqual(await seen('canvas-context-menu'), [{ formX: 700, formY: 520, whiteboardX: 1200, whiteboardY: 1000 }]);
  assert.deepEqual(await seen('item-double-click'), [{ itemId: 'scene-b' }]);
  assert.deepEqual(await seen('canvas-click'), [{ formX: 700, formY: 520, whiteboardX: 1200, whiteboardY: 1000 }]);
  await clearSeen();
  await page.mouse.click(310, 180, { button: 'right' });
  assert.deepEqual(await seen('item-context-menu'), [{ itemId: 'scene-b', x: 310, y: 180 }]);
  const bubbled = await page.evaluate(() => window.bubbled);
  assert.ok(bubbled.includes('item-context-menu'));
});

test('one finger pans once it moves over 3 px; two fingers pinch about their centre', async () => {
  await mount({ items: ITEMS, selectedItemId: 'scene-a' });
  assert.equal(await inBoard('return root.getElementById("arrow-scene-a-to-scene-b").querySelector("path").getAttribute("stroke-width");'), '2.25');
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
  try {
    await touch('touchStart', [[600, 400]]);
    await touch('touchMove', [[602, 401]]);
    assert.equal((await seen('pan-changed')).length, 0, 'under the threshold');
    await touch('touchMove', [[620, 410]]);
    await touch('touchEnd', []);
    assert.deepEqual((await seen('pan-changed')).at(-1), { panX: 20, panY: 10 });

    await clearSeen();
    // fingers 100 px apart around (500, 300), then 150 px apart around (520, 300): zoom 1.5, world point follows
    await touch('touchStart', [[450, 300], [550, 300]]);
    await touch('touchMove', [[445, 300], [595, 300]]);
    await touch('touchEnd', []);
    const [zoom] = (await seen('zoom-changed')).slice(-1);
    const [pan] = (await seen('pan-changed')).slice(-1);
    assert.ok(Math.abs(zoom.zoomLevel - 1.5) < 1e-9, String(zoom.zoomLevel));
    // world x under the start centre was (500 − 20) / 1 = 480; it now sits under x = 520
    assert.ok(Math.abs(pan.panX - (520 - 480 * 1.5)) < 1e-6, String(pan.panX));
    assert.ok(Math.abs(pan.panY - (300 - 290 * 1.5)) < 1e-6, String(pan.panY));
  } finally {
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
    await cdp.detach();
  }
});
