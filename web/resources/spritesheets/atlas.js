// Spritesheet atlas import: an atlas JSON (a sheet packer's hash layout with
// `frames` as an object, or its array layout with named entries) becomes the
// project's normalised atlas and its clips.
//
// Everything here is a pure function of text and plain values, apart from the
// two readers at the end that take File-like objects.
//
// The JSON is outside input. Invariants of what comes out:
// - frames and clips are gathered in Maps and written into records that never
//   hold a "__proto__" key (such a frame or clip is dropped);
// - every position, size and offset, and a tag's `from` and `to`, passed
//   Number.isFinite and is cut to a whole number; sizes are never negative;
// - a tag's walk never leaves the frame list;
// - `borders` and `meta` are copied as plain JSON data (no shared structure).
// Atlas order is the key order of the normalised `frames` record, the same
// order the renderer and the preview read.
import { frameTagFrames } from '../../renderer/elements/spritesheetAtlas.js';
import { DEFAULT_SPRITESHEET_FPS, getClipFps } from '../../project/model/spritesheetClips.js';
import { isPlainObject } from '../../values/values.js';

export const ATLAS_MESSAGES = Object.freeze({
  jsonRequired: 'A spritesheet JSON file is required.',
  invalidJson: 'Spritesheet JSON is invalid.',
  noFrames: 'Spritesheet JSON does not contain any frames.',
  noAnimations: 'Spritesheet JSON did not produce any usable animations.',
  pngRequired: 'A PNG spritesheet is required.',
  dimensions: 'Failed to read spritesheet dimensions.',
});

const FORBIDDEN = '__proto__';
const MAX_COPY_DEPTH = 64;
const own = (o, k) => (isPlainObject(o) && Object.hasOwn(o, k) && o[k] !== null && o[k] !== undefined ? o[k] : undefined);
const whole = (v, fallback) => (typeof v === 'number' && Number.isFinite(v) ? Math.trunc(v) : fallback);
const size = (v, fallback) => Math.max(0, whole(v, fallback));
const failure = (message) => Object.assign(new Error(message), { code: 'spritesheet_import' });

/** A record from [key, value] pairs; a "__proto__" key is left out. */
export function toRecord(entries) {
  const out = {};
  for (const [key, value] of entries) if (key !== FORBIDDEN) out[key] = value;
  return out;
}

/** A copy of JSON data: records and lists only, "__proto__" keys dropped, cut off below a fixed depth. */
export function copyPlainData(value, depth = 0) {
  if (value === null || typeof value !== 'object') return typeof value === 'number' && !Number.isFinite(value) ? null : value;
  if (depth >= MAX_COPY_DEPTH) return null;
  if (Array.isArray(value)) return value.map((v) => copyPlainData(v, depth + 1));
  return toRecord(Object.keys(value).map((k) => [k, copyPlainData(value[k], depth + 1)]));
}

/** One frame record in either form (`frame` rect, or flat x/y/width/height). */
export function normalizeSpritesheetFrame(source) {
  const rec = isPlainObject(source) ? source : {};
  let out;
  if (isPlainObject(own(rec, 'frame'))) {
    const f = rec.frame;
    const w = size(own(f, 'w'), 0);
    const h = size(own(f, 'h'), 0);
    const sss = isPlainObject(own(rec, 'spriteSourceSize')) ? rec.spriteSourceSize : {};
    const ss = isPlainObject(own(rec, 'sourceSize')) ? rec.sourceSize : {};
    out = {
      frame: { x: whole(own(f, 'x'), 0), y: whole(own(f, 'y'), 0), w, h },
      rotated: own(rec, 'rotated') === true,
      trimmed: own(rec, 'trimmed') === true,
      spriteSourceSize: { x: whole(own(sss, 'x'), 0), y: whole(own(sss, 'y'), 0), w: size(own(sss, 'w'), w), h: size(own(sss, 'h'), h) },
      sourceSize: { w: size(own(ss, 'w'), w), h: size(own(ss, 'h'), h) },
    };
  } else {
    const w = size(own(rec, 'width') ?? own(rec, 'w'), 0);
    const h = size(own(rec, 'height') ?? own(rec, 'h'), 0);
    out = {
      frame: { x: whole(own(rec, 'x'), 0), y: whole(own(rec, 'y'), 0), w, h },
      rotated: own(rec, 'rotated') === true,
      trimmed: own(rec, 'trimmed') === true,
      spriteSourceSize: { x: whole(own(rec, 'offsetX'), 0), y: whole(own(rec, 'offsetY'), 0), w, h },
      sourceSize: { w: size(own(rec, 'sourceWidth'), w), h: size(own(rec, 'sourceHeight'), h) },
    };
  }
  const point = own(rec, 'anchor') ?? own(rec, 'pivot');
  if (point !== undefined) out.anchor = { x: whole(own(point, 'x'), 0), y: whole(own(point, 'y'), 0) };
  if (own(rec, 'borders') !== undefined) out.borders = copyPlainData(rec.borders);
  return out;
}

function frameEntries(frames) {
  const byName = new Map();
  if (Array.isArray(frames)) {
    for (const entry of frames) {
      const name = typeof own(entry, 'filename') === 'string' && entry.filename !== '' ? entry.filename : own(entry, 'name');
      if (typeof name !== 'string' || name === '' || name === FORBIDDEN) continue;
      // a later entry of the same name replaces the earlier one where it stood
      byName.set(name, normalizeSpritesheetFrame(entry));
    }
  } else if (isPlainObject(frames)) {
    for (const name of Object.keys(frames)) if (name !== FORBIDDEN) byName.set(name, normalizeSpritesheetFrame(frames[name]));
  }
  return byName;
}

/**
 * The normalised atlas: `frames` (name → frame record, atlas order), `animations`
 * (name → frame names, only when there is one) and `meta` (the source's meta
 * with `scale` as text and, given a top-level width or height, `size`).
 */
export function normalizeSpritesheetAtlas(raw) {
  const source = isPlainObject(raw) ? raw : {};
  const atlas = { frames: toRecord(frameEntries(own(source, 'frames'))) };
  const animations = own(source, 'animations');
  if (isPlainObject(animations)) {
    const lists = Object.keys(animations).filter((k) => k !== '' && k !== FORBIDDEN)
      .map((k) => [k, Array.isArray(animations[k]) ? animations[k].map((n) => String(n)) : []]);
    if (lists.length > 0) atlas.animations = toRecord(lists);
  }
  const meta = isPlainObject(own(source, 'meta')) ? copyPlainData(source.meta) : {};
  const scale = own(source, 'scale') ?? own(meta, 'scale') ?? 1;
  meta.scale = String(scale);
  if (own(source, 'width') !== undefined || own(source, 'height') !== undefined) {
    const metaSize = isPlainObject(own(meta, 'size')) ? meta.size : {};
    meta.size = { w: size(own(source, 'width') ?? own(metaSize, 'w'), 0), h: size(own(source, 'height') ?? own(metaSize, 'h'), 0) };
  }
  atlas.meta = meta;
  return atlas;
}

/** A frame tag as the renderer's walk takes it: whole numbers or nothing usable. */
function sanitisedTag(tag) {
  const pick = (key, fallback) => {
    const v = own(tag, key);
    if (v === undefined) return fallback;
    return typeof v === 'number' && Number.isFinite(v) ? Math.trunc(v) : Number.NaN;
  };
  const from = pick('from', 0);
  const to = pick('to', from);
  const direction = own(tag, 'direction');
  return { from, to, direction: typeof direction === 'string' ? direction : 'forward' };
}

/** Clip name → frame names, in the order the lists were built: frame tags, then `animations` over them, else "default". */
export function buildClipFrameNames(atlas) {
  const names = Object.keys(atlas?.frames ?? {});
  const lists = new Map();
  const tags = own(atlas?.meta, 'frameTags');
  if (Array.isArray(tags) && names.length > 0) {
    for (const tag of tags) {
      const name = own(tag, 'name');
      if (typeof name !== 'string' || name === '' || name === FORBIDDEN) continue;
      lists.set(name, frameTagFrames(sanitisedTag(tag), names));
    }
  }
  for (const [name, list] of Object.entries(atlas?.animations ?? {})) lists.set(name, [...list]);
  if (lists.size === 0 && names.length > 0) lists.set('default', [...names]);
  return lists;
}

/**
 * The clips of an atlas: name → {frames (indices in atlas order), fps 24, loop true};
 * clips left without a frame are dropped. `firstName` is the first frame name of
 * the first list, for the default size.
 */
export function buildSpritesheetClips(atlas) {
  const names = Object.keys(atlas?.frames ?? {});
  const index = new Map(names.map((n, i) => [n, i]));
  const lists = buildClipFrameNames(atlas);
  const clips = new Map();
  for (const [name, list] of lists) {
    const frames = list.filter((n) => index.has(n)).map((n) => index.get(n));
    if (frames.length > 0) clips.set(name, { frames, fps: DEFAULT_SPRITESHEET_FPS, loop: true });
  }
  const first = lists.values().next().value;
  return { animations: toRecord(clips), firstName: Array.isArray(first) ? first[0] : undefined };
}

/** Width and height of the frame the sheet is shown at by default: its source size, else its frame size, else 0. */
export function defaultSpritesheetSize(atlas, firstName) {
  const frames = atlas?.frames ?? {};
  const names = Object.keys(frames);
  const name = typeof firstName === 'string' && Object.hasOwn(frames, firstName) ? firstName : names[0];
  const frame = name === undefined ? undefined : frames[name];
  return {
    width: frame?.sourceSize?.w || frame?.frame?.w || 0,
    height: frame?.sourceSize?.h || frame?.frame?.h || 0,
  };
}

/** The summaries the dialog lists: name, frame count, rate by the clip rule, loop (default true). */
export function clipSummaries(animations) {
  return Object.entries(isPlainObject(animations) ? animations : {}).map(([name, clip]) => ({
    name, frameCount: Array.isArray(clip?.frames) ? clip.frames.length : 0, fps: getClipFps(clip), loop: clip?.loop !== false,
  }));
}

/** An atlas's text to the import result; throws an Error whose message is the author's text. */
export function parseSpritesheetAtlasText(text, fileName = '') {
  let raw;
  try {
    raw = JSON.parse(String(text));
  } catch {
    throw failure(ATLAS_MESSAGES.invalidJson);
  }
  const jsonData = normalizeSpritesheetAtlas(raw);
  const frameCount = Object.keys(jsonData.frames).length;
  if (frameCount === 0) throw failure(ATLAS_MESSAGES.noFrames);
  const { animations, firstName } = buildSpritesheetClips(jsonData);
  if (Object.keys(animations).length === 0) throw failure(ATLAS_MESSAGES.noAnimations);
  const { width, height } = defaultSpritesheetSize(jsonData, firstName);
  return {
    atlasFileName: typeof fileName === 'string' ? fileName : '',
    jsonData,
    animations,
    clipSummaries: clipSummaries(animations),
    frameCount,
    defaultWidth: width,
    defaultHeight: height,
  };
}

/** Reads and normalises one atlas file. */
export async function parseSpritesheetAtlas(atlasFile) {
  if (!atlasFile) throw failure(ATLAS_MESSAGES.jsonRequired);
  let text;
  try {
    text = await atlasFile.text();
  } catch {
    throw failure(ATLAS_MESSAGES.invalidJson);
  }
  return parseSpritesheetAtlasText(text, atlasFile.name);
}

/** The natural size of an image file, through the browser's decoder. */
async function decodedImageSize(file) {
  const bitmap = await createImageBitmap(file);
  const out = { width: bitmap.width, height: bitmap.height };
  bitmap.close?.();
  return out;
}

/** A file name without its last extension, trimmed; "Spritesheet" when that leaves nothing. */
export function suggestedSpritesheetName(fileName) {
  const text = typeof fileName === 'string' ? fileName : '';
  const dot = text.lastIndexOf('.');
  const base = (dot >= 0 ? text.slice(0, dot) : text).trim();
  return base === '' ? 'Spritesheet' : base;
}

/**
 * The pair: the atlas import plus the sheet's pixel size (read at the same time)
 * and a suggested name. `readImageSize` is the decoder (the browser's by default).
 */
export async function readSpritesheetSources(pngFile, atlasFile, { readImageSize = decodedImageSize } = {}) {
  if (!pngFile) throw failure(ATLAS_MESSAGES.pngRequired);
  const sizeRead = Promise.resolve().then(() => readImageSize(pngFile)).then(
    (s) => {
      if (!(Number.isFinite(s?.width) && s.width > 0 && Number.isFinite(s?.height) && s.height > 0)) throw failure(ATLAS_MESSAGES.dimensions);
      return s;
    },
    () => { throw failure(ATLAS_MESSAGES.dimensions); },
  );
  // both run at once; the atlas's own failure is reported first
  const [atlas, dims] = await Promise.allSettled([parseSpritesheetAtlas(atlasFile), sizeRead]);
  if (atlas.status === 'rejected') throw atlas.reason;
  if (dims.status === 'rejected') throw dims.reason;
  const { width, height } = dims.value;
  return {
    ...atlas.value,
    defaultWidth: atlas.value.defaultWidth || width,
    defaultHeight: atlas.value.defaultHeight || height,
    sheetWidth: width,
    sheetHeight: height,
    suggestedName: suggestedSpritesheetName(pngFile.name),
  };
}
