// Images in the web view: natural size, a thumbnail that fits a box, the
// checks of icon-like pictures and a square crop. Each image is loaded from an
// object URL that is revoked as soon as loading ends; canvases are emptied on
// every path.
import { createCanvas, encodeCanvas, releaseCanvas, canvasToBlob } from './canvas.js';
import { fitWithin, squareCropGeometry, THUMBNAIL_MAX_HEIGHT, THUMBNAIL_MAX_WIDTH } from './geometry.js';
import { assertImageSizeAllowed } from './imageHeader.js';

const UNREADABLE = 'Unable to read image dimensions';

/**
 * Loads the file into an image element; rejects with "Unable to load image",
 * or (code "image_too_large") before decoding an image whose header declares
 * more pixels than the editor decodes.
 */
export async function loadImageFile(file) {
  if (file && typeof file.slice === 'function') await assertImageSizeAllowed(file);
  return new Promise((resolve, reject) => {
    let url;
    try {
      url = globalThis.URL.createObjectURL(file);
    } catch {
      reject(new Error('Unable to load image'));
      return;
    }
    const image = new globalThis.Image();
    image.onload = () => {
      globalThis.URL.revokeObjectURL(url);
      resolve(image);
    };
    image.onerror = () => {
      globalThis.URL.revokeObjectURL(url);
      reject(new Error('Unable to load image'));
    };
    image.src = url;
  });
}

/** {width, height} of the file's image, or null when it does not load. */
export async function readImageDimensions(file) {
  try {
    const image = await loadImageFile(file);
    return { width: image.naturalWidth, height: image.naturalHeight };
  } catch {
    return null;
  }
}

function smooth(context) {
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
}

/**
 * @param {Blob} file
 * @param {{ maxWidth?: number, maxHeight?: number, preferredFormat?: string, quality?: number }} [options]
 * @returns {Promise<{ blob: Blob, dataUrl: string, width: number, height: number, format: string }>}
 */
export async function createImageThumbnail(file, { maxWidth = THUMBNAIL_MAX_WIDTH, maxHeight = THUMBNAIL_MAX_HEIGHT, preferredFormat = 'image/webp', quality = 0.85 } = {}) {
  const image = await loadImageFile(file);
  if (!image.naturalWidth || !image.naturalHeight) throw new Error(UNREADABLE);
  const { width, height } = fitWithin({ sourceWidth: image.naturalWidth, sourceHeight: image.naturalHeight, maxWidth, maxHeight });
  const canvas = createCanvas(width, height);
  try {
    const context = canvas.getContext('2d');
    if (!context) throw new Error('Unable to create thumbnail canvas context');
    smooth(context);
    context.drawImage(image, 0, 0, width, height);
    const { blob, format, dataUrl } = await encodeCanvas(canvas, preferredFormat, quality, (f) => `Failed to create ${f} thumbnail blob`);
    return { blob, dataUrl, width, height, format };
  } finally {
    releaseCanvas(canvas);
  }
}

/** Square and at least 64 × 64. */
export async function validateSquareImage(file) {
  const size = await readImageDimensions(file);
  if (!size) return { isValid: false, message: UNREADABLE };
  const current = `Current size: ${size.width}x${size.height}`;
  if (size.width !== size.height) return { isValid: false, message: `Image must be square. ${current}` };
  if (size.width < 64) return { isValid: false, message: `Image size must be at least 64x64 pixels. ${current}` };
  return { isValid: true, message: null };
}

/** At least minWidth × minHeight. */
export async function validateImageMinSize(file, { minWidth = 1, minHeight = 1 } = {}) {
  const size = await readImageDimensions(file);
  if (!size) return { isValid: false, message: UNREADABLE };
  if (size.width < minWidth || size.height < minHeight) {
    return { isValid: false, message: `Image size must be at least ${minWidth}x${minHeight} pixels. Current size: ${size.width}x${size.height}` };
  }
  return { isValid: true, message: null };
}

function croppedName(name) {
  const trimmed = typeof name === 'string' ? name.trim() : '';
  const base = trimmed === '' ? 'cropped-image' : trimmed;
  const dot = base.lastIndexOf('.');
  return `${dot < 0 ? base : base.slice(0, dot)}.png`;
}

/**
 * A square part of the image, scaled to `outputSize`, as a new file.
 * @returns {Promise<File | Blob>}
 */
export async function cropSquareImage({ file, sourceX = 0, sourceY = 0, sourceSize, outputSize, preferredFormat = 'image/png', quality = 0.92 } = {}) {
  if (!file) throw new Error('Image file is required.');
  const image = await loadImageFile(file);
  const crop = squareCropGeometry({ naturalWidth: image.naturalWidth, naturalHeight: image.naturalHeight, sourceX, sourceY, sourceSize, outputSize });
  const canvas = createCanvas(crop.outputSide, crop.outputSide);
  let blob;
  try {
    const context = canvas.getContext('2d');
    if (!context) throw new Error('Unable to create crop canvas context');
    smooth(context);
    context.drawImage(image, crop.sourceX, crop.sourceY, crop.sourceSide, crop.sourceSide, 0, 0, crop.outputSide, crop.outputSide);
    blob = await canvasToBlob(canvas, preferredFormat, quality);
  } finally {
    releaseCanvas(canvas);
  }
  if (!blob) throw new Error(`Failed to create ${preferredFormat} image blob`);
  const name = croppedName(file.name);
  const type = blob.type || preferredFormat;
  const lastModified = Date.now();
  if (typeof globalThis.File === 'function') return new globalThis.File([blob], name, { type, lastModified });
  return Object.defineProperties(blob, { name: { value: name }, lastModified: { value: lastModified } });
}
