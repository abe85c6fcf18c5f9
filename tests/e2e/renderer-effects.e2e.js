// The renderer's effects in headless Chromium: particles driven by debug
// frames (seeded positions, restarts, golden snow). One browser, one page;
// audio needs the autoplay switch so the page's AudioContext runs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './lib/browser.js';
import { buildFixturePages } from './lib/fixtures.js';
import { readUntil } from './lib/poll.js';
import { goldenDifference } from './lib/goldens.js';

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

test('particles inside a container stop with it when the container goes', async () => {
  const box = { id: 'box', type: 'container', x: 0, y: 0, width: 320, height: 240, children: [snow()] };
  assert.equal(await render({ id: 'c1', elements: [box] }), null);
  await frames(5);
  await call(() => { window.__efx.nested = window.__efx.emitter('snow'); });
  assert.equal(await call(() => Boolean(window.__efx.nested) && window.__efx.nested.destroyed), false);
  await render({ id: 'c2', elements: [] });
  await frames(2);
  assert.equal(await call(() => window.__efx.nested.destroyed), true);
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
async function matchGolden(name, W, H) {
  return goldenDifference(name, await call(([w, h]) => window.__efx.region(0, 0, w, h), [W, H]), W, H);
}

test('golden: seeded snow after one second of debug frames', async () => {
  await render({ id: 'g1', elements: [snow()] });
  await frames(60, 1000 / 60);
  const differing = await matchGolden('seeded-snow', 320, 240);
  assert.ok(differing <= 320 * 240 * 0.002, `${differing} pixels differ`);
  await render({ id: 'g2', elements: [] });
});

const audioState = (id, audio, audioEffects = []) => ({ id, elements: [], audio, audioEffects });
const inspect = () => call(() => window.__efx.audio());
const wait = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });
// Gains come from the audio thread's parameters, which it applies a little later.
const inspectWhen = (ready) => readUntil(inspect, ready);
const sound = (id, extra = {}) => ({ id, type: 'sound', src: 'tone', ...extra });
const fade = (targetId, volume) => ({ id: `fx-${targetId}`, type: 'audioTransition', targetId, properties: { volume } });

test('audio stage: enter and exit fades, channel waits, mute, src restarts, loop sections, direct sounds', async () => {
  // a voice node hands the page the stage (and shows the plug-in diff order)
  assert.equal(await call(async () => [await window.__efx.loadSound('tone', 2), await window.__efx.loadSound('blip', 0.4), await window.__efx.loadSound('other', 2)].map((d) => Math.round(d * 100) / 100)).then(String), '2,0.4,2');
  assert.equal(await render(audioState('a0', [{ id: 'v1', type: 'voice', line: 'hi' }])), null);
  assert.equal(await render(audioState('a0b', [{ id: 'v1', type: 'voice', line: 'ho' }, { id: 'v2', type: 'voice' }])), null);
  assert.equal(await render(audioState('a0c', [{ id: 'v2', type: 'voice' }])), null);
  assert.deepEqual(await call(() => window.__efx.voiceCalls.splice(0)), [['add', 'v1'], ['add', 'v2'], ['update', 'v1', 'ho'], ['delete', 'v1']]);
  assert.equal(await render(audioState('a0d', [{ id: 'n1', type: 'narration' }])), 'No audio plugin found for type: narration');
  assert.equal(await call(() => window.__efx.stage._inspect().channels.size), 0, 'no audio yet, no context made');

  // enter: from 0 up to the sound's 50 % over 1 s; exit: down to 0 over 1 s, then disposed
  // (the audio clock runs unevenly on a loaded machine: fades long enough to look
  // at while they run, and long waits for them to end)
  const bgmFx = fade('bgm', { enter: { from: 0, duration: 1000, easing: 'linear' }, exit: { to: 0, duration: 1000, easing: 'linear' } });
  assert.equal(await render(audioState('a1', [sound('bgm', { volume: 50 })], [bgmFx])), null);
  let view = await inspect();
  const key = view.soundKeys.bgm;
  assert.match(key, /^render:bgm:\d+$/);
  assert.ok(view.instances[key].gain < 0.3, `entering at ${view.instances[key].gain}`);
  assert.equal(view.instances[key].channel, '__quill_graphics_audio_root__');
  view = await readUntil(inspect, (v) => v.instances[key]?.gain === 0.5, 15000);
  assert.equal(view.instances[key].gain, 0.5);
  assert.equal(view.channels.__quill_graphics_audio_root__.gain, 1);
  await render(audioState('a2', []));
  view = await inspectWhen((v) => v.instances[key]?.gain < 0.5);
  assert.ok(view.instances[key].closing && view.instances[key].gain > 0 && view.instances[key].gain < 0.5, JSON.stringify(view.instances[key]));
  assert.equal(view.soundKeys.bgm, undefined);
  assert.equal((await readUntil(inspect, (v) => v.instances[key] === undefined, 15000)).instances[key], undefined);

  // a channel leaving over 200 ms waits for its sound's 1 s exit
  const music = (extra = {}) => ({ id: 'music', type: 'audio-channel', children: [sound('song')], ...extra });
  const waits = [fade('music', { exit: { to: 0, duration: 200, easing: 'linear' } }), fade('song', { exit: { to: 0, duration: 1000, easing: 'linear' } })];
  await render(audioState('a3', [music()], waits));
  await wait(50);
  await render(audioState('a4', []));
  await wait(300);
  view = await inspect();
  assert.ok(view.channels.music?.closing, 'channel still there after its own fade');
  view = await readUntil(inspect, (v) => v.channels.music === undefined && Object.keys(v.instances).length === 0, 15000);
  assert.equal(view.channels.music, undefined);
  assert.deepEqual(Object.keys(view.instances), []);

  // mute at the same volume: at once without an update phase, a ramp with one
  await render(audioState('a5', [music()]));
  await wait(50);
  await render(audioState('a6', [music({ muted: true })]));
  await wait(40);
  assert.equal((await inspectWhen((v) => v.channels.music?.gain === 0)).channels.music.gain, 0);
  await render(audioState('a7', [music()], [fade('music', { update: { duration: 1000, easing: 'linear' } })]));
  const ramping = (await inspectWhen((v) => v.channels.music?.gain > 0.05)).channels.music.gain;
  assert.ok(ramping > 0.05 && ramping < 0.9, `ramping at ${ramping}`);
  assert.equal((await readUntil(inspect, (v) => v.channels.music?.gain === 1, 15000)).channels.music.gain, 1);

  // a new src restarts the sound under a new key with its enter fade
  const songFx = [fade('song', { enter: { from: 0, duration: 1000, easing: 'linear' } })];
  const songKey = (await inspect()).soundKeys.song;
  await render(audioState('a8', [{ ...music(), children: [sound('song', { src: 'other' })] }], songFx));
  await wait(40);
  view = await inspect();
  assert.notEqual(view.soundKeys.song, songKey);
  assert.ok(view.instances[view.soundKeys.song].gain < 0.5, 'the new instance fades in');
  assert.ok(view.instances[songKey] === undefined || view.instances[songKey].closing);

  // a loop section between startAt and endAt
  await render(audioState('a9', [sound('loop', { loop: true, startAt: 0.5, endAt: 1.5 })]));
  view = await inspectWhen((v) => v.instances[v.soundKeys.loop]?.gain === 1);
  assert.deepEqual(view.instances[view.soundKeys.loop], {
    gain: 1, playing: true, closing: false, waiting: false, loop: true, loopStart: 0.5, loopEnd: 1.5, channel: '__quill_graphics_audio_root__',
  });
  // a delayed start waits; a missing asset warns and plays nothing
  await call(() => window.__efx.logged.splice(0));
  await render(audioState('a10', [sound('late', { startDelayMs: 1000 }), sound('ghost', { src: 'nothing' })]));
  view = await inspect();
  assert.equal(view.instances[view.soundKeys.late].waiting, true);
  assert.equal(view.instances[view.soundKeys.ghost].playing, false);
  assert.deepEqual(await call(() => window.__efx.logged.splice(0)), [['warn', 'AudioStage: asset not found nothing']]);
  view = await readUntil(inspect, (v) => v.instances[v.soundKeys.late]?.playing === true, 15000);
  assert.equal(view.instances[view.soundKeys.late].playing, true);
  await render(audioState('a11', []));

  // direct sounds: started by the ticker; an ended one-shot is dropped with its record, a loop stays
  await call(() => {
    window.__efx.stage.add({ id: 'click-1', src: 'blip', volume: 0.5 });
    window.__efx.stage.add({ id: 'hum', src: 'blip', loop: true });
  });
  await wait(40);
  view = await inspectWhen((v) => v.instances['direct:click-1']?.gain === 0.5 && v.directSounds.length === 2);
  assert.deepEqual(view.directSounds, ['click-1', 'hum']);
  assert.equal(view.instances['direct:click-1'].gain, 0.5);
  assert.equal(view.instances['direct:click-1'].channel, '__quill_graphics_audio_direct__');
  await wait(700);
  view = await inspectWhen((v) => v.directSounds.length === 1 && v.instances['direct:click-1'] === undefined);
  assert.deepEqual(view.directSounds, ['hum']);
  assert.equal(view.instances['direct:click-1'], undefined);
  await call(() => window.__efx.stage.remove('hum'));
  assert.deepEqual(Object.keys((await inspect()).instances), []);
});

const kf = (value, duration) => ({ keyframes: [{ value, duration }] });
const box = (id, fill, extra = {}) => ({ id, type: 'rect', x: 0, y: 0, width: 100, height: 100, fill, ...extra });
const fadeIn = (targetId, extra = {}) => ({
  id: `in-${targetId}`, type: 'transition', targetId, next: { tween: { alpha: { initialValue: 0, keyframes: [{ value: 1, duration: 400 }] } } }, ...extra,
});
const labels = () => call(() => window.__efx.stageLabels());
const at = (ms) => call((t) => window.__efx.manual(t), ms);
const pixel = (x, y) => call(([px, py]) => window.__efx.pixel(px, py), [x, y]);
const near = (actual, expected, tolerance = 6) => actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance);

test('transitions: appearing, disappearing, changing with a next tween only, persistent across renders', async () => {
  await render({ id: 't0', elements: [] });
  await at(0);
  await call(() => window.__efx.events.splice(0));
  // appearing: the picture fades in, the real rect shows only at the end
  assert.equal(await render({ id: 't1', elements: [box('a', '#ff0000')], animations: [fadeIn('a')] }), null);
  assert.deepEqual(await labels(), ['a (hidden)', '']);
  await at(200);
  assert.ok(near(await pixel(50, 50), [128, 0, 0, 255]), String(await pixel(50, 50)));
  assert.deepEqual(await call(() => window.__efx.events.splice(0)), []);
  await at(400);
  assert.deepEqual(await labels(), ['a']);
  assert.deepEqual(await pixel(50, 50), [255, 0, 0, 255]);
  assert.deepEqual(await call(() => window.__efx.events.splice(0)), [['renderComplete', { id: 't1', aborted: false }]]);

  // changing, with only a next tween: the previous look is gone at once
  await at(0);
  await render({ id: 't2', elements: [box('a', '#0000ff')], animations: [fadeIn('a')] });
  await at(200);
  assert.ok(near(await pixel(50, 50), [0, 0, 128, 255]), String(await pixel(50, 50)));
  await at(400);
  assert.deepEqual(await pixel(50, 50), [0, 0, 255, 255]);

  // disappearing: deleted at once, its picture fades out
  await at(0);
  const fadeOut = { id: 'out-a', type: 'transition', targetId: 'a', prev: { tween: { alpha: { keyframes: [{ value: 0, duration: 400 }] } } } };
  await render({ id: 't3', elements: [], animations: [fadeOut] });
  assert.deepEqual(await labels(), ['']);
  await at(200);
  assert.ok(near(await pixel(50, 50), [0, 0, 128, 255]), String(await pixel(50, 50)));
  await at(400);
  assert.deepEqual(await labels(), []);
  assert.deepEqual(await pixel(50, 50), [0, 0, 0, 255]);

  // persistent: a later render with the same descriptor leaves it running
  await at(0);
  const keep = fadeIn('b', { playback: { continuity: 'persistent' } });
  await render({ id: 't4', elements: [box('b', '#00ff00')], animations: [keep] });
  await at(100);
  await render({ id: 't5', elements: [box('c', '#ffffff', { x: 200 }), box('b', '#00ff00')], animations: [keep] });
  await at(200);
  assert.deepEqual(await labels(), ['c', 'b (hidden)', '']);
  assert.ok(near(await pixel(50, 50), [0, 128, 0, 255]), String(await pixel(50, 50)));
  await at(400);
  assert.deepEqual(await labels(), ['c', 'b']);
  await call(() => window.__efx.renderer().setAnimationPlaybackMode('auto'));
  await render({ id: 't6', elements: [] });
  assert.deepEqual(await labels(), []);
});

test('transitions: a render while the next element loads leaves nothing behind; failures', async () => {
  await call(() => window.__efx.loadPicture('strip', 16, 8));
  const sheet = {
    id: 's', type: 'spritesheet-animation', src: 'strip', x: 0, y: 0, width: 40, height: 40,
    atlas: { frames: [0, 1].map((i) => ({ filename: `f${i}`, frame: { x: i * 8, y: 0, w: 8, h: 8 } })) }, playback: { frames: ['f0'] },
  };
  await call(() => window.__efx.events.splice(0));
  assert.deepEqual(await call(([a, b]) => [window.__efx.render(a), window.__efx.render(b)], [
    { id: 'l1', elements: [sheet], animations: [fadeIn('s')] }, { id: 'l2', elements: [] },
  ]), [null, null]);
  await page.waitForFunction(() => window.__efx.events.some(([n, d]) => n === 'renderComplete' && d.id === 'l2'));
  await wait(100);
  assert.deepEqual(await labels(), []);
  // without the interruption the overlay starts once the sheet has loaded
  await at(0);
  assert.equal(await render({ id: 'l3', elements: [sheet], animations: [fadeIn('s')] }), null);
  await page.waitForFunction(() => window.__efx.stageLabels().length === 2);
  assert.deepEqual(await labels(), ['s (hidden)', '']);
  await at(400);
  assert.deepEqual(await labels(), ['s']);
  assert.deepEqual(await pixel(20, 20), [255, 0, 0, 255]);
  await call(() => window.__efx.renderer().setAnimationPlaybackMode('auto'));

  const missing = { id: 'gone', type: 'transition', targetId: 'nope', prev: { tween: { alpha: { keyframes: [{ value: 0, duration: 100 }] } } } };
  await render({ id: 'l4', elements: [box('nope', '#fff')] });
  await call(() => { const o = window.__efx.renderer().findElementByLabel('nope'); o.label = 'renamed'; });
  assert.equal(await render({ id: 'l5', elements: [], animations: [missing] }), 'Transition animation "gone" could not find the previous element "nope".');
  await call(() => { const o = window.__efx.renderer().findElementByLabel('renamed'); o.label = 'nope'; });
  await render({ id: 'l6', elements: [] });
});

test('goldens: a single-mask transition and a compositor at progress 0.5', async () => {
  await call(() => window.__efx.loadPicture('ramp', 64, 8));
  const W = 160;
  const H = 120;
  const wide = (id, fill) => box(id, fill, { width: W, height: H });
  const compositor = {
    type: 'shader',
    source: {
      webgl: {
        fragment: `in vec2 vTextureCoord;
out vec4 finalColor;
uniform sampler2D uTexture;
uniform sampler2D uNextTexture;
uniform mat3 uNextTextureMatrix;
uniform vec4 uNextTextureClamp;
uniform float uProgress;
void main() {
  vec2 uv = clamp((uNextTextureMatrix * vec3(vTextureCoord, 1.0)).xy, uNextTextureClamp.xy, uNextTextureClamp.zw);
  float wipe = step(uv.y, uProgress);
  finalColor = mix(texture(uTexture, vTextureCoord), texture(uNextTexture, uv), wipe);
}`,
      },
      webgpu: { source: '@vertex fn mainVertex() {} @fragment fn mainFragment() {}' },
    },
  };
  const scenes = {
    'mask-transition': { id: 'mask', type: 'transition', targetId: 'a', mask: { kind: 'single', texture: 'ramp', softness: 0.1, progress: kf(1, 1000) } },
    'compositor-transition': { id: 'comp', type: 'transition', targetId: 'a', compositor, tween: { uProgress: { initialValue: 0, keyframes: [{ value: 1, duration: 1000 }] } } },
  };
  const failures = [];
  for (const [name, animation] of Object.entries(scenes)) {
    await call(() => window.__efx.renderer().setAnimationPlaybackMode('auto'));
    await render({ id: `${name}-0`, elements: [wide('a', '#ff0000')] });
    await at(500);
    assert.equal(await render({ id: name, elements: [wide('a', '#0000ff')], animations: [animation] }), null);
    await at(500);
    const differing = await matchGolden(name, W, H);
    if (differing > W * H * 0.002) failures.push(`${name}: ${differing} pixels differ`);
    if (name === 'mask-transition') {
      // white (right) turns first, black (left) last
      assert.deepEqual([await pixel(5, 60), await pixel(155, 60)], [[255, 0, 0, 255], [0, 0, 255, 255]]);
    } else {
      assert.deepEqual([await pixel(80, 20), await pixel(80, 100)], [[0, 0, 255, 255], [255, 0, 0, 255]]);
    }
    await at(1000);
    await frames(2);
    await call(() => window.__efx.renderer().setAnimationPlaybackMode('auto'));
    await frames(2);
    assert.deepEqual(await labels(), ['a']);
    assert.deepEqual(await pixel(80, 60), [0, 0, 255, 255]);
  }
  assert.deepEqual(failures, []);
  await render({ id: 'gold-end', elements: [] });
});
