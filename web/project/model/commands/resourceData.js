// Create and update data checks of the resource families (path
// "payload.data"). Create data reuses the record checks of the document
// validators with the looser payload rules; update data is checked field by
// field, every field optional, at least one present.

import { isFiniteNumber, isNonEmptyString, isPlainObject } from '../copy.js';
import { LAYOUT_TYPES, VARIABLE_SCOPES } from '../document.js';
import { createPayloadValidationError, failAt } from '../validation.js';
import { validateAnimationRecord, validateSpritesheetClips } from '../validators/animation.js';
import {
  isNonBlankString, validateAllowedKeys, validateAnimationPreview, validateEnumFields, validateKeyBindings,
  validateOptionalIdList, validatePreviewObject, validateSpriteGroups, validateTransformPreview,
} from '../validators/blocks.js';
import { validateCollection } from '../validators/collection.js';
import {
  COLLECTION_SPECS, ITEM_KINDS, LAYOUT_TYPE_TEXT, TRANSFORM_NUMBERS, isHexColor, modulesCheck, validateKindItem,
} from '../validators/items.js';

const hasOwn = Object.hasOwn;
const P = createPayloadValidationError;
const D = 'payload.data';
const FOLDER_DATA_KEYS = new Set(['type', 'name', 'description']);

const PAYLOAD_OPTIONS = Object.freeze({ emptyTagsAllowed: true, spriteGroups: { allowEmpty: true, allowMissingId: false }, allowNullSeed: true, plainNumberMessages: true });
const STRICT_TAG_OPTIONS = Object.freeze({ ...PAYLOAD_OPTIONS, emptyTagsAllowed: false });

function commonCreateSteps(data, kindType, itemKeys) {
  if (!isPlainObject(data)) return failAt(P, D, ' must be an object');
  if (data.type !== 'folder' && data.type !== kindType) return failAt(P, `${D}.type`, ` must be 'folder' or '${kindType}'`);
  const bad = validateAllowedKeys({ value: data, allowedKeys: data.type === 'folder' ? FOLDER_DATA_KEYS : itemKeys, path: D, errorFactory: P });
  if (bad) return bad;
  if (!isNonBlankString(data.name)) return failAt(P, `${D}.name`, ' must be a non-empty string');
  if (hasOwn(data, 'description') && typeof data.description !== 'string') return failAt(P, `${D}.description`, ' must be a string when provided');
  return undefined;
}

function dataKeys(kindName) {
  return new Set([...ITEM_KINDS[kindName].keys].filter((k) => k !== 'id'));
}

/**
 * The create data check of a kind: common steps, then the kind's own checks.
 * @param {string} kindName key of ITEM_KINDS
 * @param {object} [options] own-check options (tag and sprite group rules)
 */
export function createDataCheck(kindName, options = PAYLOAD_OPTIONS) {
  const kind = ITEM_KINDS[kindName];
  const allowed = dataKeys(kindName);
  return (data) => commonCreateSteps(data, kind.type, allowed) ?? (data.type === 'folder' ? undefined : kind.own(data, D, P, options));
}

const SPRITE_CREATE_SPEC = {
  ...COLLECTION_SPECS.sprites,
  validateItem: (item, key, path, f) => (isPlainObject(item) && hasOwn(item, 'tagIds')
    ? failAt(f, `${path}.tagIds`, ' is not allowed')
    : COLLECTION_SPECS.sprites.validateItem(item, key, path, f)),
};

/** Character create data: sprite groups need ids; `sprites` (optional) holds sprites without tags. */
export const characterCreateData = (() => {
  const base = createDataCheck('character', { ...PAYLOAD_OPTIONS, skipSprites: true });
  return (data) => base(data) ?? (isPlainObject(data) && data.type !== 'folder' && hasOwn(data, 'sprites')
    ? validateCollection({ value: data.sprites, path: `${D}.sprites`, spec: SPRITE_CREATE_SPEC, errorFactory: P })
    : undefined);
})();

/** Text style create data: an empty tag list passes here, then the record check runs on the data as the item "draft". */
export function textStyleCreateData(data) {
  const bad = commonCreateSteps(data, 'textStyle', dataKeys('textStyle'))
    ?? validateOptionalIdList({ value: data.tagIds, path: `${D}.tagIds`, errorFactory: P });
  if (bad) return bad;
  return validateKindItem('textStyle', { ...data, id: 'draft' }, 'draft', `${D}.draft`, P);
}

const FILE_KEYS = new Set(['type', 'mimeType', 'size', 'sha256']);
const FILE_FOLDER_KEYS = new Set(['type', 'name']);

/** File create data: a folder {type "folder", name} or a file record. */
export function fileCreateData(data) {
  if (!isPlainObject(data)) return failAt(P, D, ' must be an object');
  if (hasOwn(data, 'type') && !isNonEmptyString(data.type)) return failAt(P, `${D}.type`, ' must be a non-empty string when provided');
  const isFolder = data.type === 'folder';
  const bad = validateAllowedKeys({ value: data, allowedKeys: isFolder ? FILE_FOLDER_KEYS : FILE_KEYS, path: D, errorFactory: P });
  if (bad) return bad;
  if (isFolder) return isNonBlankString(data.name) ? undefined : failAt(P, `${D}.name`, ' must be a non-empty string');
  if (!isNonEmptyString(data.mimeType)) return failAt(P, `${D}.mimeType`, ' must be a non-empty string');
  if (!isFiniteNumber(data.size)) return failAt(P, `${D}.size`, ' must be a finite number');
  if (!isNonEmptyString(data.sha256)) return failAt(P, `${D}.sha256`, ' must be a non-empty string');
  return undefined;
}

// --- update field checks: (value, path) → failure | undefined ---
const u = {
  tags: (allowEmpty) => (value, path) => validateOptionalIdList({ value, path, errorFactory: P, allowEmpty }),
  id: (value, path) => (isNonEmptyString(value) ? undefined : failAt(P, path, ' must be a non-empty string when provided')),
  idOrNull: (value, path) => (value === null || isNonEmptyString(value) ? undefined : failAt(P, path, ' must be a non-empty string or null when provided')),
  finite: (value, path) => (isFiniteNumber(value) ? undefined : failAt(P, path, ' must be a finite number when provided')),
  finiteOrNull: (value, path) => (value === null || isFiniteNumber(value) ? undefined : failAt(P, path, ' must be a finite number when provided')),
  positive: (value, path) => (isFiniteNumber(value) && value > 0 ? undefined : failAt(P, path, ' must be a positive finite number when provided')),
  string: (value, path) => (typeof value === 'string' ? undefined : failAt(P, path, ' must be a string when provided')),
  boolean: (value, path) => (typeof value === 'boolean' ? undefined : failAt(P, path, ' must be a boolean when provided')),
  object: (value, path) => (isPlainObject(value) ? undefined : failAt(P, path, ' must be an object when provided')),
  nonEmpty: (value, path) => (isNonBlankString(value) ? undefined : failAt(P, path, ' must be a non-empty string when provided')),
  hex: (value, path) => (isHexColor(value) ? undefined : failAt(P, path, ' must be a #RRGGBB string when provided')),
  clips: (value, path) => validateSpritesheetClips({ value, path, errorFactory: P }),
  animationPreview: (value, path) => validateAnimationPreview({ value, path, errorFactory: P }),
  transformPreview: (value, path) => validateTransformPreview({ value, path, errorFactory: P }),
  preview: (value, path) => validatePreviewObject({ value, path, errorFactory: P }),
  animation: (value, path) => validateAnimationRecord({ value, path, errorFactory: P }),
  modules: (value, path) => modulesCheck(value, path.slice(0, -'.modules'.length), P),
  spriteGroups: (value, path) => validateSpriteGroups({ value, path, errorFactory: P, allowEmpty: true, allowMissingId: false }),
  keyBindings: (value, path) => validateKeyBindings({ value, path, errorFactory: P }),
  layoutType: (value, path) => (LAYOUT_TYPES.includes(value) ? undefined : failAt(P, path, ` must be ${LAYOUT_TYPE_TEXT} when provided`)),
  scope: (value, path) => (VARIABLE_SCOPES.includes(value) ? undefined : failAt(P, path, " must be 'context', 'device', or 'account' when provided")),
  align: (value, path) => (['left', 'center', 'right'].includes(value) ? undefined : failAt(P, path, " must be 'left', 'center', or 'right' when provided")),
  any: () => undefined,
};

/**
 * An update data check over `fields` (key → check); `name` and `description` are always allowed.
 * @param {Record<string, Function>} fields
 * @param {(data: object) => unknown} [extra] runs after the field checks
 */
export function updateDataCheck(fields, extra) {
  const allowed = new Set(['name', 'description', ...Object.keys(fields)]);
  return (data) => {
    if (!isPlainObject(data)) return failAt(P, D, ' must be an object');
    const bad = validateAllowedKeys({ value: data, allowedKeys: allowed, path: D, errorFactory: P });
    if (bad) return bad;
    if (Object.keys(data).length === 0) return failAt(P, D, ' must include at least one updatable field');
    if (hasOwn(data, 'name') && !isNonBlankString(data.name)) return failAt(P, `${D}.name`, ' must be a non-empty string when provided');
    if (hasOwn(data, 'description') && typeof data.description !== 'string') return failAt(P, `${D}.description`, ' must be a string when provided');
    for (const key of Object.keys(fields)) {
      if (!hasOwn(data, key) || data[key] === undefined) continue;
      const failure = fields[key](data[key], `${D}.${key}`);
      if (failure) return failure;
    }
    return extra?.(data);
  };
}

/** Field checks of the update data, per family. */
export const UPDATE_FIELDS = {
  image: { tagIds: u.tags(true), thumbnailFileId: u.id, fileId: u.id, width: u.finite, height: u.finite },
  spritesheet: {
    tagIds: u.tags(true), thumbnailFileId: u.id, fileId: u.id, sheetWidth: u.finite, sheetHeight: u.finite, frameCount: u.finite,
    width: u.finite, height: u.finite, jsonData: u.object, animations: u.clips,
  },
  sound: { tagIds: u.tags(true), fileId: u.id, waveformDataFileId: u.idOrNull, duration: u.finite },
  video: { tagIds: u.tags(true), fileId: u.id, thumbnailFileId: u.id, duration: u.finite, width: u.finite, height: u.finite },
  animation: { tagIds: u.tags(true), thumbnailFileId: u.id, preview: u.animationPreview, animation: u.animation },
  particle: { tagIds: u.tags(true), width: u.positive, height: u.positive, seed: u.finiteOrNull, modules: u.modules, thumbnailFileId: u.id },
  character: { tagIds: u.tags(true), spriteGroups: u.spriteGroups, shortcut: u.string, fileId: u.id },
  font: { tagIds: u.tags(true), fileId: u.id, fontFamily: u.nonEmpty },
  transform: {
    tagIds: u.tags(true), ...Object.fromEntries(TRANSFORM_NUMBERS.map((k) => [k, u.finite])),
    thumbnailFileId: u.id, previewFileId: u.id, preview: u.transformPreview,
  },
  color: { tagIds: u.tags(true), hex: u.hex },
  textStyle: {
    tagIds: u.tags(true), fontId: u.id, colorId: u.id, strokeColorId: u.idOrNull, fontSize: u.finite, lineHeight: u.finite,
    strokeAlpha: u.finite, strokeWidth: u.finite, fontWeight: u.string, previewText: u.string, fontStyle: u.string,
    breakWords: u.boolean, wordWrap: u.boolean, wordWrapWidth: u.finite, align: u.align,
  },
  variable: { tagIds: u.tags(false), scope: u.scope, default: u.any, value: u.any, isEnum: u.any, enumValues: u.any },
  layout: { tagIds: u.tags(true), layoutType: u.layoutType, isFragment: u.boolean, thumbnailFileId: u.id, preview: u.preview },
  control: { tagIds: u.tags(false), keyboard: u.keyBindings, keyup: u.keyBindings, thumbnailFileId: u.id, preview: u.preview },
};

/** Variable update: enum field shapes (the string-only rule is a state check). */
export const variableUpdateExtra = (data) => validateEnumFields({ data, variableType: 'string', path: D, errorFactory: P });

export { PAYLOAD_OPTIONS, STRICT_TAG_OPTIONS };
