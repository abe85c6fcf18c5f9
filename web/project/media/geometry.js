// Size arithmetic of thumbnails, square crops and cover drawing, apart from
// any element so it runs under node.

export const THUMBNAIL_MAX_WIDTH = 320;
export const THUMBNAIL_MAX_HEIGHT = 320;

const finiteOr = (value, fallback) => (typeof value === 'number' && Number.isFinite(value) ? value : fallback);
const clamp = (value, low, high) => Math.min(Math.max(value, low), high);

/**
 * The size that fits the source within the bounds, never enlarged, each side
 * at least 1.
 * @param {{ sourceWidth: number, sourceHeight: number, maxWidth?: number, maxHeight?: number }} input
 * @returns {{ width: number, height: number }}
 */
export function fitWithin({ sourceWidth, sourceHeight, maxWidth = THUMBNAIL_MAX_WIDTH, maxHeight = THUMBNAIL_MAX_HEIGHT } = {}) {
  if (!(sourceWidth > 0) || !(sourceHeight > 0)) throw new Error('Unable to read source dimensions');
  const factor = Math.min(maxWidth / sourceWidth, maxHeight / sourceHeight, 1);
  return {
    width: Math.max(1, Math.round(sourceWidth * factor)),
    height: Math.max(1, Math.round(sourceHeight * factor)),
  };
}

/**
 * Where a square crop reads from and how large it is written. A size that is
 * 0 or not a finite number means "the whole shorter side"; offsets are
 * clamped so the square stays inside the image.
 * @returns {{ sourceX: number, sourceY: number, sourceSide: number, outputSide: number }}
 */
export function squareCropGeometry({ naturalWidth, naturalHeight, sourceX = 0, sourceY = 0, sourceSize, outputSize }) {
  const shorter = Math.min(naturalWidth, naturalHeight);
  const wanted = finiteOr(sourceSize, 0) !== 0 ? sourceSize : shorter;
  const sourceSide = Math.max(1, Math.min(naturalWidth, naturalHeight, wanted));
  const outputSide = Math.max(1, Math.round(finiteOr(outputSize, 0) !== 0 ? outputSize : sourceSide));
  return {
    sourceX: clamp(finiteOr(sourceX, 0), 0, Math.max(0, naturalWidth - sourceSide)),
    sourceY: clamp(finiteOr(sourceY, 0), 0, Math.max(0, naturalHeight - sourceSide)),
    sourceSide,
    outputSide,
  };
}

/**
 * The rectangle that covers a canvas with a frame of another aspect ratio,
 * centred; what overflows is cut off by the canvas.
 * @returns {{ x: number, y: number, width: number, height: number }}
 */
export function coverPlacement({ sourceWidth, sourceHeight, canvasWidth, canvasHeight }) {
  if (sourceWidth / sourceHeight > canvasWidth / canvasHeight) {
    const width = (sourceWidth * canvasHeight) / sourceHeight;
    return { x: (canvasWidth - width) / 2, y: 0, width, height: canvasHeight };
  }
  const height = (sourceHeight * canvasWidth) / sourceWidth;
  return { x: 0, y: (canvasHeight - height) / 2, width: canvasWidth, height };
}
