// Golden PNGs of the renderer's stage (Chromium's software WebGL draws the
// same pixels every launch). QZ_UPDATE_GOLDENS=1 rewrites them.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { PNG } from 'pngjs';
import pixelmatch from 'pixelmatch';

const DIR = new URL('../../fixtures/renderer/goldens/', import.meta.url);

/**
 * How many pixels of an RGBA region (base64, `width` x `height`) differ from
 * the golden `name`.png; 0 after rewriting it.
 */
export function goldenDifference(name, base64, width, height) {
  const data = Buffer.from(base64, 'base64');
  const file = new URL(`${name}.png`, DIR);
  if (process.env.QZ_UPDATE_GOLDENS === '1') {
    mkdirSync(DIR, { recursive: true });
    const png = new PNG({ width, height });
    data.copy(png.data);
    writeFileSync(file, PNG.sync.write(png));
    return 0;
  }
  const golden = PNG.sync.read(readFileSync(file));
  return pixelmatch(golden.data, data, null, width, height, { threshold: 0.1 });
}
