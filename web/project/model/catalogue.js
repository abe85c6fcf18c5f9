// The command catalogue: the 89 command types with their scopes, the
// constant names, and the payload keys of every type.

import { CHARACTER_SPRITES_SCOPE_PREFIX, TAG_SCOPE_KEYS } from './document.js';

/** Resource collections in catalogue order; with `files` the collections the resource commands write. */
export const RESOURCE_COLLECTION_KEYS = Object.freeze([
  'images', 'spritesheets', 'animations', 'particles', 'videos', 'sounds', 'characters', 'fonts',
  'transforms', 'colors', 'textStyles', 'variables', 'layouts', 'controls',
]);

/** Resource families: type prefix and id field. `file` has no update. */
export const RESOURCE_FAMILIES = Object.freeze([
  ['image', 'imageId'], ['spritesheet', 'spritesheetId'], ['sound', 'soundId'], ['video', 'videoId'],
  ['animation', 'animationId'], ['particle', 'particleId'], ['character', 'characterId'], ['font', 'fontId'],
  ['transform', 'transformId'], ['color', 'colorId'], ['textStyle', 'textStyleId'], ['variable', 'variableId'],
  ['layout', 'layoutId'], ['control', 'controlId'],
].map(([family, idField]) => Object.freeze({ family, idField })));

const PLACEMENT = ['parentId', 'index', 'position', 'positionTargetId'];

function buildTables() {
  const scopes = {};
  const keys = {};
  const add = (type, scope, mode, payloadKeys) => {
    scopes[type] = scope;
    keys[type] = Object.freeze({ mode, keys: Object.freeze(payloadKeys) });
  };
  add('project.create', 'settings', 'exact', ['state']);
  add('story.update', 'story', 'exact', ['data']);
  add('scene.create', 'story', 'allowed', ['sceneId', 'parentId', 'data', 'index', 'position', 'positionTargetId']);
  add('scene.update', 'story', 'exact', ['sceneId', 'data']);
  add('scene.delete', 'story', 'exact', ['sceneIds']);
  add('scene.move', 'story', 'allowed', ['sceneId', ...PLACEMENT]);
  add('section.create', 'story', 'allowed', ['sectionId', 'sceneId', 'parentId', 'data', 'index', 'position', 'positionTargetId']);
  add('section.update', 'story', 'exact', ['sectionId', 'data']);
  add('section.delete', 'story', 'exact', ['sectionIds']);
  add('section.move', 'story', 'allowed', ['sectionId', 'sceneId', ...PLACEMENT]);
  add('line.create', 'story', 'allowed', ['sectionId', 'lines', 'index', 'position', 'positionTargetId']);
  add('line.update_actions', 'story', 'allowed', ['lineId', 'data', 'replace', 'preserve']);
  add('line.delete', 'story', 'exact', ['lineIds']);
  add('line.move', 'story', 'allowed', ['lineId', 'toSectionId', 'index', 'position', 'positionTargetId']);
  add('layout.schema.upgrade', 'layouts', 'exact', ['layoutIds', 'targetSchemaVersion']);
  for (const [owner, idField, scope] of [['layout', 'layoutId', 'layouts'], ['control', 'controlId', 'controls']]) {
    add(`${owner}.element.create`, scope, 'allowed', [idField, 'elementId', 'parentId', 'data', 'index', 'position', 'positionTargetId']);
    add(`${owner}.element.update`, scope, 'allowed', [idField, 'elementId', 'data', 'replace']);
    add(`${owner}.element.move`, scope, 'allowed', [idField, 'elementId', ...PLACEMENT]);
    add(`${owner}.element.delete`, scope, 'exact', [idField, 'elementIds']);
  }
  add('tag.create', 'resources', 'exact', ['scopeKey', 'tagId', 'data']);
  add('tag.update', 'resources', 'exact', ['scopeKey', 'tagId', 'data']);
  add('tag.delete', 'resources', 'exact', ['scopeKey', 'tagIds']);
  const family = (name, f, withUpdate) => {
    add(`${name}.create`, 'resources', 'allowed', [f, 'parentId', 'data', 'index', 'position', 'positionTargetId']);
    if (withUpdate) add(`${name}.update`, 'resources', 'exact', [f, 'data']);
    add(`${name}.move`, 'resources', 'allowed', [f, ...PLACEMENT]);
    add(`${name}.delete`, 'resources', 'exact', [`${f}s`]);
  };
  family('file', 'fileId', false);
  for (const { family: name, idField } of RESOURCE_FAMILIES) family(name, idField, true);
  add('character.sprite.create', 'resources', 'allowed', ['characterId', 'spriteId', 'parentId', 'data', 'index', 'position', 'positionTargetId']);
  add('character.sprite.update', 'resources', 'exact', ['characterId', 'spriteId', 'data']);
  add('character.sprite.move', 'resources', 'allowed', ['characterId', 'spriteId', ...PLACEMENT]);
  add('character.sprite.delete', 'resources', 'exact', ['characterId', 'spriteIds']);
  return { scopes, keys };
}

const tables = buildTables();

/** Command type → scope ("settings", "story", "layouts", "controls", "resources"). */
export const COMMAND_SCOPES = Object.freeze(tables.scopes);

/** Command type → {mode: "exact"|"allowed", keys}. */
export const COMMAND_PAYLOAD_KEYS = Object.freeze(tables.keys);

/** Constant name ("LINE_UPDATE_ACTIONS") → command type ("line.update_actions"). */
export const COMMAND_TYPES = Object.freeze(Object.fromEntries(
  Object.keys(COMMAND_SCOPES).map((type) => [type.replaceAll('.', '_').toUpperCase(), type]),
));

/**
 * {scope} for a catalogued type, undefined for anything else.
 * @param {unknown} type
 */
export function getCommandScope(type) {
  if (typeof type !== 'string' || type === '' || !Object.hasOwn(COMMAND_SCOPES, type)) return undefined;
  return { scope: COMMAND_SCOPES[type] };
}

/** True exactly for catalogued types. */
export function isKnownCommandType(type) {
  return getCommandScope(type) !== undefined;
}

const TAG_SCOPES = new Set(TAG_SCOPE_KEYS);

/** The collection whose items a tag scope tags: the key itself, "characters" for sprite scopes. */
export function resourceCollectionForTagScope(scopeKey) {
  if (typeof scopeKey !== 'string') return undefined;
  if (TAG_SCOPES.has(scopeKey)) return scopeKey;
  if (scopeKey.startsWith(CHARACTER_SPRITES_SCOPE_PREFIX)) return 'characters';
  return undefined;
}

export { CHARACTER_SPRITES_SCOPE_PREFIX };
