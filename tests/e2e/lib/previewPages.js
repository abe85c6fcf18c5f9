// Probes of the transforms and particles pages in a Chromium page: the
// page element and its services, the stage image of the one graphics
// service decoded to pixels, and stored files read back as bytes.
import { PNG } from 'pngjs';
import jpeg from 'jpeg-js';

/** Runs `fn(probe, arg)` in the page, probe = { el, root, ps, gs } of the page element `tag`. */
export function inPreviewPage(page, tag, fn, arg) {
  return page.evaluate(({ tag: t, src, arg: a }) => {
    const el = document.querySelector('qmw-app').shadowRoot.querySelector(t);
    const probe = { el, root: el.shadowRoot, ps: el.deps.projectService, gs: el.deps.graphicsService };
    // eslint-disable-next-line no-new-func -- test-only probe
    return new Function('probe', 'arg', `return (${src})(probe, arg);`)(probe, a);
  }, { tag, src: fn.toString(), arg });
}

/** The renderer's whole stage as decoded PNG pixels: { width, height, at(x, y) → [r, g, b, a] }. */
export async function stagePixels(page, tag) {
  const url = await inPreviewPage(page, tag, async ({ gs }) => gs.extractBase64());
  const png = PNG.sync.read(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
  return { width: png.width, height: png.height, at: (x, y) => [...png.data.subarray((y * png.width + x) * 4, (y * png.width + x) * 4 + 4)] };
}

/** Polls the stage until `check(pixels)` holds; the last pixels either way. */
export async function waitForStage(page, tag, check, tries = 100) {
  let pixels;
  for (let i = 0; i < tries; i += 1) {
    try {
      pixels = await stagePixels(page, tag);
      if (check(pixels)) return pixels;
    } catch { /* not drawn yet */ }
    await page.waitForTimeout(100);
  }
  return pixels;
}

/** The bytes of a stored project file. */
export async function fileBytes(page, tag, fileId) {
  const bytes = await inPreviewPage(page, tag, async ({ ps }, id) => {
    const content = await ps.getFileContent(id);
    return [...new Uint8Array(await (await fetch(content.url)).arrayBuffer())];
  }, fileId);
  return Buffer.from(bytes);
}

export const decodeJpeg = (bytes) => jpeg.decode(bytes, { useTArray: true });

/** Close to a colour, per channel. */
export const near = (pixel, rgb, tolerance = 8) => rgb.every((c, i) => Math.abs(pixel[i] - c) <= tolerance);
