// The preview box's aspect ratio, kept to "W / H" with positive numbers because
// it lands in a style attribute.
export const DEFAULT_CANVAS_ASPECT_RATIO = '16 / 9';

const RATIO = /^\s*(\d+(?:\.\d+)?)\s*\/\s*(\d+(?:\.\d+)?)\s*$/;

/** "W / H" with positive numbers, else the default. */
export function normalizeCanvasAspectRatio(value) {
  const match = typeof value === 'string' ? RATIO.exec(value) : null;
  if (!match || Number(match[1]) <= 0 || Number(match[2]) <= 0) return DEFAULT_CANVAS_ASPECT_RATIO;
  return `${match[1]} / ${match[2]}`;
}
