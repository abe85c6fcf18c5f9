// The renderer's controls in headless Chromium: keyboard bindings through
// Playwright's keyboard, spritesheet animations through the debug frame event
// and pixel probes, sliders and input fields under Playwright's mouse. One
// browser, one page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { isDeepStrictEqual } from 'node:util';
import { launchBrowser } from './lib/browser.js';
import { buildFixturePages } from './lib/fixtures.js';
import { readUntil } from './lib/poll.js';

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

const input = (over = {}) => ({
  id: 'name', type: 'input', x: 100, y: 40, width: 200, height: 40, value: '', placeholder: 'Your name',
  change: { payload: { field: 'name' } }, submit: { payload: { sent: true } }, focusEvent: { payload: {} }, blurEvent: { payload: {} },
  compositionStart: { payload: {} }, compositionUpdate: { payload: {} }, compositionEnd: { payload: {} }, ...over,
});
const fieldState = (id) => call((i) => {
  const f = window.__cfx.field(i);
  if (!f) return null;
  const r = f.getBoundingClientRect();
  return {
    tag: f.tagName, value: f.value, start: f.selectionStart, end: f.selectionEnd, active: document.activeElement === f,
    rect: [r.left, r.top, r.width, r.height], clip: f.style.clipPath, opacity: f.style.opacity, pointer: f.style.pointerEvents,
  };
}, id);
const lineText = (label) => call((l) => window.__cfx.renderer().findElementByLabel(l)?.text ?? null, label);
const inputEvents = async () => (await events()).filter(([name]) => !['renderComplete', 'selectionChange'].includes(name));
/** The input events once every name given has been recorded (blur and late key handling arrive a task later). */
async function inputEventsAfter(...names) {
  await page.waitForFunction((ns) => ns.every((n) => window.__cfx.events.some(([e]) => e === n)), names, { timeout: 3000 }).catch(() => {});
  return inputEvents();
}

/** The field's state picked by `pick`, once it equals `expected` (or the last one read). */
function settledField(id, pick, expected) {
  return readUntil(async () => pick(await fieldState(id)), (value) => isDeepStrictEqual(value, expected));
}

test('input: typing, selection, Shift-click, submit keys, state values while typing, multiline switch, blur by page press', async () => {
  assert.equal(await render({ id: 'i1', elements: [input(), input({ id: 'notes', y: 120, width: 300, height: 80, multiline: true, placeholder: '' })] }), null);
  await events();
  assert.deepEqual(await fieldState('name'), {
    tag: 'INPUT', value: '', start: 0, end: 0, active: false, rect: [100, 40, 200, 40], clip: 'none', opacity: '0', pointer: 'none',
  });
  assert.equal((await fieldState('notes')).tag, 'TEXTAREA');
  assert.equal(await call(() => window.__cfx.renderer().findElementByLabel('name-placeholder').visible), true);

  await page.mouse.click(200, 60);
  await page.keyboard.type('Hello');
  // under load the last change can land a task after the key
  await page.waitForFunction(() => window.__cfx.events.some(([n, d]) => n === 'change' && d._event?.value === 'Hello'), null, { timeout: 3000 }).catch(() => {});
  const typed = await inputEvents();
  assert.deepEqual(typed[0], ['focus', { _event: { id: 'name', value: '', selectionStart: 0, selectionEnd: 0, composing: false } }]);
  assert.deepEqual(typed.at(-1), ['change', { _event: { id: 'name', value: 'Hello', selectionStart: 5, selectionEnd: 5, composing: false }, field: 'name' }]);
  assert.equal(named(typed, 'change').length, 5);
  assert.equal(await lineText('name-text-line-0'), 'Hello');
  assert.equal(await call(() => window.__cfx.renderer().findElementByLabel('name-placeholder').visible), false);

  // the state keeps sending its older value while the user types: the typed text stays
  await render({ id: 'i2', elements: [input({ placeholder: 'Name?' }), input({ id: 'notes', y: 120, width: 300, height: 80, multiline: true, placeholder: '' })] });
  assert.deepEqual([await lineText('name-text-line-0'), (await fieldState('name')).value], ['Hello', 'Hello']);

  // selection: keyboard, then a click at the end and a Shift-click at the start
  await page.keyboard.press('Shift+Home');
  await frame();
  const tint = await pixel(118, 60);
  assert.ok(tint[2] - tint[0] > 20, `selection tint ${tint}`);
  await page.mouse.click(295, 60);
  assert.deepEqual(await settledField('name', (f) => [f.start, f.end], [5, 5]), [5, 5]);
  await page.keyboard.down('Shift');
  await page.mouse.click(105, 60);
  await page.keyboard.up('Shift');
  assert.deepEqual(await settledField('name', (f) => [f.start, f.end, f.active], [0, 5, true]), [0, 5, true]);
  await page.mouse.click(105, 60);
  assert.deepEqual(await settledField('name', (f) => [f.start, f.end], [0, 0]), [0, 0]);
  // dragging across the text selects from the press to the pointer
  await page.mouse.move(295, 60);
  await page.mouse.down();
  await page.mouse.move(200, 60, { steps: 2 });
  await page.mouse.move(105, 60, { steps: 2 });
  await page.mouse.up();
  assert.deepEqual(await settledField('name', (f) => [f.start, f.end], [0, 5]), [0, 5]);
  await page.keyboard.press('End');
  assert.deepEqual(await settledField('name', (f) => [f.start, f.end], [5, 5]), [5, 5]);
  await page.keyboard.press('Enter');
  assert.deepEqual(named(await inputEventsAfter('submit'), 'submit', 'focus', 'blur'), [['submit', { _event: { id: 'name', value: 'Hello', selectionStart: 5, selectionEnd: 5, composing: false }, sent: true }]]);
  // a caret moved in the same task as the Enter press: the submit carries the new place
  await call(() => { const f = window.__cfx.field('name'); f.setSelectionRange(2, 2); f.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })); });
  assert.deepEqual(named(await inputEventsAfter('submit'), 'submit').map(([, d]) => [d._event.selectionStart, d._event.selectionEnd]), [[2, 2]]);

  // multi-line: Enter breaks the line, Ctrl+Enter submits; moving from field to field blurs the first
  await page.mouse.click(200, 160);
  await page.keyboard.type('ab');
  await page.keyboard.press('Enter');
  await page.keyboard.type('c');
  await page.keyboard.press('Control+Enter');
  const notes = await inputEventsAfter('blur', 'submit');
  assert.deepEqual(named(notes, 'blur').map(([, d]) => d._event.id), ['name']);
  assert.deepEqual(named(notes, 'submit').map(([, d]) => d._event.value), ['ab\nc']);
  assert.deepEqual([await lineText('notes-text-line-0'), await lineText('notes-text-line-1')], ['ab', 'c']);

  // switching `multiline` on a focused field keeps focus and selection
  await page.mouse.click(295, 60);
  await page.keyboard.press('Shift+ArrowLeft');
  await page.keyboard.press('Shift+ArrowLeft');
  assert.deepEqual(named(await inputEventsAfter('focus', 'blur'), 'focus', 'blur').map(([name, d]) => [name, d._event.id]), [['focus', 'name'], ['blur', 'notes']], 'the blur is reported after the task');
  await render({ id: 'i3', elements: [input({ multiline: true }), input({ id: 'notes', y: 120, width: 300, height: 80, multiline: true, placeholder: '' })] });
  await page.waitForFunction(() => window.__cfx.field('name').tagName === 'TEXTAREA' && document.activeElement === window.__cfx.field('name'));
  assert.deepEqual(await settledField('name', (f) => [f.tag, f.value, f.start, f.end, f.active], ['TEXTAREA', 'Hello', 3, 5, true]), ['TEXTAREA', 'Hello', 3, 5, true]);
  assert.deepEqual(named(await inputEvents(), 'focus', 'blur'), [], 'no focus or blur for the swap');

  // a press elsewhere on the page leaves the field
  await page.mouse.click(600, 450);
  await page.waitForFunction(() => document.activeElement !== window.__cfx.field('name'));
  assert.deepEqual(named(await inputEventsAfter('blur'), 'blur').map(([, d]) => d._event.id), ['name']);
  await render({ id: 'i4', elements: [] });
  assert.deepEqual(await call(() => [document.querySelectorAll('[data-quill-graphics-input-id]').length, document.querySelectorAll('[data-quill-graphics-input-bridge]').length]), [0, 0]);
  await events();
});

test('input: IME composition through CDP, the missing bridge message', async () => {
  await render({ id: 'c1', elements: [input({ value: 'Hi' })] });
  await page.mouse.click(295, 60);
  await events();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.imeSetComposition', { text: 'にほ', selectionStart: 2, selectionEnd: 2 });
  await call(() => new Promise((resolve) => setTimeout(resolve, 20)));
  // the state resends its value during the composition: the composition is not disturbed
  await render({ id: 'c2', elements: [input({ value: 'Hi', placeholder: 'x' })] });
  await cdp.send('Input.imeSetComposition', { text: 'にほん', selectionStart: 3, selectionEnd: 3 });
  await cdp.send('Input.insertText', { text: '日本' });
  await call(() => new Promise((resolve) => setTimeout(resolve, 20)));
  const composed = await inputEvents();
  const kinds = composed.map(([name]) => name);
  assert.equal(kinds[0], 'compositionStart');
  assert.ok(kinds.includes('compositionUpdate'));
  assert.deepEqual(named(composed, 'compositionEnd'), [['compositionEnd', { _event: { id: 'name', value: 'Hi日本', selectionStart: 4, selectionEnd: 4, composing: false } }]]);
  assert.ok(named(composed, 'compositionUpdate').every(([, d]) => d._event.composing === true));
  assert.equal(await lineText('name-text-line-0'), 'Hi日本');
  await cdp.detach();

  // a field running off the stage is clipped at the canvas edge; a disabled one takes no focus
  await render({ id: 'c3', elements: [input({ id: 'edge', x: 560, y: 300, width: 200, height: 30 }), input({ id: 'off', y: 200, disabled: true, value: 'no' })] });
  assert.deepEqual(await fieldState('edge').then((f) => [f.rect, f.clip]), [[560, 300, 200, 30], 'inset(0px 120px 0px 0px)']);
  await page.mouse.click(200, 220);
  assert.deepEqual(await fieldState('off').then((f) => [f.active, f.value]), [false, 'no']);
  assert.equal(await call(() => window.__cfx.renderer().findElementByLabel('off').cursor), 'default');
  assert.deepEqual(named(await inputEvents(), 'focus'), []);

  assert.equal(await call(() => {
    try {
      window.__cfx.inputPlugin.add({ app: {}, parent: null, element: { id: 'x' } });
      return null;
    } catch (error) { return error.message; }
  }), 'Input plugin requires app.inputDomBridge to be initialized');
  await render({ id: 'c4', elements: [] });
  await events();
});

test('input inside a half-scrolled container is clipped on the page like on the canvas', async (t) => {
  if (!(await call(() => window.__cfx.hasContainer))) {
    // written against the container element's render-state form; runs once that element is registered
    t.skip('the container element is not registered in this build');
    return;
  }
  const filler = (id, height) => ({ id, type: 'rect', x: 0, y: 0, width: 200, height, fill: 'red' });
  const box = {
    id: 'box', type: 'container', x: 350, y: 200, width: 200, height: 80, scroll: true, direction: 'vertical',
    children: [filler('top', 100), input({ id: 'deep', x: 0, y: 0, width: 200, height: 40 }), filler('bottom', 60)],
  };
  await render({ id: 'h1', elements: [box] });
  await page.mouse.move(450, 240);
  await page.mouse.wheel(0, 40);
  await call(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await frame();
  // the field now lies at 260..300 on the page, of which the viewport (200..280) shows the upper half
  assert.deepEqual((await fieldState('deep')).rect, [350, 260, 200, 40]);
  assert.equal((await fieldState('deep')).clip, 'inset(0px 0px 20px)');
  assert.deepEqual([await pixel(450, 265), await pixel(450, 278)], [WHITE, WHITE]);
  assert.notDeepEqual(await pixel(450, 282), WHITE);
  await render({ id: 'h2', elements: [] });
  await events();
});
