// A bounds-checked big-endian view over font bytes. Font files come from
// anywhere, so no read may fault: a value that does not lie wholly inside
// the bytes reads as 0, and a range past the end holds only what exists.

/** @param {ArrayBuffer | ArrayBufferView} bytes */
export function createByteReader(bytes) {
  const view = ArrayBuffer.isView(bytes)
    ? new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
    : new DataView(bytes);
  return readerOver(view);
}

function readerOver(view) {
  const length = view.byteLength;
  // NaN and out-of-range offsets fail both comparisons alike.
  const inside = (at, size) => at >= 0 && at + size <= length;
  return {
    length,
    u16: (at) => (inside(at, 2) ? view.getUint16(at) : 0),
    u32: (at) => (inside(at, 4) ? view.getUint32(at) : 0),
    /** Four bytes as Latin-1 text; '' when they do not all exist. */
    tag: (at) => (inside(at, 4)
      ? String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3))
      : ''),
    range(start, size) {
      const from = Math.min(Math.max(0, start), length);
      const to = Math.min(length, from + Math.max(0, size));
      return readerOver(new DataView(view.buffer, view.byteOffset + from, to - from));
    },
  };
}
