// Whole-document invariants: the cross references that keep a document
// intact (initial scene, section and line keys, text style fonts and colours,
// file, tag and mask references of every collection, element references).
// Run after the structural checks, so shapes can be trusted; every lookup is
// an own-property probe of an items map, so the check is linear.

import { isNonEmptyString, isPlainObject } from '../copy.js';
import { CHARACTER_SPRITES_SCOPE_PREFIX } from '../document.js';
import { createInvariantValidationError, failWith } from '../validation.js';
import { checkElementReferences, nonFolderItem } from './elementReferences.js';

const hasOwn = Object.hasOwn;
const f = createInvariantValidationError;

function itemsOf(state, key) {
  const col = state[key];
  return isPlainObject(col) && isPlainObject(col.items) ? col.items : {};
}

function* nonFolders(items) {
  for (const id in items) {
    if (!hasOwn(items, id)) continue;
    const item = items[id];
    if (isPlainObject(item) && item.type !== 'folder') yield [id, item];
  }
}

function fileRef(state, item, field, path, ownerField, id, optional) {
  if (!hasOwn(item, field)) return optional ? undefined : failWith(f, `${path} must reference an existing non-folder file`, { [ownerField]: id, [field]: item[field] });
  if (nonFolderItem(state, 'files', item[field]) === undefined) {
    return failWith(f, `${path} must reference an existing non-folder file`, { [ownerField]: id, [field]: item[field] });
  }
  return undefined;
}

function tagRefs(state, tagIds, scopeKey, path, ownerField, id) {
  if (!Array.isArray(tagIds)) return undefined;
  const scope = isPlainObject(state.tags) && hasOwn(state.tags, scopeKey) ? state.tags[scopeKey] : undefined;
  const items = isPlainObject(scope) && isPlainObject(scope.items) ? scope.items : {};
  for (let i = 0; i < tagIds.length; i += 1) {
    const tagId = tagIds[i];
    const tag = typeof tagId === 'string' && hasOwn(items, tagId) ? items[tagId] : undefined;
    if (!isPlainObject(tag) || tag.type !== 'tag') {
      return failWith(f, `${path}[${i}] must reference an existing tag in scope '${scopeKey}'`, { [ownerField]: id, scopeKey, tagId });
    }
  }
  return undefined;
}

function imageRef(state, imageId, path, details) {
  if (nonFolderItem(state, 'images', imageId) === undefined || state.images.items[imageId].type !== 'image') {
    return failWith(f, `${path} must reference an existing non-folder image`, details);
  }
  return undefined;
}

// One row per collection: the checks of the reference table, in order.
const REFERENCE_CHECKS = [
  ['images', (s, id, it) => fileRef(s, it, 'fileId', 'image.fileId', 'imageId', id)
    ?? fileRef(s, it, 'thumbnailFileId', 'image.thumbnailFileId', 'imageId', id, true)
    ?? tagRefs(s, it.tagIds, 'images', 'image.tagIds', 'imageId', id)],
  ['spritesheets', (s, id, it) => fileRef(s, it, 'fileId', 'spritesheet.fileId', 'spritesheetId', id)
    ?? tagRefs(s, it.tagIds, 'spritesheets', 'spritesheet.tagIds', 'spritesheetId', id)
    ?? fileRef(s, it, 'thumbnailFileId', 'spritesheet.thumbnailFileId', 'spritesheetId', id, true)],
  ['sounds', (s, id, it) => fileRef(s, it, 'fileId', 'sound.fileId', 'soundId', id)
    ?? (it.waveformDataFileId === null ? undefined : fileRef(s, it, 'waveformDataFileId', 'sound.waveformDataFileId', 'soundId', id, true))
    ?? tagRefs(s, it.tagIds, 'sounds', 'sound.tagIds', 'soundId', id)],
  ['videos', (s, id, it) => fileRef(s, it, 'fileId', 'video.fileId', 'videoId', id)
    ?? fileRef(s, it, 'thumbnailFileId', 'video.thumbnailFileId', 'videoId', id)
    ?? tagRefs(s, it.tagIds, 'videos', 'video.tagIds', 'videoId', id)],
  ['fonts', (s, id, it) => tagRefs(s, it.tagIds, 'fonts', 'font.tagIds', 'fontId', id)
    ?? fileRef(s, it, 'fileId', 'font.fileId', 'fontId', id)],
  ['animations', (s, id, it) => tagRefs(s, it.tagIds, 'animations', 'animation.tagIds', 'animationId', id)
    ?? fileRef(s, it, 'thumbnailFileId', 'animation.thumbnailFileId', 'animationId', id, true)
    ?? maskImages(s, id, it)],
  ['characters', (s, id, it) => characterRefs(s, id, it)],
  ['transforms', (s, id, it) => fileRef(s, it, 'thumbnailFileId', 'transform.thumbnailFileId', 'transformId', id, true)
    ?? fileRef(s, it, 'previewFileId', 'transform.previewFileId', 'transformId', id, true)
    ?? transformPreview(s, id, it)
    ?? tagRefs(s, it.tagIds, 'transforms', 'transform.tagIds', 'transformId', id)],
  ['particles', (s, id, it) => fileRef(s, it, 'thumbnailFileId', 'particle.thumbnailFileId', 'particleId', id, true)
    ?? tagRefs(s, it.tagIds, 'particles', 'particle.tagIds', 'particleId', id)],
  ['colors', (s, id, it) => tagRefs(s, it.tagIds, 'colors', 'color.tagIds', 'colorId', id)],
  ['textStyles', (s, id, it) => tagRefs(s, it.tagIds, 'textStyles', 'textStyle.tagIds', 'textStyleId', id)],
  ['layouts', (s, id, it) => tagRefs(s, it.tagIds, 'layouts', 'layout.tagIds', 'layoutId', id)
    ?? fileRef(s, it, 'thumbnailFileId', 'layout.thumbnailFileId', 'layoutId', id, true)],
  ['variables', (s, id, it) => tagRefs(s, it.tagIds, 'variables', 'variable.tagIds', 'variableId', id)],
  ['controls', (s, id, it) => tagRefs(s, it.tagIds, 'controls', 'control.tagIds', 'controlId', id)
    ?? fileRef(s, it, 'thumbnailFileId', 'control.thumbnailFileId', 'controlId', id, true)],
];

function maskImages(state, id, item) {
  const animation = item.animation;
  if (!isPlainObject(animation) || animation.type !== 'transition' || !isPlainObject(animation.mask)) return undefined;
  const mask = animation.mask;
  const P = 'animation.mask';
  if (hasOwn(mask, 'imageId')) {
    const r = imageRef(state, mask.imageId, `${P}.imageId`, { animationId: id, field: 'imageId', imageId: mask.imageId });
    if (r) return r;
  }
  if (Array.isArray(mask.imageIds)) {
    for (let i = 0; i < mask.imageIds.length; i += 1) {
      const r = imageRef(state, mask.imageIds[i], `${P}.imageIds[${i}]`, { animationId: id, field: `imageIds[${i}]`, imageId: mask.imageIds[i] });
      if (r) return r;
    }
  }
  if (Array.isArray(mask.items)) {
    for (let i = 0; i < mask.items.length; i += 1) {
      const entry = mask.items[i];
      if (!isPlainObject(entry) || !hasOwn(entry, 'imageId')) continue;
      const r = imageRef(state, entry.imageId, `${P}.items[${i}].imageId`, { animationId: id, field: `items[${i}].imageId`, imageId: entry.imageId });
      if (r) return r;
    }
  }
  return undefined;
}

function transformPreview(state, id, item) {
  const preview = item.preview;
  if (!isPlainObject(preview)) return undefined;
  for (const slot of ['background', 'target']) {
    const v = preview[slot];
    if (hasOwn(preview, slot) && isPlainObject(v) && hasOwn(v, 'imageId')) {
      const r = imageRef(state, v.imageId, `transform.preview.${slot}.imageId`, { transformId: id, slot, imageId: v.imageId });
      if (r) return r;
    }
  }
  return undefined;
}

function characterRefs(state, id, item) {
  let r = fileRef(state, item, 'fileId', 'character.fileId', 'characterId', id, true)
    ?? tagRefs(state, item.tagIds, 'characters', 'character.tagIds', 'characterId', id);
  if (r) return r;
  const scopeKey = `${CHARACTER_SPRITES_SCOPE_PREFIX}${id}`;
  if (Array.isArray(item.spriteGroups)) {
    for (let i = 0; i < item.spriteGroups.length; i += 1) {
      const group = item.spriteGroups[i];
      r = tagRefs(state, isPlainObject(group) ? group.tags : undefined, scopeKey, `character.spriteGroups[${i}].tags`, 'characterId', id);
      if (r) return r;
    }
  }
  const sprites = isPlainObject(item.sprites) && isPlainObject(item.sprites.items) ? item.sprites.items : {};
  for (const [spriteId, sprite] of nonFolders(sprites)) {
    const details = (field) => ({ characterId: id, spriteId, [field]: sprite[field] });
    if (nonFolderItem(state, 'files', sprite.fileId) === undefined) {
      return failWith(f, 'character.sprite.fileId must reference an existing non-folder file', details('fileId'));
    }
    r = tagRefs(state, sprite.tagIds, scopeKey, 'character.sprite.tagIds', 'characterId', id);
    if (r) return r;
    if (hasOwn(sprite, 'thumbnailFileId') && nonFolderItem(state, 'files', sprite.thumbnailFileId) === undefined) {
      return failWith(f, 'character.sprite.thumbnailFileId must reference an existing non-folder file', details('thumbnailFileId'));
    }
  }
  return undefined;
}

// The items map under `key` of `collection` in a known-good document, when
// there is one; objects found there under the same key are known to pass.
function baseItemsOf(collection, key) {
  const col = isPlainObject(collection) ? collection[key] : undefined;
  return isPlainObject(col) && isPlainObject(col.items) ? col.items : undefined;
}

function sameAsBefore(baseItems, key, value) {
  return baseItems !== undefined && hasOwn(baseItems, key) && baseItems[key] === value;
}

function sectionAndLineKeys(state, base) {
  const baseScenes = base === undefined ? undefined : baseItemsOf(base, 'scenes');
  for (const [sceneId, scene] of nonFolders(itemsOf(state, 'scenes'))) {
    if (sameAsBefore(baseScenes, sceneId, scene)) continue;
    const baseSections = baseScenes === undefined ? undefined : baseItemsOf(ownItem(baseScenes, sceneId), 'sections');
    const sections = isPlainObject(scene.sections) && isPlainObject(scene.sections.items) ? scene.sections.items : {};
    for (const sectionId in sections) {
      if (!hasOwn(sections, sectionId)) continue;
      const section = sections[sectionId];
      if (sameAsBefore(baseSections, sectionId, section)) continue;
      if (!isPlainObject(section) || section.id !== sectionId) return failWith(f, 'section.id must match the section key', { sceneId, sectionId });
      const baseLines = baseSections === undefined ? undefined : baseItemsOf(ownItem(baseSections, sectionId), 'lines');
      const lines = isPlainObject(section.lines) && isPlainObject(section.lines.items) ? section.lines.items : {};
      for (const lineId in lines) {
        if (!hasOwn(lines, lineId)) continue;
        const line = lines[lineId];
        if (sameAsBefore(baseLines, lineId, line)) continue;
        if (!isPlainObject(line) || line.id !== lineId) return failWith(f, 'line.id must match the line key', { sceneId, sectionId, lineId });
        if (!isPlainObject(line.actions)) return failWith(f, 'line.actions must be an object', { sceneId, sectionId, lineId });
      }
    }
  }
  return undefined;
}

function textStyleRefs(state) {
  for (const [textStyleId, style] of nonFolders(itemsOf(state, 'textStyles'))) {
    if (nonFolderItem(state, 'fonts', style.fontId) === undefined) {
      return failWith(f, 'textStyle.fontId must reference an existing non-folder font', { textStyleId, fontId: style.fontId });
    }
    if (nonFolderItem(state, 'colors', style.colorId) === undefined) {
      return failWith(f, 'textStyle.colorId must reference an existing non-folder color', { textStyleId, colorId: style.colorId });
    }
    if (hasOwn(style, 'strokeColorId') && nonFolderItem(state, 'colors', style.strokeColorId) === undefined) {
      return failWith(f, 'textStyle.strokeColorId must reference an existing non-folder color', { textStyleId, strokeColorId: style.strokeColorId });
    }
  }
  return undefined;
}

function elementRefs(state) {
  for (const [key, word] of [['layouts', 'layout'], ['controls', 'control']]) {
    for (const [ownerId, owner] of nonFolders(itemsOf(state, key))) {
      const elements = isPlainObject(owner.elements) && isPlainObject(owner.elements.items) ? owner.elements.items : {};
      for (const elementId in elements) {
        if (!hasOwn(elements, elementId)) continue;
        const element = elements[elementId];
        if (!isPlainObject(element)) continue;
        const r = checkElementReferences({ state, element, elementId, word, ownerId, mode: 'invariant', errorFactory: f });
        if (r) return r;
      }
    }
  }
  return undefined;
}

/**
 * The invariants, first failure wins (kind "invariant").
 * @param {unknown} state
 */
export function validateInvariants(state) {
  return invariantsFrom(state, undefined);
}

// Collections whose changes only the initial scene and the section and line
// keys can notice: no other reference check reads them.
const STORY_ONLY_KEYS = new Set(['scenes', 'story', 'project']);

/**
 * The invariants of `state` given `base`, a document that passed them and
 * cannot have changed since (frozen): parts shared with it are skipped, so the
 * first failure is the one validateInvariants reports.
 * @param {object} state
 * @param {object} base
 */
export function validateInvariantsAgainst(state, base) {
  return invariantsFrom(state, base);
}

function ownItem(items, key) {
  return hasOwn(items, key) ? items[key] : undefined;
}

function onlyStoryChanged(state, base) {
  for (const key in state) {
    if (hasOwn(state, key) && !STORY_ONLY_KEYS.has(key) && (!hasOwn(base, key) || state[key] !== base[key])) return false;
  }
  for (const key in base) {
    if (hasOwn(base, key) && !hasOwn(state, key)) return false;
  }
  return true;
}

function invariantsFrom(state, base) {
  if (!isPlainObject(state)) return failWith(f, 'state must be an object');
  const story = isPlainObject(state.story) ? state.story : {};
  const initialSceneId = story.initialSceneId;
  if (initialSceneId !== null && !isNonEmptyString(initialSceneId)) {
    return failWith(f, 'story.initialSceneId must be a non-empty string or null');
  }
  if (initialSceneId !== null) {
    const scenes = itemsOf(state, 'scenes');
    if (!hasOwn(scenes, initialSceneId)) return failWith(f, 'story.initialSceneId must reference an existing scene', { initialSceneId });
    if (!isPlainObject(scenes[initialSceneId]) || scenes[initialSceneId].type === 'folder') {
      return failWith(f, 'story.initialSceneId must reference a non-folder scene', { initialSceneId });
    }
  }
  const storyPart = sectionAndLineKeys(state, base);
  if (storyPart) return storyPart;
  if (base !== undefined && onlyStoryChanged(state, base)) return undefined;
  const r = textStyleRefs(state);
  if (r) return r;
  for (const [key, check] of REFERENCE_CHECKS) {
    for (const [id, item] of nonFolders(itemsOf(state, key))) {
      const failure = check(state, id, item);
      if (failure) return failure;
    }
  }
  return elementRefs(state);
}
