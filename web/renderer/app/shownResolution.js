// The drawing buffer at the size the canvas is shown at. A game of 1920x1080
// shown in a 480-pixel preview was drawn at full size and scaled down by the
// page; under software compositing every drawn frame is also read back on the
// main thread, so that cost followed the game's resolution, not what the
// author sees. The stage keeps the game's coordinates: only the renderer's
// resolution follows the shown size, never above the game's own (a larger
// display scales up, as before). Pictures taken of the stage (`extractBase64`)
// stay in game pixels.

// below this the picture is too coarse to tell anything apart
const LEAST = 0.05;

const gcd = (a, b) => (b === 0 ? a : gcd(b, a % b));

/**
 * The resolution that draws a `width` x `height` stage at the shown size in
 * device pixels; undefined while the canvas is not shown (no size).
 * @param {{shownWidth: number, shownHeight: number, pixelRatio: number, width: number, height: number}} sizes
 * @returns {number | undefined}
 */
export function shownResolution({ shownWidth, shownHeight, pixelRatio, width, height }) {
  if (!(shownWidth > 0) || !(shownHeight > 0) || !(width > 0) || !(height > 0)) return undefined;
  const ratio = pixelRatio > 0 ? pixelRatio : 1;
  const wanted = Math.min(1, Math.max(LEAST, Math.ceil(shownWidth * ratio) / width, Math.ceil(shownHeight * ratio) / height));
  // buffer widths in steps that keep both sides whole (16 pixels for 16:9): the stage's
  // screen stays the game's size, and a resize drag does not make a buffer per pixel
  const aspectStep = Number.isInteger(width) && Number.isInteger(height) ? width / gcd(width, height) : 1;
  const step = aspectStep <= width / 8 ? aspectStep : 1;
  return Math.min(width, Math.ceil((wanted * width) / step) * step) / width;
}

/**
 * Calls `apply(resolution)` whenever the canvas's shown size asks for another
 * resolution (see `shownResolution`); answers a function that stops.
 * @param {HTMLCanvasElement} canvas
 * @param {{width: number, height: number, current: () => number, apply: (resolution: number) => void, ResizeObserver?: typeof ResizeObserver}} options
 */
export function followShownSize(canvas, { width, height, current, apply, ResizeObserver = globalThis.ResizeObserver }) {
  if (typeof ResizeObserver !== 'function') return () => {};
  const observer = new ResizeObserver((entries) => {
    const entry = entries.at(-1);
    const device = entry?.devicePixelContentBoxSize?.[0];
    const box = entry?.contentBoxSize?.[0];
    const sizes = device
      ? { shownWidth: device.inlineSize, shownHeight: device.blockSize, pixelRatio: 1 }
      : { shownWidth: box?.inlineSize ?? entry?.contentRect?.width, shownHeight: box?.blockSize ?? entry?.contentRect?.height, pixelRatio: globalThis.devicePixelRatio };
    const next = shownResolution({ ...sizes, width, height });
    if (next !== undefined && next !== current()) apply(next);
  });
  observer.observe(canvas);
  return () => observer.disconnect();
}
