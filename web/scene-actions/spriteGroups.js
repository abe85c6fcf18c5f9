// A character's sprite groups (each stage entry shows at most one sprite per
// group) and the sprite images chosen for an entry. Shared by the characters
// and dialogue box editors, the action summary and the scene editor gutter.
import { isNonEmptyString } from '../values/values.js';
import { isPlainObject, orderedItemIds } from '../project/model/plainValues.js';

const hasOwn = Object.hasOwn;

/** The group of a character that has none. */
export const BASE_SPRITE_GROUP = Object.freeze({ id: 'base', name: 'Sprite', tags: Object.freeze([]) });

/**
 * The character's sprite groups {id, name, tags}, in order. A group without
 * an id gets "legacy-sprite-group-<n>", one without a name "Group <n>" (n its
 * position from 1); a character without groups has the single base group.
 * @param {unknown} character
 * @returns {Array<{id: string, name: string, tags: string[]}>}
 */
export function getCharacterSpriteGroups(character) {
  const list = isPlainObject(character) && hasOwn(character, 'spriteGroups') ? character.spriteGroups : undefined;
  const groups = [];
  if (Array.isArray(list)) {
    list.forEach((group, index) => {
      if (!isPlainObject(group)) return;
      const position = index + 1;
      const id = hasOwn(group, 'id') && isNonEmptyString(group.id) ? group.id : `legacy-sprite-group-${position}`;
      const name = hasOwn(group, 'name') && isNonEmptyString(group.name) ? group.name : `Group ${position}`;
      const tags = hasOwn(group, 'tags') && Array.isArray(group.tags) ? group.tags.filter(isNonEmptyString) : [];
      groups.push({ id, name, tags });
    });
  }
  return groups.length > 0 ? groups : [{ id: BASE_SPRITE_GROUP.id, name: BASE_SPRITE_GROUP.name, tags: [] }];
}

/**
 * True when the sprite may be chosen in the group: the group has no tags, or
 * the sprite's `tagIds` share at least one of them.
 * @param {unknown} sprite
 * @param {{tags?: unknown}} group
 */
export function isSpriteInGroup(sprite, group) {
  const tags = isPlainObject(group) && Array.isArray(group.tags) ? group.tags : [];
  if (tags.length === 0) return true;
  const tagIds = isPlainObject(sprite) && hasOwn(sprite, 'tagIds') && Array.isArray(sprite.tagIds) ? sprite.tagIds : [];
  return tagIds.some((tag) => tags.includes(tag));
}

function spriteItems(sprites) {
  return isPlainObject(sprites) && hasOwn(sprites, 'items') && isPlainObject(sprites.items) ? sprites.items : {};
}

/**
 * The group's choice list: the character's image sprites that belong to it,
 * in the collection's tree order.
 * @param {unknown} sprites the character's sprites collection
 * @param {{tags?: unknown}} group
 */
export function getSpriteGroupChoices(sprites, group) {
  const items = spriteItems(sprites);
  const out = [];
  for (const id of orderedItemIds(sprites)) {
    const item = items[id];
    if (isPlainObject(item) && item.type === 'image' && isSpriteInGroup(item, group)) out.push({ ...item, id });
  }
  return out;
}

/**
 * The `fileId`s of the image sprites with the given ids, in the given order;
 * unknown ids, folders and sprites without a file are skipped.
 * @param {unknown} sprites the character's sprites collection
 * @param {unknown} spriteIds
 * @returns {string[]}
 */
export function getSpriteFileIds(sprites, spriteIds) {
  const items = spriteItems(sprites);
  const out = [];
  if (!Array.isArray(spriteIds)) return out;
  for (const id of spriteIds) {
    if (typeof id !== 'string' || !hasOwn(items, id)) continue;
    const item = items[id];
    if (isPlainObject(item) && item.type === 'image' && isNonEmptyString(item.fileId)) out.push(item.fileId);
  }
  return out;
}
