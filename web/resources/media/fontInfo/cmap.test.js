import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createByteReader } from './byteReader.js';
import { FORMAT4_LOOKUPS_PER_CMAP, FORMAT4_LOOKUPS_PER_SUBTABLE, intersectRanges, mergeRanges, readCmapCoverage } from './cmap.js';
import { cmapTable, countingReader, format4, groupsFormat, u16, u32 } from './fontBytes.testdata.js';

const coverage = (records, subtables) => readCmapCoverage(createByteReader(Uint8Array.from(cmapTable(records, subtables))));
const WIN = [3, 1, 0];

test('byte reader: reads past the end give 0, ranges past the end hold what exists', () => {
  const r = createByteReader(Uint8Array.from([1, 2, 3, 4, 5]));
  assert.deepEqual([r.u16(0), r.u16(3), r.u16(4), r.u16(-1), r.u32(1), r.u32(2), r.tag(2)], [0x0102, 0x0405, 0, 0, 0x02030405, 0, '']);
  assert.equal(r.range(3, 100).length, 2);
  assert.equal(r.range(3, 100).u16(0), 0x0405);
  assert.equal(r.range(9, 4).length, 0);
  assert.equal(r.range(1, 3).range(1, 5).u16(0), 0x0304);
});

test('merging sorts and joins overlapping and adjacent ranges; intersection merges the overlaps', () => {
  assert.deepEqual(mergeRanges([[10, 12], [1, 2], [3, 4], [11, 20], [22, 23]]), [[1, 4], [10, 20], [22, 23]]);
  assert.deepEqual(intersectRanges([[0, 10], [20, 30]], [[5, 25], [8, 9]]), [[5, 10], [20, 25]]);
});

test('format 4 segments', () => {
  const cases = [
    ['delta segment', [{ start: 0x41, end: 0x5a, delta: -0x40 }], [[0x41, 0x5a]]],
    ['0xFFFF end segment adds nothing', [{ start: 0xffff, end: 0xffff, delta: 1 }], []],
    ['single code mapped to glyph 0 by its delta', [{ start: 0x30, end: 0x30, delta: -0x30 }], []],
    ['start after end', [{ start: 0x50, end: 0x40, delta: 1 }], []],
    ['range offsets: glyph-0 codes break runs', [{ start: 0x61, end: 0x67, glyphs: [3, 0, 0, 4, 5, 0, 6] }], [[0x61, 0x61], [0x64, 0x65], [0x67, 0x67]]],
    ['range offsets: delta applied to non-zero glyphs only', [{ start: 0x61, end: 0x63, delta: -5, glyphs: [5, 0, 7] }], [[0x63, 0x63]]],
    ['two range-offset segments find their own glyphs', [
      { start: 0x10, end: 0x11, glyphs: [0, 1] }, { start: 0x20, end: 0x22, glyphs: [1, 1, 0] }, { start: 0xffff, end: 0xffff, delta: 1 },
    ], [[0x11, 0x11], [0x20, 0x21]]],
  ];
  for (const [name, segments, want] of cases) assert.deepEqual(coverage([WIN], [format4(segments)]), want, name);
});

test('format 4: a range offset pointing past the table stops its segment', () => {
  const table = format4([{ start: 0x41, end: 0x44, glyphs: [1, 2] }]);
  table.splice(table.length - 2, 2); // the last glyph entry is gone
  assert.deepEqual(coverage([WIN], [table]), [[0x41, 0x41]]);
});

test('formats 12 and 13', () => {
  const cases = [
    ['format 12', 12, [[0x20, 0x7e, 1], [0x1f600, 0x1f64f, 100]], [[0x20, 0x7e], [0x1f600, 0x1f64f]]],
    ['format 12 start glyph 0 skips its first code', 12, [[0x20, 0x22, 0], [0x30, 0x30, 0]], [[0x21, 0x22]]],
    ['format 12 start after end', 12, [[0x40, 0x30, 1]], []],
    ['format 13 glyph 0 adds nothing', 13, [[0x20, 0x22, 0], [0x4e00, 0x9fff, 7]], [[0x4e00, 0x9fff]]],
  ];
  for (const [name, format, groups, want] of cases) assert.deepEqual(coverage([[3, 10, 0]], [groupsFormat(format, groups)]), want, name);
});

test('records: only Unicode encodings, each subtable offset once, none past the table', () => {
  const latin = format4([{ start: 0x41, end: 0x42, delta: 1 }, { start: 0xffff, end: 0xffff, delta: 1 }]);
  const greek = groupsFormat(12, [[0x391, 0x3a9, 1]]);
  assert.deepEqual(coverage([[1, 0, 0], [3, 1, 1]], [latin, greek]), [[0x391, 0x3a9]]);
  assert.deepEqual(coverage([[0, 3, 0], [3, 0, 1], [3, 2, 0]], [latin, greek]), [[0x41, 0x42], [0x391, 0x3a9]]);
  assert.deepEqual(coverage([[3, 1, { offset: 1 << 20 }]], []), []);
  assert.deepEqual(readCmapCoverage(createByteReader(Uint8Array.from([0, 0, 0]))), []);

  // The same subtable behind three records is read once.
  const reads = (records) => {
    const r = countingReader(createByteReader(Uint8Array.from(cmapTable(records, [format4([{ start: 0x61, end: 0x7a, glyphs: new Array(26).fill(1) }])]))));
    readCmapCoverage(r);
    return r.counter.reads;
  };
  assert.ok(reads([[0, 3, 0], [3, 1, 0], [3, 10, 0]]) - reads([[0, 3, 0]]) <= 8);
});

test('counts beyond the table count only the records inside it', () => {
  const r = countingReader(createByteReader(Uint8Array.from(cmapTable([[3, 10, 0]], [groupsFormat(12, [[0x41, 0x42, 1], [0x61, 0x62, 1]], 0xffffffff)]))));
  assert.deepEqual(readCmapCoverage(r), [[0x41, 0x42], [0x61, 0x62]]);
  assert.ok(r.counter.reads < 20);
  const tooMany = [...u16(0), ...u16(0xffff), ...u16(3), ...u16(1), ...u32(12), ...format4([{ start: 0x41, end: 0x41, delta: 1 }])];
  assert.deepEqual(readCmapCoverage(createByteReader(Uint8Array.from(tooMany))), [[0x41, 0x41]]);
});

test('hostile cmaps stay bounded: overlapping segments and thousands of overlapping subtables', () => {
  // One subtable, 400 segments each asking for 65,535 lookups.
  const wide = format4(new Array(400).fill(0).map(() => ({ start: 0, end: 0xfffe, glyphs: [1] })));
  const one = countingReader(createByteReader(Uint8Array.from(cmapTable([WIN], [wide]))));
  readCmapCoverage(one);
  assert.ok(one.counter.reads <= FORMAT4_LOOKUPS_PER_SUBTABLE + 5 * 400 + 16, `${one.counter.reads}`);

  // 3,000 records pointing one byte apart into the same segments.
  const records = new Array(3000).fill(0).map((_, i) => [3, 1, { offset: 4 + 8 * 3000 + 2 * i }]);
  const many = [...cmapTable(records, []), ...new Array(6000).fill(0).flatMap(() => [...u16(4), ...u16(0), ...u16(0), ...u16(800)]), ...new Array(4000).fill(0).flatMap(() => u16(1))];
  const r = countingReader(createByteReader(Uint8Array.from(many)));
  readCmapCoverage(r);
  assert.ok(r.counter.reads <= 2 * many.length + FORMAT4_LOOKUPS_PER_CMAP, `${r.counter.reads} reads for ${many.length} bytes`);
});
