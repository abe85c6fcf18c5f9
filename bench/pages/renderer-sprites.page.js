// Benchmark page: N sprites drawn through the renderer and through raw PixiJS
// on two 1920x1080 stages; each frame ends with a one-pixel read-back so the
// GPU work is inside the measured time.
import { Application, Graphics, Sprite, Texture } from 'pixi.js';
import createQuillGraphics, { spritePlugin } from '../../web/renderer/index.js';

const WIDTH = 1920;
const HEIGHT = 1080;
const SIZE = 32;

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

const place = (i, frame, moving) => {
  const shift = moving ? frame * 3 : 0;
  return { x: (i * 37 + shift) % (WIDTH - SIZE), y: (i * 53) % (HEIGHT - SIZE) };
};

let quill;
let raw;
let rawTexture;

async function setUp() {
  const bytes = await pngBytes();
  quill = createQuillGraphics();
  await quill.init({ width: WIDTH, height: HEIGHT, backgroundColor: '#000000', animationPlaybackMode: 'manual', plugins: { elements: [spritePlugin] } });
  await quill.loadAssets({ tex: { type: 'image/png', buffer: bytes, source: 'buffer' } });
  raw = new Application();
  await raw.init({ width: WIDTH, height: HEIGHT, backgroundColor: '#000000', preference: 'webgl', autoStart: false });
  raw.ticker.stop();
  rawTexture = Texture.from(await createImageBitmap(new Blob([bytes], { type: 'image/png' })));
  document.body.append(quill.canvas, raw.canvas);
}

/** A whole state of N sprites, as the player hands it over. */
function spriteState(count, frame, mode, id) {
  const elements = [];
  for (let i = 0; i < count; i++) {
    const p = place(i, mode === 'all' || i === 0 ? frame : 0, true);
    elements.push({ id: `s${i}`, type: 'sprite', src: 'tex', x: p.x, y: p.y, width: SIZE, height: SIZE });
  }
  return { id, elements };
}

/** One frame of the renderer: the state is built and handed over inside the time. */
function quillFrame(count, frame, mode) {
  const start = performance.now();
  quill.render(spriteState(count, frame, mode, `${mode}-${count}-${frame}`));
  readBack(quill.canvas);
  return performance.now() - start;
}

/** A background and N sprites for the hand-written side (outside the time). */
function rawScene(count) {
  raw.stage.removeChildren().forEach((c) => c.destroy());
  raw.stage.addChild(new Graphics().rect(0, 0, WIDTH, HEIGHT).fill('#000000'));
  const sprites = [];
  for (let i = 0; i < count; i++) {
    const s = new Sprite(rawTexture);
    s.width = SIZE;
    s.height = SIZE;
    const p = place(i, 0, false);
    s.position.set(p.x, p.y);
    raw.stage.addChild(s);
    sprites.push(s);
  }
  return sprites;
}

/** The same frame by hand: the sprites that move are moved in place. */
function rawFrame(sprites, frame, mode) {
  const start = performance.now();
  for (let i = 0; i < sprites.length; i++) {
    if (mode === 'one' && i !== 0) continue;
    const p = place(i, mode === 'all' || i === 0 ? frame : 0, true);
    sprites[i].position.set(p.x, p.y);
  }
  raw.renderer.render(raw.stage);
  readBack(raw.canvas);
  return performance.now() - start;
}

let frameNumber = 0;

/**
 * `rounds` rounds of `frames` frames; the two sides alternate frame by frame so
 * that a busy machine slows both alike. A first round warms both up untimed.
 */
window.runBench = (count, frames, mode, rounds = 3) => {
  // the renderer's first frame at a count builds its objects: keep it out
  quill.render({ id: 'warm', elements: [] });
  const sprites = rawScene(count);
  const results = [];
  for (let r = 0; r <= rounds; r++) {
    let rawTime = 0;
    let quillTime = 0;
    for (let f = 0; f < frames; f++) {
      frameNumber += 1;
      rawTime += rawFrame(sprites, frameNumber, mode);
      quillTime += quillFrame(count, frameNumber, mode);
    }
    if (r > 0) results.push({ raw: rawTime / frames, quill: quillTime / frames });
  }
  return results;
};

setUp().then(() => { window.benchReady = true; }, (error) => { window.benchError = String(error?.stack ?? error); });
