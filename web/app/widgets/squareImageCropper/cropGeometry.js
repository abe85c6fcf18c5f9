// Geometry of the square cropper. The image always covers the 320 px
// viewport: scale = max(320 / width, 320 / height) × zoom, and the offset
// (the image's top-left corner in viewport pixels) stays within
// [320 − shown size, 0] on each axis, so no empty area shows.

export const VIEWPORT = 320;
export const ZOOM_STEP = 0.1;
export const MIN_OUTPUT = 64;
export const MAX_OUTPUT = 512;

const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);

/** The largest zoom: min(4, shorter side / 64), at least 1. */
export const maxZoom = ({ width, height }) => Math.max(1, Math.min(4, Math.min(width, height) / 64));

export const clampZoom = (zoom, size) => clamp(Number.isFinite(zoom) ? zoom : 1, 1, maxZoom(size));

export const scaleOf = ({ width, height }, zoom) => Math.max(VIEWPORT / width, VIEWPORT / height) * zoom;

/** The offset moved back so the image covers the viewport. */
export function clampOffset({ x, y }, size, scale) {
  return {
    x: clamp(x, Math.min(0, VIEWPORT - size.width * scale), 0),
    y: clamp(y, Math.min(0, VIEWPORT - size.height * scale), 0),
  };
}

/** Zoom 1, centred. */
export function initialView(size) {
  const scale = scaleOf(size, 1);
  return { zoom: 1, offset: { x: (VIEWPORT - size.width * scale) / 2, y: (VIEWPORT - size.height * scale) / 2 } };
}

/** A new zoom that keeps the image point under the viewport's centre in place. */
export function zoomTo(view, zoom, size) {
  const next = clampZoom(zoom, size);
  const oldScale = scaleOf(size, view.zoom);
  const newScale = scaleOf(size, next);
  const c = VIEWPORT / 2;
  const px = (c - view.offset.x) / oldScale;
  const py = (c - view.offset.y) / oldScale;
  return { zoom: next, offset: clampOffset({ x: c - px * newScale, y: c - py * newScale }, size, newScale) };
}

/** The offset after dragging by (dx, dy). */
export function panBy(view, dx, dy, size) {
  return { zoom: view.zoom, offset: clampOffset({ x: view.offset.x + dx, y: view.offset.y + dy }, size, scaleOf(size, view.zoom)) };
}

/**
 * The crop selection in image pixels: a square of side min(width, height,
 * 320 / scale) at the clamped source position; the output side is that size
 * rounded and held within 64..512.
 */
export function cropSelection(view, size) {
  const scale = scaleOf(size, view.zoom);
  const sourceSize = Math.min(size.width, size.height, VIEWPORT / scale);
  const sourceX = clamp(-view.offset.x / scale, 0, size.width - sourceSize);
  const sourceY = clamp(-view.offset.y / scale, 0, size.height - sourceSize);
  const outputSize = clamp(Math.round(sourceSize), MIN_OUTPUT, MAX_OUTPUT);
  return { sourceX, sourceY, sourceSize, outputSize };
}
