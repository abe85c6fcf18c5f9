// Tag commands: create, update and delete the tags of one scope (a resource
// collection, or the sprite scope of one character). Names are compared
// trimmed and lower-cased within a scope; deleting tags strips them from
// every user in the scope.

import { defineOwn, isNonEmptyString, isPlainObject } from '../copy.js';
import { CHARACTER_SPRITES_SCOPE_PREFIX, TAG_SCOPE_KEYS } from '../document.js';
import { removeTreeNodes } from '../tree.js';
import { createPayloadValidationError, failAt, preconditionError } from '../validation.js';
import { isNonBlankString, validateAllowedKeys, validateIdList } from '../validators/blocks.js';
import { isHexColor } from '../validators/items.js';
import { validatePayloadKeys } from './payloadKeys.js';
import { tagItems, validateTagScope } from './references.js';

const hasOwn = Object.hasOwn;
const P = createPayloadValidationError;
const TAG_SCOPES = new Set(TAG_SCOPE_KEYS);
const CREATE_KEYS = new Set(['type', 'name', 'color']);
const UPDATE_KEYS = new Set(['name', 'color']);

const normalizeName = (name) => name.trim().toLowerCase();

function scopeKeyPayload(scopeKey) {
  if (!isNonEmptyString(scopeKey)) return failAt(P, 'payload.scopeKey', ' must be a non-empty string');
  if (TAG_SCOPES.has(scopeKey)) return undefined;
  if (scopeKey.startsWith(CHARACTER_SPRITES_SCOPE_PREFIX) && scopeKey.length > CHARACTER_SPRITES_SCOPE_PREFIX.length) return undefined;
  return failAt(P, 'payload.scopeKey', ' must be a supported tag scope key');
}

const scopeState = (state, payload) => validateTagScope({ state, scopeKey: payload.scopeKey, path: 'payload.scopeKey' });

function nameTaken(state, scopeKey, name, exceptId) {
  const items = tagItems(state, scopeKey);
  const wanted = normalizeName(name);
  for (const id of Object.keys(items)) {
    const tag = items[id];
    if (id !== exceptId && isPlainObject(tag) && typeof tag.name === 'string' && normalizeName(tag.name) === wanted) return true;
  }
  return false;
}

const tagCreate = {
  type: 'tag.create',
  validatePayload(payload) {
    const data = payload.data;
    return validatePayloadKeys('tag.create', payload) ?? scopeKeyPayload(payload.scopeKey)
      ?? (isNonEmptyString(payload.tagId) ? undefined : failAt(P, 'payload.tagId', ' must be a non-empty string'))
      ?? validateAllowedKeys({ value: data, allowedKeys: CREATE_KEYS, path: 'payload.data', errorFactory: P })
      ?? (hasOwn(data, 'type') && data.type !== 'tag' ? failAt(P, 'payload.data.type', " must be 'tag'") : undefined)
      ?? (isNonBlankString(data.name) ? undefined : failAt(P, 'payload.data.name', ' must be a non-empty string'))
      ?? (hasOwn(data, 'color') && !isHexColor(data.color) ? failAt(P, 'payload.data.color', ' must be a hex color when provided') : undefined);
  },
  validateAgainstState({ state, payload }) {
    const bad = scopeState(state, payload);
    if (bad) return bad;
    if (hasOwn(tagItems(state, payload.scopeKey), payload.tagId)) return preconditionError('payload.tagId must not already exist');
    if (nameTaken(state, payload.scopeKey, payload.data.name)) return preconditionError('payload.data.name must be unique within its tag scope');
    return undefined;
  },
  reduce({ state, payload }) {
    if (!isPlainObject(state.tags)) state.tags = {};
    if (!hasOwn(state.tags, payload.scopeKey) || !isPlainObject(state.tags[payload.scopeKey])) {
      defineOwn(state.tags, payload.scopeKey, { items: {}, tree: [] });
    }
    const scope = state.tags[payload.scopeKey];
    const item = { id: payload.tagId, type: 'tag', name: payload.data.name };
    if (hasOwn(payload.data, 'color')) item.color = payload.data.color;
    defineOwn(scope.items, payload.tagId, item);
    scope.tree.push({ id: payload.tagId });
  },
};

const tagUpdate = {
  type: 'tag.update',
  validatePayload(payload) {
    const data = payload.data;
    return validatePayloadKeys('tag.update', payload) ?? scopeKeyPayload(payload.scopeKey)
      ?? (isNonEmptyString(payload.tagId) ? undefined : failAt(P, 'payload.tagId', ' must be a non-empty string'))
      ?? validateAllowedKeys({ value: data, allowedKeys: UPDATE_KEYS, path: 'payload.data', errorFactory: P })
      ?? (Object.keys(data).length === 0 ? failAt(P, 'payload.data', ' must include at least one field') : undefined)
      ?? (hasOwn(data, 'name') && !isNonBlankString(data.name) ? failAt(P, 'payload.data.name', ' must be a non-empty string when provided') : undefined)
      ?? (hasOwn(data, 'color') && data.color !== null && !isHexColor(data.color) ? failAt(P, 'payload.data.color', ' must be a hex color or null when provided') : undefined);
  },
  validateAgainstState({ state, payload }) {
    const bad = scopeState(state, payload);
    if (bad) return bad;
    const tag = tagItems(state, payload.scopeKey)[payload.tagId];
    if (!hasOwn(tagItems(state, payload.scopeKey), payload.tagId) || tag?.type !== 'tag') {
      return preconditionError('payload.tagId must reference an existing tag in payload.scopeKey');
    }
    if (hasOwn(payload.data, 'name') && nameTaken(state, payload.scopeKey, payload.data.name, payload.tagId)) {
      return preconditionError('payload.data.name must be unique within its tag scope');
    }
    return undefined;
  },
  reduce({ state, payload }) {
    const items = state.tags[payload.scopeKey].items;
    const next = { ...items[payload.tagId] };
    if (hasOwn(payload.data, 'name')) next.name = payload.data.name;
    if (hasOwn(payload.data, 'color')) {
      if (payload.data.color === null) delete next.color;
      else next.color = payload.data.color;
    }
    defineOwn(items, payload.tagId, next);
  },
};

// Removes `gone` ids from an item's tagIds, dropping the key when none remain.
function stripTagIds(item, gone) {
  if (!isPlainObject(item) || !Array.isArray(item.tagIds)) return;
  const kept = item.tagIds.filter((id) => !gone.has(id));
  if (kept.length === item.tagIds.length) return;
  if (kept.length === 0) delete item.tagIds;
  else item.tagIds = kept;
}

const tagDelete = {
  type: 'tag.delete',
  validatePayload(payload) {
    return validatePayloadKeys('tag.delete', payload) ?? scopeKeyPayload(payload.scopeKey)
      ?? validateIdList({ value: payload.tagIds, path: 'payload.tagIds', errorFactory: P });
  },
  validateAgainstState({ state, payload }) {
    const bad = scopeState(state, payload);
    if (bad) return bad;
    const items = tagItems(state, payload.scopeKey);
    for (const tagId of payload.tagIds) {
      if (!hasOwn(items, tagId) || items[tagId]?.type !== 'tag') {
        return preconditionError('payload.tagIds must reference existing tags in payload.scopeKey', { scopeKey: payload.scopeKey, tagId });
      }
    }
    return undefined;
  },
  reduce({ state, payload }) {
    const scope = state.tags[payload.scopeKey];
    const gone = new Set(payload.tagIds);
    removeTreeNodes({ nodes: scope.tree, ids: gone });
    for (const tagId of payload.tagIds) delete scope.items[tagId];
    if (TAG_SCOPES.has(payload.scopeKey)) {
      const collection = state[payload.scopeKey];
      const items = isPlainObject(collection) && isPlainObject(collection.items) ? collection.items : {};
      for (const id of Object.keys(items)) {
        if (isPlainObject(items[id]) && items[id].type !== 'folder') stripTagIds(items[id], gone);
      }
      return;
    }
    const character = state.characters.items[payload.scopeKey.slice(CHARACTER_SPRITES_SCOPE_PREFIX.length)];
    if (Array.isArray(character.spriteGroups)) {
      const groups = [];
      for (const group of character.spriteGroups) {
        if (!isPlainObject(group)) continue;
        const tags = Array.isArray(group.tags) ? group.tags.filter((id) => !gone.has(id)) : [];
        if (tags.length > 0) groups.push({ ...group, tags });
      }
      if (groups.length > 0) character.spriteGroups = groups;
      else delete character.spriteGroups;
    }
    const sprites = isPlainObject(character.sprites) && isPlainObject(character.sprites.items) ? character.sprites.items : {};
    for (const id of Object.keys(sprites)) {
      if (isPlainObject(sprites[id]) && sprites[id].type !== 'folder') stripTagIds(sprites[id], gone);
    }
  },
};

export const TAG_COMMANDS = [tagCreate, tagUpdate, tagDelete];
