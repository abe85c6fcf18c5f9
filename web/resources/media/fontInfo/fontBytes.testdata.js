// Font bytes built by hand for the reader's tests: an sfnt wrapper, cmap
// subtables and a byte reader that counts every read.

export const u16 = (n) => [(n >>> 8) & 255, n & 255];
export const u32 = (n) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
export const text = (s) => [...s].map((c) => c.charCodeAt(0));
const pad4 = (bytes) => [...bytes, ...new Array((4 - (bytes.length % 4)) % 4).fill(0)];

/** A table directory at `base` (for TTC faces) and the tables after it; returns the byte list. */
export function sfntBytes(tables, { version = [0, 1, 0, 0], base = 0 } = {}) {
  const tags = Object.keys(tables);
  const head = [...version, ...u16(tags.length), 0, 0, 0, 0, 0, 0];
  let offset = base + head.length + 16 * tags.length;
  const records = [];
  let bodies = [];
  for (const tag of tags) {
    const body = tables[tag];
    records.push(...text(tag), ...u32(0), ...u32(offset), ...u32(body.length));
    bodies = bodies.concat(pad4(body)); // no spread: bodies may be large
    offset += pad4(body).length;
  }
  return head.concat(records, bodies);
}

export const sfnt = (tables, options) => Uint8Array.from(sfntBytes(tables, options));

/** A TTC of the given faces (tables objects), each face's directory after the header. */
export function ttc(faces) {
  const headerLength = 12 + 4 * faces.length;
  let out = [];
  const offsets = [];
  let at = headerLength;
  for (const tables of faces) {
    offsets.push(at);
    const bytes = pad4(sfntBytes(tables, { base: at }));
    out = out.concat(bytes);
    at += bytes.length;
  }
  return Uint8Array.from([...text('ttcf'), ...u32(0x00010000), ...u32(faces.length), ...offsets.flatMap(u32), ...out]);
}

/** records: [platform, encoding, index of the subtable or { offset }]. */
export function cmapTable(records, subtables) {
  let at = 4 + 8 * records.length;
  const offsets = subtables.map((s) => { const o = at; at += s.length; return o; });
  return [
    ...u16(0), ...u16(records.length),
    ...records.flatMap(([p, e, which]) => [...u16(p), ...u16(e), ...u32(typeof which === 'number' ? offsets[which] : which.offset)]),
    ...subtables.flat(),
  ];
}

/** segments: { start, end, delta = 0, glyphs } — `glyphs` makes a range-offset segment. */
export function format4(segments) {
  const n = segments.length;
  const glyphArrays = [];
  let glyphAt = 0;
  const rangeOffsets = segments.map((seg, i) => {
    if (!seg.glyphs) return 0;
    // From this segment's range offset entry to its glyphs after the array.
    const r = 2 * (n - i) + 2 * glyphAt;
    glyphArrays.push(...seg.glyphs.flatMap(u16));
    glyphAt += seg.glyphs.length;
    return r;
  });
  const body = [
    ...segments.flatMap((s) => u16(s.end)), 0, 0,
    ...segments.flatMap((s) => u16(s.start)),
    ...segments.flatMap((s) => u16((s.delta ?? 0) & 0xffff)),
    ...rangeOffsets.flatMap(u16),
    ...glyphArrays,
  ];
  return [...u16(4), ...u16(14 + body.length), ...u16(0), ...u16(2 * n), 0, 0, 0, 0, 0, 0, ...body];
}

/** groups: [start, end, startGlyph]. */
export function groupsFormat(format, groups, count = groups.length) {
  return [...u16(format), 0, 0, ...u32(16 + 12 * groups.length), ...u32(0), ...u32(count), ...groups.flat().flatMap(u32)];
}

export function os2(weight, selection = 0) {
  const bytes = new Array(78).fill(0);
  bytes.splice(4, 2, ...u16(weight));
  bytes.splice(62, 2, ...u16(selection));
  return bytes;
}

export const maxp = (glyphs) => [...u32(0x5000), ...u16(glyphs)];

export const fontWithCmap = (records, subtables, extra = {}) => sfnt({ ...extra, cmap: cmapTable(records, subtables) });

/** Wraps a byte reader (and the readers of its ranges) so that `counter.reads` counts every read. */
export function countingReader(inner, counter = { reads: 0 }) {
  const count = (fn) => (...args) => { counter.reads++; return fn(...args); };
  return {
    counter,
    length: inner.length,
    u16: count(inner.u16),
    u32: count(inner.u32),
    tag: count(inner.tag),
    range: (start, size) => { counter.reads++; return countingReader(inner.range(start, size), counter); },
  };
}
