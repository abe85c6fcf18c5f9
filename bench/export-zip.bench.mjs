// Distribution ZIP export of ~200 MB of mixed assets (PNG poses that dice
// well, small PNG icons, incompressible media with duplicates, text) through
// the real host over --bridge-stdio, against `zip -6 -r` of the same files in
// the same run, and against `zip -6` of only the distinct files (duplicates
// left out, as the export stores them once). Prints time and size ratios with
// their goals; QZ_BENCH_MB scales the set.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import zlib from 'node:zlib';
import { createHash } from 'node:crypto';

const buildDir = process.env.QZ_BUILD_DIR ?? path.resolve('build');
const exe = path.join(buildDir, 'quillmere');
const totalMb = Number(process.env.QZ_BENCH_MB ?? 200);
const scale = totalMb / 200;

function xorshift(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13; s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5; s >>>= 0;
    return s & 255;
  };
}

const crcTable = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});
function crc32(buf) {
  let c = -1;
  for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
function png(width, height, rgba) {
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) rgba.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0); ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; ihdr[9] = 6;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw, { level: 6 })), chunk('IEND', Buffer.alloc(0))]);
}

function makeAssets(dir) {
  const assets = [];
  const add = (id, file, bytes, mime) => {
    const p = path.join(dir, file);
    if (bytes) fs.writeFileSync(p, bytes);
    assets.push({ id, path: p, mime });
  };
  // Character poses: one shared noisy background, a distinct patch each.
  const w = 800, h = 600;
  const base = Buffer.alloc(w * h * 4);
  const rnd = xorshift(7);
  for (let i = 0; i < base.length; i++) base[i] = rnd();
  const poses = Math.max(2, Math.round(20 * scale));
  for (let p = 0; p < Math.min(poses, 25); p++) {
    const px = Buffer.from(base);
    const r = xorshift(100 + p);
    for (let y = 100; y < 220; y++) for (let x = 40 * p % 600; x < (40 * p % 600) + 120; x++)
      for (let c = 0; c < 4; c++) px[(y * w + x) * 4 + c] = r();
    add(`pose-${p}`, `pose-${p}.png`, png(w, h, px), 'image/png');
  }
  // Icons: smooth and small, each its own size group of one.
  for (let i = 0; i < 40; i++) {
    const s = 64 + i * 4;
    const px = Buffer.alloc(s * s * 4);
    for (let y = 0; y < s; y++) for (let x = 0; x < s; x++) px.set([x * 255 / s, y * 255 / s, i * 6, 255], (y * s + x) * 4);
    add(`icon-${i}`, `icon-${i}.png`, png(s, s, px), null);
  }
  // Media: incompressible; two files appear twice under other ids.
  const media = Math.max(1, Math.round(10 * scale));
  for (let i = 0; i < media; i++) {
    const buf = Buffer.alloc(10 * 1024 * 1024);
    const r = xorshift(1000 + i);
    for (let k = 0; k < buf.length; k++) buf[k] = r();
    add(`music-${i}`, `music-${i}.ogg`, buf, 'audio/ogg');
  }
  for (let i = 0; i < Math.min(2, media); i++) {
    fs.copyFileSync(path.join(dir, `music-${i}.ogg`), path.join(dir, `music-copy-${i}.ogg`));
    add(`music-copy-${i}`, `music-copy-${i}.ogg`, null, 'audio/ogg');
  }
  // Text: scripts and data.
  const texts = Math.max(1, Math.round(4 * scale));
  for (let i = 0; i < texts; i++) {
    const lines = [];
    for (let k = 0; lines.length < 140000; k++) lines.push(`{"line":${k},"speaker":"s${k % 17}","text":"Line ${k * 7919 % 100003} of scene ${i}"}`);
    add(`script-${i}`, `script-${i}.json`, Buffer.from(lines.join('\n')), 'application/json');
  }
  return assets;
}

function exportThroughBridge(grant, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(exe, ['--bridge-stdio', '--grant-path', grant], { stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = readline.createInterface({ input: child.stdout });
    const started = process.hrtime.bigint();
    lines.on('line', (line) => {
      const reply = JSON.parse(line);
      if (reply.id !== 1) return;
      const ms = Number(process.hrtime.bigint() - started) / 1e6;
      child.stdin.end();
      reply.ok ? resolve({ ms, stats: reply.value }) : reject(new Error(String(reply.error)));
    });
    child.on('error', reject);
    child.stdin.write(JSON.stringify({ id: 1, cmd: 'create_distribution_zip_streamed', args }) + '\n');
  });
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qz-bench-export-'));
try {
  const assetDir = path.join(tmp, 'assets');
  fs.mkdirSync(assetDir);
  const assets = makeAssets(assetDir);
  const inputBytes = assets.reduce((n, a) => n + fs.statSync(a.path).size, 0);
  const out = path.join(tmp, 'release.zip');
  const { ms, stats } = await exportThroughBridge(tmp, {
    outputPath: out, assets, instructionsJson: JSON.stringify({ projectData: {}, bundleMetadata: {} }), indexHtml: '<!doctype html>', mainJs: '//',
  });
  const zipOf = (name, args) => {
    const t0 = process.hrtime.bigint();
    const z = spawnSync('zip', ['-6', '-q', path.join(tmp, name), ...args], { cwd: tmp });
    const zipMs = Number(process.hrtime.bigint() - t0) / 1e6;
    if (z.status !== 0) throw new Error(`zip failed: ${z.stderr}`);
    return { ms: zipMs, size: fs.statSync(path.join(tmp, name)).size };
  };
  const whole = zipOf('baseline.zip', ['-r', 'assets']);
  // The honest baseline: only one copy of each distinct file, the bytes the
  // export itself deflates once.
  const seen = new Set();
  const unique = [];
  for (const a of assets) {
    const digest = createHash('sha256').update(fs.readFileSync(a.path)).digest('hex');
    if (!seen.has(digest)) { seen.add(digest); unique.push(path.relative(tmp, a.path)); }
  }
  const deduped = zipOf('deduped.zip', unique);
  const exportSize = fs.statSync(out).size;
  const mb = (n) => (n / 1048576).toFixed(1);
  const ratio = (x, y) => (x / y).toFixed(3);
  console.log(`input ${mb(inputBytes)} MB in ${assets.length} files (${unique.length} distinct)`);
  console.log(`export   ${(ms / 1000).toFixed(2)} s  ${mb(exportSize)} MB  (diced ${stats.dicedAssetCount} into ${stats.atlasCount} atlases, saved ${mb(stats.imageOptimizedBytesSaved)} MB; deduped ${mb(stats.dedupedBytes)} MB)`);
  console.log(`zip -6 -r of every file          ${(whole.ms / 1000).toFixed(2)} s  ${mb(whole.size)} MB`);
  console.log(`zip -6 of the distinct files     ${(deduped.ms / 1000).toFixed(2)} s  ${mb(deduped.size)} MB`);
  console.log(`export/zip of every file:   time ${ratio(ms, whole.ms)}, size ${ratio(exportSize, whole.size)}`);
  console.log(`export/zip of distinct files: time ${ratio(ms, deduped.ms)}, size ${ratio(exportSize, deduped.size)}`);
  const timeMet = ms <= deduped.ms;
  const sizeMet = exportSize <= deduped.size;
  console.log(`goal: export time <= 1.00x zip -6 of the distinct files -> ${timeMet ? 'met' : 'not met'} (${ratio(ms, deduped.ms)}x)`);
  console.log(`goal: export size <= 1.00x zip -6 of the distinct files -> ${sizeMet ? 'met' : 'not met'} (${ratio(exportSize, deduped.size)}x)`);
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}
