// Mutated copies of the writer's packages (tests/fixtures/package/*.package.bin):
// flipped bytes, cut-off ends, wrong lengths in the header, and hostile values
// in the manifest's entries. Reading either returns or fails with an Error
// carrying a message; it never hangs or asks for a buffer far beyond the file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import fc from 'fast-check';
import { PNG } from 'pngjs';
import { readPackageBin, decodePackageAssets, MAX_DICED_PIXELS } from './packageReader.js';

const fixtureDir = new URL('../tests/fixtures/package/', import.meta.url);
const packages = ['mixed', 'empty'].map((n) => new Uint8Array(readFileSync(new URL(`${n}.package.bin`, fixtureDir))));

// The node stand-in of the browser's image services (pngjs), counting pixels
// so that a package asking for a huge image shows.
function services(counter) {
  return {
    imageApi: {
      async decodeImage(bytes) {
        const png = PNG.sync.read(Buffer.from(bytes));
        return { width: png.width, height: png.height, pixels: new Uint8ClampedArray(png.data) };
      },
      async encodePng(pixels, width, height) {
        counter.pixels = Math.max(counter.pixels, pixels.length);
        const png = new PNG({ width, height });
        png.data = Buffer.from(pixels.buffer, pixels.byteOffset, pixels.byteLength);
        return PNG.sync.write(png);
      },
    },
    createObjectUrl: () => 'blob:fuzz',
  };
}

function assertCleanFailure(err) {
  if (err?.code === 'ERR_ASSERTION') throw err;
  assert.ok(err instanceof Error, `non-Error throw: ${err}`);
  assert.ok(typeof err.message === 'string' && err.message.length > 0);
}

const byteMutation = fc.record({
  which: fc.nat(packages.length - 1),
  flips: fc.array(fc.tuple(fc.nat(), fc.integer({ min: 0, max: 255 })), { maxLength: 8 }),
  cut: fc.option(fc.nat(), { nil: undefined }),
  length: fc.option(fc.oneof(fc.nat(), fc.constantFrom(0, 0xffffffff, 0x7fffffff)), { nil: undefined }),
});

function mutateBytes({ which, flips, cut, length }) {
  let bytes = packages[which].slice();
  if (length !== undefined) new DataView(bytes.buffer).setUint32(1, length);
  // Flips land in the header and manifest more often than in the payload.
  for (const [at, v] of flips) bytes[at % Math.min(bytes.length, at % 2 ? bytes.length : 2048)] = v;
  if (cut !== undefined) bytes = bytes.subarray(0, cut % (bytes.length + 1));
  return bytes;
}

test('byte-mutated packages read or fail with an Error', () => {
  fc.assert(fc.property(byteMutation, (m) => {
    try {
      const { assets } = readPackageBin(mutateBytes(m));
      for (const a of Object.values(assets)) if (a.buffer) assert.ok(a.buffer.length <= packages[m.which].length);
    } catch (err) {
      assertCleanFailure(err);
    }
  }), { numRuns: 400, seed: 28 });
});

// Rewrites one field of one manifest entry and lays the package out again.
function withManifestEdit(bytes, edit) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const length = view.getUint32(1);
  const manifest = JSON.parse(new TextDecoder().decode(bytes.subarray(16, 16 + length)));
  edit(manifest);
  const text = new TextEncoder().encode(JSON.stringify(manifest));
  const payload = bytes.subarray(16 + length);
  const out = new Uint8Array(16 + text.length + payload.length);
  out.set(bytes.subarray(0, 16));
  new DataView(out.buffer).setUint32(1, text.length);
  out.set(text, 16);
  out.set(payload, 16 + text.length);
  return out;
}

const hostile = fc.constantFrom(-1, 0, 0.5, 1, 7, 2 ** 31, 2 ** 32 + 1, 2 ** 53, 1e308, 20000, 65536, '12', null, [], {}, true);
const FIELDS = ['size', 'width', 'height', 'start', 'length', 'atlasId', 'chunks', 'encoding', 'mime', 'indices', 'vertices', 'uvs'];
const manifestEdit = fc.record({
  section: fc.constantFrom('assets', 'atlases', 'chunks', 'instructions'),
  pick: fc.nat(),
  field: fc.constantFrom(...FIELDS),
  value: hostile,
});

function applyEdit(manifest, { section, pick, field, value }) {
  if (section === 'instructions') {
    manifest.instructions[field] = value;
    return;
  }
  const entries = Object.values(manifest[section] ?? {});
  if (entries.length === 0) return;
  entries[pick % entries.length][field] = value;
}

test('packages with hostile manifest values decode or fail with an Error, within the image sizes allowed', async () => {
  const base = packages[0];
  await fc.assert(fc.asyncProperty(fc.array(manifestEdit, { minLength: 1, maxLength: 3 }), async (edits) => {
    const bytes = withManifestEdit(base, (m) => edits.forEach((e) => applyEdit(m, e)));
    const counter = { pixels: 0 };
    try {
      await decodePackageAssets(bytes, services(counter));
    } catch (err) {
      assertCleanFailure(err);
    }
    assert.ok(counter.pixels <= MAX_DICED_PIXELS * 4, `asked for ${counter.pixels} bytes of pixels`);
  }), { numRuns: 40, seed: 28 });
});

test('a diced image beyond what the exporter makes is refused before any pixel is drawn', async () => {
  for (const [width, height] of [[20000, 20000], [1_500_001, 1], [2 ** 31, 2 ** 31]]) {
    const bytes = withManifestEdit(packages[0], (m) => Object.assign(m.assets['pose-a'], { width, height }));
    const counter = { pixels: 0 };
    await assert.rejects(decodePackageAssets(bytes, services(counter)), /exceeds the 1500000 allowed/);
    assert.equal(counter.pixels, 0);
  }
});
