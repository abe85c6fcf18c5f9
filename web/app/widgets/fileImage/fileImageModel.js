// Decisions of the project-file image that need no DOM: which file an image
// id stands for, the lazy flag, the observer margin, and the attributes that
// pass through to the picture.
import { isPlainObject as isRecord } from '../../../values/values.js';

const present = (v) => v !== undefined && v !== null && v !== '';

export const DEFAULT_ROOT_MARGIN = '400px 0px';

/** Lazy is on for true, the empty string, "true" or "1". */
export const isLazyOn = (v) => v === true || v === '' || v === 'true' || v === '1';

/** A number is that many pixels vertically; a string is used unchanged. */
export function rootMarginOf(v) {
  if (typeof v === 'number' && Number.isFinite(v)) return `${v}px 0px`;
  if (typeof v === 'string' && v.trim() !== '') return v;
  return DEFAULT_ROOT_MARGIN;
}

/** Pixel offsets {top, right, bottom, left} of a margin text; units other than px count as 0. */
export function marginPixels(text) {
  const parts = String(text).trim().split(/\s+/).map((p) => (/^-?\d+(\.\d+)?(px)?$/.test(p) ? parseFloat(p) : 0));
  const [top = 0, right = top, bottom = top, left = right] = parts;
  return { top, right, bottom, left };
}

/** Whether a box lies within the root box enlarged by the margin. */
export function isNear(box, rootBox, margin) {
  return box.bottom >= rootBox.top - margin.top && box.top <= rootBox.bottom + margin.bottom
    && box.right >= rootBox.left - margin.left && box.left <= rootBox.right + margin.right;
}

/**
 * The file to show: {fileId}, {fileId: null} for none, {error} for an
 * unknown image, {invalid: true} when both `fileId` and `imageId` are given.
 */
export function resolveFile({ fileId, imageId, source }, repositoryState) {
  if (present(fileId) && present(imageId)) return { invalid: true };
  if (present(fileId)) return { fileId: String(fileId) };
  if (!present(imageId)) return { fileId: null };
  const items = repositoryState?.images?.items;
  const image = isRecord(items) && Object.hasOwn(items, imageId) ? items[imageId] : undefined;
  if (!isRecord(image)) return { error: `Image with imageId "${imageId}" not found` };
  const thumb = source === 'thumbnail' && present(image.thumbnailFileId) ? image.thumbnailFileId : undefined;
  const id = thumb ?? image.fileId;
  return { fileId: present(id) ? String(id) : null };
}

/** Layout attributes handed to the picture or the empty box. */
export const PASS_THROUGH = ['w', 'h', 'wh', 'br', 'bw', 'bc', 'cur', 'bgc', 'op', 'ar', 'z', 'm', 'mt', 'mb', 'ml', 'mr', 'mh', 'mv', 'pos', 'edge', 'hide', 'show'];

/** The pass-through attributes that are set, as text; the border colour defaults to "fg". */
export function passThroughAttributes(props) {
  const out = {};
  for (const name of PASS_THROUGH) {
    const v = props[name];
    if (v === undefined || v === null || v === false) continue;
    out[name] = v === true ? '' : String(v);
  }
  if (out.bc === undefined) out.bc = 'fg';
  return out;
}

export const isBlobUrl = (url) => typeof url === 'string' && url.startsWith('blob:');
