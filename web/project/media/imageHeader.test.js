import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { PNG } from 'pngjs';
import jpeg from 'jpeg-js';
import { assertImageSizeAllowed, readImageHeaderSize } from './imageHeader.js';

// A real PNG's bytes with the IHDR size rewritten: what a 31 KB bomb looks like.
function pngDeclaring(width, height) {
  const bytes = new Uint8Array(PNG.sync.write(new PNG({ width: 2, height: 2 })));
  const view = new DataView(bytes.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  return bytes;
}

function jpegWithExif(width, height) {
  const data = Buffer.alloc(width * height * 4, 128);
  const raw = new Uint8Array(jpeg.encode({ data, width, height }, 80).data);
  // an APP1 block of 70 000 bytes in two segments before the frame header
  const app = (n) => { const seg = new Uint8Array(4 + n); seg.set([0xff, 0xe1, (n + 2) >> 8, (n + 2) & 0xff]); return seg; };
  const out = new Uint8Array(raw.length + 2 * (4 + 35000));
  out.set(raw.subarray(0, 2));
  out.set(app(35000), 2);
  out.set(app(35000), 2 + 35004);
  out.set(raw.subarray(2), 2 + 2 * 35004);
  return out;
}

const riff = (chunk, body) => {
  const out = new Uint8Array(12 + 8 + body.length);
  out.set(new TextEncoder().encode('RIFF'), 0);
  out.set(new TextEncoder().encode('WEBP'), 8);
  out.set(new TextEncoder().encode(chunk), 12);
  out.set(body, 20);
  return out;
};

test('declared sizes are read from the header of PNG, JPEG and WebP files', async () => {
  const vp8x = new Uint8Array(10); vp8x.set([0, 0, 0, 0, 0x7f, 0x3e, 0, 0x7f, 0x3e, 0]); // 16000 × 16000
  const vp8 = new Uint8Array(10); vp8.set([0, 0, 0, 0x9d, 0x01, 0x2a, 0x80, 0x07, 0x38, 0x04]); // 1920 × 1080
  const vp8l = new Uint8Array(5); vp8l.set([0x2f, 0x7f, 0xc0, 0x3f, 0x00]);
  const cases = [
    ['png', pngDeclaring(16000, 16000), { format: 'png', width: 16000, height: 16000 }],
    ['jpeg behind 70 KB of EXIF', jpegWithExif(24, 16), { format: 'jpeg', width: 24, height: 16 }],
    ['webp VP8X', riff('VP8X', vp8x), { format: 'webp', width: 16000, height: 16000 }],
    ['webp VP8', riff('VP8 ', vp8), { format: 'webp', width: 1920, height: 1080 }],
    ['webp VP8L', riff('VP8L', vp8l), { format: 'webp', width: 128, height: 256 }],
    ['template jpeg', new Uint8Array(readFileSync(new URL('../../../tests/fixtures/package/photo.jpg', import.meta.url))), null],
    ['text', new TextEncoder().encode('just some text, long enough to look at'), null],
    ['cut png', pngDeclaring(5, 5).subarray(0, 20), null],
  ];
  for (const [name, bytes, expected] of cases) {
    const got = await readImageHeaderSize(new Blob([bytes]));
    if (name === 'template jpeg') assert.equal(got?.format, 'jpeg', name);
    else assert.deepEqual(got, expected, name);
    assert.deepEqual(await readImageHeaderSize(bytes), got, `${name} from bytes`);
  }
});

test('an image over 16384 px on a side or 100 megapixels is refused from its header', async () => {
  const table = [
    [16384, 6103, true], [16385, 1, false], [1, 16385, false], [10001, 10000, false], [10000, 10000, true], [16000, 16000, false],
  ];
  for (const [w, h, allowed] of table) {
    const file = new File([pngDeclaring(w, h)], 'bomb.png', { type: 'image/png' });
    if (allowed) await assertImageSizeAllowed(file);
    else {
      await assert.rejects(assertImageSizeAllowed(file), {
        code: 'image_too_large',
        message: `The image "bomb.png" is ${w} × ${h} pixels: images may be at most 16384 pixels on a side and 100 megapixels in all. Scale it down and try again.`,
      });
    }
  }
});
