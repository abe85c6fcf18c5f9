// Spritesheet clips: frame rates, the "sheet::clip" keys the editors use to
// pick one clip of one sheet, and the options and previews built from them.
import { isPlainObject, itemsOf, orderedItemIds } from './plainValues.js';

export const DEFAULT_SPRITESHEET_FPS = 24;
export const SPRITESHEET_ANIMATION_KEY_SEPARATOR = '::';

/** A finite number > 0, else undefined (null and "" give undefined). */
export function toPositiveNumber(value) {
  if (typeof value === 'string' && value.trim() === '') return undefined;
  if (typeof value !== 'number' && typeof value !== 'string') return undefined;
  const n = Number(value);
  return Number.isFinite(n) && n > 0 ? n : undefined;
}

/** "" when not positive, an integer as text, else up to two decimals. */
export function formatFps(value) {
  const n = toPositiveNumber(value);
  if (n === undefined) return '';
  if (Number.isInteger(n)) return String(n);
  return n.toFixed(2).replace(/0+$/, '').replace(/\.$/, '');
}

/**
 * The clip's fps, else animationSpeed × 60, else the fallback, else 24.
 * @param {object} clip
 * @param {number} [fallback]
 */
export function getClipFps(clip, fallback = DEFAULT_SPRITESHEET_FPS) {
  return toPositiveNumber(clip?.fps)
    ?? (toPositiveNumber(clip?.animationSpeed) !== undefined ? toPositiveNumber(clip.animationSpeed) * 60 : undefined)
    ?? toPositiveNumber(fallback)
    ?? DEFAULT_SPRITESHEET_FPS;
}

/** Every clip with `fps` set and `animationSpeed` removed. */
export function normalizeClipFps(animations, fallback = DEFAULT_SPRITESHEET_FPS) {
  const out = {};
  if (!isPlainObject(animations)) return out;
  for (const [name, clip] of Object.entries(animations)) {
    const { animationSpeed, ...rest } = isPlainObject(clip) ? clip : {};
    out[name] = { ...rest, fps: getClipFps(clip, fallback) };
  }
  return out;
}

/** The clip names of a spritesheet item. */
export function getSpritesheetAnimationNames(spritesheet) {
  return isPlainObject(spritesheet?.animations) ? Object.keys(spritesheet.animations) : [];
}

/** "sheet::clip", or "" when either part is empty. */
export function makeSpritesheetAnimationKey(resourceId, animationName) {
  if (typeof resourceId !== 'string' || typeof animationName !== 'string' || !resourceId || !animationName) return '';
  return resourceId + SPRITESHEET_ANIMATION_KEY_SEPARATOR + animationName;
}

/** Split at the first "::"; both parts non-empty, else {}. */
export function parseSpritesheetAnimationKey(key) {
  if (typeof key !== 'string') return {};
  const at = key.indexOf(SPRITESHEET_ANIMATION_KEY_SEPARATOR);
  if (at <= 0) return {};
  const animationName = key.slice(at + SPRITESHEET_ANIMATION_KEY_SEPARATOR.length);
  return animationName ? { resourceId: key.slice(0, at), animationName } : {};
}

function spritesheetItems(spritesheets) {
  const items = itemsOf(spritesheets);
  return orderedItemIds(spritesheets).map((id) => items[id]).filter((item) => isPlainObject(item) && item.type === 'spritesheet');
}

/** One option per clip of every spritesheet, in tree order. */
export function getSpritesheetAnimationOptions(spritesheets) {
  const out = [];
  for (const sheet of spritesheetItems(spritesheets)) {
    for (const clip of getSpritesheetAnimationNames(sheet)) {
      out.push({ label: sheet.name + ' / ' + clip, value: makeSpritesheetAnimationKey(sheet.id, clip), resourceId: sheet.id, animationName: clip });
    }
  }
  return out;
}

/** The first option's key, or "". */
export function getFirstSpritesheetAnimationKey(spritesheets) {
  return getSpritesheetAnimationOptions(spritesheets)[0]?.value ?? '';
}

function spritesheetItem(spritesheets, id) {
  const items = itemsOf(spritesheets);
  const item = typeof id === 'string' && Object.hasOwn(items, id) ? items[id] : undefined;
  return isPlainObject(item) && item.type === 'spritesheet' ? item : undefined;
}

/** {fileId, atlas, animation} for a sheet with a file and atlas data, else {}. */
export function getSpritesheetAnimationPreview(spritesheets, id, clip) {
  const sheet = spritesheetItem(spritesheets, id);
  if (!sheet || typeof sheet.fileId !== 'string' || !sheet.fileId || !isPlainObject(sheet.jsonData)) return {};
  const animations = isPlainObject(sheet.animations) ? sheet.animations : {};
  return { fileId: sheet.fileId, atlas: sheet.jsonData, animation: Object.hasOwn(animations, clip ?? '') ? animations[clip] : undefined };
}

/** {width, height} of a spritesheet item, else {}. */
export function getSpritesheetSize(spritesheets, id) {
  const sheet = spritesheetItem(spritesheets, id);
  return sheet ? { width: sheet.width, height: sheet.height } : {};
}
