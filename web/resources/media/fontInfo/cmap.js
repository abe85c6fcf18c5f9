// Coverage from the character-to-glyph map: which code points a font draws,
// as merged inclusive [start, end] ranges.
//
// The work is bounded by the file's size, never by its counts: every count
// is cut to the records that lie wholly inside the cmap table; all
// subtables together visit at most one segment or group per 8 bytes of the
// table (what non-overlapping subtables can hold), and format 4 range-offset
// segments make at most 65,536 code lookups per subtable (a valid one looks
// up each code once) and four subtables' worth in all. So a hostile cmap of
// thousands of overlapping subtables costs what its size allows.
// Ranges are pushed as found; nothing is allocated by a count from the file.

export const FORMAT4_LOOKUPS_PER_SUBTABLE = 65536;
export const FORMAT4_LOOKUPS_PER_CMAP = 4 * FORMAT4_LOOKUPS_PER_SUBTABLE;

/** Sorted by start then end; a range starting no later than one past the previous end joins it. */
export function mergeRanges(ranges) {
  const sorted = ranges.map(([s, e]) => [s, e]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const merged = [];
  for (const range of sorted) {
    const last = merged[merged.length - 1];
    if (last && range[0] <= last[1] + 1) last[1] = Math.max(last[1], range[1]);
    else merged.push(range);
  }
  return merged;
}

export function intersectRanges(a, b) {
  const overlaps = [];
  for (const [as, ae] of a) {
    for (const [bs, be] of b) {
      const s = Math.max(as, bs);
      const e = Math.min(ae, be);
      if (s <= e) overlaps.push([s, e]);
    }
  }
  return mergeRanges(overlaps);
}

export const countCodePoints = (ranges) => ranges.reduce((n, [s, e]) => n + e - s + 1, 0);

/** Whether a code point lies in merged, sorted ranges. */
export function rangesContain(ranges, cp) {
  let lo = 0;
  let hi = ranges.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (cp < ranges[mid][0]) hi = mid - 1;
    else if (cp > ranges[mid][1]) lo = mid + 1;
    else return true;
  }
  return false;
}

// Unicode records only: platform 0, or Windows with symbol, BMP or full repertoire.
const isUnicodeRecord = (platform, encoding) => platform === 0 || (platform === 3 && (encoding === 0 || encoding === 1 || encoding === 10));

/** @param {ReturnType<import('./byteReader.js').createByteReader>} cmap the cmap table's bytes */
export function readCmapCoverage(cmap) {
  if (cmap.length < 4) return [];
  const recordCount = Math.min(cmap.u16(2), Math.floor((cmap.length - 4) / 8));
  const used = new Set();
  const ranges = [];
  const budget = { lookups: FORMAT4_LOOKUPS_PER_CMAP, records: Math.floor(cmap.length / 8) };
  for (let i = 0; i < recordCount; i++) {
    const at = 4 + 8 * i;
    if (!isUnicodeRecord(cmap.u16(at), cmap.u16(at + 2))) continue;
    const offset = cmap.u32(at + 4);
    if (used.has(offset) || offset + 2 > cmap.length) continue;
    used.add(offset);
    const format = cmap.u16(offset);
    if (format === 4) readFormat4(cmap, offset, ranges, budget);
    else if (format === 12 || format === 13) readGroups(cmap, offset, format, ranges, budget);
  }
  return mergeRanges(ranges);
}

function readFormat4(cmap, o, ranges, budget) {
  const segments = Math.max(0, Math.min(cmap.u16(o + 6) >> 1, Math.floor((cmap.length - o - 16) / 8), budget.records));
  budget.records -= segments;
  const endAt = o + 14;
  const startAt = endAt + 2 * segments + 2;
  const deltaAt = startAt + 2 * segments;
  const rangeAt = deltaAt + 2 * segments;
  const allowed = Math.min(FORMAT4_LOOKUPS_PER_SUBTABLE, budget.lookups);
  let lookups = allowed;
  for (let i = 0; i < segments; i++) {
    const e = cmap.u16(endAt + 2 * i);
    const s = cmap.u16(startAt + 2 * i);
    const d = cmap.u16(deltaAt + 2 * i);
    const rangePos = rangeAt + 2 * i;
    const r = cmap.u16(rangePos);
    if (s > e || (s === 0xffff && e === 0xffff)) continue;
    if (r === 0) {
      if (!(s === e && (s + d) % 65536 === 0)) ranges.push([s, e]);
      continue;
    }
    let runStart = -1;
    let c = s;
    for (; c <= e && lookups > 0; c++) {
      const pos = rangePos + r + 2 * (c - s);
      if (pos + 1 >= cmap.length) break;
      lookups--;
      let glyph = cmap.u16(pos);
      if (glyph !== 0) glyph = (glyph + d) % 65536;
      if (glyph === 0) {
        if (runStart >= 0) ranges.push([runStart, c - 1]);
        runStart = -1;
      } else if (runStart < 0) runStart = c;
    }
    if (runStart >= 0) ranges.push([runStart, c - 1]);
  }
  budget.lookups -= allowed - lookups;
}

function readGroups(cmap, o, format, ranges, budget) {
  const groups = Math.max(0, Math.min(cmap.u32(o + 12), Math.floor((cmap.length - o - 16) / 12), budget.records));
  budget.records -= groups;
  for (let i = 0; i < groups; i++) {
    const at = o + 16 + 12 * i;
    const start = cmap.u32(at);
    const end = cmap.u32(at + 4);
    const glyph = cmap.u32(at + 8);
    if (format === 13) {
      if (glyph !== 0 && start <= end) ranges.push([start, end]);
    } else {
      const from = glyph === 0 ? start + 1 : start;
      if (from <= end) ranges.push([from, end]);
    }
  }
}
