import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import fc from 'fast-check';
import { createByteReader } from './byteReader.js';
import { FORMAT4_LOOKUPS_PER_CMAP } from './cmap.js';
import { FontFileError, readFontFile } from './fontFile.js';
import { createFontInfoReader } from './fontInfoReader.js';
import { cmapTable, countingReader, format4, groupsFormat, maxp, os2, sfnt, text, ttc } from './fontBytes.testdata.js';

// QZ_FUZZ_RUNS raises the run count for a long local session.
const RUNS = Number(process.env.QZ_FUZZ_RUNS) || 800;

const cmap = cmapTable([[0, 3, 0], [3, 1, 1], [3, 10, 2], [3, 1, 0]], [
  format4([{ start: 0x41, end: 0x5a, delta: 3 }, { start: 0x61, end: 0x6a, glyphs: [1, 0, 2, 3, 0, 4, 5, 6, 0, 7] }, { start: 0xffff, end: 0xffff, delta: 1 }]),
  groupsFormat(12, [[0x391, 0x3a9, 0], [0x4e00, 0x4e20, 9]]),
  groupsFormat(13, [[0x2190, 0x21ff, 4]]),
]);
const SEEDS = [
  readFileSync(new URL('../../../../tests/fixtures/media/quill.ttf', import.meta.url)),
  sfnt({ 'OS/2': os2(700, 1), maxp: maxp(40), fvar: [0, 1], cmap }),
  sfnt({ cmap }, { version: text('OTTO') }),
  ttc([{ cmap, maxp: maxp(3) }, { 'OS/2': os2(200) }]),
].map((b) => Uint8Array.from(b));

const MAGICS = [[], text('true'), text('OTTO'), text('ttcf'), text('wOFF'), text('wOF2'), [0, 1, 0, 0]];

const randomFile = fc.tuple(fc.constantFrom(...MAGICS), fc.uint8Array({ maxLength: 1500 }))
  .map(([magic, rest]) => Uint8Array.from([...magic, ...rest]));

// A seed with bytes overwritten (biased towards the directory and cmap
// headers, where counts and offsets live) and possibly cut short.
const mutatedFile = fc.tuple(
  fc.constantFrom(...SEEDS.keys()),
  fc.array(fc.tuple(fc.nat(), fc.oneof(fc.integer({ min: 0, max: 255 }), fc.constantFrom(0, 0xff))), { minLength: 1, maxLength: 12 }),
  fc.option(fc.nat(), { freq: 4 }),
).map(([seed, edits, cut]) => {
  const bytes = Uint8Array.from(SEEDS[seed]);
  for (const [at, value] of edits) bytes[at % Math.min(bytes.length, at % 3 === 0 ? 200 : bytes.length)] = value;
  return cut === null ? bytes : bytes.slice(0, cut % (bytes.length + 1));
});

function readsWithinBound(bytes) {
  const reader = countingReader(createByteReader(bytes));
  try {
    readFontFile(reader);
  } catch (err) {
    if (!(err instanceof FontFileError)) throw err;
  }
  // Directory, cmap records, segments and groups cost a few reads per 8
  // bytes at most; code lookups have their own fixed ceiling.
  const bound = 2 * bytes.length + FORMAT4_LOOKUPS_PER_CMAP + 64;
  assert.ok(reader.counter.reads <= bound, `${reader.counter.reads} reads for ${bytes.length} bytes`);
}

async function neverRejects(bytes) {
  const reader = createFontInfoReader({
    getFileContent: async () => ({ url: 'blob:x' }),
    loadFont: async () => ({ style: 'normal', weight: 'normal' }),
    fetch: async () => ({ ok: true, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) }),
  });
  const record = await reader.extractFontInfo({ id: 'i', fileId: 'f', name: 'n', fontFamily: 'F' });
  assert.equal(typeof record.previewMode, 'string');
  assert.ok(Array.isArray(record.glyphs) && record.glyphs.length <= 36);
  assert.ok(record.previewRows.length <= 4);
  if (record.error) assert.equal(record.error, 'Invalid TTC header.');
}

test('random bytes: no throw, bounded reads', async () => {
  await fc.assert(fc.asyncProperty(randomFile, async (bytes) => {
    readsWithinBound(bytes);
    await neverRejects(bytes);
  }), { numRuns: RUNS });
});

test('mutated fonts: no throw, bounded reads', async () => {
  await fc.assert(fc.asyncProperty(mutatedFile, async (bytes) => {
    readsWithinBound(bytes);
    await neverRejects(bytes);
  }), { numRuns: RUNS });
});

test('the seeds themselves read as fonts', async () => {
  for (const seed of SEEDS) {
    const bytes = Uint8Array.from(seed);
    readsWithinBound(bytes);
    const { format, coverage } = readFontFile(createByteReader(bytes));
    assert.notEqual(format, 'Unknown');
    assert.ok(coverage.length > 0);
  }
});
