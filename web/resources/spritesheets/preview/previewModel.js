// The spritesheet preview's rules without a canvas: which atlas frame a
// clip shows at an offset, how a frame is fitted into the canvas with a
// margin, where the frame's pixels go, and which offset a time gives.
import { getClipFps } from '../../../project/model/spritesheetClips.js';
import { isPlainObject } from '../../../values/values.js';

export const PREVIEW_MARGIN = 16;

const frameList = (clip) => (Array.isArray(clip?.frames) ? clip.frames : undefined);
const frameNames = (atlas) => (isPlainObject(atlas?.frames) ? Object.keys(atlas.frames) : []);

/** The number of offsets a clip steps through (1 without a frame list). */
export const clipLength = (clip) => Math.max(1, frameList(clip)?.length ?? 0);

/**
 * The frame record shown at offset `k`: entry k of the clip's frames (its first
 * past the end, 0 without a list) names an index into the atlas order; an index
 * without a frame falls back to the first frame; no frames at all give undefined.
 */
export function previewFrameAt(atlas, clip, k) {
  const names = frameNames(atlas);
  if (names.length === 0) return undefined;
  const list = frameList(clip);
  const index = list === undefined || list.length === 0 ? 0 : (Number.isInteger(k) && k >= 0 && k < list.length ? list[k] : list[0]);
  const name = Number.isInteger(index) && index >= 0 && index < names.length ? names[index] : names[0];
  const frame = atlas.frames[name];
  return isPlainObject(frame) ? frame : undefined;
}

const atLeastOne = (v) => (Number.isFinite(v) && v >= 1 ? v : 1);

/**
 * The box the frame's logical size is scaled into: the canvas less the margin on
 * every side, centred. Logical size: the frame's sourceSize, else its frame size,
 * else the image's natural size.
 */
export function fitFrameBox({ canvasWidth, canvasHeight, frame, imageWidth, imageHeight, margin = PREVIEW_MARGIN }) {
  const logicalWidth = atLeastOne(frame?.sourceSize?.w || frame?.frame?.w || imageWidth);
  const logicalHeight = atLeastOne(frame?.sourceSize?.h || frame?.frame?.h || imageHeight);
  const spaceWidth = Math.max(1, canvasWidth - 2 * margin);
  const spaceHeight = Math.max(1, canvasHeight - 2 * margin);
  const scale = Math.min(spaceWidth / logicalWidth, spaceHeight / logicalHeight);
  const width = logicalWidth * scale;
  const height = logicalHeight * scale;
  return { scale, x: (canvasWidth - width) / 2, y: (canvasHeight - height) / 2, width, height, spaceWidth, spaceHeight };
}

/**
 * The drawImage arguments: source rectangle and destination rectangle. Without
 * a frame the whole image fills the box; a rotated frame is drawn as stored.
 */
export function frameDrawRect({ frame, box, imageWidth, imageHeight }) {
  if (!frame) return { sx: 0, sy: 0, sw: imageWidth, sh: imageHeight, dx: box.x, dy: box.y, dw: box.width, dh: box.height };
  const f = frame.frame ?? {};
  const sss = frame.spriteSourceSize ?? {};
  const num = (v) => (Number.isFinite(v) ? v : 0);
  return {
    sx: num(f.x), sy: num(f.y), sw: num(f.w), sh: num(f.h),
    dx: box.x + num(sss.x) * box.scale,
    dy: box.y + num(sss.y) * box.scale,
    dw: (sss.w || num(f.w)) * box.scale,
    dh: (sss.h || num(f.h)) * box.scale,
  };
}

/** The preview's rate: the clip rule's fps, at least 1. */
export const previewFps = (clip) => Math.max(1, getClipFps(clip));

/**
 * The offset shown `elapsed` ms after the first callback, and whether a
 * non-looping clip has reached its last frame (and stops asking for frames).
 */
export function frameOffsetAt({ elapsed, fps, count, loop = true }) {
  const step = Math.floor(Math.max(0, elapsed) / (1000 / fps));
  if (loop) return { offset: step % count, done: false };
  const offset = Math.min(step, count - 1);
  return { offset, done: offset === count - 1 };
}

/** Whether the clip animates at all: more than one frame, and not in visual-test mode. */
export const animates = (clip, visualTestMode) => !visualTestMode && (frameList(clip)?.length ?? 0) > 1;

/** "true" and true mean paused. */
export const isPausedProp = (v) => v === true || v === 'true';
