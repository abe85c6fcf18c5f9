// The pixel size an image file declares in its header (PNG, JPEG, WebP), read
// without decoding it, and the limit on what the editor decodes: a 31 KB PNG
// may declare 16000 × 16000, and decoding it would take gigabytes.
//
// Formats: PNG keeps its size in the IHDR chunk right after the signature;
// WebP in its first chunk ("VP8 ", "VP8L" or "VP8X"); JPEG in its first
// start-of-frame segment, found by walking the segments before it by their
// lengths (an EXIF block may come first). Unknown formats give null: the
// decoder refuses what it cannot read.

export const MAX_IMAGE_SIDE = 16384;
export const MAX_IMAGE_PIXELS = 100_000_000;

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const ascii = (b, at, text) => [...text].every((c, i) => b[at + i] === c.charCodeAt(0));
const u16be = (b, at) => (b[at] << 8) | b[at + 1];
const u32be = (b, at) => ((b[at] << 24) >>> 0) + (b[at + 1] << 16) + (b[at + 2] << 8) + b[at + 3];
const u16le = (b, at) => b[at] | (b[at + 1] << 8);
const u24le = (b, at) => b[at] | (b[at + 1] << 8) | (b[at + 2] << 16);

function pngSize(b) {
  if (b.length < 24 || !PNG_SIGNATURE.every((v, i) => b[i] === v) || !ascii(b, 12, 'IHDR')) return null;
  return { format: 'png', width: u32be(b, 16), height: u32be(b, 20) };
}

function webpSize(b) {
  if (b.length < 25 || !ascii(b, 0, 'RIFF') || !ascii(b, 8, 'WEBP')) return null;
  if (ascii(b, 12, 'VP8 ') && b.length >= 30) return { format: 'webp', width: u16le(b, 26) & 0x3fff, height: u16le(b, 28) & 0x3fff };
  if (ascii(b, 12, 'VP8L')) {
    const [b0, b1, b2, b3] = [b[21], b[22], b[23], b[24]];
    return { format: 'webp', width: 1 + (((b1 & 0x3f) << 8) | b0), height: 1 + (((b3 & 0x0f) << 10) | (b2 << 2) | ((b1 & 0xc0) >> 6)) };
  }
  if (ascii(b, 12, 'VP8X') && b.length >= 30) return { format: 'webp', width: 1 + u24le(b, 24), height: 1 + u24le(b, 27) };
  return null;
}

// Start-of-frame markers: C0–CF except DHT (C4), JPG (C8) and DAC (CC).
const isStartOfFrame = (m) => m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc;

/** @param {(offset: number, length: number) => Promise<Uint8Array>} read */
async function jpegSize(read) {
  let at = 2;
  for (let segments = 0; segments < 4096; segments += 1) {
    const head = await read(at, 9);
    if (head.length < 4 || head[0] !== 0xff) return null;
    const marker = head[1];
    if (marker === 0xff) { at += 1; continue; } // fill byte
    if (marker === 0xd8 || marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { at += 2; continue; }
    if (marker === 0xd9 || marker === 0xda) return null; // end, or scan data before any frame
    if (isStartOfFrame(marker)) return head.length < 9 ? null : { format: 'jpeg', width: u16be(head, 7), height: u16be(head, 5) };
    at += 2 + u16be(head, 2);
  }
  return null;
}

/**
 * The declared size of a blob's image, or null when it is no PNG, JPEG or WebP
 * (or its header is cut short).
 * @param {Blob | Uint8Array | ArrayBuffer} input
 * @returns {Promise<null | {format: string, width: number, height: number}>}
 */
export async function readImageHeaderSize(input) {
  const read = input instanceof Uint8Array || input instanceof ArrayBuffer
    ? ((bytes) => async (offset, length) => bytes.subarray(offset, offset + length))(input instanceof Uint8Array ? input : new Uint8Array(input))
    : async (offset, length) => new Uint8Array(await input.slice(offset, offset + length).arrayBuffer());
  const head = await read(0, 32);
  if (head.length >= 3 && head[0] === 0xff && head[1] === 0xd8 && head[2] === 0xff) return jpegSize(read);
  return pngSize(head) ?? webpSize(head);
}

/** The refusal of a declared size, or null when the editor may decode it. */
export function imageSizeRefusal(size, name) {
  if (!size) return null;
  const { width, height } = size;
  if (width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE && width * height <= MAX_IMAGE_PIXELS) return null;
  const which = typeof name === 'string' && name !== '' ? `The image "${name}"` : 'The image';
  return `${which} is ${width} × ${height} pixels: images may be at most ${MAX_IMAGE_SIDE} pixels on a side and ${MAX_IMAGE_PIXELS / 1_000_000} megapixels in all. Scale it down and try again.`;
}

/**
 * Rejects, before anything decodes it, an image whose header declares more
 * than the editor decodes. Error code "image_too_large".
 * @param {Blob | Uint8Array | ArrayBuffer} input
 * @param {string} [name]
 */
export async function assertImageSizeAllowed(input, name = input?.name) {
  const refusal = imageSizeRefusal(await readImageHeaderSize(input), name);
  if (refusal) throw Object.assign(new Error(refusal), { code: 'image_too_large' });
}
