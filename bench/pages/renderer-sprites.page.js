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

/** One frame of the renderer: a whole state, as the player hands it over. */
function quillFrames(count, frames, mode, offset = 0) {
  const start = performance.now();
  for (let f = offset + 1; f <= offset + frames; f++) {
    const elements = [];
    for (let i = 0; i < count; i++) {
      const p = place(i, mode === 'all' || i === 0 ? f : 0, true);
      elements.push({ id: `s${i}`, type: 'sprite', src: 'tex', x: p.x, y: p.y, width: SIZE, height: SIZE });
    }
    quill.render({ id: `${mode}-${count}-${f}`, elements });
    readBack(quill.canvas);
  }
  return (performance.now() - start) / frames;
}

/** The same frames by hand: a background, N sprites moved in place. */
function rawFrames(count, frames, mode) {
  raw.stage.removeChildren().forEach((c) => c.destroy());
  const bg = new Graphics().rect(0, 0, WIDTH, HEIGHT).fill('#000000');
  raw.stage.addChild(bg);
  const sprites = [];
  for (let i = 0; i < count; i++) {
    const s = new Sprite(rawTexture);
    s.width = SIZE;
    s.height = SIZE;
    raw.stage.addChild(s);
    sprites.push(s);
  }
  const start = performance.now();
  for (let f = 1; f <= frames; f++) {
    for (let i = 0; i < count; i++) {
      if (mode === 'one' && i !== 0 && f > 1) continue;
      const p = place(i, mode === 'all' || i === 0 ? f : 0, true);
      sprites[i].position.set(p.x, p.y);
    }
    raw.renderer.render(raw.stage);
    readBack(raw.canvas);
  }
  return (performance.now() - start) / frames;
}

window.runBench = (count, frames, mode) => {
  // the renderer's first frame at a count builds its objects: keep it out
  quill.render({ id: 'warm', elements: [] });
  quillFrames(count, 1, mode);
  rawFrames(count, 1, mode);
  const rounds = [];
  for (let r = 0; r < 3; r++) rounds.push({ raw: rawFrames(count, frames, mode), quill: quillFrames(count, frames, mode, 1 + r * frames) });
  return rounds;
};

setUp().then(() => { window.benchReady = true; }, (error) => { window.benchError = String(error?.stack ?? error); });
