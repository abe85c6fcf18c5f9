// Small helpers shared by the image and video code: a detached canvas that is
// emptied when done, and encoding that reports the type the engine really
// wrote.

/** A detached canvas of the size. */
export function createCanvas(width, height) {
  const canvas = globalThis.document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

/** Frees the canvas's pixels and takes it out of any tree. */
export function releaseCanvas(canvas) {
  if (!canvas) return;
  canvas.width = 0;
  canvas.height = 0;
  canvas.remove();
}

/** The canvas encoded as a blob, or null when the engine gives nothing. */
export function canvasToBlob(canvas, type, quality) {
  return new Promise((resolve) => {
    try {
      canvas.toBlob((blob) => resolve(blob ?? null), type, quality);
    } catch {
      resolve(null);
    }
  });
}

/**
 * Encodes in the preferred type, else as PNG. The format named is the blob's
 * own type: an engine without an encoder for the preferred type answers with
 * a PNG blob rather than with nothing.
 * @returns {Promise<{ blob: Blob, format: string, dataUrl: string }>}
 */
export async function encodeCanvas(canvas, preferredFormat, quality, failure) {
  let blob = await canvasToBlob(canvas, preferredFormat, quality);
  let tried = preferredFormat;
  if (!blob) {
    tried = 'image/png';
    blob = await canvasToBlob(canvas, tried);
  }
  if (!blob) throw new Error(failure(tried));
  const format = blob.type || tried;
  const dataUrl = format === preferredFormat ? canvas.toDataURL(format, quality) : canvas.toDataURL(format);
  return { blob, format, dataUrl };
}
