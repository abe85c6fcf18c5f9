// Benchmark page: N sprites drawn through the renderer and through raw PixiJS
// on two 1920x1080 stages. Two measures:
// - "draw": each frame is timed on its own and ends with a one-pixel read-back,
//   so the GPU work is inside the time;
// - "js": the draw call is a no-op on both sides, so only the JavaScript work
//   up to it counts; frames run in blocks long enough for the page's coarse
//   clock.
// States are built the way the story engine builds them (a story container
// holding every sprite, all objects new in every build) and passed through
// the engine's hand-over before the time starts.
import { Application, Container, Graphics, Sprite, Texture } from 'pixi.js';
import createQuillGraphics, { containerPlugin, spritePlugin } from '../../web/renderer/index.js';
import { keepUnchangedParts } from '../../web/engine/handOver.js';

const WIDTH = 1920;
const HEIGHT = 1080;
const SIZE = 32;
// distinct frames in the ring of prebuilt states; the ring wraps from its last to its first
const RING = 8;

async function pngBytes() {
  const canvas = new OffscreenCanvas(SIZE, SIZE);
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#3080ff';
  ctx.fillRect(0, 0, SIZE, SIZE);
  ctx.fillStyle = '#ffd000';
  ctx.fillRect(8, 8, 16, 16);
  return (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer();
}

function readBack(canvas) {
  const gl = canvas.getContext('webgl2') ?? canvas.getContext('webgl');
  const out = new Uint8Array(4);
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
  return out[0];
}

const place = (i, frame) => ({ x: (i * 37 + frame * 3) % (WIDTH - SIZE), y: (i * 53) % (HEIGHT - SIZE) });
// with one changed, it is the last sprite: a look from the front finds it last
const frameOf = (i, count, frame, mode) => (mode === 'all' || i === count - 1 ? frame : 0);

let quill;
let raw;
let rawTexture;
let drawing = true;

/** Both sides draw through the same renderer class: with `drawing` off its draw call does nothing. */
function gateDraws(renderer) {
  let proto = Object.getPrototypeOf(renderer);
  while (proto && !Object.hasOwn(proto, 'render')) proto = Object.getPrototypeOf(proto);
  const draw = proto.render;
  proto.render = function render(...args) {
    if (drawing) return draw.apply(this, args);
    return undefined;
  };
}

async function setUp() {
  const bytes = await pngBytes();
  quill = createQuillGraphics();
  await quill.init({
    width: WIDTH, height: HEIGHT, backgroundColor: '#000000', animationPlaybackMode: 'manual',
    plugins: { elements: [spritePlugin, containerPlugin] },
  });
  await quill.loadAssets({ tex: { type: 'image/png', buffer: bytes, source: 'buffer' } });
  raw = new Application();
  await raw.init({ width: WIDTH, height: HEIGHT, backgroundColor: '#000000', preference: 'webgl', autoStart: false });
  raw.ticker.stop();
  rawTexture = Texture.from(await createImageBitmap(new Blob([bytes], { type: 'image/png' })));
  gateDraws(raw.renderer);
  document.body.append(quill.canvas, raw.canvas);
}

/** A whole state of N sprites in the story container, every object new, as the engine builds it. */
function engineState(count, frame, mode) {
  const story = { id: 'story', type: 'container', x: 0, y: 0, children: [] };
  for (let i = 0; i < count; i++) {
    const p = place(i, frameOf(i, count, frame, mode));
    story.children.push({ type: 'sprite', id: `s${i}`, src: 'tex', width: SIZE, height: SIZE, x: p.x, y: p.y });
  }
  return { elements: [story], animations: [], audio: [], global: {} };
}

/**
 * RING states for frames 1..RING, each handed over after the one before; the
 * chain starts from frame 0, so the wrap from the last to the first is a
 * frame like any other.
 */
function stateRing(count, mode) {
  let last = engineState(count, 0, mode);
  const ring = [];
  let handOver = 0;
  for (let f = 1; f <= RING; f++) {
    const built = engineState(count, f, mode);
    const start = performance.now();
    last = keepUnchangedParts(last, built);
    handOver += performance.now() - start;
    ring.push({ ...last, id: `${mode}-${count}-${f}` });
  }
  return { ring, handOver: handOver / RING };
}

/** A background and the story container of N sprites on the hand-written side (outside the time). */
function rawScene(count) {
  raw.stage.removeChildren().forEach((c) => c.destroy({ children: true }));
  raw.stage.addChild(new Graphics().rect(0, 0, WIDTH, HEIGHT).fill('#000000'));
  const story = new Container();
  raw.stage.addChild(story);
  const sprites = [];
  for (let i = 0; i < count; i++) {
    const s = new Sprite(rawTexture);
    s.width = SIZE;
    s.height = SIZE;
    const p = place(i, 0);
    s.position.set(p.x, p.y);
    story.addChild(s);
    sprites.push(s);
  }
  return sprites;
}

/** The same frame by hand: the sprites that move are moved in place. */
function rawFrame(sprites, frame, mode) {
  for (let i = 0; i < sprites.length; i++) {
    if (mode === 'one' && i !== sprites.length - 1) continue;
    const p = place(i, frameOf(i, sprites.length, frame, mode));
    sprites[i].position.set(p.x, p.y);
  }
  raw.renderer.render(raw.stage);
}

function drawRound(sprites, ring, frames, mode, counter) {
  let rawTime = 0;
  let quillTime = 0;
  for (let f = 0; f < frames; f++) {
    const k = counter.next++ % RING;
    let start = performance.now();
    rawFrame(sprites, k + 1, mode);
    readBack(raw.canvas);
    rawTime += performance.now() - start;
    start = performance.now();
    quill.render(ring[k]);
    readBack(quill.canvas);
    quillTime += performance.now() - start;
  }
  return { raw: rawTime / frames, quill: quillTime / frames };
}

/** Frames of one side, timed as one block. */
function block(run, frames, counter) {
  const start = performance.now();
  for (let f = 0; f < frames; f++) run(counter.next++ % RING);
  return performance.now() - start;
}

/** Enough frames for a block of at least `ms`. */
function calibrate(run, counter, ms) {
  let frames = 1;
  while (block(run, frames, counter) < ms && frames < 1 << 20) frames *= 2;
  return frames;
}

function jsRound(sprites, ring, mode, counter, plan) {
  const rawRun = (k) => rawFrame(sprites, k + 1, mode);
  const quillRun = (k) => quill.render(ring[k]);
  return {
    raw: block(rawRun, plan.raw, counter) / plan.raw,
    quill: block(quillRun, plan.quill, counter) / plan.quill,
  };
}

/**
 * `rounds` rounds after one untimed warm-up round; in every round the two
 * sides run one after the other, so that a busy machine slows both alike
 * (more rounds for the short blocks of JS work, whose medians are taken).
 * @param {number} count  sprites
 * @param {number} frames  frames per round with the draw
 * @param {'all'|'one'} mode
 * @param {'draw'|'js'} measure
 */
window.runBench = (count, frames, mode, measure, rounds = measure === 'js' ? 9 : 3) => {
  // the renderer's first frame at a count builds its objects: keep it out
  drawing = true;
  quill.render({ id: 'warm', elements: [] });
  const sprites = rawScene(count);
  const { ring, handOver } = stateRing(count, mode);
  const counter = { next: 0 };
  quill.render(ring[RING - 1]);
  drawing = measure === 'draw';
  const plan = measure === 'js'
    ? { raw: calibrate((k) => rawFrame(sprites, k + 1, mode), counter, 15), quill: calibrate((k) => quill.render(ring[k]), counter, 15) }
    : null;
  const results = [];
  for (let r = 0; r <= rounds; r++) {
    const result = measure === 'draw' ? drawRound(sprites, ring, frames, mode, counter) : jsRound(sprites, ring, mode, counter, plan);
    if (r > 0) results.push(result);
  }
  drawing = true;
  return { results, handOver };
};

/** Prepares `frames` renderer frames without the draw, run by `window.runProfiled()` (for a profile). */
window.prepareProfile = (count, mode, frames) => {
  drawing = true;
  quill.render({ id: 'warm', elements: [] });
  const { ring } = stateRing(count, mode);
  quill.render(ring[RING - 1]);
  const counter = { next: 0 };
  window.runProfiled = () => {
    drawing = false;
    block((k) => quill.render(ring[k]), frames, counter);
    drawing = true;
  };
};

setUp().then(() => { window.benchReady = true; }, (error) => { window.benchError = String(error?.stack ?? error); });
