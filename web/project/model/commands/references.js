// State checks of command data against the document: file, tag, sprite group,
// mask image and transform preview references (kind "precondition").

import { isNonEmptyString, isPlainObject } from '../copy.js';
import { CHARACTER_SPRITES_SCOPE_PREFIX, TAG_SCOPE_KEYS } from '../document.js';
import { createPreconditionValidationError, failWith } from '../validation.js';
import { nonFolderItem } from '../validators/elementReferences.js';

const hasOwn = Object.hasOwn;
const f = createPreconditionValidationError;
const TAG_SCOPES = new Set(TAG_SCOPE_KEYS);

/** True when `id` names an item of type "character". */
export function isCharacter(state, id) {
  const items = isPlainObject(state.characters) && isPlainObject(state.characters.items) ? state.characters.items : {};
  return typeof id === 'string' && hasOwn(items, id) && isPlainObject(items[id]) && items[id].type === 'character';
}

/** Each present field of `data` must name a non-folder file (null skipped for nullable fields). */
export function validateFileReferences({ state, data, fields, nullableFields = [], details = {} }) {
  for (const field of fields) {
    if (!hasOwn(data, field) || data[field] === undefined) continue;
    if (data[field] === null && nullableFields.includes(field)) continue;
    if (nonFolderItem(state, 'files', data[field]) === undefined) {
      return failWith(f, `payload.data.${field} must reference an existing non-folder file`, { ...details, field, fileId: data[field] });
    }
  }
  return undefined;
}

/** The tag scope itself: a known scope, or the sprite scope of an existing character. */
export function validateTagScope({ state, scopeKey, path, details = {} }) {
  if (!isNonEmptyString(scopeKey)) return failWith(f, `${path} must be a non-empty string`, details);
  if (TAG_SCOPES.has(scopeKey)) return undefined;
  if (!scopeKey.startsWith(CHARACTER_SPRITES_SCOPE_PREFIX) || scopeKey.length === CHARACTER_SPRITES_SCOPE_PREFIX.length) {
    return failWith(f, `${path} must be a supported tag scope key`, details);
  }
  const characterId = scopeKey.slice(CHARACTER_SPRITES_SCOPE_PREFIX.length);
  if (!isCharacter(state, characterId)) {
    return failWith(f, `${path} must reference an existing character sprite tag scope`, { ...details, characterId, scopeKey });
  }
  return undefined;
}

/** The tag items of a scope ({} when the scope has none). */
export function tagItems(state, scopeKey) {
  const scope = isPlainObject(state.tags) && hasOwn(state.tags, scopeKey) ? state.tags[scopeKey] : undefined;
  return isPlainObject(scope) && isPlainObject(scope.items) ? scope.items : {};
}

/** Every entry of `tagIds` must name a tag of the scope. */
export function validateTagReferences({ state, tagIds, scopeKey, path, details = {} }) {
  if (tagIds === undefined) return undefined;
  const bad = validateTagScope({ state, scopeKey, path, details });
  if (bad) return bad;
  const items = tagItems(state, scopeKey);
  const list = Array.isArray(tagIds) ? tagIds : [];
  for (let i = 0; i < list.length; i += 1) {
    const tagId = list[i];
    const tag = typeof tagId === 'string' && hasOwn(items, tagId) ? items[tagId] : undefined;
    if (!isPlainObject(tag) || tag.type !== 'tag') {
      return failWith(f, `${path}[${i}] must reference an existing tag in scope '${scopeKey}'`, { ...details, scopeKey, tagId });
    }
  }
  return undefined;
}

/** The tags of every sprite group must name tags of the character's sprite scope. */
export function validateSpriteGroupTagReferences({ state, spriteGroups, scopeKey, path, details = {} }) {
  if (!Array.isArray(spriteGroups)) return undefined;
  for (let i = 0; i < spriteGroups.length; i += 1) {
    const group = spriteGroups[i];
    const bad = validateTagReferences({
      state, tagIds: isPlainObject(group) ? group.tags : undefined, scopeKey, path: `${path}[${i}].tags`,
      details: { ...details, spriteGroupIndex: i, spriteGroupName: isPlainObject(group) ? group.name : undefined },
    });
    if (bad) return bad;
  }
  return undefined;
}

function imageFailure(path, field, imageId, animationId) {
  return failWith(f, `payload.data.animation.mask.${path} must reference an existing non-folder image`, { animationId, field, imageId });
}

/** The images a transition mask names must be non-folder images. */
export function validateAnimationMaskImages({ state, animation, animationId }) {
  if (!isPlainObject(animation) || animation.type !== 'transition' || !isPlainObject(animation.mask)) return undefined;
  const mask = animation.mask;
  if (hasOwn(mask, 'imageId') && nonFolderItem(state, 'images', mask.imageId) === undefined) return imageFailure('imageId', 'imageId', mask.imageId, animationId);
  if (Array.isArray(mask.imageIds)) {
    for (let i = 0; i < mask.imageIds.length; i += 1) {
      if (nonFolderItem(state, 'images', mask.imageIds[i]) === undefined) return imageFailure(`imageIds[${i}]`, `imageIds[${i}]`, mask.imageIds[i], animationId);
    }
  }
  if (Array.isArray(mask.items)) {
    for (let i = 0; i < mask.items.length; i += 1) {
      const entry = mask.items[i];
      if (isPlainObject(entry) && hasOwn(entry, 'imageId') && nonFolderItem(state, 'images', entry.imageId) === undefined) {
        return imageFailure(`items[${i}].imageId`, `items[${i}].imageId`, entry.imageId, animationId);
      }
    }
  }
  return undefined;
}

/** The background and target images of a transform preview must be non-folder images. */
export function validateTransformPreviewImages({ state, preview, transformId }) {
  if (!isPlainObject(preview)) return undefined;
  for (const slot of ['background', 'target']) {
    const v = preview[slot];
    if (hasOwn(preview, slot) && isPlainObject(v) && hasOwn(v, 'imageId') && nonFolderItem(state, 'images', v.imageId) === undefined) {
      return failWith(f, `payload.data.preview.${slot}.imageId must reference an existing non-folder image`, { transformId, slot, imageId: v.imageId });
    }
  }
  return undefined;
}
