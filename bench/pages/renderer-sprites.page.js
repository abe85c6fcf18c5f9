// Benchmark page: N sprites drawn through the renderer and through raw PixiJS
// on two 1920x1080 stages. Three measures:
// - "draw": each frame is timed on its own and ends with a one-pixel read-back,
//   so the GPU work is inside the time;
// - "frame": the GL draw calls are no-ops on both sides, so a frame's
//   JavaScript work up to them counts, PixiJS's own scene work (transforms,
//   batching, buffer uploads) included: what a player's main thread spends
//   per frame where the GPU draws fast;
// - "js": PixiJS's whole render is a no-op on both sides, so only the
//   renderer's own work up to it counts, against the property writes alone.
// Without the draw, frames run in blocks long enough for the page's clock.
// States are built the way the story engine builds them (a story container
// holding every sprite, all objects new in every build) and passed through
// the engine's hand-over, each against the one before, before the time starts. The hand-written side gets
// its positions worked out before the time as well, and writes only the
// sprites that move: the plain fastest way to do the same.
import { Application, Container, Graphics, Sprite, Texture } from 'pixi.js';
import createQuillGraphics, { containerPlugin, spritePlugin } from '../../web/renderer/index.js';
import { keepUnchangedParts } from '../../web/engine/handOver.js';

const WIDTH = 1920;
const HEIGHT = 1080;
const SIZE = 32;
// distinct frames that the states cycle through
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
// off: the GL draw calls do nothing (PixiJS's render still runs up to them)
let glDrawing = true;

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

/** Both contexts' draw calls, gated by `glDrawing`. */
function gateGlDraws() {
  for (const proto of [WebGLRenderingContext.prototype, globalThis.WebGL2RenderingContext?.prototype]) {
    if (!proto) continue;
    for (const name of ['drawElements', 'drawArrays', 'drawElementsInstanced', 'drawArraysInstanced', 'drawRangeElements']) {
      const call = proto[name];
      if (typeof call !== 'function') continue;
      proto[name] = function gated(...args) {
        if (glDrawing) return call.apply(this, args);
        return undefined;
      };
    }
  }
}

async function setUp() {
  gateGlDraws();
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
 * Hand-over as the engine does it, one state after the other from frame 0:
 * `take(n)` builds and hands over the next n states (frames cycle through
 * 1..RING), each against the one before, as a running game would. Only the
 * hand-over itself is timed (into `handOver`, per state).
 */
function stateFeed(count, mode) {
  let last = engineState(count, 0, mode);
  let built = 0;
  let handOverTime = 0;
  return {
    take(n) {
      const states = new Array(n);
      for (let i = 0; i < n; i++) {
        const next = engineState(count, 1 + (built % RING), mode);
        const start = performance.now();
        last = keepUnchangedParts(last, next);
        handOverTime += performance.now() - start;
        last.id = `${mode}-${count}-${built}`;
        built += 1;
        states[i] = last;
      }
      return states;
    },
    get handOver() {
      return handOverTime / Math.max(built, 1);
    },
  };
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

/**
 * Each frame's positions by hand, worked out before the time as the states
 * are: one array of x, y pairs per frame of the ring (frame k + 1 at k, as
 * the feed's states).
 */
function rawPlaces(count, mode) {
  const frames = [];
  for (let f = 1; f <= RING; f++) {
    const xy = new Float64Array(2 * count);
    for (let i = 0; i < count; i++) {
      const p = place(i, frameOf(i, count, f, mode));
      xy[2 * i] = p.x;
      xy[2 * i + 1] = p.y;
    }
    frames.push(xy);
  }
  return frames;
}

/**
 * The same frame by hand, the plain fastest way: the code that moves a sprite
 * knows which one it is, so with one changed only that one is written.
 */
function rawFrame(sprites, xy, mode) {
  const from = mode === 'one' ? sprites.length - 1 : 0;
  for (let i = from; i < sprites.length; i++) sprites[i].position.set(xy[2 * i], xy[2 * i + 1]);
  raw.renderer.render(raw.stage);
}

/**
 * The floor under any renderer of these states: the hand-written side's
 * sprites moved from the engine's own records, each state built and handed
 * over as the renderer's are, a record whose object is the one of the state
 * before skipped, nothing checked. What the records' hand-over costs a
 * frame, whoever reads them.
 */
function statesFrame(sprites, state, last) {
  const children = state.elements[0].children;
  const before = last.elements[0].children;
  for (let i = 0; i < children.length; i++) {
    const child = children[i];
    if (child !== before[i]) sprites[i].position.set(child.x, child.y);
  }
  raw.renderer.render(raw.stage);
}

function drawRound(sprites, places, feed, frames, mode, counter) {
  let rawTime = 0;
  let quillTime = 0;
  const states = feed.take(frames);
  for (let f = 0; f < frames; f++) {
    let start = performance.now();
    rawFrame(sprites, places[counter.raw++ % RING], mode);
    readBack(raw.canvas);
    rawTime += performance.now() - start;
    start = performance.now();
    quill.render(states[f]);
    readBack(quill.canvas);
    quillTime += performance.now() - start;
  }
  return { raw: rawTime / frames, quill: quillTime / frames };
}

/** A clean heap before a timed block, where the page may collect (the bench starts it with gc exposed). */
const collect = () => window.gc?.();

// Per frame ("frame" measure): with the GL draw calls gated the GPU process
// still takes each frame's buffer uploads, and a frame that waited for the one
// before would time the GPU too; so each frame is timed alone and ends with a
// read-back outside the time, and its state is built and handed over just
// before it, outside the time, as a running game builds it. The first frames
// of a block follow the other side's block, and find the caches as that side
// left them, which no running game's frame does: they run outside the time,
// and a block has enough frames for the rest to follow their own side's
// (the renderer's frames settle only after several: in blocks of about ten
// they took up to a third longer than in blocks of thirty, the hand-written
// ones about the same).
let perFrame = false;
const LEAD_FRAMES = 2;
const LEAST_FRAMES = 32;

/** Frames timed as one block, or (per frame) each on its own. */
function timedFrames(frames, frame, canvas, prepare) {
  collect();
  if (!perFrame) {
    const inputs = prepare(frames);
    const start = performance.now();
    for (let f = 0; f < frames; f++) frame(inputs[f]);
    return performance.now() - start;
  }
  let time = 0;
  for (let f = -LEAD_FRAMES; f < frames; f++) {
    const input = prepare(1)[0];
    const start = performance.now();
    frame(input);
    if (f >= 0) time += performance.now() - start;
    readBack(canvas);
  }
  return time;
}

/**
 * Raw frames, each with its positions of the ring. Timed per frame, each
 * follows the work between frames that the renderer's follows: a state built
 * and handed over by the engine (from `between`, a feed of its own), which
 * the hand-written side then leaves alone, as a game's own logic runs before
 * any frame it draws. Without it the hand-written frames would find the
 * caches as their last frame left them, which no running game's frame does,
 * and PixiJS's own work in a frame of one move takes twice as long after a build.
 */
function rawBlock(sprites, places, mode, frames, counter, between) {
  const prepare = (n) => {
    if (perFrame) between.take(n);
    return Array.from({ length: n }, () => places[counter.raw++ % RING]);
  };
  return timedFrames(frames, (xy) => rawFrame(sprites, xy, mode), raw.canvas, prepare);
}

/**
 * The floor's states from a feed of its own, so that the renderer's follow
 * one another as before: `take(n)` answers n [state, the one before] pairs.
 */
function statePairs(count, mode) {
  const feed = stateFeed(count, mode);
  let last = feed.take(1)[0];
  return {
    take: (n) => feed.take(n).map((state) => {
      const pair = [state, last];
      last = state;
      return pair;
    }),
  };
}

/** Hand-written frames moved from the states of `pairs` (see `statesFrame`). */
function statesBlock(sprites, pairs, frames) {
  return timedFrames(frames, ([state, last]) => statesFrame(sprites, state, last), raw.canvas, (n) => pairs.take(n));
}

/** Renderer frames; their states are built and handed over outside the time. */
function quillBlock(feed, frames) {
  return timedFrames(frames, (state) => quill.render(state), quill.canvas, (n) => feed.take(n));
}

/**
 * Enough frames for a block of at least `ms`, up to `most`: a block's states
 * are all built before it, so their number is bounded (a shorter block
 * still reads well on the isolated page's fine clock). Per frame, at least
 * `LEAST_FRAMES`.
 */
function calibrate(run, ms, most = 1 << 20) {
  let frames = perFrame ? LEAST_FRAMES : 1;
  while (run(frames) < ms && frames < most) frames *= 2;
  return frames;
}

// states held for one renderer block: about this many sprite slots in all
const HELD_SLOTS = 1 << 22;

/** Each side's block; `feeds`: the renderer's states, the floor's pairs and the hand-written side's work between frames. */
function jsRound(sprites, places, feeds, mode, counter, plan) {
  return {
    raw: rawBlock(sprites, places, mode, plan.raw, counter, feeds.between) / plan.raw,
    quill: quillBlock(feeds.quill, plan.quill) / plan.quill,
    states: statesBlock(sprites, feeds.pairs, plan.states) / plan.states,
  };
}

/**
 * `rounds` rounds after one untimed warm-up round; in every round the sides
 * (without the draw, the floor too) run one after the other, so that a busy
 * machine slows them alike (more rounds for the short blocks of JS work,
 * whose medians are taken).
 * @param {number} count  sprites
 * @param {number} frames  frames per round with the draw
 * @param {'all'|'one'} mode
 * @param {'draw'|'frame'|'js'} measure
 */
window.runBench = (count, frames, mode, measure, rounds = measure === 'draw' ? 3 : 9) => {
  // the renderer's first frame at a count builds its objects: keep it out
  drawing = true;
  quill.render({ id: 'warm', elements: [] });
  const sprites = rawScene(count);
  const places = rawPlaces(count, mode);
  const feeds = { quill: stateFeed(count, mode), pairs: statePairs(count, mode), between: stateFeed(count, mode) };
  const counter = { raw: 0 };
  quill.render(feeds.quill.take(1)[0]);
  drawing = measure !== 'js';
  glDrawing = measure === 'draw';
  perFrame = measure === 'frame';
  const rawRun = (n) => rawBlock(sprites, places, mode, n, counter, feeds.between);
  const quillRun = (n) => quillBlock(feeds.quill, n);
  const statesRun = (n) => statesBlock(sprites, feeds.pairs, n);
  const most = Math.max(1, HELD_SLOTS / count);
  // calibrated twice: the first pass runs cold code, whose slow frames would make the blocks too short for the clock
  if (measure !== 'draw') {
    calibrate(rawRun, 15);
    calibrate(quillRun, 15, most);
    calibrate(statesRun, 15, most);
  }
  const plan = measure !== 'draw'
    ? { raw: calibrate(rawRun, 15), quill: calibrate(quillRun, 15, most), states: calibrate(statesRun, 15, most) }
    : null;
  const results = [];
  for (let r = 0; r <= rounds; r++) {
    const result = measure === 'draw' ? drawRound(sprites, places, feeds.quill, frames, mode, counter) : jsRound(sprites, places, feeds, mode, counter, plan);
    if (r > 0) results.push(result);
  }
  drawing = true;
  glDrawing = true;
  perFrame = false;
  return { results, handOver: feeds.quill.handOver };
};

/**
 * Prepares `frames` frames without the draw, run by `window.runProfiled()`
 * (for a profile): the renderer's, or the hand-written side's with `raw`;
 * PixiJS's render left out (`js`) or run up to its GL draw calls (`frame`).
 */
window.prepareProfile = (count, mode, frames, measure = 'js', side = 'renderer') => {
  drawing = true;
  quill.render({ id: 'warm', elements: [] });
  let run;
  if (side === 'raw') {
    const sprites = rawScene(count);
    const places = rawPlaces(count, mode);
    run = () => {
      for (let f = 0; f < frames; f++) rawFrame(sprites, places[f % RING], mode);
    };
  } else {
    const feed = stateFeed(count, mode);
    quill.render(feed.take(1)[0]);
    const states = feed.take(frames);
    run = () => {
      for (const state of states) quill.render(state);
    };
  }
  window.runProfiled = () => {
    drawing = measure !== 'js';
    glDrawing = false;
    run();
    drawing = true;
    glDrawing = true;
  };
};

setUp().then(() => { window.benchReady = true; }, (error) => { window.benchError = String(error?.stack ?? error); });
