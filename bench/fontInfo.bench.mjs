// Reading a font's information: a synthetic font whose cmap maps 60,000 code
// points (format 4 range-offset segments, one glyph lookup per code, beside a
// format 12 copy) against the small Latin fixture, measured in the same run.
import { readFileSync } from 'node:fs';
import { createFontInfoReader } from '../web/resources/media/fontInfo/fontInfoReader.js';
import { cmapTable, format4, groupsFormat, maxp, os2, sfnt } from '../web/resources/media/fontInfo/fontBytes.testdata.js';

const FIRST = 0x0100;
const CODES = 60000;

function syntheticFont() {
  const segments = [];
  const groups = [];
  for (let start = FIRST; start < FIRST + CODES; start += 256) {
    const end = Math.min(start + 255, FIRST + CODES - 1);
    const glyphs = [];
    for (let c = start; c <= end; c++) glyphs.push(c - FIRST + 1);
    segments.push({ start, end, glyphs });
    groups.push([start, end, start - FIRST + 1]);
  }
  segments.push({ start: 0xffff, end: 0xffff, delta: 1 });
  const cmap = cmapTable([[0, 3, 0], [3, 1, 0], [3, 10, 1]], [format4(segments), groupsFormat(12, groups)]);
  return sfnt({ 'OS/2': os2(400), maxp: maxp(CODES + 1), cmap });
}

function readerOver(bytes) {
  return createFontInfoReader({
    getFileContent: async () => ({ url: 'blob:bench' }),
    loadFont: async () => ({ style: 'normal', weight: 'normal' }),
    fetch: async () => ({ ok: true, arrayBuffer: async () => bytes.slice().buffer }),
  });
}

async function medianMs(bytes, runs) {
  const reader = readerOver(bytes);
  const item = { id: 'i', fileId: 'f', name: 'bench', fontFamily: 'Bench' };
  for (let i = 0; i < 5; i++) await reader.extractFontInfo(item); // warm-up
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    const record = await reader.extractFontInfo(item);
    times.push(performance.now() - t);
    if (record.error) throw new Error(record.error);
  }
  times.sort((a, b) => a - b);
  return times[times.length >> 1];
}

const latin = Uint8Array.from(readFileSync(new URL('../tests/fixtures/media/latin-bold.ttf', import.meta.url)));
const large = syntheticFont();
await medianMs(latin, 20); // both warm, so neither pays for the compiler
await medianMs(large, 20);
const base = await medianMs(latin, 101);
const big = await medianMs(large, 101);
console.log(`extractFontInfo: Latin fixture (${latin.length} bytes) ${base.toFixed(3)} ms, 60,000 code points (${large.length} bytes) ${big.toFixed(3)} ms`);
console.log(`ratio 60,000 code points/Latin: ${(big / base).toFixed(2)}`);
