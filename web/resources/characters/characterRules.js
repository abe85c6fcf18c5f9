// Plain rules of the characters page: the messages and forms, sprite group
// normalisation and checks, the search for story lines that use a group,
// the detail fields and the data a create or an update writes.
//
// Names typed by the author are text only; ids coming from events and routes
// are looked up as own properties.
import { normalizeLineActions } from '../../project/model/lineActions.js';
import { createTagSelectField, toFieldOptions } from '../pageKit/index.js';
import { isPlainObject } from '../../values/values.js';

export const MESSAGES = Object.freeze({
  nameRequired: 'Character name is required.',
  groupsFirst: 'Create the character first, then add groups.',
  avatarUpload: 'Failed to upload avatar image.',
  avatarCrop: 'Failed to crop avatar image.',
  avatarNotReady: 'Avatar crop is not ready yet.',
  create: 'Failed to create character.',
  update: 'Failed to update character.',
  updateTags: 'Failed to update character tags.',
  groupNameRequired: 'Sprite group name is required.',
  inUse: 'Cannot delete resource, it is currently in use.',
  noSpriteTags: 'No character sprite tags yet. Add sprite tags on the Character Sprites page first.',
});

export const SPRITE_TAG_SCOPE_PREFIX = 'characterSprites:';
export const spriteTagScope = (characterId) => `${SPRITE_TAG_SCOPE_PREFIX}${characterId}`;
export const AVATAR_VALIDATION = Object.freeze({ type: 'image-min-size', minWidth: 64, minHeight: 64 });
const SHORTCUTS = Object.freeze(['1', '2', '3', '4', '5', '6', '7', '8', '9'].map((v) => Object.freeze({ label: v, value: v })));

const own = (o, k) => (isPlainObject(o) && Object.hasOwn(o, k) ? o[k] : undefined);
const tagItems = (tags) => (isPlainObject(tags?.items) ? tags.items : {});
const isTagIn = (tags, id) => Object.hasOwn(tagItems(tags), id) && isPlainObject(tagItems(tags)[id]) && tagItems(tags)[id].type === 'tag';

/** The add form; its avatar is a slot. */
export function addCharacterForm(tagOptions = []) {
  return {
    title: 'Add Character',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      { name: 'shortcut', type: 'select', label: 'Shortcut', options: SHORTCUTS, description: 'Used for keyboard shortcut in scene editor', required: false },
      createTagSelectField({ options: tagOptions }),
      { type: 'slot', slot: 'avatar-slot', label: 'Avatar' },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Add Character', validate: true }] },
  };
}

/** The edit form; avatar and sprite groups are slots. */
export function editCharacterForm(tagOptions = []) {
  return {
    title: 'Edit Character',
    description: 'Edit the character details',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true, description: 'Enter the character name' },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false, description: 'Enter the character description' },
      { name: 'shortcut', type: 'select', label: 'Shortcut', options: SHORTCUTS, required: false },
      createTagSelectField({ options: tagOptions }),
      { type: 'slot', slot: 'avatar-slot', label: 'Avatar' },
      { type: 'slot', slot: 'sprite-groups-slot', label: 'Sprite Groups' },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Update Character', validate: true }] },
  };
}

/** The sprite group form, adding or editing. */
export function spriteGroupForm(editing, spriteTagOptions = []) {
  return {
    title: editing ? 'Edit Sprite Group' : 'Add Sprite Group',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'tags', type: 'tag-select', label: 'Tags', options: toFieldOptions(spriteTagOptions), placeholder: 'Select tags', noAdd: true, required: true },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: editing ? 'Update Group' : 'Add Group', validate: true }] },
  };
}

/**
 * Sprite groups as the page keeps them: non-objects dropped, a missing id made,
 * a name that is not text emptied, tags cut to known ids of the sprite tag scope,
 * each once, in order.
 * @param {unknown} groups
 * @param {{ items?: object }} spriteTags the character's sprite tag collection
 * @param {() => string} makeId
 */
export function normalizeSpriteGroups(groups, spriteTags, makeId) {
  if (!Array.isArray(groups)) return [];
  return groups.filter(isPlainObject).map((g) => {
    const id = typeof own(g, 'id') === 'string' && g.id !== '' ? g.id : makeId();
    const tags = [];
    for (const t of Array.isArray(own(g, 'tags')) ? g.tags : []) {
      if (typeof t === 'string' && t !== '' && !tags.includes(t) && isTagIn(spriteTags, t)) tags.push(t);
    }
    return { id, name: typeof own(g, 'name') === 'string' ? g.name : '', tags };
  });
}

/** The groups checked for saving: {groups} with trimmed names, or {error} for the first failing group. */
export function checkSpriteGroups(groups, spriteTags, makeId) {
  const list = normalizeSpriteGroups(groups, spriteTags, makeId).map((g) => ({ ...g, name: g.name.trim() }));
  const seen = new Set();
  for (const [i, g] of list.entries()) {
    const n = i + 1;
    if (seen.has(g.id)) return { error: `Sprite group ${n} has a duplicate id.` };
    seen.add(g.id);
    if (g.name === '') return { error: `Sprite group ${n} must have a name.` };
    if (g.tags.length === 0) return { error: `Sprite group ${n} must have at least one tag.` };
  }
  return { groups: list };
}

const orderedIds = (collection) => {
  const out = [];
  const walk = (nodes) => {
    for (const node of Array.isArray(nodes) ? nodes : []) {
      if (typeof node?.id === 'string') out.push(node.id);
      walk(node?.children);
    }
  };
  walk(collection?.tree);
  for (const id of Object.keys(isPlainObject(collection?.items) ? collection.items : {})) if (!out.includes(id)) out.push(id);
  return out;
};

function lineUsesGroup(line, characterId, groupId) {
  let actions;
  try {
    actions = normalizeLineActions(own(line, 'actions'));
  } catch {
    return false;
  }
  const items = own(own(actions, 'character'), 'items');
  if (!Array.isArray(items)) return false;
  return items.some((entry) => own(entry, 'id') === characterId
    && Array.isArray(own(entry, 'sprites')) && entry.sprites.some((s) => own(s, 'id') === groupId));
}

/**
 * The first line of one scene that uses the character's group: {sceneName, sectionName}, else undefined.
 * A section counts unless it is a folder (stored sections need not carry a type).
 */
export function findGroupUseInScene(scene, characterId, groupId) {
  const sections = own(scene, 'sections');
  for (const sectionId of orderedIds(sections)) {
    const section = own(own(sections, 'items'), sectionId);
    if (!isPlainObject(section) || (section.type !== undefined && section.type !== 'section')) continue;
    const lines = own(section, 'lines');
    for (const lineId of orderedIds(lines)) {
      if (lineUsesGroup(own(own(lines, 'items'), lineId), characterId, groupId)) {
        return { sceneName: typeof scene.name === 'string' ? scene.name : '', sectionName: typeof section.name === 'string' ? section.name : '' };
      }
    }
  }
  return undefined;
}

/**
 * The first use of a group over every scene, reading each scene's lines through
 * `loadScene(sceneId)` (the repository holds the lines of open scenes only).
 */
export async function findSpriteGroupUsage({ scenes, loadScene, characterId, groupId }) {
  for (const sceneId of orderedIds(scenes)) {
    const listed = own(own(scenes, 'items'), sceneId);
    if (!isPlainObject(listed) || listed.type !== 'scene') continue;
    const state = await loadScene(sceneId);
    const scene = own(own(state?.scenes, 'items'), sceneId);
    const found = findGroupUseInScene(isPlainObject(scene) ? scene : listed, characterId, groupId);
    if (found) return found;
  }
  return undefined;
}

/** The refusal for removing a used group. */
export function groupUsageMessage(groupName, { sceneName = '', sectionName = '' } = {}) {
  const subject = typeof groupName === 'string' && groupName !== '' ? `Sprite group "${groupName}"` : 'This sprite group';
  const parts = [...(sceneName ? [`scene "${sceneName}"`] : []), ...(sectionName ? [`section "${sectionName}"`] : [])];
  if (parts.length === 0) return `${subject} is used in story lines and can't be removed. Remove it from those lines first.`;
  return `${subject} is used in ${parts.join(', ')} and can't be removed. Remove it from those lines first.`;
}

/** A group's tag names joined by ", "; an id without a tag record shows as the id. */
export function groupTagSummary(group, spriteTags) {
  return (Array.isArray(group?.tags) ? group.tags : []).map((id) => (isTagIn(spriteTags, id) ? (tagItems(spriteTags)[id].name ?? '') : id)).join(', ');
}

/** The detail fields of a character, in order. */
export function characterDetailFields(item) {
  return [
    { type: 'slot', slot: 'avatar' },
    { type: 'description', value: item?.description ?? '' },
    { type: 'text', label: 'Shortcut', value: typeof item?.shortcut === 'string' ? item.shortcut : '' },
    { type: 'slot', slot: 'character-tags', label: 'Tags' },
    { type: 'slot', slot: 'character-sprite-groups', label: 'Sprite Groups' },
  ];
}

const tagIdList = (v) => (Array.isArray(v) ? v.filter((t) => typeof t === 'string') : []);
const shortcutOf = (v) => (typeof v === 'string' && SHORTCUTS.some((s) => s.value === v) ? v : '');

/** The data of a new character, with its first sprite folder "Default Sprites". */
export function newCharacterData({ values, spriteFolderId, avatarFileId, spriteGroups }) {
  return {
    type: 'character',
    name: String(values?.name ?? '').trim(),
    description: typeof values?.description === 'string' ? values.description : '',
    shortcut: shortcutOf(values?.shortcut),
    tagIds: tagIdList(values?.tagIds),
    sprites: { items: { [spriteFolderId]: { id: spriteFolderId, type: 'folder', name: 'Default Sprites' } }, tree: [{ id: spriteFolderId, children: [] }] },
    ...(typeof avatarFileId === 'string' && avatarFileId !== '' ? { fileId: avatarFileId } : {}),
    ...(Array.isArray(spriteGroups) && spriteGroups.length > 0 ? { spriteGroups } : {}),
  };
}

/** The data an update writes. */
export function updatedCharacterData({ values, spriteGroups, avatarFileId }) {
  return {
    name: String(values?.name ?? '').trim(),
    description: typeof values?.description === 'string' ? values.description : '',
    shortcut: shortcutOf(values?.shortcut),
    tagIds: tagIdList(values?.tagIds),
    spriteGroups,
    ...(typeof avatarFileId === 'string' && avatarFileId !== '' ? { fileId: avatarFileId } : {}),
  };
}

/** The sprite group menu's entries for the card at `index` of `count`. */
export function spriteGroupMenuItems(index, count) {
  return [
    ...(index > 0 ? [{ label: 'Move Up', type: 'item', value: 'move-up' }] : []),
    ...(index < count - 1 ? [{ label: 'Move Down', type: 'item', value: 'move-down' }] : []),
    { label: 'Remove', type: 'item', value: 'remove' },
  ];
}
