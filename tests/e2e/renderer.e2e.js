// The renderer on PixiJS 8 in headless Chromium (software WebGL): element
// differences, completion notices, manual playback, assets, looks and drags,
// checked through the page's own pixels and events. One browser, one page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './lib/browser.js';
import { buildFixturePages } from './lib/fixtures.js';
import { goldenDifference } from './lib/goldens.js';
import { PNG } from 'pngjs';

let browser;
let pages;
let page;

const RED = [255, 0, 0, 255];
const BLUE = [0, 0, 255, 255];
const GREEN = [0, 255, 0, 255];
const BLACK = [0, 0, 0, 255];

const rect = (id, fill, over = {}) => ({ id, type: 'rect', x: 0, y: 0, width: 100, height: 100, fill, ...over });
const call = (fn, arg) => page.evaluate(fn, arg);
const events = () => call(() => window.__rfx.events.splice(0));
const pixel = (x, y) => call(([px, py]) => window.__rfx.pixel(px, py), [x, y]);
const render = (state) => call((s) => window.__rfx.render(s), state);
// The page runs the renderer in debug mode: frames advance (and draw) on request only.
const frame = () => call(() => window.__rfx.frame(16));

before(async () => {
  pages = await buildFixturePages({ renderer: 'tests/e2e/fixtures/renderer/page.js' }, { sourcemap: false });
  browser = await launchBrowser({ viewport: { width: 640, height: 360 } });
  page = await browser.newPage();
  await page.goto(pages.url('renderer'));
  await page.waitForFunction(() => window.__ready === true);
  await call(() => window.__rfx.create());
});

after(async () => {
  await browser?.close();
  await pages?.close();
});

test('differences by id, z order, completion notices and refused states', async () => {
  assert.equal(await render({ id: 'r1', elements: [rect('a', 'red'), rect('b', 'blue', { x: 50 })] }), null);
  assert.deepEqual(await events(), [['renderComplete', { id: 'r1', aborted: false }]]);
  assert.deepEqual(await pixel(25, 50), RED);
  assert.deepEqual(await pixel(75, 50), BLUE, 'later entries draw above');
  assert.deepEqual(await pixel(300, 300), BLACK, 'background');
  // the same state again: drawn once more, no second notice
  assert.equal(await render({ id: 'r1', elements: [rect('a', 'red'), rect('b', 'blue', { x: 50 })] }), null);
  assert.deepEqual(await events(), []);
  // swapping only reorders
  const before = await call(() => window.__rfx.renderer().findElementByLabel('a').uid);
  assert.equal(await render({ id: 'r2', elements: [rect('b', 'blue', { x: 50 }), rect('a', 'red')] }), null);
  assert.deepEqual(await pixel(75, 50), RED);
  assert.equal(await call(() => window.__rfx.renderer().findElementByLabel('a').uid), before, 'same display object');
  // a refused state changes nothing and the next render compares with the last drawn one
  assert.equal(await render(null), 'Input error: render state must be an object.');
  assert.equal(await render({ elements: [rect('c', 'red', { width: '10', id: undefined })] }), 'Input Error: Width or height is missing');
  assert.deepEqual(await pixel(75, 50), RED);
  assert.deepEqual(await events(), [['renderComplete', { id: 'r2', aborted: false }]]);
  // borders are rounded; transparent fills draw nothing
  assert.equal(await render({ id: 'r3', elements: [rect('t', 'transparent', { x: 200, border: { width: 2.6, color: 'lime' } }), rect('s', { type: 'solid', color: '' }, { x: 400 })] }), null);
  assert.deepEqual([await pixel(202, 50), await pixel(203, 50), await pixel(250, 50), await pixel(450, 50)], [GREEN, BLACK, BLACK, BLACK]);
  assert.equal(await call(() => window.__rfx.renderer().findElementByLabel('a')), null, 'deleted');
  await render({ id: 'clear' });
  await events();
});

test('looking elements up by label answers as the containers themselves do', async () => {
  for (const seed of [1, 7, 2024]) {
    assert.deepEqual(await call((s) => window.__rfx.childIndexMismatches(s, 400), seed), [], `seed ${seed}`);
  }
});

test('update animations: manual playback at a set time, completion when they end', async () => {
  await call(() => { window.__rfx.renderer().setAnimationPlaybackMode('manual'); window.__rfx.renderer().setAnimationTime(300); });
  const animation = { id: 'slide', targetId: 'm', type: 'update', tween: { x: { initialValue: 0, keyframes: [{ value: 200, duration: 1000 }] } } };
  assert.equal(await render({ id: 'anim', elements: [rect('m', 'red', { x: 200 })], animations: [animation] }), null);
  assert.equal(await call(() => window.__rfx.renderer().findElementByLabel('m').x), 60);
  assert.deepEqual(await pixel(100, 50), RED);
  assert.deepEqual(await pixel(170, 50), BLACK);
  assert.deepEqual(await events(), [], 'the render waits for its animation');
  await call(() => window.__rfx.renderer().setAnimationTime(1000));
  assert.deepEqual(await events(), [['renderComplete', { id: 'anim', aborted: false }]]);
  assert.deepEqual(await pixel(250, 50), RED);
  // a new render while an animation runs aborts the old notice
  await call(() => window.__rfx.renderer().setAnimationTime(0));
  await render({ id: 'a2', elements: [rect('m', 'red', { x: 10 })], animations: [{ ...animation, id: 'again' }] });
  await render({ id: 'a3', elements: [rect('m', 'red', { x: 20 })] });
  assert.deepEqual(await events(), [['renderComplete', { id: 'a2', aborted: true }], ['renderComplete', { id: 'a3', aborted: false }]]);
  assert.equal(await call(() => window.__rfx.renderer().findElementByLabel('m').x), 20, 'cancelled animation jumped to its target');
  assert.equal(await call(() => { try { window.__rfx.renderer().setAnimationTime('abc'); } catch (e) { return e.message; } }), 'Animation time must be a finite number.');
  assert.equal(await call(() => { try { window.__rfx.renderer().setAnimationPlaybackMode('slow'); } catch (e) { return e.message; } }), 'Invalid animation playback mode "slow". Expected "auto" or "manual".');
  await call(() => window.__rfx.renderer().setAnimationPlaybackMode('auto'));
  await render({ id: 'clear2' });
  await events();
});

test('assets: textures from bytes and URLs; sprite looks follow the pointer', async () => {
  const loaded = await call(async () => {
    const r = window.__rfx.renderer();
    const list = await r.loadAssets({
      base: { type: 'image/png', buffer: await window.__rfx.pngBytes('#00ff00'), source: 'buffer' },
      over: { type: 'image/png', url: await window.__rfx.pngDataUrl('#0000ff'), source: 'url' },
      down: { type: 'image/png', buffer: await window.__rfx.pngBytes('#ff0000'), source: 'buffer' },
    });
    let missing = null;
    try { await r.loadAssets(); } catch (e) { missing = e.message; }
    return [list.length, missing];
  });
  assert.deepEqual(loaded, [3, 'assetBufferMap is required']);
  const button = { id: 'btn', type: 'sprite', src: 'base', x: 300, y: 100, width: 80, height: 40, hover: { src: 'over', payload: { a: 1 } }, click: { src: 'down', payload: { go: 'next' } } };
  assert.equal(await render({ id: 'sprites', elements: [button, { ...button, id: 'plain', src: 'nothing', x: 0, hover: undefined, click: undefined }] }), null);
  assert.deepEqual(await pixel(340, 120), GREEN);
  assert.deepEqual(await pixel(40, 120), BLACK, 'unknown keys draw an empty texture');
  await page.mouse.move(340, 120);
  await frame();
  assert.deepEqual(await pixel(340, 120), BLUE);
  await page.mouse.down();
  await frame();
  assert.deepEqual(await pixel(340, 120), RED, 'the press look wins over the hover look');
  await page.mouse.up();
  await frame();
  assert.deepEqual(await pixel(340, 120), BLUE);
  await page.mouse.move(600, 300);
  await frame();
  assert.deepEqual(await pixel(340, 120), GREEN);
  const raised = (await events()).filter(([name]) => name !== 'renderComplete');
  assert.deepEqual(raised, [['hover', { _event: { id: 'btn' }, a: 1 }], ['click', { _event: { id: 'btn' }, go: 'next' }]]);
  await render({ id: 'clear3' });
  await events();
});

test('assets: a texture handed to the GPU ahead is not uploaded by the frame that first shows it; translucent images blend once', async () => {
  // the warm-up's own sprite and shape are drawn over at once: the canvas shows the stage
  await render({ id: 'warm', elements: [rect('w', 'red', { width: 8, height: 8 })] });
  await call(() => window.__rfx.renderer().warmUp());
  assert.deepEqual([await pixel(1, 1), await pixel(20, 20)], [RED, BLACK]);
  const uploads = await call(async () => {
    const r = window.__rfx.renderer();
    await r.loadAssets({
      ahead: { type: 'image/png', buffer: await window.__rfx.pngBytes('rgba(255, 0, 0, 0.5)'), source: 'buffer' },
      late: { type: 'image/png', buffer: await window.__rfx.pngBytes('rgba(0, 0, 255, 0.5)'), source: 'buffer' },
    });
    const gl = r.canvas.getContext('webgl2') ?? r.canvas.getContext('webgl');
    let count = 0;
    const originals = ['texImage2D', 'texSubImage2D'].map((name) => [name, gl[name]]);
    // image uploads only: PixiJS also uploads its own 1 x 1 textures from arrays when a batch first needs them
    for (const [name, f] of originals) {
      gl[name] = function counted(...args) {
        if (args.at(-1) instanceof ImageBitmap) count += 1;
        return f.apply(this, args);
      };
    }
    const sprite = (id, src, x) => ({ id, type: 'sprite', src, x, y: 200, width: 80, height: 80 });
    try {
      r.uploadTextures(['ahead', 'not-loaded']);
      const ahead = count;
      window.__rfx.render({ id: 'up1', elements: [sprite('a', 'ahead', 100)] });
      const shownAhead = count - ahead;
      window.__rfx.render({ id: 'up2', elements: [sprite('a', 'ahead', 100), sprite('b', 'late', 300)] });
      return { ahead, shownAhead, shownLate: count - ahead - shownAhead };
    } finally {
      for (const [name, f] of originals) gl[name] = f;
    }
  });
  assert.ok(uploads.ahead > 0, 'uploaded when asked');
  assert.equal(uploads.shownAhead, 0, 'the frame showing it uploads nothing');
  assert.ok(uploads.shownLate > 0, 'a texture not handed over ahead is uploaded by its first frame');
  // half-transparent colours over the black stage: premultiplied once, not twice nor never
  const near = (got, want) => got.every((v, i) => Math.abs(v - want[i]) <= 3);
  const [red, blue] = [await pixel(140, 240), await pixel(340, 240)];
  assert.ok(near(red, [128, 0, 0, 255]), `red at half alpha: ${red}`);
  assert.ok(near(blue, [0, 0, 128, 255]), `blue at half alpha: ${blue}`);
  await render({ id: 'clear-up' });
  await events();
});

test('a run of more textures than a batch holds is drawn in several batches, each sprite with its own picture', async () => {
  // eleven textures in one run (the stage's background shape has its own): more than one batch of eight
  const colors = Array.from({ length: 10 }, (_, i) => [i * 25, 255 - i * 25, (i * 97) % 256]);
  const draws = await call(async (list) => {
    const r = window.__rfx.renderer();
    const map = {};
    for (const [i, [red, green, blue]] of list.entries()) {
      map[`batch-${i}`] = { type: 'image/png', buffer: await window.__rfx.pngBytes(`rgb(${red}, ${green}, ${blue})`), source: 'buffer' };
    }
    await r.loadAssets(map);
    const gl = r.canvas.getContext('webgl2') ?? r.canvas.getContext('webgl');
    const drawElements = gl.drawElements;
    let count = 0;
    gl.drawElements = function counted(...args) {
      count += 1;
      return drawElements.apply(this, args);
    };
    try {
      window.__rfx.render({ id: 'batches', elements: list.map((_, i) => ({ id: `s${i}`, type: 'sprite', src: `batch-${i}`, x: i * 40, y: 20, width: 30, height: 30 })) });
    } finally {
      gl.drawElements = drawElements;
    }
    return count;
  }, colors);
  assert.ok(draws >= 2, `drawn in ${draws} batch(es)`);
  for (const [i, color] of colors.entries()) assert.deepEqual(await pixel(i * 40 + 15, 35), [...color, 255], `sprite ${i}`);
  await render({ id: 'clear-batches' });
  await events();
});

test('rect drags report start, stage-coordinate moves and end', async () => {
  const drag = { start: { payload: { step: 'start' } }, move: { payload: {} }, end: {} };
  await render({ id: 'drag', elements: [rect('handle', 'red', { x: 100, y: 100, anchorX: 0.5, anchorY: 0.5, drag })] });
  await page.mouse.move(300, 300);
  await page.mouse.move(100, 100);
  await page.mouse.down();
  await page.mouse.move(140, 120);
  await page.mouse.move(400, 300);
  await page.mouse.up();
  await page.mouse.move(420, 310);
  const raised = (await events()).filter(([name]) => name !== 'renderComplete');
  assert.deepEqual(raised, [
    ['dragStart', { _event: { id: 'handle' }, step: 'start' }],
    ['dragMove', { _event: { id: 'handle', x: 140, y: 120 } }],
    ['dragMove', { _event: { id: 'handle', x: 400, y: 300 } }],
    ['dragEnd', { _event: { id: 'handle' } }],
  ]);
});

test('videos: completion waits for the end of a non-looping video; load failures and time-outs', async () => {
  await page.route('**/stalled.webm', () => {}); // never answered
  const result = await call(async () => {
    const r = window.__rfx.renderer();
    // long enough that a busy machine still looks before the non-looping clip ends
    const bytes = await window.__rfx.webmBytes('#ff0000', 1500);
    await r.loadAssets({ clip: { type: 'video/webm', buffer: bytes, source: 'buffer' }, loop: { type: 'video/webm', buffer: bytes.slice(0), source: 'buffer' } });
    const fail = async (map) => { try { await r.loadAssets(map); return null; } catch (e) { return e.message; } };
    const bad = await fail({ bad: { type: 'video/webm', buffer: new Uint8Array([1, 2, 3]).buffer, source: 'buffer' } });
    const started = performance.now();
    const stalled = await fail({ stalled: { type: 'video/webm', url: `${location.origin}/stalled.webm`, source: 'url' } });
    return { bad, stalled, waited: performance.now() - started };
  });
  assert.match(result.bad, /^Failed to load video asset "bad" \(.*networkState=\d+, readyState=\d+.*\)\.$/);
  assert.equal(result.stalled, 'Timed out loading video asset "stalled".');
  assert.ok(result.waited >= 4900, `waited ${result.waited} ms`);
  await events();
  const video = { id: 'v', type: 'video', src: 'loop', x: 0, y: 0, width: 64, height: 64, loop: true, volume: 150 };
  await render({ id: 'looping', elements: [video] });
  assert.deepEqual(await events(), [['renderComplete', { id: 'looping', aborted: false }]]);
  assert.equal(await call(() => window.__rfx.renderer().findElementByLabel('v').texture.source.resource.volume), 1);
  // handed over and looked at in one page turn, so the look does not wait on the test's round trips
  const heldAtOnce = await call(async (s) => {
    await window.__rfx.render(s);
    return window.__rfx.events.splice(0);
  }, { id: 'once', elements: [{ ...video, src: 'clip', loop: false }] });
  assert.deepEqual(heldAtOnce, [], 'held until the video ends');
  await page.waitForFunction(() => window.__rfx.events.some(([, d]) => d?.id === 'once'), null, { timeout: 10_000 });
  assert.deepEqual(await events(), [['renderComplete', { id: 'once', aborted: false }]]);
  await render({ id: 'clear4' });
  await events();
});

test('blur: horizontal only, and forced at zero strength for an animated blurY', async () => {
  const sprite = { id: 'soft', type: 'sprite', src: 'base', x: 100, y: 200, width: 40, height: 40, blur: { x: 8, y: 0 } };
  await render({ id: 'blur', elements: [sprite] });
  const [left, above, inside] = [await pixel(96, 220), await pixel(120, 196), await pixel(120, 220)];
  assert.ok(left[1] > 10 && left[1] < 250, `left edge spreads: ${left}`);
  assert.deepEqual(above, BLACK, 'no vertical blur');
  assert.ok(inside[1] > 200, `${inside}`);
  await call(() => { window.__rfx.renderer().setAnimationPlaybackMode('manual'); window.__rfx.renderer().setAnimationTime(1000); });
  const animation = { id: 'focus', targetId: 'sharp', type: 'update', tween: { blurY: { keyframes: [{ value: 8, duration: 1000 }] } } };
  await render({ id: 'blur2', elements: [{ ...sprite, id: 'sharp', blur: undefined }], animations: [animation] });
  const below = await pixel(120, 244);
  assert.ok(below[1] > 10 && below[1] < 250, `bottom edge spreads: ${below}`);
  assert.deepEqual(await pixel(96, 220), BLACK, 'no horizontal blur');
  await call(() => window.__rfx.renderer().setAnimationPlaybackMode('auto'));
  await render({ id: 'clear5' });
  await events();
});

test('shader filters: uniforms under their symbols, progress driven by an animation, reuse while unchanged', async () => {
  const tint = {
    type: 'shader', id: 'tint', uniforms: { boost: 1 },
    source: {
      webgl: {
        fragment: `in vec2 vTextureCoord;
out vec4 finalColor;
uniform sampler2D uTexture;
uniform float uProgress;
uniform float uBoost;
void main() { vec4 c = texture(uTexture, vTextureCoord); finalColor = vec4(uProgress * uBoost, c.g, 0.0, 1.0) * c.a; }`,
      },
      webgpu: { source: '@vertex fn mainVertex() {} @fragment fn mainFragment() {}' },
    },
  };
  const box = rect('fx', 'lime', { x: 300, y: 200, width: 60, height: 60, filters: [tint] });
  await call(() => { window.__rfx.renderer().setAnimationPlaybackMode('manual'); window.__rfx.renderer().setAnimationTime(500); });
  const animation = { id: 'glow', targetId: 'fx', type: 'update', tween: { uProgress: { initialValue: 0, keyframes: [{ value: 1, duration: 1000 }] } } };
  assert.equal(await render({ id: 'fx1', elements: [box], animations: [animation] }), null);
  const half = await pixel(330, 230);
  assert.ok(Math.abs(half[0] - 128) <= 2 && half[1] === 255, `half progress: ${half}`);
  await call(() => window.__rfx.renderer().setAnimationTime(1000));
  assert.deepEqual(await pixel(330, 230), [255, 255, 0, 255]);
  const same = await call(() => { const o = window.__rfx.renderer().findElementByLabel('fx'); window.__filter = o.filters[0]; return o.uProgress; });
  assert.equal(same, 1);
  // a later render without the animation keeps the filter objects and resets the progress
  assert.equal(await render({ id: 'fx2', elements: [box] }), null);
  assert.deepEqual(await call(() => { const o = window.__rfx.renderer().findElementByLabel('fx'); return [o.filters[0] === window.__filter, o.uProgress]; }), [true, 0]);
  assert.deepEqual(await pixel(330, 230), [0, 255, 0, 255]);
  await call(() => window.__rfx.renderer().setAnimationPlaybackMode('auto'));
  await render({ id: 'clear6' });
  await events();
});

// Where pixels are the behaviour, a region of the stage is compared with a
// golden PNG (Chromium's software WebGL draws the same pixels every launch).
// QZ_UPDATE_GOLDENS=1 rewrites them.
test('goldens: gradient rect, bordered rect, blurred sprite', async () => {
  const W = 160;
  const H = 120;
  const scenes = {
    'gradient-rect': [rect('g', {
      type: 'linear-gradient', coordinateSpace: 'global', start: { x: 20, y: 0 }, end: { x: 140, y: 0 },
      stops: [{ offset: 1, color: '#0000ff' }, { offset: 0, color: '#ff0000' }],
    }, { x: 80, y: 60, width: 80, height: 120, anchorX: 0.5, anchorY: 0.5, rotation: 90 })],
    'bordered-rect': [rect('b', '#2040c0', { x: 30, y: 20, width: 100, height: 80, border: { width: 5.5, color: '#ffffff', alpha: 0.5 } })],
    'blurred-sprite': [{ id: 's', type: 'sprite', src: 'gold', x: 50, y: 30, width: 60, height: 60, blur: { x: 6, y: 3, quality: 2, kernelSize: 9 } }],
  };
  await call(async () => window.__rfx.renderer().loadAssets({ gold: { type: 'image/png', buffer: await window.__rfx.pngBytes('#ff0000'), source: 'buffer' } }));
  const failures = [];
  for (const [name, elements] of Object.entries(scenes)) {
    await render({ id: name, elements });
    const differing = goldenDifference(name, await call(([w, h]) => window.__rfx.region(0, 0, w, h), [W, H]), W, H);
    if (differing > W * H * 0.002) failures.push(`${name}: ${differing} pixels differ`);
  }
  assert.deepEqual(failures, []);
  await render({ id: 'clear7' });
  await events();
});

test('stage operations: snapshots, background colour, cursor styles, fonts that fail to load', async () => {
  const result = await call(async () => {
    const r = window.__rfx.renderer();
    const shot = await r.extractBase64();
    let missing = null;
    try { r.extractBase64('nope'); } catch (e) { missing = e.message; }
    r.updatedBackgroundColor('#ffffff');
    const white = window.__rfx.pixel(600, 340);
    r.updatedBackgroundColor('#000000');
    window.__rfx.render({ id: 'cur', global: { cursorStyles: { default: 'crosshair', hover: 'grab' } } });
    const styles = r.canvas.style.cursor;
    window.__rfx.render({ id: 'cur2' });
    const logged = [];
    const error = console.error;
    console.error = (...args) => logged.push(String(args[0]));
    const fonts = await r.loadAssets({ Broken: { type: 'application/x-font-otf', buffer: new Uint8Array([1, 2, 3]).buffer, source: 'buffer' } });
    console.error = error;
    return { prefix: shot.slice(0, 22), missing, white, styles, fonts: fonts.length, logged };
  });
  assert.deepEqual(result, {
    prefix: 'data:image/png;base64,', missing: "Element with label 'nope' not found", white: [255, 255, 255, 255],
    styles: 'crosshair', fonts: 0, logged: ['Failed to load font Broken:'],
  });
  await events();
});

test('wheel scrolling: one event per wheel, for the topmost element', async () => {
  const scrolls = { scrollUp: { payload: { dir: 'up' } }, scrollDown: { payload: { dir: 'down' } } };
  await call(async () => window.__rfx.renderer().loadAssets({ gold: { type: 'image/png', buffer: await window.__rfx.pngBytes('#ff0000'), source: 'buffer' } }));
  await render({
    id: 'wheel',
    elements: [
      rect('list', 'red', { x: 100, y: 100, width: 200, height: 100, ...scrolls }),
      { id: 'thumb', type: 'sprite', src: 'gold', x: 250, y: 120, width: 40, height: 40, scrollDown: { payload: { dir: 'thumb' } } },
    ],
  });
  await events();
  await page.mouse.move(150, 150);
  await page.mouse.wheel(0, -100);
  await page.mouse.wheel(0, 100);
  await page.mouse.move(270, 140);
  await page.mouse.wheel(0, 100);
  await page.mouse.wheel(0, -100); // the sprite has no scrollUp: nothing, and the rect below does not answer
  await page.waitForTimeout(50);
  assert.deepEqual(await events(), [
    ['scrollUp', { _event: { id: 'list' }, dir: 'up' }],
    ['scrollDown', { _event: { id: 'list' }, dir: 'down' }],
    ['scrollDown', { _event: { id: 'thumb' }, dir: 'thumb' }],
  ]);
  await render({ id: 'clear8' });
  await events();
});

test('radial gradients, audio from URLs, and the automatic ticker driving animations', async () => {
  await render({ id: 'radial', elements: [rect('r', { type: 'radial-gradient', innerCenter: { x: 0.5, y: 0.5 }, innerRadius: 0, outerCenter: { x: 0.5, y: 0.5 }, outerRadius: 0.5, stops: [{ offset: 1, color: '#0000ff' }, { offset: 0, color: '#ff0000' }] }, { x: 100, y: 100, width: 100, height: 100 })] });
  const [centre, edge, mid] = [await pixel(150, 150), await pixel(150, 101), await pixel(150, 125)];
  assert.ok(centre[0] > 240 && centre[2] < 15, `red at the centre: ${centre}`);
  assert.ok(edge[2] > 240 && edge[0] < 15, `blue at the edge: ${edge}`);
  assert.ok(Math.abs(mid[0] - mid[2]) < 40, `half way in between: ${mid}`);
  await render({ id: 'clear-radial' });
  await events();

  // a WAV from a blob: URL decodes once; a second call gets the same buffer
  const audio = await call(async () => {
    const rate = 8000;
    const samples = 800;
    const view = new DataView(new ArrayBuffer(44 + samples * 2));
    const text = (at, s) => [...s].forEach((ch, i) => view.setUint8(at + i, ch.charCodeAt(0)));
    text(0, 'RIFF'); view.setUint32(4, 36 + samples * 2, true); text(8, 'WAVEfmt ');
    view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, 1, true);
    view.setUint32(24, rate, true); view.setUint32(28, rate * 2, true); view.setUint16(32, 2, true); view.setUint16(34, 16, true);
    text(36, 'data'); view.setUint32(40, samples * 2, true);
    const url = URL.createObjectURL(new Blob([view.buffer], { type: 'audio/wav' }));
    const r = window.__rfx.renderer();
    const [first] = await r.loadAudioAssets([url]);
    const [again] = await r.loadAudioAssets([url]);
    return { duration: first.duration, same: first === again, none: (await r.loadAudioAssets()).length };
  });
  assert.deepEqual(audio, { duration: 0.1, same: true, none: 0 });

  // without debug the application's ticker advances animations by itself
  await call(() => window.__rfx.create({ debug: false }));
  try {
    const slide = { id: 'auto', targetId: 't', type: 'update', tween: { x: { initialValue: 0, keyframes: [{ value: 100, duration: 200 }] } } };
    await render({ id: 'ticker', elements: [rect('t', 'red', { x: 100 })], animations: [slide] });
    await page.waitForFunction(() => window.__rfx.events.some(([name, d]) => name === 'renderComplete' && d.id === 'ticker'), null, { timeout: 10000 });
    assert.deepEqual(await events(), [['renderComplete', { id: 'ticker', aborted: false }]]);
    assert.equal(await call(() => window.__rfx.renderer().findElementByLabel('t').x), 100);
  } finally {
    await call(() => window.__rfx.create());
  }
});

test('automatic playback draws when the stage changed and while something moves, never while idle', async () => {
  // the stage as a player sees it: screen pixels, not the preserved buffer (there is none without debug)
  const shown = async (x, y) => {
    const { data } = PNG.sync.read(await page.screenshot({ clip: { x, y, width: 1, height: 1 }, type: 'png' }));
    return [...data.subarray(0, 4)];
  };
  const frames = (n) => call((k) => new Promise((resolve) => {
    let i = 0;
    const step = () => { i += 1; if (i >= k) resolve(); else requestAnimationFrame(step); };
    requestAnimationFrame(step);
  }), n);
  const draws = () => call(() => window.__rfx.draws());
  // draws over `n` frames after a change
  const drawnOver = async (n, change) => {
    await frames(2);
    const before = await draws();
    await change?.();
    await frames(n);
    return (await draws()) - before;
  };
  await page.mouse.move(600, 300);
  await call(() => window.__rfx.create({ debug: false }));
  try {
    await call(() => window.__rfx.countDraws());
    assert.equal(await drawnOver(20), 0, 'an idle stage');
    const loaded = await drawnOver(3, () => call(async () => {
      await window.__rfx.renderer().loadAssets({
        idleBase: { type: 'image/png', buffer: await window.__rfx.pngBytes('#00ff00'), source: 'buffer' },
        idleOver: { type: 'image/png', buffer: await window.__rfx.pngBytes('#0000ff'), source: 'buffer' },
      });
    }));
    assert.equal(loaded, 0, 'a finished load alone changes no pixel');
    const button = { id: 'idle-btn', type: 'sprite', src: 'idleBase', x: 300, y: 100, width: 80, height: 40, hover: { src: 'idleOver' } };
    assert.equal(await drawnOver(20, () => render({ id: 'idle', elements: [button] })), 1, 'the state that shows it: drawn once');
    assert.deepEqual(await shown(340, 120), GREEN);
    // a hover look changes the scene graph from a pointer handler: drawn without a render
    assert.equal(await drawnOver(20, () => page.mouse.move(340, 120)), 1, 'the hover look');
    assert.deepEqual(await shown(340, 120), BLUE);
    assert.equal(await drawnOver(20), 0, 'idle under a resting pointer');
    assert.equal(await drawnOver(20, () => page.mouse.move(600, 300)), 1, 'the pointer left');
    assert.deepEqual(await shown(340, 120), GREEN);
    // an animation draws each frame it moves, then nothing
    const slide = { id: 'slide-idle', targetId: 'idle-btn', type: 'update', tween: { x: { initialValue: 0, keyframes: [{ value: 300, duration: 400 }] } } };
    const moving = await drawnOver(0, async () => {
      await render({ id: 'sliding', elements: [button], animations: [slide] });
      await page.waitForFunction(() => window.__rfx.events.some(([name, d]) => name === 'renderComplete' && d.id === 'sliding'), null, { timeout: 10000 });
    });
    assert.ok(moving >= 5, `drawn on the animation's frames: ${moving}`);
    assert.deepEqual(await shown(340, 120), GREEN, 'at its end');
    assert.equal(await drawnOver(20), 0, 'nothing after the animation ended');
    // a resize of the canvas
    assert.ok(await drawnOver(5, () => call(() => { window.__rfx.renderer().canvas.style.width = '320px'; })) >= 1, 'a resize');
    assert.equal(await drawnOver(20), 0);
    // manual playback draws on request only, as before
    await call(() => window.__rfx.renderer().setAnimationPlaybackMode('manual'));
    assert.equal(await drawnOver(10, () => page.mouse.move(170, 60)), 0, 'no draws on ticks in manual playback');
    assert.equal(await drawnOver(3, () => call(() => window.__rfx.renderer().setAnimationPlaybackMode('auto'))), 1, 'the change waiting for automatic playback');
    await events();
  } finally {
    await call(() => window.__rfx.create());
  }
});

test('compositor mesh grid: the filter pass draws the grid with its own global uniforms', async () => {
  // The vertex program moves the grid's middle column to a quarter of the width while
  // keeping its texture coordinate: only a real 2 x 1 grid bends the picture.
  const vertex = `in vec2 aPosition;
out vec2 vTextureCoord;
uniform vec4 uInputSize;
uniform vec4 uOutputFrame;
uniform vec4 uOutputTexture;
void main() {
  vec2 p = aPosition;
  if (abs(p.x - 0.5) < 0.01) p.x = 0.25;
  vec2 position = p * uOutputFrame.zw + uOutputFrame.xy;
  position.x = position.x * (2.0 / uOutputTexture.x) - 1.0;
  position.y = position.y * (2.0 * uOutputTexture.z / uOutputTexture.y) - uOutputTexture.z;
  gl_Position = vec4(position, 0.0, 1.0);
  vTextureCoord = aPosition * (uOutputFrame.zw * uInputSize.zw);
}`;
  const fragment = `in vec2 vTextureCoord;
out vec4 finalColor;
uniform sampler2D uTexture;
void main() { finalColor = texture(uTexture, vTextureCoord); }`;
  const shader = (grid) => ({ type: 'shader', mesh: { grid }, source: { webgl: { vertex, fragment }, webgpu: { source: '@vertex fn mainVertex() {} @fragment fn mainFragment() {}' } } });
  const ramp = { type: 'linear-gradient', start: { x: 0, y: 0 }, end: { x: 1, y: 0 }, stops: [{ offset: 0, color: '#ff0000' }, { offset: 1, color: '#0000ff' }] };
  for (const [grid, redSide] of [[[1, 1], true], [[2, 1], false], [[2, 3], false]]) {
    await render({ id: `mesh-${grid}`, elements: [rect('ramp', ramp, { x: 400, y: 200, width: 200, height: 100 })] });
    await call((s) => window.__rfx.compositorOn('ramp', s), shader(grid));
    await frame();
    const [r, , b] = await pixel(470, 250);
    assert.equal(r > b, redSide, `grid ${grid}: ${[r, b]}`);
    const left = await pixel(440, 250);
    assert.ok(left[0] > left[2], `grid ${grid} left part stays red: ${left}`);
  }
  await render({ id: 'clear-mesh' });
  await events();
});

test('interaction sounds go to the audio stage as direct one-shot sounds', async () => {
  await call(async () => window.__rfx.renderer().loadAssets({ gold: { type: 'image/png', buffer: await window.__rfx.pngBytes('#ffd000'), source: 'buffer' } }));
  const noisy = { id: 'noisy', type: 'sprite', src: 'gold', x: 100, y: 100, width: 60, height: 60, hover: { soundSrc: 'blip' }, click: { soundSrc: 'tap', soundVolume: 40 }, rightClick: { soundSrc: 'menu' } };
  const loud = rect('loud', 'red', { x: 300, y: 100, width: 60, height: 60, click: { soundSrc: 'bang', soundVolume: 150, payload: {} } });
  await render({ id: 'sounds', elements: [noisy, loud] });
  await call(() => window.__rfx.recordSounds());
  await page.mouse.move(130, 130);
  await page.mouse.click(130, 130);
  await page.mouse.click(130, 130, { button: 'right' });
  await page.mouse.click(330, 130);
  const sounds = await call(() => window.__sounds);
  assert.deepEqual(sounds.map(({ id, ...rest }) => [id.replace(/\d+$/, 'N'), rest]), [
    ['hover-N', { src: 'blip', loop: false }],
    ['click-N', { src: 'tap', loop: false, volume: 0.4 }],
    ['rightClick-N', { src: 'menu', loop: false }],
    ['click-N', { src: 'bang', loop: false, volume: 1 }],
  ]);
  assert.ok(sounds.every(({ id }) => Math.abs(Number(id.split('-')[1]) - Date.now()) < 60000), 'ids end in the current time');
  assert.deepEqual((await events()).filter(([name]) => name !== 'renderComplete'), [['click', { _event: { id: 'loud' } }]], 'no payload, no event; the sound still plays');
  await page.mouse.move(600, 300);
  await render({ id: 'clear-sounds' });
  await events();
});

// ---- containers, text and text reveals ----

// Wheels reach the page asynchronously: wait for two animation frames after one.
const wheel = async (dx, dy) => {
  await page.mouse.wheel(dx, dy);
  await call(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
};
const controllerOf = (id) => call((label) => {
  const c = window.__rfx.renderer().findElementByLabel(label).__quillGraphicsScrollController;
  return c ? { x: c.scrollXOffset, y: c.scrollYOffset, minY: c.minScrollY, minX: c.minScrollX, content: [c.contentContainer.x, c.contentContainer.y] } : null;
}, id);

test('container viewports: wheel offsets across renders, anchoring to the end, scrollbar, inherited hover', async () => {
  const rows = (n, colour = 'red') => Array.from({ length: n }, (_, i) => rect(`row${i}`, i % 2 ? 'blue' : colour, { width: 200, height: 60 }));
  const list = (children, over = {}) => ({ id: 'list', type: 'container', x: 100, y: 50, width: 200, height: 100, direction: 'vertical', scroll: true, children, ...over });
  await render({ id: 'v1', elements: [list(rows(5))] });
  assert.deepEqual(await controllerOf('list'), { x: 0, y: 0, minY: -200, minX: 0, content: [0, 0] });
  assert.deepEqual(await pixel(150, 160), BLACK, 'clipped below the viewport');
  await page.mouse.move(150, 100);
  await wheel(0, 70);
  await frame();
  assert.equal((await controllerOf('list')).y, -70);
  assert.deepEqual(await pixel(150, 55), BLUE, 'row 1 moved up into view');
  await wheel(0, 1000);
  assert.equal((await controllerOf('list')).y, -200, 'clamped at the end');
  await render({ id: 'v2', elements: [list(rows(5, 'lime'))] });
  assert.equal((await controllerOf('list')).y, -200, 'a render keeps the offset');
  await render({ id: 'v3', elements: [list(rows(2))] });
  assert.equal((await controllerOf('list')).y, -20, 'and clamps it to the new content');
  // sideways with Shift in a row that does not wrap
  const strip = { id: 'strip', type: 'container', x: 100, y: 200, width: 200, height: 60, direction: 'horizontal', gapX: 10, scroll: true, children: rows(3).map((r) => ({ ...r, width: 120 })) };
  await render({ id: 'v4', elements: [strip] });
  await page.mouse.move(150, 230);
  await page.keyboard.down('Shift');
  await wheel(0, 40);
  await page.keyboard.up('Shift');
  assert.deepEqual(await controllerOf('strip'), { x: -40, y: 0, minY: 0, minX: -180, content: [-40, 0] });

  // anchored to the end while the user has not scrolled up
  const chat = (n) => list(rows(n), { anchorToBottom: true });
  await render({ id: 'a1', elements: [chat(3)] });
  assert.equal((await controllerOf('list')).y, -80);
  await render({ id: 'a2', elements: [chat(4)] });
  assert.equal((await controllerOf('list')).y, -140);
  await page.mouse.move(150, 100);
  await wheel(0, -50);
  await render({ id: 'a3', elements: [chat(5)] });
  assert.equal((await controllerOf('list')).y, -90, 'scrolled up: stays where the user left it');
  await wheel(0, 500);
  await render({ id: 'a4', elements: [chat(6)] });
  assert.equal((await controllerOf('list')).y, -260, 'back at the end: follows again');

  // scrollbar: track press pages, thumb drag follows, presses on the bar raise no container click
  await call(async () => window.__rfx.renderer().loadAssets({
    track: { type: 'image/png', buffer: await window.__rfx.pngBytes('#404040'), source: 'buffer' },
    thumb: { type: 'image/png', buffer: await window.__rfx.pngBytes('#ffffff'), source: 'buffer' },
  }));
  const scrollbar = { vertical: { thickness: 10, track: { src: 'track' }, thumb: { src: 'thumb' } } };
  await render({ id: 's0' });
  await render({ id: 's1', elements: [list(rows(5), { scrollbar, click: { payload: { list: true } } })] });
  await events();
  const bar = () => call(() => { const f = (l) => window.__rfx.renderer().findElementByLabel(l); const t = f('list-scrollbar-vertical-thumb'); return { visible: f('list-scrollbar-vertical').visible, thumb: [t.y, t.height] }; });
  assert.deepEqual(await bar(), { visible: true, thumb: [0, 33] });
  assert.deepEqual(await pixel(295, 60), [255, 255, 255, 255], 'thumb drawn at the right edge');
  await page.mouse.click(295, 140); // track below the thumb: one viewport down
  await frame(); // debug mode draws (and so places objects for hit tests) on request only
  assert.equal((await controllerOf('list')).y, -100);
  assert.deepEqual(await bar(), { visible: true, thumb: [33.5, 33] });
  await page.mouse.move(295, 50 + 40);
  await page.mouse.down();
  await page.mouse.move(295, 50 + 40 + 67, { steps: 3 });
  await page.mouse.up();
  assert.equal((await controllerOf('list')).y, -200, 'dragged to the end');
  await page.mouse.click(150, 100);
  assert.deepEqual((await events()).filter(([n]) => n !== 'renderComplete'), [['click', { _event: { id: 'list' }, list: true }]], 'only the press on the content clicked');
  // buttons step by their `step` (default 24); the track shrinks between them
  const buttons = { vertical: { ...scrollbar.vertical, startButton: { src: 'thumb', size: 12, step: 50 }, endButton: { src: 'thumb' } } };
  await render({ id: 's2', elements: [list(rows(5), { scrollbar: buttons })] });
  await frame();
  assert.equal((await controllerOf('list')).y, -200, 'the offset survives the rebuilt bar');
  await page.mouse.click(295, 55);
  assert.equal((await controllerOf('list')).y, -150);
  await frame();
  await page.mouse.click(295, 145);
  assert.equal((await controllerOf('list')).y, -174);
  assert.deepEqual(await call(() => { const t = window.__rfx.renderer().findElementByLabel('list-scrollbar-vertical-track'); return [t.y, t.height]; }), [12, 78]);
  await events();

  // a container hover with inheritToChildren lights a child sprite that the pointer is not over
  await call(async () => window.__rfx.renderer().loadAssets({
    plain: { type: 'image/png', buffer: await window.__rfx.pngBytes('#00ff00'), source: 'buffer' },
    lit: { type: 'image/png', buffer: await window.__rfx.pngBytes('#0000ff'), source: 'buffer' },
  }));
  const button = {
    id: 'button', type: 'container', x: 300, y: 200, width: 200, height: 80, hover: { inheritToChildren: true, payload: { b: 1 } },
    children: [rect('face', '#202020', { width: 200, height: 80 }), { id: 'icon', type: 'sprite', src: 'plain', x: 150, y: 20, width: 40, height: 40, hover: { src: 'lit' } }],
  };
  await page.mouse.move(10, 10);
  await render({ id: 'h1', elements: [button] });
  assert.deepEqual(await pixel(170, 40).then(() => pixel(470, 240)), GREEN);
  await page.mouse.move(320, 220);
  await frame();
  assert.deepEqual(await pixel(470, 240), BLUE, 'inherited hover look');
  await page.mouse.move(400, 250);
  await frame();
  assert.deepEqual(await pixel(470, 240), BLUE, 'moving over another child keeps the hover');
  await page.mouse.move(600, 340);
  await frame();
  assert.deepEqual(await pixel(470, 240), GREEN);
  assert.deepEqual((await events()).filter(([n]) => n !== 'renderComplete'), [['hover', { _event: { id: 'button' }, b: 1 }]]);

  // the press look reaches children too, while the primary button is held on the container
  const pressable = { ...button, hover: undefined, click: { inheritToChildren: true, payload: {} }, children: [button.children[0], { ...button.children[1], hover: undefined, click: { src: 'lit' } }] };
  await render({ id: 'h2', elements: [pressable] });
  await page.mouse.move(320, 220);
  await page.mouse.down();
  await frame();
  assert.deepEqual(await pixel(470, 240), BLUE, 'inherited press look');
  await page.mouse.up();
  await frame();
  assert.deepEqual(await pixel(470, 240), GREEN);
  await page.mouse.move(600, 340);
  await events();

  // children that share an id are all drawn, in order, without their animations
  const slide = { id: 'slide-dup', targetId: 'dup', type: 'update', tween: { x: { initialValue: 300, keyframes: [{ value: 0, duration: 1000 }] } } };
  await render({ id: 'dup1', elements: [{ id: 'twins', type: 'container', x: 0, y: 200, children: [rect('dup', 'red', { width: 50, height: 50 }), rect('dup', 'blue', { x: 60, width: 50, height: 50 })] }], animations: [slide] });
  assert.deepEqual([await pixel(25, 225), await pixel(85, 225)], [RED, BLUE]);
  assert.deepEqual(await notices(), [['dup1', false]], 'no animation was started for them');
  const missing = { id: 'odd', type: 'container', x: 0, y: 0, children: [{ id: 'q', type: 'input', width: 5, height: 5 }, { id: 'q', type: 'input', width: 5, height: 5 }] };
  assert.equal(await render({ id: 'dup2', elements: [missing] }), 'No plugin found for child element type: input');
  await render({ id: 'dup3' });
  await events();
  await render({ id: 'clear-containers' });
  await events();
});

const FONT = 'QuillTest';
const typeface = { fontFamily: FONT, fontSize: 20, fill: 'white' };
const parsed = (element) => call((e) => window.__rfx.renderer().parse({ elements: [e] }).elements[0], element);
const bounds = (label) => call((l) => { const b = window.__rfx.renderer().findElementByLabel(l).getBounds(); return [b.x, b.y, b.width, b.height]; }, label);

// The template's TrueType font, loaded through loadAssets, so that no system font takes part.
let fontLoaded = false;
async function loadTestFont() {
  if (fontLoaded) return true;
  const { readFile } = await import('node:fs/promises');
  const font = await readFile(new URL('../../templates/default/files/HvojGdWUTv76', import.meta.url));
  await page.route('**/test-font.ttf', (route) => route.fulfill({ body: font, contentType: 'font/ttf' }));
  fontLoaded = await call((key) => window.__rfx.loadFont(key, '/test-font.ttf'), FONT);
  return fontLoaded;
}

test('text: the test font, plain sizes, anchors and alignment, rich line breaking, furigana, hover growth', async () => {
  assert.equal(await loadTestFont(), true, 'the font loads and is usable');
  const plain = { id: 'p', type: 'text', x: 300, y: 40, content: 'Hello world', textStyle: typeface };
  const serif = await parsed({ ...plain, textStyle: { ...typeface, fontFamily: 'serif' } });
  const hello = await parsed(plain);
  assert.notEqual(hello.measuredWidth, serif.measuredWidth, 'measured in the loaded font, not a system one');
  assert.equal(hello.width, hello.measuredWidth);
  assert.equal((await parsed({ ...plain, textStyle: { ...typeface, lineHeight: 1.5 } })).textStyle.lineHeight, 30);
  const bold = await parsed({ ...plain, textStyle: { ...typeface, fontWeight: 'bold' } });
  assert.ok(bold.measuredWidth >= hello.measuredWidth, 'bold is measured in bold');

  await render({ id: 't1', elements: [{ ...plain, anchorX: 1 }, { ...plain, id: 'boxed', y: 100, width: 300, textStyle: { ...typeface, align: 'right' } }] });
  const anchored = await call(() => { const t = window.__rfx.renderer().findElementByLabel('p'); return [t.x, t.y]; });
  assert.deepEqual(anchored, [300 - hello.measuredWidth, 40], 'anchorX 1 puts the right edge at x');
  const boxed = await call(() => window.__rfx.renderer().findElementByLabel('boxed').x);
  assert.equal(boxed + hello.measuredWidth, 600, 'right-aligned in the 300-wide box');
  const lit = await call(([x0, x1]) => { let n = 0; for (let x = x0; x < x1; x += 1) if (window.__rfx.pixel(x, 110)[0] > 128) n += 1; return n; }, [300, 600]);
  assert.ok(lit > 10, `glyphs are drawn (${lit} lit pixels)`);

  // rich text: the space stays at the end of the first part; furigana over a part spanning two lines shows once
  const rich = await parsed({ id: 'r', type: 'text', x: 0, y: 0, width: hello.measuredWidth - 10, content: [{ text: 'Hello world', furigana: { text: 'ruby' } }], textStyle: typeface });
  assert.deepEqual(rich.content.map((l) => l.lineParts.map((p) => [p.text, p.x, p.y, Boolean(p.furigana)])), [[['Hello ', 0, 0, true]], [['world', 0, 24, false]]]);
  assert.equal(rich.height, 48);
  await render({ id: 't2', elements: [{ id: 'r', type: 'text', x: 100, y: 100, width: 90, content: [{ text: 'Hello world', furigana: { text: 'ruby' } }], textStyle: typeface }] });
  const texts = await call(() => ['r-line-0', 'r-line-1'].map((l) => window.__rfx.renderer().findElementByLabel(l).children.map((c) => c.text)));
  assert.deepEqual(texts, [['ruby', 'Hello '], ['world']]);
  assert.equal(await render({ id: 'bad', elements: [{ id: 'r', type: 'text', x: 0, y: 0, content: [{ text: 'a', furigana: { text: 'b', placement: 'left' } }] }] }), 'Input Error: content[0].furigana.placement must be one of top, bottom.');
  assert.equal(await render({ id: 'bad', elements: [{ id: 'r', type: 'text', x: 0, y: 0, content: [{ text: 'a' }, { text: 'a', furigana: { text: 'b', gap: -1 } }] }] }), 'Input Error: content[1].furigana.gap must be a finite number >= 0.');

  // a hover style with a larger font grows about the centre
  const centred = { id: 'c', type: 'text', x: 320, y: 250, anchorX: 0.5, anchorY: 0.5, content: 'Grow', textStyle: typeface, hover: { textStyle: { fontSize: 40 }, payload: {} } };
  await page.mouse.move(10, 350);
  await render({ id: 't3', elements: [centred] });
  const [x0, y0, w0, h0] = await bounds('c');
  await page.mouse.move(320, 250);
  await frame();
  const [x1, y1, w1, h1] = await bounds('c');
  assert.ok(w1 > w0 * 1.8 && h1 > h0 * 1.5, `grown: ${[w0, h0]} -> ${[w1, h1]}`);
  assert.ok(Math.abs(x1 + w1 / 2 - (x0 + w0 / 2)) <= 1 && Math.abs(y1 + h1 / 2 - (y0 + h0 / 2)) <= 1, 'about the same centre');
  await page.mouse.move(10, 350);
  await frame();
  assert.deepEqual(await bounds('c'), [x0, y0, w0, h0], 'and back');

  // one wheel over a text inside a container, both scrolling: one event, for the text
  const down = (tag) => ({ scrollDown: { payload: { tag } } });
  await render({ id: 't4', elements: [{ id: 'pane', type: 'container', x: 100, y: 200, width: 300, height: 100, ...down('pane'), children: [{ id: 'line', type: 'text', x: 10, y: 10, content: 'Scroll me', textStyle: typeface, ...down('text') }] }] });
  await events();
  await page.mouse.move(130, 220);
  await frame();
  await wheel(0, 100);
  await page.mouse.move(350, 280);
  await frame();
  await wheel(0, 100);
  assert.deepEqual((await events()).map(([, d]) => d.tag), ['text', 'pane']);
  await render({ id: 'clear-text' });
  await events();
});

const revealed = (id) => call((label) => {
  const r = window.__rfx.renderer();
  const c = r.findElementByLabel(label);
  const content = r.findElementByLabel(`${label}-content`);
  return { snapshot: c.__quillGraphicsRevealSnapshot, lines: content.children.filter((l) => l.label?.startsWith(`${label}-line-`)).map((l) => l.children.map((t) => t.text).join('|')) };
}, id);
const notices = async () => (await events()).filter(([name]) => name === 'renderComplete').map(([, d]) => [d.id, d.aborted]);

test('text reveals: completion notice, resume after an unrelated render, restart after a move, initial characters, furigana in step', async () => {
  assert.equal(await loadTestFont(), true);
  await call(async () => window.__rfx.renderer().loadAssets({
    plain: { type: 'image/png', buffer: await window.__rfx.pngBytes('#00ff00'), source: 'buffer' },
    lit: { type: 'image/png', buffer: await window.__rfx.pngBytes('#0000ff'), source: 'buffer' },
  }));
  await page.clock.install();
  await page.clock.pauseAt(new Date('2030-01-01T00:00:00Z'));
  try {
    const say = { id: 'say', type: 'text-revealing', x: 20, y: 20, width: 400, content: [{ text: 'Hello there, traveller.' }], textStyle: typeface, speed: 50 };
    await render({ id: 'd1', elements: [say] });
    assert.deepEqual(await revealed('say'), { snapshot: { mode: 'typewriter', revealedCharacters: 1, completed: false }, lines: ['H'] });
    await page.clock.runFor(26 * 11);
    assert.equal((await revealed('say')).lines[0], 'Hello there,');
    assert.deepEqual(await notices(), [], 'the notice waits for the reveal');
    // another element changes: the typewriter continues at character 13 under the new render
    await render({ id: 'd2', elements: [say, rect('other', 'red', { x: 500, y: 300, width: 10, height: 10 })] });
    assert.deepEqual(await revealed('say'), { snapshot: { mode: 'typewriter', revealedCharacters: 13, completed: false }, lines: ['Hello there, '] });
    assert.deepEqual(await notices(), [['d1', true]]);
    await page.clock.runFor(26 * 9);
    assert.deepEqual(await notices(), []);
    await page.clock.runFor(26 * 2);
    assert.deepEqual(await revealed('say'), { snapshot: { mode: 'typewriter', revealedCharacters: 23, completed: true }, lines: ['Hello there, traveller.'] });
    assert.deepEqual(await notices(), [['d2', false]]);
    // moving it restarts from the initial characters
    await render({ id: 'd3', elements: [{ ...say, x: 30, initialRevealedCharacters: 6 }] });
    assert.deepEqual((await revealed('say')).lines, ['Hello t']);
    await render({ id: 'd4', elements: [{ ...say, x: 40, initialRevealedCharacters: 6 }] });
    assert.deepEqual(await revealed('say'), { snapshot: { mode: 'typewriter', revealedCharacters: 7, completed: false }, lines: ['Hello t'] });
    assert.deepEqual(await notices(), [['d3', true]]);

    // inside a container, an unrelated render resumes the typewriter too
    const box = (children, x = 0) => ({ id: 'box', type: 'container', x, y: 150, children });
    await render({ id: 'c1', elements: [box([{ ...say, id: 'inner' }])] });
    await page.clock.runFor(26 * 4);
    await render({ id: 'c2', elements: [box([{ ...say, id: 'inner' }]), rect('other', 'red', { x: 500, y: 300, width: 10, height: 10 })] });
    assert.deepEqual((await revealed('inner')).snapshot, { mode: 'typewriter', revealedCharacters: 6, completed: false });
    await page.clock.runFor(26 * 17);
    assert.deepEqual(await notices(), [['d4', true], ['c1', true], ['c2', false]]);

    // initial characters beyond the text: complete text and complete indicator at once
    const indicator = { revealing: { src: 'plain', width: 10, height: 10 }, complete: { src: 'lit', width: 14, height: 6 }, offset: 4 };
    await render({ id: 'd5', elements: [{ ...say, initialRevealedCharacters: 99.7, indicator }] });
    await call(() => Promise.resolve());
    assert.deepEqual(await revealed('say'), { snapshot: { mode: 'typewriter', revealedCharacters: 99, completed: true }, lines: ['Hello there, traveller.'] });
    assert.deepEqual(await notices(), [['d5', false]]);
    const sprite = await call(() => { const s = window.__rfx.renderer().findElementByLabel('say').children[1]; return [s.width, s.height, s.texture === window.__rfx.texture('lit')]; });
    assert.deepEqual(sprite, [14, 6, true]);

    // furigana of a 4-character part with 2 characters: in step with the base, across two lines and a line pause
    const ruby = { ...say, id: 'ruby', speed: 0, content: [{ text: 'ABCD', furigana: { text: 'xy' } }, { text: '\nEF' }] };
    await render({ id: 'f1', elements: [ruby] });
    const steps = [];
    for (let i = 0; i < 4; i += 1) {
      steps.push((await revealed('ruby')).lines.join('/'));
      await page.clock.runFor(100);
    }
    // the line break that opens the second segment ends the first line as an empty part
    assert.deepEqual(steps, ['x|A', 'x|AB', 'xy|ABC', 'xy|ABCD|']);
    await page.clock.runFor(250);
    assert.deepEqual((await revealed('ruby')).lines, ['xy|ABCD|'], 'the pause between lines');
    await page.clock.runFor(50);
    assert.deepEqual((await revealed('ruby')).lines, ['xy|ABCD|', 'E']);
    assert.deepEqual(await notices(), [], 'still revealing');
    await page.clock.runFor(100);
    assert.deepEqual(await notices(), [['f1', false]]);

    // held back by a render context: the static states first, the queued autoplay later
    const wipe = { ...say, id: 'w', revealEffect: 'softWipe', initialRevealedCharacters: 5 };
    const held = await call((state) => window.__rfx.heldReveal(state), { elements: [
      { ...say, id: 'a' }, { ...say, id: 'b', initialRevealedCharacters: 5 }, wipe, { ...say, id: 'n', revealEffect: 'none' },
    ] });
    assert.deepEqual(held.held, {
      looks: [
        { snapshot: { mode: 'typewriter', revealedCharacters: 0, completed: false }, lines: [], masks: 0 },
        { snapshot: { mode: 'typewriter', revealedCharacters: 5, completed: false }, lines: ['Hello'], masks: 0 },
        { snapshot: { mode: 'softWipe', revealedCharacters: 5, completed: false }, lines: ['Hello there, traveller.'], masks: 1 },
        { snapshot: { mode: 'none', revealedCharacters: 23, completed: true }, lines: ['Hello there, traveller.'], masks: 0 },
      ],
      queued: ['autoplay-text-reveal', 'autoplay-text-reveal', 'autoplay-text-reveal'],
      notices: [['renderComplete', { id: 'held', aborted: false }]],
    });
    assert.deepEqual(held.played.looks.map((l) => [l.snapshot.mode, l.snapshot.revealedCharacters, l.lines]), [
      ['typewriter', 1, ['H']], ['typewriter', 6, ['Hello ']], ['softWipe', 5, ['Hello there, traveller.']], ['none', 23, ['Hello there, traveller.']],
    ]);
    assert.equal(held.played.looks[2].masks, 0, 'without an animation bus the wipe shows the text complete');

    // instant reveals still send the notice
    await render({ id: 'i1', elements: [{ ...say, speed: 100 }, { ...say, id: 'none', y: 100, revealEffect: 'none' }] });
    assert.deepEqual([(await revealed('say')).lines, (await revealed('none')).snapshot], [['Hello there, traveller.'], { mode: 'none', revealedCharacters: 23, completed: true }]);
    assert.deepEqual(await notices(), [['i1', false]]);
  } finally {
    await page.clock.resume();
  }
  await render({ id: 'clear-reveal' });
  await events();
});

// Compares a stage region with a golden PNG (rewritten with QZ_UPDATE_GOLDENS=1).
async function matchesGolden(name, [x, y, W, H]) {
  const differing = goldenDifference(name, await call(([a, b, w, h]) => window.__rfx.region(a, b, w, h), [x, y, W, H]), W, H);
  return differing > W * H * 0.002 ? differing : 0;
}

test('soft wipe under manual playback: one mask per line, half way golden, completion; rich text golden', async () => {
  const wipe = {
    id: 'wipe', type: 'text-revealing', x: 10, y: 10, width: 180, revealEffect: 'softWipe', speed: 50,
    softWipe: { softness: 1, lineOverlap: 0.5 }, content: [{ text: 'Soft words fade in, ' }, { text: 'line by line.', textStyle: { fill: '#ffd000' } }], textStyle: typeface,
  };
  assert.equal(await loadTestFont(), true);
  await call(() => { window.__rfx.renderer().setAnimationPlaybackMode('manual'); });
  try {
    await render({ id: 'w1', elements: [wipe] });
    const state = await call(() => {
      const c = window.__rfx.renderer().findElementByLabel('wipe');
      const lines = c.children[0].children.filter((l) => l.label?.startsWith('wipe-line-'));
      return { duration: c.__quillGraphicsSoftWipe?.duration, lines: lines.length, masked: lines.filter((l) => l.mask).length };
    });
    assert.ok(state.duration > 0 && state.lines === 2 && state.masked === 2, JSON.stringify(state));
    await call((t) => window.__rfx.renderer().setAnimationTime(t), state.duration / 2);
    assert.deepEqual(await notices(), []);
    const failures = [];
    const halfWay = await matchesGolden('soft-wipe-half', [0, 0, 200, 70]);
    if (halfWay) failures.push(`soft-wipe-half: ${halfWay} pixels differ`);
    await call((t) => window.__rfx.renderer().setAnimationTime(t), state.duration);
    assert.deepEqual(await notices(), [['w1', false]]);
    assert.equal(await call(() => window.__rfx.renderer().findElementByLabel('wipe-line-0').mask ?? null), null, 'masks removed at the end');

    await call(() => window.__rfx.renderer().setAnimationPlaybackMode('auto'));
    await render({
      id: 'g1', elements: [{
        id: 'rich', type: 'text', x: 10, y: 30, width: 180, textStyle: { ...typeface, align: 'center' },
        content: [{ text: 'Under ' }, { text: 'moonlight', textStyle: { fill: '#80c0ff' }, furigana: { text: 'tsukiakari', textStyle: { fontSize: 10, fill: '#ffd000' } } }, { text: ' we walk on', textStyle: { shadow: { offsetX: 2, offsetY: 2, color: '#ff0000' } } }],
      }],
    });
    const rich = await matchesGolden('rich-text-furigana', [0, 0, 200, 90]);
    if (rich) failures.push(`rich-text-furigana: ${rich} pixels differ`);
    assert.deepEqual(failures, []);
  } finally {
    await call(() => window.__rfx.renderer().setAnimationPlaybackMode('auto'));
  }
  await render({ id: 'clear-wipe' });
  await events();
});

test('stage events: handlers assigned to the stage hear presses on the background and through elements', async () => {
  await render({ id: 'stage-events', elements: [rect('plain', 'red', { x: 100, y: 100, width: 60, height: 60 }), rect('button', 'blue', { x: 300, y: 100, width: 60, height: 60, click: { payload: { b: 1 } } })] });
  await call(() => {
    window.__stage = [];
    const r = window.__rfx.renderer();
    r.assignStageEvent('pointerdown', (e) => window.__stage.push(['down', Math.round(e.global.x), Math.round(e.global.y)]));
    r.assignStageEvent('pointerup', (e) => window.__stage.push(['up', Math.round(e.global.x), Math.round(e.global.y)]));
  });
  // stage coordinates: the canvas need not sit at the page's corner
  const [left, top] = await call(() => { const box = window.__rfx.renderer().canvas.getBoundingClientRect(); return [box.left, box.top]; });
  for (const [x, y] of [[500, 300], [130, 130], [330, 130]]) await page.mouse.click(left + x, top + y);
  const heard = await call(() => window.__stage.splice(0));
  assert.deepEqual(heard, [['down', 500, 300], ['up', 500, 300], ['down', 130, 130], ['up', 130, 130], ['down', 330, 130], ['up', 330, 130]]);
  assert.equal(await call(() => window.__rfx.renderer().findElementByLabel('plain').parent.eventMode), 'static');
  const raised = (await events()).filter(([name]) => name !== 'renderComplete');
  assert.deepEqual(raised, [['click', { _event: { id: 'button' }, b: 1 }]], 'the element still hears its own click');
  await render({ id: 'clear-stage-events' });
  await events();
});

test('fonts: a font entry becomes a document face named after its key, nothing logged, its object URL revoked', async () => {
  const { readFile } = await import('node:fs/promises');
  const font = await readFile(new URL('../../templates/default/files/HvojGdWUTv76', import.meta.url));
  await page.route('**/face-test.ttf', (route) => route.fulfill({ body: font, contentType: 'font/ttf' }));
  const result = await call(async () => {
    const r = window.__rfx.renderer();
    const buffer = await (await fetch('/face-test.ttf')).arrayBuffer();
    const logged = [];
    const made = [];
    const revoked = [];
    const { error } = console;
    const { createObjectURL, revokeObjectURL } = URL;
    console.error = (...args) => logged.push(String(args[0]));
    URL.createObjectURL = (blob) => { const url = createObjectURL.call(URL, blob); made.push(url); return url; };
    URL.revokeObjectURL = (url) => { revoked.push(url); revokeObjectURL.call(URL, url); };
    let loaded;
    try {
      loaded = await r.loadAssets({
        'Face Test': { type: 'application/x-font-otf', buffer, source: 'buffer' },
        dot: { type: 'image/png', buffer: await window.__rfx.pngBytes('#ff0000'), source: 'buffer' },
      });
    } finally {
      console.error = error;
      URL.createObjectURL = createObjectURL;
      URL.revokeObjectURL = revokeObjectURL;
    }
    const faces = [...document.fonts].filter((f) => f.family.replace(/^["']|["']$/g, '') === 'Face Test').map((f) => f.status);
    return { loaded: loaded.length, faces, logged, made: made.length, revoked: made.every((url) => revoked.includes(url)), usable: document.fonts.check('16px "Face Test"') };
  });
  assert.deepEqual(result, { loaded: 1, faces: ['loaded'], logged: [], made: 1, revoked: true, usable: true });
});

test('deleting a video element pauses it, after its exit animation when it has one; the loaded video stays usable', async () => {
  const started = await call(async () => {
    const r = window.__rfx.renderer();
    await r.loadAssets({ reel2: { type: 'video/webm', buffer: await window.__rfx.webmBytes('#0000ff', 600), source: 'buffer' } });
    window.__rfx.render({ id: 'reel-on', elements: [{ id: 'vd', type: 'video', src: 'reel2', x: 0, y: 0, width: 32, height: 32 }] });
    const video = r.findElementByLabel('vd').texture.source.resource;
    window.__reel = video;
    await new Promise((resolve) => { if (!video.paused) resolve(); else video.addEventListener('playing', resolve, { once: true }); });
    return !video.paused;
  });
  assert.equal(started, true);
  await render({ id: 'reel-off' });
  assert.deepEqual(await events(), [['renderComplete', { id: 'reel-on', aborted: true }], ['renderComplete', { id: 'reel-off', aborted: false }]]);
  assert.deepEqual(await call(() => [window.__reel.paused, window.__rfx.renderer().findElementByLabel('vd')]), [true, null]);
  // the same asset plays again to its end
  const video = { id: 'vd', type: 'video', src: 'reel2', x: 0, y: 0, width: 32, height: 32 };
  await render({ id: 'reel-again', elements: [video] });
  await page.waitForFunction(() => window.__rfx.events.some(([, d]) => d?.id === 'reel-again'), null, { timeout: 10_000 });
  assert.deepEqual(await events(), [['renderComplete', { id: 'reel-again', aborted: false }]]);
  // with an exit animation the video stays (and plays) until the animation ends
  await render({ id: 'reel-gap' });
  await render({ id: 'reel-looping', elements: [{ ...video, loop: true }] });
  await call(() => new Promise((resolve) => { if (!window.__reel.paused) resolve(); else window.__reel.addEventListener('playing', resolve, { once: true }); }));
  await call(() => window.__rfx.renderer().setAnimationPlaybackMode('manual'));
  await call(() => window.__rfx.renderer().setAnimationTime(0));
  await render({ id: 'reel-fade', animations: [{ id: 'fade', targetId: 'vd', type: 'update', tween: { alpha: { keyframes: [{ value: 0, duration: 400 }] } } }] });
  assert.deepEqual(await call(() => [window.__rfx.renderer().findElementByLabel('vd') !== null, window.__reel.paused]), [true, false]);
  await call(() => window.__rfx.renderer().setAnimationTime(400));
  assert.deepEqual(await call(() => [window.__rfx.renderer().findElementByLabel('vd'), window.__reel.paused]), [null, true]);
  assert.deepEqual(await events(), ['reel-gap', 'reel-looping', 'reel-fade'].map((id) => ['renderComplete', { id, aborted: false }]));
  await call(() => window.__rfx.renderer().setAnimationPlaybackMode('auto'));
});

test('destroying the renderer pauses its videos', async () => {
  const paused = await call(async () => {
    const r = window.__rfx.renderer();
    await r.loadAssets({ reel: { type: 'video/webm', buffer: await window.__rfx.webmBytes('#00ff00', 300), source: 'buffer' } });
    window.__rfx.render({ id: 'reel', elements: [{ id: 'v', type: 'video', src: 'reel', x: 0, y: 0, width: 32, height: 32, loop: true }] });
    const video = r.findElementByLabel('v').texture.source.resource;
    await new Promise((resolve) => { if (!video.paused) resolve(); else video.addEventListener('playing', resolve, { once: true }); });
    const before = video.paused;
    await window.__rfx.create();
    return [before, video.paused];
  });
  assert.deepEqual(paused, [false, true]);
  await events();
});
