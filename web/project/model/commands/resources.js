// The fifteen resource families (files, images, ... controls) on one
// definition table: 59 commands made by createResourceFamilyCommands over the
// tree core. A row carries the family's data checks, item builder, merge,
// state hooks, afterDelete and message style.
//
// Message style: "explicit" families tell a missing parent from a parent that
// is not a folder and name the deleted id by the family's id field;
// "factory" families say "must reference a folder ..." in both cases and
// name it `itemId`.

import { deepCopy, defineOwn, isPlainObject } from '../copy.js';
import { CHARACTER_SPRITES_SCOPE_PREFIX } from '../document.js';
import { collectTreeNodeIds, indexTreeNodes } from '../tree.js';
import { createPreconditionValidationError, failWith } from '../validation.js';
import { validateTypedValue } from '../validators/blocks.js';
import { nonFolderItem } from '../validators/elementReferences.js';
import { applyTagIds, itemFromData, mergeItemUpdate, normalizeVariableEnum } from './itemUpdates.js';
import {
  validateAnimationMaskImages, validateFileReferences, validateSpriteGroupTagReferences, validateTagReferences,
  validateTransformPreviewImages,
} from './references.js';
import {
  STRICT_TAG_OPTIONS, UPDATE_FIELDS, characterCreateData, createDataCheck, fileCreateData, textStyleCreateData,
  updateDataCheck, variableUpdateExtra,
} from './resourceData.js';
import { createTreeCrudCommands } from './treeCrud.js';

const hasOwn = Object.hasOwn;
const PRE = createPreconditionValidationError;

/**
 * Makes the create, update, delete and move definitions of one family.
 * @param {{family: string, collectionKey: string, idField: string, label: string, style?: 'factory'|'explicit',
 *   validateCreateData: Function, validateUpdateData?: Function, createItem: Function, updateItem?: Function,
 *   validateCreateState?: Function, validateUpdateState?: Function, validateDeleteState?: Function,
 *   afterDelete?: Function, folderUpdateMessage?: string, includeUpdate?: boolean}} parameters
 */
export function createResourceFamilyCommands(parameters) {
  const {
    family, collectionKey, idField, label, style = 'factory', includeUpdate = true,
  } = parameters;
  const locate = (state) => state[collectionKey];
  return createTreeCrudCommands({
    typePrefix: family,
    idField,
    idsField: `${idField}s`,
    label,
    moveWord: family,
    locate,
    isParent: (item) => item.type === 'folder',
    parentMessages: style === 'explicit'
      ? { missing: `payload.parentId must reference an existing ${label}`, notParent: `payload.parentId must reference a folder ${label}` }
      : { missing: `payload.parentId must reference a folder ${label}`, notParent: `payload.parentId must reference a folder ${label}` },
    deleteDetails: style === 'explicit' ? (id) => ({ [idField]: id }) : (id) => ({ itemId: id }),
    validateCreateData: parameters.validateCreateData,
    validateUpdateData: parameters.validateUpdateData,
    createItem: parameters.createItem,
    updateItem: parameters.updateItem ?? (({ payload, current }) => {
      const item = deepCopy(current);
      const data = deepCopy(payload.data);
      for (const key of Object.keys(data)) defineOwn(item, key, data[key]);
      return item;
    }),
    validateCreateState: parameters.validateCreateState,
    validateUpdateState: parameters.validateUpdateState,
    validateDeleteState: parameters.validateDeleteState,
    afterDelete: parameters.afterDelete,
    folderUpdateMessage: parameters.folderUpdateMessage,
    includeUpdate,
  });
}

// --- item builders ---

function folderItem(id, data) {
  const item = { id, type: 'folder', name: data.name };
  if (typeof data.description === 'string') item.description = data.description;
  return item;
}

/** {id, copy of data} for items, {id, type, name, description?} for folders. */
const standardItem = (idField, tweak) => ({ payload }) => {
  const id = payload[idField];
  const data = payload.data;
  if (data.type === 'folder') return folderItem(id, data);
  const item = itemFromData(id, data);
  return tweak ? tweak(item, data) : item;
};

// --- state hooks ---

/** Runs the file and tag checks of a family on the data of a create or update. */
function referenceHook({ files = [], nullable = [], scope, order = 'files-first', extra }) {
  return ({ state, payload, current, idField }) => {
    const data = payload.data;
    const type = current ? current.type : data.type;
    if (type === 'folder') return undefined;
    const details = { [idField]: payload[idField] };
    const fileCheck = () => validateFileReferences({ state, data, fields: files, nullableFields: nullable, details });
    const tagCheck = () => validateTagReferences({ state, tagIds: data.tagIds, scopeKey: scope, path: 'payload.data.tagIds', details });
    const checks = order === 'tags-first' ? [tagCheck, fileCheck] : [fileCheck, tagCheck];
    if (extra) checks.splice(extra.at ?? checks.length, 0, () => extra.run({ state, payload, current, details }));
    for (const check of checks) {
      const failure = check();
      if (failure) return failure;
    }
    return undefined;
  };
}

function characterSpriteFiles({ state, payload }) {
  const sprites = payload.data.sprites;
  if (!isPlainObject(sprites) || !isPlainObject(sprites.items)) return undefined;
  for (const spriteId of Object.keys(sprites.items)) {
    const sprite = sprites.items[spriteId];
    if (!isPlainObject(sprite) || sprite.type === 'folder') continue;
    for (const field of ['fileId', 'thumbnailFileId']) {
      if (field === 'thumbnailFileId' && !hasOwn(sprite, field)) continue;
      if (nonFolderItem(state, 'files', sprite[field]) === undefined) {
        return failWith(PRE, `payload.data.sprites.items.*.${field} must reference an existing non-folder file`, {
          characterId: payload.characterId, spriteId, field, fileId: sprite[field],
        });
      }
    }
  }
  return undefined;
}

function textStyleRefs({ state, payload }) {
  const data = payload.data;
  for (const [field, collection, noun] of [['fontId', 'fonts', 'font'], ['colorId', 'colors', 'color'], ['strokeColorId', 'colors', 'color']]) {
    // an update's null outline colour removes it (JSON keeps no undefined)
    if (field === 'strokeColorId' && data[field] === null) continue;
    if (hasOwn(data, field) && nonFolderItem(state, collection, data[field]) === undefined) {
      return failWith(PRE, `payload.data.${field} must reference an existing non-folder ${noun}`, { textStyleId: payload.textStyleId, field, [field]: data[field] });
    }
  }
  return undefined;
}

function variableUpdateState({ state, payload, current }) {
  const data = payload.data;
  if (current.type === 'folder') return undefined;
  const tags = validateTagReferences({ state, tagIds: data.tagIds, scopeKey: 'variables', path: 'payload.data.tagIds', details: { variableId: payload.variableId } });
  if (tags) return tags;
  if ((hasOwn(data, 'isEnum') || hasOwn(data, 'enumValues')) && current.variableType !== 'string') {
    return failWith(PRE, 'variable enum fields can only update string variables', { variableId: payload.variableId });
  }
  for (const field of ['default', 'value']) {
    if (!hasOwn(data, field)) continue;
    const bad = validateTypedValue({ value: data[field], variableType: current.variableType, path: `payload.data.${field}`, errorFactory: PRE });
    if (bad) return bad;
  }
  return undefined;
}

// --- file deletion refusal ---

// Users of files, in search order: [collection, kind word, fields].
const FILE_USERS = [
  ['images', 'image', ['fileId', 'thumbnailFileId']],
  ['spritesheets', 'spritesheet', ['fileId', 'thumbnailFileId']],
  ['sounds', 'sound', ['fileId', 'waveformDataFileId']],
  ['videos', 'video', ['fileId', 'thumbnailFileId']],
  ['fonts', 'font', ['fileId']],
  ['animations', 'animation', ['thumbnailFileId']],
  ['transforms', 'transform', ['thumbnailFileId', 'previewFileId']],
  ['characters', 'character', ['fileId']],
  ['particles', 'particle', ['thumbnailFileId']],
];

// The first user of each file id in `wanted`, found in one pass over the document.
function firstFileUsers(state, wanted) {
  const found = new Map();
  const note = (fileId, details) => {
    if (typeof fileId === 'string' && wanted.has(fileId) && !found.has(fileId)) found.set(fileId, details);
  };
  for (const [key, kind, fields] of FILE_USERS) {
    const items = isPlainObject(state[key]) && isPlainObject(state[key].items) ? state[key].items : {};
    for (const ownerId of Object.keys(items)) {
      const item = items[ownerId];
      if (!isPlainObject(item) || item.type === 'folder') continue;
      for (const field of fields) {
        if (hasOwn(item, field)) note(item[field], { referenceKind: kind, referenceField: field, referenceOwnerId: ownerId });
      }
      if (kind === 'character' && isPlainObject(item.sprites) && isPlainObject(item.sprites.items)) {
        for (const spriteId of Object.keys(item.sprites.items)) {
          const sprite = item.sprites.items[spriteId];
          if (!isPlainObject(sprite) || sprite.type === 'folder') continue;
          for (const field of ['fileId', 'thumbnailFileId']) {
            if (hasOwn(sprite, field)) note(sprite[field], { referenceKind: 'character.sprite', referenceField: field, referenceOwnerId: spriteId, characterId: ownerId });
          }
        }
      }
    }
  }
  return found;
}

function fileDeleteState({ state, payload, collection }) {
  const order = [];
  const seen = new Set();
  const nodes = indexTreeNodes({ nodes: collection.tree });
  for (const id of payload.fileIds) {
    const node = nodes.get(id);
    for (const fileId of node === undefined ? [id] : collectTreeNodeIds({ node })) {
      if (!seen.has(fileId)) {
        seen.add(fileId);
        order.push(fileId);
      }
    }
  }
  const users = firstFileUsers(state, seen);
  for (const fileId of order) {
    const user = users.get(fileId);
    if (user !== undefined) return failWith(PRE, 'payload.fileIds cannot delete a referenced file', { fileId, ...user });
  }
  return undefined;
}

function removeCharacterSpriteScopes({ state, deletedItems }) {
  if (!isPlainObject(state.tags)) return;
  for (const [id, item] of deletedItems) {
    if (isPlainObject(item) && item.type === 'character') delete state.tags[`${CHARACTER_SPRITES_SCOPE_PREFIX}${id}`];
  }
}

const update = (fields, extra) => updateDataCheck(fields, extra);
const merge = (tweak) => ({ payload, current }) => {
  const item = mergeItemUpdate(current, payload.data);
  return tweak ? tweak(item, payload.data) : item;
};

/**
 * The family table: one row per family, in catalogue order (files first).
 */
export const RESOURCE_FAMILY_TABLE = [
  {
    family: 'file', collectionKey: 'files', idField: 'fileId', label: 'file item', includeUpdate: false,
    validateCreateData: fileCreateData,
    createItem: ({ payload }) => {
      const { data } = payload;
      if (data.type === 'folder') return { id: payload.fileId, type: 'folder', name: data.name };
      return { id: payload.fileId, mimeType: data.mimeType, size: data.size, sha256: data.sha256 };
    },
    validateDeleteState: fileDeleteState,
  },
  {
    family: 'image', collectionKey: 'images', idField: 'imageId', label: 'image item', style: 'explicit',
    validateCreateData: createDataCheck('image'), validateUpdateData: update(UPDATE_FIELDS.image),
    createItem: standardItem('imageId'), updateItem: merge(),
    validateCreateState: referenceHook({ files: ['fileId', 'thumbnailFileId'], scope: 'images' }),
    validateUpdateState: referenceHook({ files: ['fileId', 'thumbnailFileId'], scope: 'images' }),
    folderUpdateMessage: 'folder image items cannot update file fields',
  },
  {
    family: 'spritesheet', collectionKey: 'spritesheets', idField: 'spritesheetId', label: 'spritesheet item',
    validateCreateData: createDataCheck('spritesheet'), validateUpdateData: update(UPDATE_FIELDS.spritesheet),
    createItem: standardItem('spritesheetId'), updateItem: merge(),
    validateCreateState: referenceHook({ files: ['fileId', 'thumbnailFileId'], scope: 'spritesheets' }),
    validateUpdateState: referenceHook({ files: ['fileId', 'thumbnailFileId'], scope: 'spritesheets' }),
    folderUpdateMessage: 'folder spritesheet items cannot update spritesheet fields',
  },
  {
    family: 'sound', collectionKey: 'sounds', idField: 'soundId', label: 'sound item', style: 'explicit',
    validateCreateData: createDataCheck('sound'), validateUpdateData: update(UPDATE_FIELDS.sound),
    createItem: standardItem('soundId'), updateItem: merge(),
    validateCreateState: referenceHook({ files: ['fileId', 'waveformDataFileId'], nullable: ['waveformDataFileId'], scope: 'sounds' }),
    validateUpdateState: referenceHook({ files: ['fileId', 'waveformDataFileId'], nullable: ['waveformDataFileId'], scope: 'sounds' }),
    folderUpdateMessage: 'folder sound items cannot update file fields',
  },
  {
    family: 'video', collectionKey: 'videos', idField: 'videoId', label: 'video item', style: 'explicit',
    validateCreateData: createDataCheck('video'), validateUpdateData: update(UPDATE_FIELDS.video),
    createItem: standardItem('videoId'), updateItem: merge(),
    validateCreateState: referenceHook({ files: ['fileId', 'thumbnailFileId'], scope: 'videos' }),
    validateUpdateState: referenceHook({ files: ['fileId', 'thumbnailFileId'], scope: 'videos' }),
    folderUpdateMessage: 'folder video items cannot update file fields',
  },
  {
    family: 'animation', collectionKey: 'animations', idField: 'animationId', label: 'animation item', style: 'explicit',
    validateCreateData: createDataCheck('animation'), validateUpdateData: update(UPDATE_FIELDS.animation),
    createItem: standardItem('animationId'), updateItem: merge(),
    validateCreateState: referenceHook({
      files: ['thumbnailFileId'], scope: 'animations',
      extra: { at: 0, run: ({ state, payload }) => validateAnimationMaskImages({ state, animation: payload.data.animation, animationId: payload.animationId }) },
    }),
    validateUpdateState: referenceHook({
      files: ['thumbnailFileId'], scope: 'animations',
      extra: { at: 0, run: ({ state, payload }) => validateAnimationMaskImages({ state, animation: payload.data.animation, animationId: payload.animationId }) },
    }),
    folderUpdateMessage: 'folder animation items cannot update animation fields',
  },
  {
    family: 'particle', collectionKey: 'particles', idField: 'particleId', label: 'particle item',
    validateCreateData: createDataCheck('particle'), validateUpdateData: update(UPDATE_FIELDS.particle),
    createItem: standardItem('particleId', (item) => {
      if (item.seed === null) delete item.seed;
      return item;
    }),
    updateItem: merge((item, data) => {
      if (data.seed === null) delete item.seed;
      return item;
    }),
    validateCreateState: referenceHook({ files: ['thumbnailFileId'], scope: 'particles' }),
    validateUpdateState: referenceHook({ files: ['thumbnailFileId'], scope: 'particles' }),
    folderUpdateMessage: 'folder particle items cannot update particle fields',
  },
  {
    family: 'character', collectionKey: 'characters', idField: 'characterId', label: 'character item',
    validateCreateData: characterCreateData, validateUpdateData: update(UPDATE_FIELDS.character),
    createItem: standardItem('characterId', (item, data) => {
      if (Array.isArray(data.spriteGroups) && data.spriteGroups.length > 0) item.spriteGroups = deepCopy(data.spriteGroups);
      else delete item.spriteGroups;
      item.sprites = isPlainObject(data.sprites) ? deepCopy(data.sprites) : { items: {}, tree: [] };
      return item;
    }),
    updateItem: merge((item, data) => {
      if (Array.isArray(data.spriteGroups) && data.spriteGroups.length === 0) delete item.spriteGroups;
      return item;
    }),
    validateCreateState: referenceHook({
      files: ['fileId'], scope: 'characters',
      extra: {
        run: ({ state, payload, details }) => validateSpriteGroupTagReferences({
          state, spriteGroups: payload.data.spriteGroups, scopeKey: `${CHARACTER_SPRITES_SCOPE_PREFIX}${payload.characterId}`, path: 'payload.data.spriteGroups', details,
        }) ?? characterSpriteFiles({ state, payload }),
      },
    }),
    validateUpdateState: referenceHook({
      files: ['fileId'], scope: 'characters',
      extra: {
        run: ({ state, payload, details }) => validateSpriteGroupTagReferences({
          state, spriteGroups: payload.data.spriteGroups, scopeKey: `${CHARACTER_SPRITES_SCOPE_PREFIX}${payload.characterId}`, path: 'payload.data.spriteGroups', details,
        }),
      },
    }),
    afterDelete: removeCharacterSpriteScopes,
    folderUpdateMessage: 'folder character items cannot update character fields',
  },
  {
    family: 'font', collectionKey: 'fonts', idField: 'fontId', label: 'font item', style: 'explicit',
    validateCreateData: createDataCheck('font'), validateUpdateData: update(UPDATE_FIELDS.font),
    createItem: standardItem('fontId'), updateItem: merge(),
    validateCreateState: referenceHook({ files: ['fileId'], scope: 'fonts', order: 'tags-first' }),
    validateUpdateState: referenceHook({ files: ['fileId'], scope: 'fonts', order: 'tags-first' }),
    folderUpdateMessage: 'folder font items cannot update font fields',
  },
  {
    family: 'transform', collectionKey: 'transforms', idField: 'transformId', label: 'transform item',
    validateCreateData: createDataCheck('transform'), validateUpdateData: update(UPDATE_FIELDS.transform),
    createItem: standardItem('transformId'), updateItem: merge(),
    validateCreateState: referenceHook({
      files: ['thumbnailFileId', 'previewFileId'], scope: 'transforms',
      extra: { at: 1, run: ({ state, payload }) => validateTransformPreviewImages({ state, preview: payload.data.preview, transformId: payload.transformId }) },
    }),
    validateUpdateState: referenceHook({
      files: ['thumbnailFileId', 'previewFileId'], scope: 'transforms',
      extra: { at: 1, run: ({ state, payload }) => validateTransformPreviewImages({ state, preview: payload.data.preview, transformId: payload.transformId }) },
    }),
    folderUpdateMessage: 'folder transform items cannot update transform fields',
  },
  {
    family: 'color', collectionKey: 'colors', idField: 'colorId', label: 'color item', style: 'explicit',
    validateCreateData: createDataCheck('color'), validateUpdateData: update(UPDATE_FIELDS.color),
    createItem: standardItem('colorId'), updateItem: merge(),
    validateCreateState: referenceHook({ scope: 'colors' }),
    validateUpdateState: referenceHook({ scope: 'colors' }),
    folderUpdateMessage: 'folder color items cannot update color fields',
  },
  {
    family: 'textStyle', collectionKey: 'textStyles', idField: 'textStyleId', label: 'text style item',
    validateCreateData: textStyleCreateData, validateUpdateData: update(UPDATE_FIELDS.textStyle),
    createItem: standardItem('textStyleId'),
    updateItem: merge((item, data) => {
      if (data.strokeColorId === null) delete item.strokeColorId;
      return item;
    }),
    validateCreateState: referenceHook({ scope: 'textStyles', extra: { run: textStyleRefs } }),
    validateUpdateState: referenceHook({ scope: 'textStyles', extra: { run: textStyleRefs } }),
    folderUpdateMessage: 'folder text style items cannot update text style fields',
  },
  {
    family: 'variable', collectionKey: 'variables', idField: 'variableId', label: 'variable item',
    validateCreateData: createDataCheck('variable', STRICT_TAG_OPTIONS),
    validateUpdateData: update(UPDATE_FIELDS.variable, variableUpdateExtra),
    createItem: standardItem('variableId', (item, data) => normalizeVariableEnum(item, data)),
    updateItem: merge((item, data) => normalizeVariableEnum(item, data)),
    validateCreateState: referenceHook({ scope: 'variables' }),
    validateUpdateState: variableUpdateState,
    folderUpdateMessage: 'folder variable items cannot update variable fields',
  },
  {
    family: 'layout', collectionKey: 'layouts', idField: 'layoutId', label: 'layout item',
    validateCreateData: createDataCheck('layout'), validateUpdateData: update(UPDATE_FIELDS.layout),
    createItem: standardItem('layoutId', (item, data) => {
      item.isFragment = data.isFragment === true;
      return item;
    }),
    updateItem: merge(),
    validateCreateState: referenceHook({ files: ['thumbnailFileId'], scope: 'layouts', order: 'tags-first' }),
    validateUpdateState: referenceHook({ files: ['thumbnailFileId'], scope: 'layouts', order: 'tags-first' }),
    folderUpdateMessage: 'folder layout items cannot update layout fields',
  },
  {
    family: 'control', collectionKey: 'controls', idField: 'controlId', label: 'control item',
    validateCreateData: createDataCheck('control', STRICT_TAG_OPTIONS), validateUpdateData: update(UPDATE_FIELDS.control),
    createItem: standardItem('controlId'), updateItem: merge(),
    validateCreateState: referenceHook({ files: ['thumbnailFileId'], scope: 'controls', order: 'tags-first' }),
    validateUpdateState: referenceHook({ files: ['thumbnailFileId'], scope: 'controls', order: 'tags-first' }),
    folderUpdateMessage: 'folder control items cannot update control fields',
  },
];

export const RESOURCE_COMMANDS = RESOURCE_FAMILY_TABLE.flatMap((row) => createResourceFamilyCommands(row));

