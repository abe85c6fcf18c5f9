// Item validators: one record check per item kind, in the order of checks and
// with the messages the whole-document check reports. The kind's own field
// checks (`ownChecks`) are shared with the command data validators, which run
// them with the payload factory and looser tag rules.

import { isFiniteNumber, isNonEmptyString, isPlainObject } from '../copy.js';
import { CURRENT_LAYOUT_SCHEMA_VERSION, LAYOUT_TYPES, TEXT_ALIGNS, VARIABLE_SCOPES, VARIABLE_TYPES } from '../document.js';
import { createStateValidationError, failAt, failWith } from '../validation.js';
import { validateAnimationRecord, validateSpritesheetClips } from './animation.js';
import {
  isNonBlankString, validateAllowedKeys, validateAnimationPreview, validateEnumFields, validateKeyBindings,
  validateOptionalIdList, validatePreviewObject, validateScenePosition, validateSpriteGroups, validateTransformPreview,
  validateTypedValue,
} from './blocks.js';
import { validateCollection } from './collection.js';
import { validateElement } from './element.js';

const hasOwn = Object.hasOwn;
const HEX = /^#[0-9A-Fa-f]{6}$/;
export const isHexColor = (v) => typeof v === 'string' && HEX.test(v);

const COMMON = ['id', 'type', 'name', 'description'];
const FOLDER_KEYS = new Set(COMMON);
const keys = (...more) => new Set([...COMMON, ...more]);

const IMAGE_FIELDS = ['tagIds', 'fileId', 'thumbnailFileId', 'width', 'height'];

/**
 * Options of the own checks.
 * @typedef {{emptyTagsAllowed: boolean, spriteGroups: {allowEmpty: boolean, allowMissingId: boolean}}} OwnOptions
 */
export const DOCUMENT_OPTIONS = Object.freeze({ emptyTagsAllowed: false, spriteGroups: { allowEmpty: false, allowMissingId: true } });

// --- small field checks (path P, factory f) ---
function tags(item, P, f, o) {
  return validateOptionalIdList({ value: item.tagIds, path: `${P}.tagIds`, errorFactory: f, allowEmpty: o.emptyTagsAllowed });
}
function optionalString(item, field, P, f) {
  if (hasOwn(item, field) && !isNonEmptyString(item[field])) return failAt(f, `${P}.${field}`, ' must be a non-empty string when provided');
  return undefined;
}
function requiredString(item, field, P, f) {
  if (!isNonEmptyString(item[field])) return failAt(f, `${P}.${field}`, ' must be a non-empty string');
  return undefined;
}
function finiteIfPresent(item, field, P, f, whenProvided) {
  if (hasOwn(item, field) && !isFiniteNumber(item[field])) return failAt(f, `${P}.${field}`, ` must be a finite number${whenProvided ? ' when provided' : ''}`);
  return undefined;
}
function first(...checks) {
  for (const c of checks) {
    const r = c();
    if (r) return r;
  }
  return undefined;
}

function imageOwn(widthWhenProvided) {
  return (item, P, f, o) => first(
    () => tags(item, P, f, o),
    () => optionalString(item, 'thumbnailFileId', P, f),
    () => requiredString(item, 'fileId', P, f),
    () => finiteIfPresent(item, 'width', P, f, widthWhenProvided),
    () => finiteIfPresent(item, 'height', P, f, widthWhenProvided),
  );
}

/** The four module objects of a particle (after P + ".modules"). */
export function modulesCheck(value, P, f) {
  const M = `${P}.modules`;
  if (!isPlainObject(value)) return failAt(f, `${M}`, ' must be an object');
  if (!isPlainObject(value.emission)) return failAt(f, `${M}.emission`, ' must be an object');
  if (!isPlainObject(value.appearance)) return failAt(f, `${M}.appearance`, ' must be an object');
  if (hasOwn(value, 'movement') && !isPlainObject(value.movement)) return failAt(f, `${M}.movement`, ' must be an object when provided');
  if (hasOwn(value, 'bounds') && !isPlainObject(value.bounds)) return failAt(f, `${M}.bounds`, ' must be an object when provided');
  return undefined;
}

export const TRANSFORM_NUMBERS = ['x', 'y', 'scaleX', 'scaleY', 'anchorX', 'anchorY', 'rotation'];
/** The layout types as a message lists them. */
export const LAYOUT_TYPE_TEXT = LAYOUT_TYPES.map((t) => `'${t}'`).join(', ').replace(/, ('[^']+')$/, ', or $1');

/**
 * Item kinds: record type, allowed keys, folder keys (null: no folders) and own checks.
 * `own(item, P, errorFactory, options)` returns a failure or nothing.
 */
export const ITEM_KINDS = {
  image: {
    type: 'image', keys: keys(...IMAGE_FIELDS), folderKeys: FOLDER_KEYS, own: imageOwn(false),
  },
  sprite: {
    type: 'image', keys: keys(...IMAGE_FIELDS), folderKeys: FOLDER_KEYS, own: imageOwn(true),
  },
  spritesheet: {
    type: 'spritesheet',
    keys: keys('fileId', 'jsonData', 'animations', 'tagIds', 'thumbnailFileId', 'sheetWidth', 'sheetHeight', 'frameCount', 'width', 'height'),
    folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => tags(item, P, f, o),
      () => optionalString(item, 'thumbnailFileId', P, f),
      () => requiredString(item, 'fileId', P, f),
      // the create command words these without " when provided"
      ...['sheetWidth', 'sheetHeight', 'frameCount', 'width', 'height'].map((k) => () => finiteIfPresent(item, k, P, f, !o.plainNumberMessages)),
      () => (isPlainObject(item.jsonData) ? undefined : failAt(f, `${P}.jsonData`, ' must be an object')),
      () => validateSpritesheetClips({ value: item.animations, path: `${P}.animations`, errorFactory: f }),
    ),
  },
  sound: {
    type: 'sound', keys: keys('fileId', 'tagIds', 'waveformDataFileId', 'duration'), folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => tags(item, P, f, o),
      () => requiredString(item, 'fileId', P, f),
      () => (hasOwn(item, 'waveformDataFileId') && item.waveformDataFileId !== null && !isNonEmptyString(item.waveformDataFileId)
        ? failAt(f, `${P}.waveformDataFileId`, ' must be a non-empty string or null when provided') : undefined),
      () => finiteIfPresent(item, 'duration', P, f, false),
    ),
  },
  video: {
    type: 'video', keys: keys('fileId', 'thumbnailFileId', 'tagIds', 'duration', 'width', 'height'), folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => tags(item, P, f, o),
      () => requiredString(item, 'fileId', P, f),
      () => requiredString(item, 'thumbnailFileId', P, f),
      () => finiteIfPresent(item, 'duration', P, f, false),
      () => finiteIfPresent(item, 'width', P, f, false),
      () => finiteIfPresent(item, 'height', P, f, false),
    ),
  },
  animation: {
    type: 'animation', keys: keys('animation', 'tagIds', 'thumbnailFileId', 'preview'), folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => optionalString(item, 'thumbnailFileId', P, f),
      () => validateAnimationPreview({ value: item.preview, path: `${P}.preview`, errorFactory: f }),
      () => tags(item, P, f, o),
      () => validateAnimationRecord({ value: item.animation, path: `${P}.animation`, errorFactory: f }),
    ),
  },
  particle: {
    type: 'particle', keys: keys('width', 'height', 'modules', 'tagIds', 'seed', 'thumbnailFileId'), folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => tags(item, P, f, o),
      () => (isFiniteNumber(item.width) && item.width > 0 ? undefined : failAt(f, `${P}.width`, ' must be a positive finite number')),
      () => (isFiniteNumber(item.height) && item.height > 0 ? undefined : failAt(f, `${P}.height`, ' must be a positive finite number')),
      () => (o.allowNullSeed && item.seed === null ? undefined : finiteIfPresent(item, 'seed', P, f, true)),
      () => optionalString(item, 'thumbnailFileId', P, f),
      () => modulesCheck(item.modules, P, f),
    ),
  },
  character: {
    type: 'character', keys: keys('sprites', 'tagIds', 'spriteGroups', 'shortcut', 'fileId'), folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => tags(item, P, f, o),
      () => validateSpriteGroups({ value: item.spriteGroups, path: `${P}.spriteGroups`, errorFactory: f, ...o.spriteGroups }),
      () => (hasOwn(item, 'shortcut') && typeof item.shortcut !== 'string' ? failAt(f, `${P}.shortcut`, ' must be a string when provided') : undefined),
      () => optionalString(item, 'fileId', P, f),
      () => (o.skipSprites ? undefined : validateCollection({
        value: item.sprites, path: `${P}.sprites`, spec: COLLECTION_SPECS.sprites, errorFactory: createStateValidationError,
      })),
    ),
  },
  font: {
    type: 'font', keys: keys('fileId', 'fontFamily', 'tagIds'), folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => tags(item, P, f, o),
      () => requiredString(item, 'fileId', P, f),
      () => requiredString(item, 'fontFamily', P, f),
    ),
  },
  transform: {
    type: 'transform', keys: keys(...TRANSFORM_NUMBERS, 'tagIds', 'thumbnailFileId', 'previewFileId', 'preview'), folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => optionalString(item, 'thumbnailFileId', P, f),
      () => optionalString(item, 'previewFileId', P, f),
      () => validateTransformPreview({ value: item.preview, path: `${P}.preview`, errorFactory: f }),
      () => tags(item, P, f, o),
      ...TRANSFORM_NUMBERS.map((k) => () => (isFiniteNumber(item[k]) ? undefined : failAt(f, `${P}.${k}`, ' must be a finite number'))),
    ),
  },
  color: {
    type: 'color', keys: keys('hex', 'tagIds'), folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => tags(item, P, f, o),
      () => (isHexColor(item.hex) ? undefined : failAt(f, `${P}.hex`, ' must be a #RRGGBB string')),
    ),
  },
  textStyle: {
    type: 'textStyle',
    keys: keys('fontId', 'colorId', 'fontSize', 'lineHeight', 'fontWeight', 'tagIds', 'previewText', 'fontStyle', 'breakWords',
      'align', 'wordWrap', 'wordWrapWidth', 'strokeColorId', 'strokeAlpha', 'strokeWidth'),
    folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => validateTextStyleFields(item, P, f, o),
  },
  variable: {
    type: 'variable', keys: keys('variableType', 'scope', 'default', 'value', 'tagIds', 'isEnum', 'enumValues'), folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => (VARIABLE_TYPES.includes(item.variableType) ? undefined : failAt(f, `${P}.variableType`, " must be 'string', 'number', or 'boolean'")),
      () => tags(item, P, f, o),
      () => validateEnumFields({ data: item, variableType: item.variableType, path: P, errorFactory: f }),
      () => (VARIABLE_SCOPES.includes(item.scope) ? undefined : failAt(f, `${P}.scope`, " must be 'context', 'device', or 'account'")),
      () => validateTypedValue({ value: item.default, variableType: item.variableType, path: `${P}.default`, errorFactory: f }),
      () => validateTypedValue({ value: item.value, variableType: item.variableType, path: `${P}.value`, errorFactory: f }),
    ),
  },
  layout: {
    type: 'layout',
    keys: keys('layoutType', 'elements', 'tagIds', 'layoutSchemaVersion', 'isFragment', 'thumbnailFileId', 'preview'),
    folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => optionalString(item, 'thumbnailFileId', P, f),
      () => validatePreviewObject({ value: item.preview, path: `${P}.preview`, errorFactory: f }),
      () => tags(item, P, f, o),
      () => (LAYOUT_TYPES.includes(item.layoutType) ? undefined : failAt(f, `${P}.layoutType`, ` must be ${LAYOUT_TYPE_TEXT}${o.layoutTypeSuffix ?? ''}`)),
      () => (hasOwn(item, 'layoutSchemaVersion') && item.layoutSchemaVersion !== CURRENT_LAYOUT_SCHEMA_VERSION
        ? failAt(f, `${P}.layoutSchemaVersion`, ` must be ${CURRENT_LAYOUT_SCHEMA_VERSION} when provided`) : undefined),
      () => (hasOwn(item, 'isFragment') && typeof item.isFragment !== 'boolean' ? failAt(f, `${P}.isFragment`, ' must be a boolean when provided') : undefined),
      () => validateCollection({ value: item.elements, path: `${P}.elements`, spec: COLLECTION_SPECS.elements, errorFactory: f }),
    ),
  },
  control: {
    type: 'control', keys: keys('elements', 'tagIds', 'thumbnailFileId', 'preview', 'keyboard', 'keyup'), folderKeys: FOLDER_KEYS,
    own: (item, P, f, o) => first(
      () => optionalString(item, 'thumbnailFileId', P, f),
      () => validatePreviewObject({ value: item.preview, path: `${P}.preview`, errorFactory: f }),
      () => tags(item, P, f, o),
      () => validateCollection({ value: item.elements, path: `${P}.elements`, spec: COLLECTION_SPECS.elements, errorFactory: f }),
      () => validateKeyBindings({ value: item.keyboard, path: `${P}.keyboard`, errorFactory: f }),
      () => validateKeyBindings({ value: item.keyup, path: `${P}.keyup`, errorFactory: f }),
    ),
  },
};

/** Text style fields after the common steps (shared with the create check). */
export function validateTextStyleFields(item, P, f, o) {
  const optString = (k) => () => (hasOwn(item, k) && typeof item[k] !== 'string' ? failAt(f, `${P}.${k}`, ' must be a string when provided') : undefined);
  const optBool = (k) => () => (hasOwn(item, k) && typeof item[k] !== 'boolean' ? failAt(f, `${P}.${k}`, ' must be a boolean when provided') : undefined);
  const optFinite = (k) => () => finiteIfPresent(item, k, P, f, true);
  return first(
    () => tags(item, P, f, o),
    () => requiredString(item, 'fontId', P, f),
    () => requiredString(item, 'colorId', P, f),
    () => (isFiniteNumber(item.fontSize) ? undefined : failAt(f, `${P}.fontSize`, ' must be a finite number')),
    () => (isFiniteNumber(item.lineHeight) ? undefined : failAt(f, `${P}.lineHeight`, ' must be a finite number')),
    () => requiredString(item, 'fontWeight', P, f),
    optString('previewText'),
    optString('fontStyle'),
    optBool('breakWords'),
    () => (hasOwn(item, 'align') && !TEXT_ALIGNS.includes(item.align) ? failAt(f, `${P}.align`, " must be 'left', 'center', or 'right' when provided") : undefined),
    optBool('wordWrap'),
    optFinite('wordWrapWidth'),
    () => optionalString(item, 'strokeColorId', P, f),
    optFinite('strokeAlpha'),
    optFinite('strokeWidth'),
  );
}

// --- the record check of one item, common steps first ---

function idSteps(item, key, P, f) {
  if (!isNonEmptyString(item.id)) return failAt(f, `${P}.id`, ' must be a non-empty string');
  if (item.id !== key) return failAt(f, `${P}.id`, ` must match item key '${key}'`);
  return undefined;
}

function nameAndDescription(item, P, f) {
  if (!isNonBlankString(item.name)) return failAt(f, `${P}.name`, ' must be a non-empty string');
  if (hasOwn(item, 'description') && typeof item.description !== 'string') return failAt(f, `${P}.description`, ' must be a string when provided');
  return undefined;
}

/**
 * The record check of a resource-kind item (the kinds of ITEM_KINDS).
 * @param {string} kindName
 * @param {unknown} item
 * @param {string} key
 * @param {string} P
 * @param {Function} f
 * @param {object} [options]
 */
export function validateKindItem(kindName, item, key, P, f, options = DOCUMENT_OPTIONS) {
  const kind = ITEM_KINDS[kindName];
  if (!isPlainObject(item)) return failAt(f, `${P}`, ' must be an object');
  const isFolder = item.type === 'folder';
  if (!isFolder && item.type !== kind.type) return failAt(f, `${P}.type`, ` must be 'folder' or '${kind.type}'`);
  const bad = validateAllowedKeys({ value: item, allowedKeys: isFolder ? kind.folderKeys : kind.keys, path: P, errorFactory: f })
    ?? idSteps(item, key, P, f)
    ?? nameAndDescription(item, P, f);
  if (bad) return bad;
  return isFolder ? undefined : kind.own(item, P, f, options);
}

const SCENE_KEYS = new Set(['id', 'type', 'name', 'description', 'position', 'sections']);
const SCENE_FOLDER_KEYS = new Set(['id', 'type', 'name', 'description', 'position']);
const SECTION_KEYS = new Set(['id', 'name', 'lines']);
const LINE_KEYS = new Set(['id', 'actions']);
const TAG_KEYS = new Set(['id', 'type', 'name', 'color']);
const FILE_KEYS = new Set(['id', 'type', 'mimeType', 'size', 'sha256']);
const FILE_FOLDER_KEYS = new Set(['id', 'type', 'name']);

function validateScene(item, key, P, f, ctx, before) {
  if (!isPlainObject(item)) return failAt(f, `${P}`, ' must be an object');
  const isScene = item.type === 'scene';
  const bad = validateAllowedKeys({ value: item, allowedKeys: isScene ? SCENE_KEYS : SCENE_FOLDER_KEYS, path: P, errorFactory: f })
    ?? idSteps(item, key, P, f)
    ?? (isScene || item.type === 'folder' ? undefined : failAt(f, `${P}.type`, " must be 'scene' or 'folder'"))
    ?? nameAndDescription(item, P, f)
    ?? validateScenePosition({ value: item.position, path: `${P}.position`, errorFactory: f });
  if (bad) return bad;
  if (isScene && hasOwn(item, 'sections')) {
    const base = isPlainObject(before) ? before.sections : undefined;
    return validateCollection({ value: item.sections, path: `${P}.sections`, spec: COLLECTION_SPECS.sections, errorFactory: f, base });
  }
  return undefined;
}

function validateSection(item, key, P, f, ctx, before) {
  if (!isPlainObject(item)) return failAt(f, `${P}`, ' must be an object');
  const bad = validateAllowedKeys({ value: item, allowedKeys: SECTION_KEYS, path: P, errorFactory: f })
    ?? idSteps(item, key, P, f)
    ?? (isNonBlankString(item.name) ? undefined : failAt(f, `${P}.name`, ' must be a non-empty string'));
  if (bad) return bad;
  if (hasOwn(item, 'lines')) {
    const base = isPlainObject(before) ? before.lines : undefined;
    return validateCollection({ value: item.lines, path: `${P}.lines`, spec: COLLECTION_SPECS.lines, errorFactory: f, base });
  }
  return undefined;
}

function validateLine(item, key, P, f) {
  if (!isPlainObject(item)) return failAt(f, `${P}`, ' must be an object');
  return validateAllowedKeys({ value: item, allowedKeys: LINE_KEYS, path: P, errorFactory: f })
    ?? idSteps(item, key, P, f)
    ?? (isPlainObject(item.actions) ? undefined : failAt(f, `${P}.actions`, ' must be an object'));
}

function validateTag(item, key, P, f, ctx) {
  if (!isPlainObject(item)) return failAt(f, `${P}`, ' must be an object');
  if (item.type !== 'tag') return failAt(f, `${P}.type`, " must be 'tag'");
  const bad = validateAllowedKeys({ value: item, allowedKeys: TAG_KEYS, path: P, errorFactory: f })
    ?? idSteps(item, key, P, f)
    ?? nameAndDescription(item, P, f)
    ?? (hasOwn(item, 'color') && !isHexColor(item.color) ? failAt(f, `${P}.color`, ' must be a hex color when provided') : undefined);
  if (bad) return bad;
  const normalized = item.name.trim().toLowerCase();
  if (ctx.names.has(normalized)) return failAt(f, `${P}.name`, ' must be unique within its tag scope');
  ctx.names.add(normalized);
  return undefined;
}

function validateFileRecord(item, key, P, f) {
  if (!isPlainObject(item)) return failAt(f, `${P}`, ' must be an object');
  if (hasOwn(item, 'type') && !isNonEmptyString(item.type)) return failAt(f, `${P}.type`, ' must be a non-empty string when provided');
  const isFolder = item.type === 'folder';
  const bad = validateAllowedKeys({ value: item, allowedKeys: isFolder ? FILE_FOLDER_KEYS : FILE_KEYS, path: P, errorFactory: f })
    ?? idSteps(item, key, P, f);
  if (bad) return bad;
  if (isFolder) return isNonBlankString(item.name) ? undefined : failAt(f, `${P}.name`, ' must be a non-empty string');
  if (!isNonEmptyString(item.mimeType)) return failAt(f, `${P}.mimeType`, ' must be a non-empty string');
  if (!isFiniteNumber(item.size)) return failAt(f, `${P}.size`, ' must be a finite number');
  if (!isNonEmptyString(item.sha256)) return failAt(f, `${P}.sha256`, ' must be a non-empty string');
  return undefined;
}

const kindValidator = (name) => (item, key, P, f) => validateKindItem(name, item, key, P, f);

/**
 * Collection specs: item validator, nesting rule and folder label.
 * `validateItem(item, key, P, errorFactory, ctx)`; `nesting` one of
 * "folder", "element", "section", "line", "tag"; `newContext()` per collection.
 */
export const COLLECTION_SPECS = {
  scenes: { validateItem: validateScene, nesting: 'folder', label: 'folder scene' },
  files: { validateItem: validateFileRecord, nesting: 'folder', label: 'folder item' },
  images: { validateItem: kindValidator('image'), nesting: 'folder', label: 'folder image item' },
  spritesheets: { validateItem: kindValidator('spritesheet'), nesting: 'folder', label: 'folder spritesheet item' },
  sounds: { validateItem: kindValidator('sound'), nesting: 'folder', label: 'folder sound item' },
  videos: { validateItem: kindValidator('video'), nesting: 'folder', label: 'folder video item' },
  animations: { validateItem: kindValidator('animation'), nesting: 'folder', label: 'folder animation item' },
  particles: { validateItem: kindValidator('particle'), nesting: 'folder', label: 'folder item' },
  characters: { validateItem: kindValidator('character'), nesting: 'folder', label: 'folder item' },
  fonts: { validateItem: kindValidator('font'), nesting: 'folder', label: 'folder font item' },
  transforms: { validateItem: kindValidator('transform'), nesting: 'folder', label: 'folder item' },
  colors: { validateItem: kindValidator('color'), nesting: 'folder', label: 'folder color item' },
  textStyles: { validateItem: kindValidator('textStyle'), nesting: 'folder', label: 'folder item' },
  variables: { validateItem: kindValidator('variable'), nesting: 'folder', label: 'folder item' },
  layouts: { validateItem: kindValidator('layout'), nesting: 'folder', label: 'folder layout item' },
  controls: { validateItem: kindValidator('control'), nesting: 'folder', label: 'folder control item' },
  sprites: { validateItem: kindValidator('sprite'), nesting: 'folder', label: 'folder sprite item' },
  sections: { validateItem: validateSection, nesting: 'section' },
  lines: { validateItem: validateLine, nesting: 'line' },
  tags: { validateItem: validateTag, nesting: 'tag', newContext: () => ({ names: new Set() }) },
  elements: {
    validateItem: (item, key, P, f) => validateElement({ value: item, path: P, errorFactory: f, withId: true })
      ?? (isPlainObject(item) ? idSteps(item, key, P, f) : undefined),
    nesting: 'element',
  },
};
