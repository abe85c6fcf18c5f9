// The spritesheet-animation element without a display library: atlas
// normalisation (texture-packer lists or maps, nested or flat frames),
// animation-tool frame tags, merged clips and the resolved playback.
// Frame and clip names come from author data: they are only ever own keys.

import { parseCommonAttributes } from '../state/commonAttributes.js';
import { validateBlur } from '../state/blur.js';
import { has, isFiniteNumber, isNonEmptyString, isObject, own } from '../state/shape.js';

const num = (value, fallback) => (isFiniteNumber(value) ? value : fallback);
const obj = (value) => (isObject(value) ? value : {});

function normaliseFrame(entry) {
  const source = obj(entry);
  let frame;
  if (isObject(own(source, 'frame'))) {
    const f = source.frame;
    const rect = { x: num(own(f, 'x'), 0), y: num(own(f, 'y'), 0), w: num(own(f, 'w'), 0), h: num(own(f, 'h'), 0) };
    const sss = obj(own(source, 'spriteSourceSize'));
    const ss = obj(own(source, 'sourceSize'));
    frame = {
      frame: rect,
      rotated: own(source, 'rotated') === true,
      trimmed: own(source, 'trimmed') === true,
      spriteSourceSize: { x: num(own(sss, 'x'), 0), y: num(own(sss, 'y'), 0), w: num(own(sss, 'w'), rect.w), h: num(own(sss, 'h'), rect.h) },
      sourceSize: { w: num(own(ss, 'w'), rect.w), h: num(own(ss, 'h'), rect.h) },
    };
  } else {
    const w = num(own(source, 'width'), num(own(source, 'w'), 0));
    const h = num(own(source, 'height'), num(own(source, 'h'), 0));
    frame = {
      frame: { x: num(own(source, 'x'), 0), y: num(own(source, 'y'), 0), w, h },
      rotated: own(source, 'rotated') === true,
      trimmed: own(source, 'trimmed') === true,
      spriteSourceSize: { x: num(own(source, 'offsetX'), 0), y: num(own(source, 'offsetY'), 0), w, h },
      sourceSize: { w: num(own(source, 'sourceWidth'), w), h: num(own(source, 'sourceHeight'), h) },
    };
  }
  const point = has(source, 'anchor') ? source.anchor : own(source, 'pivot');
  if (has(source, 'anchor') || has(source, 'pivot')) frame.anchor = { x: num(own(obj(point), 'x'), 0), y: num(own(obj(point), 'y'), 0) };
  if (has(source, 'borders')) frame.borders = source.borders;
  return frame;
}

const stringList = (value) => (Array.isArray(value) ? value.map(String) : []);

/** @returns {{frames: object, animations?: object, meta: object}} */
export function normaliseAtlas(raw) {
  const atlas = obj(raw);
  const entries = [];
  const frames = own(atlas, 'frames');
  if (Array.isArray(frames)) {
    for (const entry of frames) {
      const name = isNonEmptyString(own(obj(entry), 'filename')) ? entry.filename : own(obj(entry), 'name');
      if (isNonEmptyString(name)) entries.push([name, normaliseFrame(entry)]);
    }
  } else if (isObject(frames)) {
    for (const name of Object.keys(frames)) entries.push([name, normaliseFrame(frames[name])]);
  }
  const normalised = { frames: Object.fromEntries(entries) };
  const animations = obj(own(atlas, 'animations'));
  const names = Object.keys(animations);
  if (names.length > 0) normalised.animations = Object.fromEntries(names.map((n) => [n, stringList(animations[n])]));
  const meta = obj(own(atlas, 'meta'));
  normalised.meta = { ...meta, scale: String(has(atlas, 'scale') ? atlas.scale : has(meta, 'scale') ? meta.scale : 1) };
  if (has(atlas, 'width') || has(atlas, 'height')) {
    const size = obj(own(meta, 'size'));
    normalised.meta.size = { w: num(own(atlas, 'width'), num(own(size, 'w'), 0)), h: num(own(atlas, 'height'), num(own(size, 'h'), 0)) };
  }
  return normalised;
}

/** Frame names of one frame tag, in its play direction. */
export function frameTagFrames(tag, frameNames) {
  const t = obj(tag);
  const from = has(t, 'from') ? t.from : 0;
  const to = has(t, 'to') ? t.to : from;
  if (!isFiniteNumber(from) || !isFiniteNumber(to)) return [];
  const first = Math.max(0, from);
  const last = Math.min(to, frameNames.length - 1);
  if (to < from || last < first) return [];
  const frames = frameNames.slice(first, last + 1);
  const inner = (list) => list.slice(1, -1).reverse();
  switch (String(own(t, 'direction') ?? 'forward').toLowerCase()) {
    case 'reverse':
    case 'backward':
      return frames.reverse();
    case 'pingpong':
      return [...frames, ...inner(frames)];
    case 'pingpong_reverse': {
      const reversed = frames.reverse();
      return [...reversed, ...inner(reversed)];
    }
    default:
      return frames;
  }
}

/** Clips by name: frame tags, then the atlas's animations, then the element's own (later wins). */
export function mergeClips(atlas, clips) {
  const merged = new Map();
  const names = Object.keys(atlas.frames);
  const tags = own(atlas.meta, 'frameTags');
  for (const tag of Array.isArray(tags) ? tags : []) {
    const name = own(obj(tag), 'name');
    if (isNonEmptyString(name)) merged.set(name, frameTagFrames(tag, names));
  }
  for (const [name, list] of Object.entries(atlas.animations ?? {})) merged.set(name, [...list]);
  const own_ = obj(clips);
  for (const name of Object.keys(own_)) merged.set(name, stringList(own_[name]));
  return Object.fromEntries(merged);
}

/** @returns {{fps: unknown, loop: boolean, autoplay: boolean, clip?: string, frames: string[]}} */
export function resolvePlayback(playback, atlas, clips) {
  const p = obj(playback);
  const speed = own(p, 'animationSpeed');
  const resolved = {
    fps: has(p, 'fps') ? p.fps : isFiniteNumber(speed) ? speed * 60 : 30,
    loop: own(p, 'loop') !== false,
    autoplay: own(p, 'autoplay') !== false,
  };
  if (isNonEmptyString(own(p, 'clip'))) resolved.clip = p.clip;
  const given = own(p, 'frames');
  if (Array.isArray(given)) {
    const names = Object.keys(atlas.frames);
    resolved.frames = given.map((f) => (typeof f === 'number' ? names[f] : f == null ? '' : String(f))).filter((f) => typeof f === 'string' && f !== '');
  } else {
    resolved.frames = resolved.clip !== undefined && Object.hasOwn(clips, resolved.clip) ? [...clips[resolved.clip]] : [];
  }
  return resolved;
}

/** Frames advanced per display tick (the ticker runs at 60 per second). */
export const frameSpeed = (fps) => (isFiniteNumber(fps) ? fps / 60 : 0.5);

/** The playback frames the atlas really has; a missing frame would be an undefined texture. */
export const availableFrames = (frames, atlas) => frames.filter((name) => Object.hasOwn(atlas.frames, name));

/** @param {{state: object}} args */
export function parseSpritesheetAnimation({ state }) {
  const parsed = parseCommonAttributes(state);
  parsed.src = typeof own(state, 'src') === 'string' ? state.src : '';
  parsed.atlas = normaliseAtlas(own(state, 'atlas'));
  parsed.clips = mergeClips(parsed.atlas, own(state, 'clips'));
  parsed.playback = resolvePlayback(own(state, 'playback'), parsed.atlas, parsed.clips);
  if (has(state, 'blur')) parsed.blur = validateBlur(state.blur);
  return parsed;
}
