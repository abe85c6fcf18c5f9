import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { PNG } from 'pngjs';
import {
  readPackageBin, decodePackageAssets, readPackageAssets, resolveAssetMime, normalizeFontMimeType,
  rasterizeDicedMesh, rebuildDicedImage,
} from './packageReader.js';

const fixtureDir = new URL('../tests/fixtures/package/', import.meta.url);
const fixture = (name) => new Uint8Array(readFileSync(new URL(name, fixtureDir)));
const cases = JSON.parse(readFileSync(new URL('cases.json', fixtureDir), 'utf8'));

function decodePng(bytes) {
  const png = PNG.sync.read(Buffer.from(bytes));
  return { width: png.width, height: png.height, pixels: new Uint8ClampedArray(png.data) };
}

// Node stand-in for the browser's canvas services: pngjs does the image work,
// object URLs are keys into a map of the bytes they stand for.
function nodeServices() {
  const blobs = new Map();
  const decoded = [];
  return {
    blobs,
    decoded,
    imageApi: {
      async decodeImage(bytes, mime) {
        decoded.push(mime);
        return decodePng(bytes);
      },
      async encodePng(pixels, width, height) {
        const png = new PNG({ width, height });
        png.data = Buffer.from(pixels.buffer, pixels.byteOffset, pixels.byteLength);
        return PNG.sync.write(png);
      },
    },
    createObjectUrl(bytes, type) {
      const url = `blob:test/${blobs.size}`;
      blobs.set(url, { bytes: new Uint8Array(bytes), type });
      return url;
    },
  };
}

// Lays out a package the way the writer does, from {key: bytes} chunks.
function buildPackage(manifest, chunkBytes, { version = 4 } = {}) {
  const keys = Object.keys(chunkBytes).sort();
  let offset = 0;
  manifest.chunks ??= {};
  for (const key of keys) {
    manifest.chunks[key] ??= { start: offset, length: chunkBytes[key].length, sha256: key };
    offset += chunkBytes[key].length;
  }
  const text = new TextEncoder().encode(JSON.stringify(manifest));
  const out = new Uint8Array(16 + text.length + offset);
  out[0] = version;
  new DataView(out.buffer).setUint32(1, text.length);
  out.set(text, 16);
  let at = 16 + text.length;
  for (const key of keys) { out.set(chunkBytes[key], at); at += chunkBytes[key].length; }
  return out;
}

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');
function entry(bytes, mime) {
  return { mime, size: bytes.length, chunks: [sha(bytes)] };
}
function smallPackage({ assets = {}, atlases = {}, instructions = '{"projectData":{}}', extraChunks = [] }) {
  const chunks = {};
  const instructionBytes = new TextEncoder().encode(instructions);
  chunks[sha(instructionBytes)] = instructionBytes;
  for (const bytes of extraChunks) chunks[sha(bytes)] = bytes;
  return buildPackage({ assets, atlases, instructions: entry(instructionBytes, 'application/json') }, chunks);
}

test('the writer\'s packages read back: manifest, instructions and every raw asset byte for byte', () => {
  for (const c of cases) {
    const result = readPackageBin(fixture(`${c.name}.package.bin`));
    assert.equal(result.version, 4);
    assert.deepEqual(result.manifest, JSON.parse(readFileSync(new URL(`${c.name}.manifest.json`, fixtureDir), 'utf8')));
    assert.deepEqual(result.instructions, JSON.parse(c.instructionsJson));
    assert.deepEqual(Object.keys(result.assets).sort(), c.assets.map((a) => a.id).sort());
    for (const a of c.assets) {
      const got = result.assets[a.id];
      if (got.encoding === 'diced-image') continue;
      assert.deepEqual(got.buffer, fixture(a.file), a.id);
      assert.equal(got.size, got.buffer.length);
    }
    for (const atlas of Object.values(result.atlases)) assert.equal(decodePng(atlas.buffer).pixels.length > 0, true);
  }
});

test('decoding the mixed package rebuilds diced images pixel for pixel and types raw assets', async () => {
  const services = nodeServices();
  const bytes = fixture('mixed.package.bin');
  const { assets, instructions } = await decodePackageAssets(bytes, services);
  assert.equal(instructions.projectData.title, 'Fixture – ünïcode');
  const blobOf = (id) => services.blobs.get(assets[id].url);

  for (const id of ['pose-a', 'pose-b', 'pose-c', 'sprite', 'sprite-copy']) {
    const blob = blobOf(id);
    assert.equal(assets[id].type, 'image/png', id);
    assert.equal(blob.type, 'image/png', id);
    const rebuilt = decodePng(blob.bytes);
    assert.equal(assets[id].size, rebuilt.width * rebuilt.height * 4, id);
    if (id.startsWith('pose')) {
      const source = decodePng(fixture(`${id}.png`));
      assert.equal(rebuilt.width, source.width);
      assert.equal(rebuilt.height, source.height);
      assert.ok(Buffer.from(rebuilt.pixels).equals(Buffer.from(source.pixels)), `${id} pixels differ from source`);
    }
  }
  // No WebP decoder here: the two equal sprites must at least rebuild alike, opaque where drawn.
  assert.deepEqual(decodePng(blobOf('sprite').bytes), decodePng(blobOf('sprite-copy').bytes));
  assert.equal(decodePng(blobOf('sprite').bytes).width, 32);
  // Five diced images over two atlases: each atlas decoded once.
  assert.equal(services.decoded.length, 2);

  const raw = {
    font: ['font.woff2', 'font/woff2'],
    'font-copy': ['font-copy.woff2', 'font/woff'],
    styles: ['font.woff2', 'text/css'],
    photo: ['photo.jpg', 'image/jpeg'],
    'photo-turned': ['photo-turned.jpg', 'image/jpeg'],
  };
  for (const [id, [file, type]] of Object.entries(raw)) {
    assert.equal(assets[id].type, type, id);
    assert.equal(blobOf(id).type, type, id);
    assert.deepEqual(blobOf(id).bytes, fixture(file), id);
    assert.equal(assets[id].size, fixture(file).length, id);
  }
});

test('raw asset media types from the manifest and the sniffed bytes', async () => {
  const png = fixture('pose-a.png');
  const junk = new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8]);
  const bytes = smallPackage({
    assets: {
      octet: { encoding: 'raw', ...entry(png, 'application/octet-stream') },
      'unknown-font': { encoding: 'raw', ...entry(junk, 'font/x-made-up') },
    },
    extraChunks: [png, junk],
  });
  const { assets } = await decodePackageAssets(bytes, nodeServices());
  assert.equal(assets.octet.type, 'image/png');
  assert.equal(assets['unknown-font'].type, 'application/octet-stream');

  const table = [
    [undefined, undefined, 'application/octet-stream'],
    ['', 'image/png', 'image/png'],
    ['application/octet-stream', undefined, 'application/octet-stream'],
    ['application/x-font-woff', 'font/woff2', 'font/woff'],
    [' Font/TTF ', undefined, 'font/ttf'],
    ['font/x-made-up', 'font/otf', 'font/otf'],
    ['font/x-made-up', undefined, 'application/octet-stream'],
    ['text/css', 'font/woff2', 'text/css'],
    ['image/png', 'image/jpeg', 'image/png'],
  ];
  for (const [bundleMime, detectedMime, want] of table) {
    assert.equal(resolveAssetMime({ bundleMime, detectedMime }), want, `${bundleMime} / ${detectedMime}`);
  }
  const fonts = [
    ['application/vnd.ms-fontobject', 'font/eot'], ['font/sfnt', 'font/ttf'], ['woff2', 'font/woff2'],
    ['application/x-font-truetype', 'font/ttf'], ['title.otf', 'font/otf'], ['font/collection', ''],
  ];
  for (const [input, want] of fonts) assert.equal(normalizeFontMimeType(input), want, input);
});

test('bad packages fail with the reader\'s messages', () => {
  const good = smallPackage({});
  const withVersion3 = good.slice(); withVersion3[0] = 3;
  const text = new TextEncoder().encode('{"ok":true}');
  const missingChunk = smallPackage({
    assets: { a: { encoding: 'raw', mime: 'text/plain', size: 1, chunks: ['ab'.repeat(32)] } },
  });
  const outside = buildPackage({
    assets: {}, atlases: {}, instructions: entry(text, 'application/json'),
    chunks: { [sha(text)]: { start: 5, length: text.length, sha256: sha(text) } },
  }, { [sha(text)]: text });
  const tooBig = buildPackage({
    assets: {}, atlases: {}, instructions: { mime: 'application/json', size: 3, chunks: [sha(text)] },
  }, { [sha(text)]: text });
  const badJson = new TextEncoder().encode('{nope');
  const badInstructions = buildPackage({
    assets: {}, atlases: {}, instructions: entry(badJson, 'application/json'),
  }, { [sha(badJson)]: badJson });
  const cases = [
    [withVersion3, { message: 'Unsupported bundle version: 3' }],
    [missingChunk, { message: `Missing chunk metadata: ${'ab'.repeat(32)}` }],
    [outside, RangeError],
    [tooBig, RangeError],
    [badInstructions, SyntaxError],
    ['not bytes', { message: 'Unsupported bundle version: undefined' }],
    [new Uint8Array(0), { message: 'Unsupported bundle version: undefined' }],
    [new Uint8Array([3, 0]), { message: 'Unsupported bundle version: 3' }],
    [new Uint8Array([4, 0, 0]), RangeError],
  ];
  for (const [input, expected] of cases) assert.throws(() => readPackageBin(input), expected);
  assert.deepEqual(readPackageBin(good.buffer).instructions, { projectData: {} });
});

test('diced metadata gets its defaults, and rebuilds honour empty and degenerate meshes', async () => {
  const atlasPng = fixture('pose-a.png');
  const shape = { width: 4, height: 3, atlasId: 'atlas' };
  const bytes = smallPackage({
    assets: {
      empty: { encoding: 'diced-image', mime: 'image/png', size: 10, ...shape },
      flat: {
        encoding: 'diced-image', mime: 'image/png', size: 10, ...shape,
        vertices: [{ x: 0, y: 0 }, { x: 2, y: 1.5 }, { x: 4, y: 3 }],
        uvs: [{ u: 0, v: 0 }, { u: 0.5, v: 0.5 }, { u: 1, v: 1 }], indices: [0, 1, 2],
      },
    },
    atlases: { atlas: entry(atlasPng, 'image/png') },
    extraChunks: [atlasPng],
  });
  const read = readPackageBin(bytes);
  assert.deepEqual(read.assets.empty.rect, { x: 0, y: 0, width: 4, height: 3 });
  assert.deepEqual(read.assets.empty.pivot, { x: 0, y: 0 });
  assert.deepEqual([read.assets.empty.vertices, read.assets.empty.uvs, read.assets.empty.indices], [[], [], []]);

  const services = nodeServices();
  const { assets } = await decodePackageAssets(bytes, services);
  for (const id of ['empty', 'flat']) {
    const png = decodePng(services.blobs.get(assets[id].url).bytes);
    assert.deepEqual([png.width, png.height, assets[id].size], [4, 3, 48]);
    assert.ok(png.pixels.every((b) => b === 0), `${id} should be fully transparent`);
  }

  await assert.rejects(rebuildDicedImage({ asset: { ...shape, atlasId: '' }, atlases: {}, atlasCache: new Map(), ...services }),
    { message: 'Diced image asset is missing atlasId.' });
  await assert.rejects(rebuildDicedImage({ asset: shape, atlases: { atlas: { buffer: new Uint8Array(0) } }, atlasCache: new Map(), ...services }),
    { message: 'Missing diced atlas payload: atlas' });
});

test('mesh rasterising samples the atlas through uvs and checks its inputs', () => {
  // 2x2 atlas: red, green / blue, white. One quad maps the image mirrored left to right.
  const atlas = {
    width: 2, height: 2,
    pixels: new Uint8ClampedArray([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255]),
  };
  const vertices = [{ x: 0, y: 0 }, { x: 2, y: 0 }, { x: 2, y: 2 }, { x: 0, y: 2 }];
  const uvs = [{ u: 1, v: 0 }, { x: 0, y: 0 }, { u: 0, v: 1 }, { u: 1, v: 1 }];
  const out = rasterizeDicedMesh({ width: 3, height: 2, atlas, vertices, uvs, indices: [0, 1, 2, 0, 2, 3, 0, 1, 9] });
  assert.deepEqual([...out], [
    0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 0, 0,
    255, 255, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0,
  ]);
  // One triangle alone: the pixel below its diagonal stays transparent.
  const half = rasterizeDicedMesh({ width: 2, height: 2, atlas, vertices, uvs, indices: [0, 1, 2] });
  assert.deepEqual([...half.subarray(8, 12)], [0, 0, 0, 0]);
  assert.deepEqual([...half.subarray(4, 8)], [255, 0, 0, 255]);
  const bad = [
    [{ width: 0, height: 2, atlas }, 'Invalid diced image dimensions.'],
    [{ width: 2, height: NaN, atlas }, 'Invalid diced image dimensions.'],
    [{ width: 2, height: 2, atlas: { ...atlas, pixels: new Uint8Array(16) } }, 'Invalid diced atlas pixels.'],
    [{ width: 2, height: 2, atlas: { ...atlas, width: 0 } }, 'Invalid diced atlas pixels.'],
  ];
  for (const [args, message] of bad) assert.throws(() => rasterizeDicedMesh({ ...args, vertices, uvs, indices: [] }), { message });
});

test('declared sizes and offsets are checked against the bytes present before anything is allocated', () => {
  const text = new TextEncoder().encode('{"projectData":{}}');
  const key = sha(text);
  const raw = (instructions, extra = {}) => buildPackage({ assets: {}, atlases: {}, instructions, ...extra }, { [key]: text });
  const cases = [
    ['instructions size 2^32', raw({ mime: 'application/json', size: 2 ** 32, chunks: [key] }), /^Entry size 4294967296 exceeds the \d+ bytes present for it$/],
    ['instructions size 2^32 without chunks', raw({ mime: 'application/json', size: 2 ** 32, chunks: [] }), /^Entry size 4294967296 exceeds/],
    ['an atlas size of 2^40', raw(entry(text, 'application/json'), { atlases: { a: { mime: 'image/png', size: 2 ** 40, chunks: [key] } } }), /^Entry size 1099511627776 exceeds/],
    ['a negative size', raw({ mime: 'application/json', size: -1, chunks: [] }), /^Entry size -1 is not a byte count$/],
    ['a fractional size', raw({ mime: 'application/json', size: 1.5, chunks: [] }), /^Entry size 1.5 is not a byte count$/],
    ['a size as words', raw({ mime: 'application/json', size: 'big', chunks: [] }), /^Entry size big is not a byte count$/],
    ['a chunk starting before the payload (in the manifest)', raw(entry(text, 'application/json'), { chunks: { [key]: { start: -8, length: text.length } } }), /lies outside the package/],
    ['a chunk of length 2^32', raw({ mime: 'application/json', size: 2 ** 32, chunks: [key] }, { chunks: { [key]: { start: 0, length: 2 ** 32 } } }), /lies outside the package/],
    ['a fractional chunk start', raw(entry(text, 'application/json'), { chunks: { [key]: { start: 0.5, length: text.length } } }), /lies outside the package/],
  ];
  for (const [name, input, message] of cases) {
    assert.ok(input.length < 1000, name);
    const before = process.memoryUsage().arrayBuffers;
    assert.throws(() => readPackageBin(input), (err) => err instanceof RangeError && message.test(err.message), name);
    assert.ok(process.memoryUsage().arrayBuffers - before < 2 ** 20, `${name}: nothing large was allocated`);
  }
  // A size beyond its chunks but within the package is allocated zero-filled: the JSON parser fails, not the range check.
  const padded = raw({ mime: 'application/json', size: text.length, chunks: [] });
  assert.throws(() => readPackageBin(padded), SyntaxError);
});

test('an asset whose id is "__proto__" is kept like any other', async () => {
  const bytes = new TextEncoder().encode('hello');
  const input = smallPackage({ assets: JSON.parse(`{"__proto__": ${JSON.stringify(entry(bytes, 'text/plain'))}, "b": ${JSON.stringify(entry(bytes, 'text/plain'))}}`), extraChunks: [bytes] });
  const read = readPackageBin(input);
  assert.deepEqual(Object.keys(read.assets), ['__proto__', 'b']);
  assert.deepEqual([...read.assets.__proto__.buffer], [...bytes]);
  const services = nodeServices();
  const { assets } = await decodePackageAssets(input, services);
  assert.deepEqual(Object.keys(assets), ['__proto__', 'b']);
  assert.equal(services.blobs.get(assets.__proto__.url).type, 'text/plain');
});

test('a package that would assemble far more than it holds is refused; equal entries share one result', async () => {
  // 1 MiB of payload, one entry listing its one chunk 512 times: 512 MiB if assembled.
  const chunk = new Uint8Array(2 ** 20).fill(7);
  const key = sha(chunk);
  const bomb = smallPackage({
    assets: { bomb: { encoding: 'raw', mime: 'application/octet-stream', size: chunk.length * 512, chunks: Array(512).fill(key) } },
    extraChunks: [chunk],
  });
  const before = process.memoryUsage().arrayBuffers;
  assert.throws(() => readPackageBin(bomb), (err) => err instanceof RangeError
    && /damaged or hostile: its manifest would assemble 536870\d+ bytes from the 10485\d+ bytes it holds/.test(err.message));
  assert.ok(process.memoryUsage().arrayBuffers - before < 2 ** 24, 'nothing of the bomb was allocated');
  await assert.rejects(decodePackageAssets(bomb, nodeServices()), /damaged or hostile/);

  // The same chunk listed by many entries (a writer's equal files) is one buffer and one URL.
  const many = Object.fromEntries(Array.from({ length: 64 }, (_, i) => [`copy-${i}`, { encoding: 'raw', ...entry(chunk, 'application/octet-stream') }]));
  const shared = smallPackage({ assets: many, extraChunks: [chunk] });
  const read = readPackageBin(shared);
  const buffers = new Set(Object.values(read.assets).map((a) => a.buffer));
  assert.equal(buffers.size, 1);
  assert.deepEqual([...buffers][0], chunk);
  const services = nodeServices();
  const { assets } = await decodePackageAssets(shared, services);
  assert.equal(new Set(Object.values(assets).map((a) => a.url)).size, 1);
  assert.equal(services.blobs.size, 1);
});

test('read for the player, an asset is assembled, typed and rebuilt only when asked for, as the full decode does it', async () => {
  const bytes = fixture('mixed.package.bin');
  const services = nodeServices();
  const full = await decodePackageAssets(bytes, nodeServices());
  const lazy = readPackageAssets(bytes, services);
  assert.deepEqual(lazy.instructions, full.instructions);
  assert.deepEqual(lazy.ids().sort(), Object.keys(full.assets).sort());
  assert.equal(services.decoded.length, 0, 'no atlas is decoded before a diced image is asked for');
  assert.equal(services.blobs.size, 0, 'no object URL is made for raw assets');

  for (const id of ['font', 'styles', 'photo']) {
    const entry = await lazy.entry(id);
    assert.equal(entry.source, 'buffer', id);
    assert.equal(entry.type, full.assets[id].type, id);
    assert.deepEqual(entry.buffer, readPackageBin(bytes).assets[id].buffer, id);
  }
  assert.equal(services.decoded.length, 0);
  const diced = await lazy.entry('pose-a');
  assert.deepEqual([diced.source, diced.type], ['url', 'image/png']);
  assert.equal(decodePng(services.blobs.get(diced.url).bytes).width, decodePng(fixture('pose-a.png')).width);
  assert.equal(services.decoded.length, 1, 'one atlas for the one image asked for');
  assert.equal(await lazy.entry('pose-a'), diced, 'an entry is made once');

  assert.equal(lazy.has('nothing'), false);
  await assert.rejects(lazy.entry('nothing'), { code: 'asset_missing' });
  assert.equal(lazy.has('__proto__'), false);
});

test('read for the player, an untyped asset is typed from its bytes', async () => {
  const png = fixture('pose-a.png');
  const bytes = smallPackage({ assets: { octet: { encoding: 'raw', ...entry(png, 'application/octet-stream') } }, extraChunks: [png] });
  const got = await readPackageAssets(bytes).entry('octet');
  assert.equal(got.type, 'image/png');
});
