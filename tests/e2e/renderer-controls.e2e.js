// The renderer's controls in headless Chromium: keyboard bindings through
// Playwright's keyboard, spritesheet animations through the debug frame event
// and pixel probes, sliders and input fields under Playwright's mouse. One
// browser, one page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './lib/browser.js';
import { buildFixturePages } from './lib/fixtures.js';

let browser;
let pages;
let page;

const RED = [255, 0, 0, 255];
const GREEN = [0, 255, 0, 255];
const BLUE = [0, 0, 255, 255];
const WHITE = [255, 255, 255, 255];
const BLACK = [0, 0, 0, 255];

const call = (fn, arg) => page.evaluate(fn, arg);
const events = () => call(() => window.__cfx.events.splice(0));
const pixel = (x, y) => call(([px, py]) => window.__cfx.pixel(px, py), [x, y]);
const render = (state) => call((s) => window.__cfx.render(s), state);
const frame = () => call(() => window.__cfx.frame(16));
const named = (list, ...names) => list.filter(([name]) => names.includes(name));
/** Waits until the page has recorded a "renderComplete" for `id`, then returns and clears all events. */
async function settled(id) {
  await page.waitForFunction((i) => window.__cfx.events.some(([n, d]) => n === 'renderComplete' && d.id === i), id);
  return events();
}

before(async () => {
  pages = await buildFixturePages({ controls: 'tests/e2e/fixtures/renderer/controls.js' }, { sourcemap: false });
  browser = await launchBrowser({ viewport: { width: 640, height: 480 } });
  page = await browser.newPage();
  await page.goto(pages.url('controls'));
  await page.waitForFunction(() => window.__ready === true);
  await call(() => window.__cfx.create());
});

after(async () => {
  await browser?.close();
  await pages?.close();
});

test('keyboard: alternatives, modifier-only holds, re-binding, window blur, page text fields', async () => {
  const keyboard = {
    'space,enter': { keydown: { payload: { go: 1 } }, keyup: { payload: { went: 1 } } },
    ctrl: { keydown: { payload: { skip: true } }, keyup: { payload: { skip: false } } },
    'ctrl+s': { keydown: { payload: { save: 1 } } },
    a: { keydown: { payload: { letter: 'a' } } },
  };
  const keys = async () => named(await events(), 'keydown', 'keyup');
  await render({ id: 'k1', global: { keyboard }, elements: [] });
  await page.mouse.click(600, 300);
  await events();
  await page.keyboard.press('Enter');
  await page.keyboard.press('Space');
  assert.deepEqual(await keys(), [
    ['keydown', { _event: { key: 'space,enter' }, go: 1 }], ['keyup', { _event: { key: 'space,enter' }, went: 1 }],
    ['keydown', { _event: { key: 'space,enter' }, go: 1 }], ['keyup', { _event: { key: 'space,enter' }, went: 1 }],
  ]);

  // holding Ctrl (auto-repeat included) is one press and one release; Ctrl+S fires on its own
  await page.keyboard.down('Control');
  await page.keyboard.down('Control');
  await page.keyboard.down('Control');
  await page.keyboard.press('s');
  await page.keyboard.up('Control');
  assert.deepEqual(await keys(), [
    ['keydown', { _event: { key: 'ctrl' }, skip: true }],
    ['keydown', { _event: { key: 'ctrl+s' }, save: 1 }],
    ['keyup', { _event: { key: 'ctrl' }, skip: false }],
  ]);

  // an unchanged binding keeps its armed release across a render; a changed one is re-bound
  await page.keyboard.down('Enter');
  await render({ id: 'k2', global: { keyboard: { ...keyboard, a: { keydown: { payload: { letter: 'A' } } } } }, elements: [] });
  await page.keyboard.up('Enter');
  await page.keyboard.press('a');
  assert.deepEqual(await keys(), [
    ['keydown', { _event: { key: 'space,enter' }, go: 1 }], ['keyup', { _event: { key: 'space,enter' }, went: 1 }],
    ['keydown', { _event: { key: 'a' }, letter: 'A' }],
  ]);
  await page.keyboard.down('Enter');
  await render({ id: 'k3', global: { keyboard: { ...keyboard, 'space,enter': { keydown: { payload: { go: 2 } }, keyup: { payload: { went: 2 } } } } }, elements: [] });
  await page.keyboard.up('Enter');
  await page.keyboard.press('Enter');
  assert.deepEqual(await keys(), [
    ['keydown', { _event: { key: 'space,enter' }, go: 1 }],
    ['keydown', { _event: { key: 'space,enter' }, go: 2 }], ['keyup', { _event: { key: 'space,enter' }, went: 2 }],
  ], 'the release armed before re-binding is dropped');

  // leaving the window forgets held keys: no release later
  await page.keyboard.down('Control');
  await page.keyboard.down('Enter');
  await call(() => window.dispatchEvent(new Event('blur')));
  await page.keyboard.up('Enter');
  await page.keyboard.up('Control');
  assert.deepEqual(await keys(), [['keydown', { _event: { key: 'ctrl' }, skip: true }]]);

  // typing into a text field of the page raises nothing
  await page.click('#page-field');
  await page.keyboard.type('a a');
  await page.keyboard.press('Enter');
  assert.deepEqual(await keys(), []);
  assert.equal(await call(() => document.querySelector('#page-field').value), 'a a');
  await call(() => document.querySelector('#page-field').blur());

  // bindings that leave the state are unbound
  await render({ id: 'k4', elements: [] });
  await page.keyboard.press('Enter');
  assert.deepEqual(await keys(), []);
});

const strip = [0, 1, 2, 3].map((i) => ({ filename: `f${i}`, frame: { x: i * 8, y: 0, w: 8, h: 8 } }));
const sheet = (over = {}) => ({
  id: 'anim', type: 'spritesheet-animation', src: 'strip', x: 100, y: 100, width: 40, height: 40,
  atlas: { frames: strip }, clips: { go: ['f2', 'f0', 'f3'] }, playback: { clip: 'go' }, ...over,
});
const showFrame = async (index, id = 'anim') => {
  await call(([i, e]) => window.__cfx.showFrame(e, i), [index, id]);
  return pixel(120, 120);
};

test('spritesheet animation: clip order, frame speed, alpha without reload, loading aborted, missing frames', async () => {
  await call(() => window.__cfx.loadStrip('strip', ['#ff0000', '#00ff00', '#0000ff', '#ffffff']));
  assert.equal(await render({ id: 's1', elements: [sheet()] }), null);
  assert.deepEqual(named(await settled('s1'), 'renderComplete'), [['renderComplete', { id: 's1', aborted: false }]]);
  assert.deepEqual([await showFrame(0), await showFrame(1), await showFrame(2)], [BLUE, RED, WHITE]);
  assert.deepEqual(await showFrame(1, 'other'), WHITE, 'frame events for other ids are ignored');
  const sprite = () => call(() => {
    const s = window.__cfx.renderer().findElementByLabel('anim');
    return s && { textures: s.textures.length, uid: s.textures[0].uid, speed: s.animationSpeed, alpha: s.alpha, x: s.x, w: s.width };
  });
  const first = await sprite();
  assert.deepEqual({ ...first, uid: 0 }, { textures: 3, uid: 0, speed: 0.5, alpha: 1, x: 100, w: 40 });

  // alpha only: same textures, finished at once
  await render({ id: 's2', elements: [sheet({ alpha: 0.5 })] });
  assert.deepEqual(await events(), [['renderComplete', { id: 's2', aborted: false }]]);
  assert.deepEqual({ ...(await sprite()) }, { ...first, alpha: 0.5 });
  // a new frame list and fps reload the frames
  await render({ id: 's3', elements: [sheet({ playback: { frames: [1, 0], fps: 12 } })] });
  await settled('s3');
  assert.deepEqual([await showFrame(0), await showFrame(1)], [GREEN, RED]);
  assert.equal((await sprite()).speed, 0.2);

  // frames the atlas lacks are left out; with none left the sprite is empty
  await render({ id: 's4', elements: [sheet({ clips: { go: ['f1', 'nope', 'f3'] } })] });
  await settled('s4');
  assert.deepEqual([(await sprite()).textures, await showFrame(0), await showFrame(1)], [2, GREEN, WHITE]);
  await render({ id: 's5', elements: [sheet({ clips: { go: ['nope', 'toString'] } })] });
  await settled('s5');
  assert.deepEqual([(await sprite()).textures, await showFrame(0)], [1, BLACK]);

  // a render while the sheet loads: the abandoned add leaves nothing, the element still appears once
  await render({ id: 'gone', elements: [] });
  await events();
  await call((s) => { window.__sheet = s; }, sheet());
  const counts = await call(async () => {
    const r = window.__cfx.renderer();
    const count = () => r.findElementByLabel('anim') ? r.canvas && window.__cfx.renderer().findElementByLabel('anim').parent.children.filter((c) => c.label === 'anim').length : 0;
    window.__cfx.render({ id: 'l1', elements: [window.__sheet] });
    window.__cfx.render({ id: 'l2', elements: [] });
    await new Promise((resolve) => setTimeout(resolve, 300));
    const afterAbort = count();
    window.__cfx.render({ id: 'l3', elements: [window.__sheet] });
    window.__cfx.render({ id: 'l4', elements: [window.__sheet] });
    await new Promise((resolve) => setTimeout(resolve, 300));
    return [afterAbort, count()];
  }, null).catch((e) => e.message);
  assert.deepEqual(counts, [0, 1]);
  const loading = named(await events(), 'renderComplete');
  assert.deepEqual(loading, [
    ['renderComplete', { id: 'l1', aborted: true }], ['renderComplete', { id: 'l2', aborted: false }],
    ['renderComplete', { id: 'l3', aborted: true }], ['renderComplete', { id: 'l4', aborted: false }],
  ]);
  assert.deepEqual(await showFrame(1), RED);
  await render({ id: 'clear-s', elements: [] });
  await events();
});

const GREY = [128, 128, 128, 255];
const slider = (over = {}) => ({
  id: 'sl', type: 'slider', x: 100, y: 200, width: 200, height: 20, min: 0, max: 100, step: 10, initialValue: 0,
  barSrc: 'bar', inactiveBarSrc: 'grey', thumbSrc: 'thumb', change: { payload: { setting: 'volume' } },
  hover: { cursor: 'pointer', thumbSrc: '' }, ...over,
});
const thumbX = () => call(() => Math.round(window.__cfx.renderer().findElementByLabel('sl-thumb').x * 1000) / 1000);

test('slider: clicks, drags past the canvas and released anywhere, re-renders while dragging, hover pictures', async () => {
  await call(async () => {
    await window.__cfx.loadStrip('bar', ['#0000ff']);
    await window.__cfx.loadStrip('grey', ['#808080']);
    await window.__cfx.loadStrip('thumb', ['#ffffff']);
  });
  await page.mouse.move(600, 450);
  assert.equal(await render({ id: 'sl1', elements: [slider()] }), null);
  await events();
  // 8x8 thumb fitted to the 20 pixel track: free track 180 pixels from x 110
  assert.deepEqual([await pixel(110, 210), await pixel(200, 210), await thumbX()], [WHITE, GREY, 0]);

  const changes = async () => (await events()).filter(([name]) => name !== 'renderComplete');
  await page.mouse.click(195, 210); // 47 % of the free track
  await page.mouse.click(195, 210);
  await page.mouse.move(600, 450);
  await frame();
  assert.deepEqual(await changes(), [['change', { _event: { id: 'sl', value: 50 }, setting: 'volume' }]], 'the same value twice raises once, no hover event');
  assert.deepEqual([await pixel(150, 210), await pixel(250, 210), await pixel(200, 210), await thumbX()], [BLUE, GREY, WHITE, 90]);

  // a drag that leaves the canvas keeps following the pointer
  await page.mouse.move(200, 210);
  await page.mouse.down();
  await page.mouse.move(630, 450, { steps: 3 });
  await page.mouse.move(169, 450, { steps: 2 });
  await page.mouse.move(229, 450);
  assert.equal(await render({ id: 'sl2', elements: [slider({ barSrc: 'bar', hover: { cursor: 'pointer', thumbSrc: '', barSrc: 'bar' } })] }), null, 're-render with the same initial value');
  assert.equal(await thumbX(), 126, 'the dragged value stays');
  await page.mouse.move(600, 450);
  await page.mouse.up();
  await page.mouse.move(150, 450);
  assert.deepEqual((await changes()).map(([, d]) => d._event.value), [100, 30, 70, 100]);
  assert.equal(await thumbX(), 126 + 54, 'released outside: no more moves');
  await render({ id: 'sl3', elements: [slider({ initialValue: 20 })] });
  assert.equal(await thumbX(), 36, 'a changed initial value is adopted');

  // hover shows the hover pictures (an empty thumb) and cursor
  await page.mouse.move(250, 210);
  await frame();
  assert.notDeepEqual(await pixel(146, 210), WHITE);
  assert.equal(await call(() => window.__cfx.renderer().findElementByLabel('sl').cursor), 'pointer');
  await page.mouse.move(600, 450);
  await frame();
  assert.deepEqual(await pixel(146, 210), WHITE);
  assert.deepEqual(named(await events(), 'hover'), []);

  // a vertical slider at its minimum: thumb at the top, nothing filled
  await render({ id: 'sl4', elements: [slider({ id: 'vs', direction: 'vertical', x: 400, y: 50, width: 20, height: 200, initialValue: -5 })] });
  assert.deepEqual([await pixel(410, 60), await pixel(410, 150), await pixel(410, 245)], [WHITE, GREY, GREY]);
  assert.equal(await render({ elements: [slider({ max: 0 })] }), 'Input error: the max value of a slider must be larger than the min value');
  assert.equal(await render({ elements: [slider({ initialValue: undefined })] }), 'Input error: slider initialValue is required');
  await render({ id: 'clear-sl', elements: [] });
  await events();
});
