// The renderer's effects in headless Chromium: particles driven by debug
// frames (seeded positions, restarts, golden snow). One browser, one page;
// audio needs the autoplay switch so the page's AudioContext runs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './lib/browser.js';
import { buildFixturePages } from './lib/fixtures.js';

let browser;
let pages;
let page;

const call = (fn, arg) => page.evaluate(fn, arg);
const render = (state) => call((s) => window.__efx.render(s), state);
const frames = (count, delta = 16) => call(([n, d]) => window.__efx.frames(n, d), [count, delta]);

async function openPage() {
  await page.goto(pages.url('effects'));
  await page.waitForFunction(() => window.__ready === true);
  await call(() => window.__efx.create());
}

before(async () => {
  pages = await buildFixturePages({ effects: 'tests/e2e/fixtures/renderer/effects.js' }, { sourcemap: false });
  browser = await launchBrowser({ viewport: { width: 400, height: 300 }, args: ['--autoplay-policy=no-user-gesture-required'] });
  page = await browser.newPage();
  await openPage();
});

after(async () => {
  await browser?.close();
  await pages?.close();
});

const snow = (extra = {}) => ({
  id: 'snow', type: 'particles', width: 320, height: 240, seed: 42,
  modules: {
    emission: { mode: 'continuous', rate: 30, maxActive: 60, particleLifetime: { min: 4, max: 6 }, source: { kind: 'line', data: { x1: 0, y1: -4, x2: 320, y2: -4 } } },
    movement: { velocity: { kind: 'directional', direction: { min: 80, max: 100 }, speed: { min: 30, max: 60 } } },
    appearance: { texture: 'snowflake', scale: { mode: 'range', min: 0.6, max: 1.2 }, alpha: { mode: 'single', value: 0.9 } },
    bounds: { mode: 'recycle', source: 'area', padding: 8 },
  },
  ...extra,
});

test('particles: a seed replays after a reload; x keeps the emitter, behaviours restart it; bad textures', async () => {
  assert.equal(await render({ id: 'p1', elements: [snow()] }), null);
  await frames(30);
  const first = await call(() => window.__efx.particles('snow'));
  assert.equal(first.length, 60);
  await openPage();
  await render({ id: 'p1', elements: [snow()] });
  await frames(30);
  assert.deepEqual(await call(() => window.__efx.particles('snow')), first);

  // a frame gap of 2 s moves flakes by at most 0.1 s of travel (60 px/s)
  const before = await call(() => window.__efx.particles('snow'));
  await frames(1, 2000);
  const after1 = await call(() => window.__efx.particles('snow'));
  const moved = before.map((p, i) => (after1[i] ? Math.abs(after1[i][1] - p[1]) : 0));
  assert.ok(Math.max(...moved) <= 6.001, `moved ${Math.max(...moved)}`);

  await call(() => { window.__efx.kept = window.__efx.emitter('snow'); });
  await render({ id: 'p2', elements: [snow({ x: 15 })] });
  assert.deepEqual(await call(() => [window.__efx.emitter('snow') === window.__efx.kept, window.__efx.containerPosition('snow')]), [true, [15, 0]]);
  const restarted = snow({ x: 15 });
  restarted.modules = { ...restarted.modules, movement: { velocity: { kind: 'directional', direction: 90, speed: 5 } } };
  await render({ id: 'p3', elements: [restarted] });
  assert.equal(await call(() => window.__efx.emitter('snow') === window.__efx.kept), false);
  assert.equal(await call(() => window.__efx.kept.destroyed), true);

  // a raindrop preset draws light-blue streaks without any loaded image
  const rain = {
    id: 'rain', type: 'particles', width: 320, height: 240, texture: 'raindrop',
    behaviors: [{ type: 'spawnBurst', config: { x: 100.5, y: 100 } }], emitter: { lifetime: { min: 10, max: 10 }, frequency: 0, particlesPerWave: 1 },
  };
  await render({ id: 'p4', elements: [rain] });
  await frames(1);
  assert.deepEqual(await call(() => window.__efx.pixel(100, 100)), [0x88, 0xcc, 0xff, 255]);
  assert.deepEqual((await call(() => window.__efx.pixel(103, 100))).slice(0, 3), [0, 0, 0]);

  await call(() => window.__efx.logged.splice(0));
  await render({ id: 'p5', elements: [{ ...rain, texture: 'missing-image' }] });
  assert.equal(await call(() => window.__efx.emitter('rain')), null);
  assert.deepEqual(await call(() => window.__efx.logged.splice(0)), [['error', 'Failed to load particle texture: missing-image']]);
  assert.equal(await render({ id: 'p6', elements: [{ ...rain, texture: { shape: 'star' } }] }),
    "Input Error: texture.shape must be 'circle', 'ellipse', or 'rect', got 'star'");
  await render({ id: 'p7', elements: [] });
});

// Where pixels are the behaviour, the stage is compared with a golden PNG.
// QZ_UPDATE_GOLDENS=1 rewrites them.
async function matchGolden(name, W, H) {
  const { PNG } = await import('pngjs');
  const { default: pixelmatch } = await import('pixelmatch');
  const { readFileSync, writeFileSync, mkdirSync } = await import('node:fs');
  const dir = new URL('../fixtures/renderer/goldens/', import.meta.url);
  const data = Buffer.from(await call(([w, h]) => window.__efx.region(0, 0, w, h), [W, H]), 'base64');
  const file = new URL(`${name}.png`, dir);
  if (process.env.QZ_UPDATE_GOLDENS === '1') {
    mkdirSync(dir, { recursive: true });
    const png = new PNG({ width: W, height: H });
    data.copy(png.data);
    writeFileSync(file, PNG.sync.write(png));
    return 0;
  }
  const golden = PNG.sync.read(readFileSync(file));
  return pixelmatch(golden.data, data, null, W, H, { threshold: 0.1 });
}

test('golden: seeded snow after one second of debug frames', async () => {
  await render({ id: 'g1', elements: [snow()] });
  await frames(60, 1000 / 60);
  const differing = await matchGolden('seeded-snow', 320, 240);
  assert.ok(differing <= 320 * 240 * 0.002, `${differing} pixels differ`);
  await render({ id: 'g2', elements: [] });
});
