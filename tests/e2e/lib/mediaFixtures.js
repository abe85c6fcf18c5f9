// Small media files for upload tests: PNGs drawn with pngjs and WAVs written
// byte by byte at test time; the committed MP3, OGG, MP4 and font files of
// tests/fixtures/media (its README says how each was made).
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import { repoRoot } from './fixtures.js';

/** A PNG of the size whose pixels `colour(x, y)` gives as [r, g, b, a]. */
export function makePng(width, height, colour = () => [200, 40, 40, 255]) {
  const png = new PNG({ width, height });
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) png.data.set(colour(x, y), (y * width + x) * 4);
  }
  return PNG.sync.write(png);
}

/** A 16-bit mono PCM WAV of `samples` (numbers from -1 to 1). */
export function makeWav(samples, sampleRate = 8000) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((s, i) => data.writeInt16LE(Math.round(Math.max(-1, Math.min(1, s)) * 32767), i * 2));
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(1, 22);
  head.writeUInt32LE(sampleRate, 24);
  head.writeUInt32LE(sampleRate * 2, 28);
  head.writeUInt16LE(2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

/** Bytes of a committed media fixture. */
export const mediaFixture = (name) => readFileSync(path.join(repoRoot, 'tests/fixtures/media', name));

/** A plain record the page turns into a File: { bytes (numbers), name, type }. */
export const filePart = (bytes, name, type = '') => ({ bytes: [...bytes], name, type });
