// The layout element catalogue: the template of every create type, the family
// of every element type, its capability flags, editor panels, preview data,
// immediate-persist fields and per-family field rules.
import { deepFreeze } from '../../values/values.js';
import { scaleItemToResolution, DEFAULT_PROJECT_RESOLUTION } from './resolution.js';
import { cloneJson, isPlainObject, itemsOf } from './plainValues.js';
import { switchSliderDirection } from './sliderDirection.js';

export const DEFAULT_TRANSFORM_VALUES = Object.freeze({ x: 0, y: 0, anchorX: 0, anchorY: 0, scaleX: 1, scaleY: 1, rotation: 0 });


const textBlock = (wordWrapWidth, align = 'left') => ({ text: 'text', textStyle: { wordWrapWidth, align } });
const withTransform = (fields) => ({ ...DEFAULT_TRANSFORM_VALUES, ...fields });
const slider = (width, height, direction) => withTransform({ type: 'slider', name: 'Slider', width, height, direction, min: 0, max: 100, step: 1, initialValue: 0 });

/** Create type → element template (authored for 1920 × 1080). */
export const ELEMENT_TEMPLATES = deepFreeze({
  container: withTransform({ type: 'container', name: 'Container', direction: 'absolute', gapX: 0, gapY: 0 }),
  sprite: withTransform({ type: 'sprite', name: 'Sprite', aspectRatioLock: 1, width: 0, height: 0 }),
  particle: withTransform({ type: 'particle', name: 'Particle', width: 0, height: 0 }),
  'spritesheet-animation': withTransform({ type: 'spritesheet-animation', name: 'Spritesheet Animation', width: 0, height: 0 }),
  text: withTransform({ type: 'text', name: 'Text', text: 'text', textStyle: { align: 'left' } }),
  slider: slider(400, 20, 'horizontal'),
  'slider-horizontal': slider(400, 20, 'horizontal'),
  'slider-vertical': slider(20, 400, 'vertical'),
  'fragment-ref': withTransform({ type: 'fragment-ref', name: 'Fragment' }),
  'text-dialogue-content': withTransform({ type: 'text-revealing-ref-dialogue-content', name: 'Text (Dialogue Content)', ...textBlock(300) }),
  'text-character-name': withTransform({ type: 'text-ref-character-name', name: 'Text (Character Name)', ...textBlock(300) }),
  'container-dialogue-line': withTransform({ type: 'container-ref-dialogue-line', name: 'Container (Dialogue Line)', direction: 'absolute', width: 1640, height: 120 }),
  'text-dialogue-line-character-name': withTransform({ type: 'text-ref-dialogue-line-character-name', name: 'Text (Line Character Name)', $when: 'line.characterName', width: 280, height: 40, ...textBlock(300) }),
  'text-dialogue-line-content': withTransform({ type: 'text-revealing', name: 'Text (Line Content)', x: 0, y: 44, width: 1640, height: 72, ...textBlock(300), text: '${line.content[0].text}' }),
  'container-history-line': withTransform({ type: 'container-ref-history-line', name: 'Container (History Item)', width: 920, gapX: 5, gapY: 5, direction: 'vertical' }),
  'text-history-line-character-name': withTransform({ type: 'text-ref-history-line-character-name', name: 'Text (History Character Name)', $when: 'item.characterName', width: 920, height: 40, ...textBlock(300) }),
  'text-history-line-content': withTransform({ type: 'text-ref-history-line-content', name: 'Text (History Line Content)', width: 920, height: 72, ...textBlock(300) }),
  'container-choice-item': withTransform({ type: 'container-ref-choice-item', name: 'Container (Choice Item)', direction: 'absolute' }),
  'container-save-load-slot': withTransform({ type: 'container-ref-save-load-slot', name: 'Container (Save/Load Slot)', direction: 'absolute', paginationMode: 'continuous', paginationSize: 3 }),
  'container-confirm-dialog-ok': withTransform({ type: 'container-ref-confirm-dialog-ok', name: 'Container (Confirm OK)', direction: 'absolute', width: 160, height: 64 }),
  'container-confirm-dialog-cancel': withTransform({ type: 'container-ref-confirm-dialog-cancel', name: 'Container (Confirm Cancel)', direction: 'absolute', width: 160, height: 64 }),
  'sprite-save-load-slot-image': withTransform({ type: 'sprite-ref-save-load-slot-image', name: 'Sprite (Save Image)', aspectRatioLock: 320 / 180, width: 320, height: 180 }),
  'text-save-load-slot-date': withTransform({ type: 'text-ref-save-load-slot-date', name: 'Text (Save Date)', y: 192, ...textBlock(320) }),
  'text-choice-item-content': withTransform({ type: 'text-ref-choice-item-content', name: 'Text (Choice Item Content)', x: 960, y: 24, anchorX: 0.5, ...textBlock(300, 'center') }),
  rect: { type: 'rect', name: 'Rect', x: 0, y: 0, width: 100, height: 100 },
});

// Create types whose templates are authored for 1920 × 1080 and follow the project's size.
const SCALED_CREATE_TYPES = new Set([
  'container-dialogue-line', 'text-dialogue-line-character-name', 'text-dialogue-line-content', 'container-history-line',
  'text-history-line-character-name', 'text-history-line-content', 'sprite-save-load-slot-image', 'text-save-load-slot-date',
  'text-choice-item-content',
]);

export const CONTAINER_REF_TYPES = Object.freeze([
  'container-ref-choice-item', 'container-ref-save-load-slot', 'container-ref-dialogue-line', 'container-ref-history-line',
  'container-ref-confirm-dialog-ok', 'container-ref-confirm-dialog-cancel',
]);
const TEXT_REF_TYPES = Object.freeze([
  'text-ref-character-name', 'text-revealing-ref-dialogue-content', 'text-ref-choice-item-content', 'text-ref-save-load-slot-date',
  'text-ref-dialogue-line-character-name', 'text-ref-dialogue-line-content', 'text-ref-history-line-character-name', 'text-ref-history-line-content',
]);
export const TEXT_ELEMENT_TYPES = Object.freeze(['text', 'text-revealing', ...TEXT_REF_TYPES]);

const FAMILY_BY_TYPE = Object.freeze({
  container: 'container',
  ...Object.fromEntries(CONTAINER_REF_TYPES.map((t) => [t, 'container'])),
  'fragment-ref': 'fragment',
  sprite: 'sprite',
  'sprite-ref-save-load-slot-image': 'sprite',
  particle: 'particle',
  'spritesheet-animation': 'spritesheetAnimation',
  ...Object.fromEntries(TEXT_ELEMENT_TYPES.map((t) => [t, 'text'])),
  slider: 'slider',
  rect: 'rect',
});

/** The family of an element type ("container", "text", …), undefined for folders and unknown types. */
export function getElementFamily(type) {
  return typeof type === 'string' && Object.hasOwn(FAMILY_BY_TYPE, type) ? FAMILY_BY_TYPE[type] : undefined;
}

export const BASE_CAPABILITIES = Object.freeze({
  supportsSize: true, supportsHeight: true, supportsAnchor: false, supportsDirection: false, supportsScroll: false,
  supportsChildInteractionInheritance: false, supportsTextEditing: false, supportsTextRevealEffect: false,
  supportsTextStyles: false, supportsSoundSelection: false, supportsTextAlignment: false, supportsActions: false,
  supportsSpriteImages: false, supportsSpriteBlur: false, supportsSpritesheetAnimation: false,
  supportsParticleSelection: false, supportsSliderImages: false, supportsSliderValues: false,
});

const FAMILY_CAPABILITIES = {
  container: { supportsSize: false, supportsAnchor: true, supportsDirection: true, supportsScroll: true, supportsChildInteractionInheritance: true, supportsActions: true },
  fragment: { supportsSize: false, supportsHeight: false, supportsAnchor: true },
  sprite: { supportsAnchor: true, supportsSpriteImages: true, supportsActions: true },
  particle: { supportsAnchor: true, supportsParticleSelection: true, supportsActions: true },
  spritesheetAnimation: { supportsAnchor: true, supportsSpritesheetAnimation: true, supportsActions: true },
  text: { supportsHeight: false, supportsAnchor: true, supportsTextStyles: true, supportsSoundSelection: true, supportsTextAlignment: true },
  slider: { supportsSliderImages: true, supportsSliderValues: true, supportsActions: true },
  rect: { supportsActions: true },
};

const TYPE_CAPABILITIES = {
  sprite: { supportsSpriteBlur: true },
  text: { supportsTextEditing: true, supportsActions: true },
  'text-revealing': { supportsTextEditing: true, supportsTextRevealEffect: true, supportsActions: true },
  'text-revealing-ref-dialogue-content': { supportsTextRevealEffect: true, supportsTextAlignment: false },
};

const BASE_PANELS = Object.freeze(['layout', 'appearance', 'visibility']);
const EXTRA_PANELS = {
  container: ['actions', 'childInteraction', 'scroll'],
  'container-ref-choice-item': ['actions', 'childInteraction'],
  'container-ref-dialogue-line': ['actions', 'childInteraction'],
  'container-ref-history-line': ['actions', 'childInteraction'],
  'container-ref-save-load-slot': ['actions', 'pagination', 'childInteraction'],
  'container-ref-confirm-dialog-ok': ['actions'],
  'container-ref-confirm-dialog-cancel': ['actions'],
  sprite: ['images', 'actions'],
  'sprite-ref-save-load-slot-image': ['images'],
  particle: ['particle', 'actions'],
  'spritesheet-animation': ['spritesheet', 'actions'],
  text: ['text', 'textStyles', 'actions'],
  'text-revealing': ['text', 'textStyles', 'revealEffect', 'actions'],
  'text-revealing-ref-dialogue-content': ['text', 'textStyles', 'revealEffect'],
  ...Object.fromEntries(TEXT_REF_TYPES.filter((t) => t !== 'text-revealing-ref-dialogue-content').map((t) => [t, ['textStyles']])),
  slider: ['slider', 'actions'],
  rect: ['actions'],
  'fragment-ref': ['fragmentRef'],
};

const PREVIEW_DEPENDENCIES = {
  'fragment-ref': 'fragments',
  'container-ref-choice-item': 'choice',
  'text-ref-choice-item-content': 'choice',
  'container-ref-save-load-slot': 'saveLoad',
  'sprite-ref-save-load-slot-image': 'saveLoad',
  'text-ref-save-load-slot-date': 'saveLoad',
  'text-revealing': 'dialogue',
  'text-revealing-ref-dialogue-content': 'dialogue',
  'text-ref-character-name': 'dialogue',
  'container-ref-dialogue-line': 'dialogue',
  'text-ref-dialogue-line-character-name': 'dialogue',
  'text-ref-dialogue-line-content': 'dialogue',
  'container-ref-history-line': 'historyDialogue',
  'text-ref-history-line-character-name': 'historyDialogue',
  'text-ref-history-line-content': 'historyDialogue',
  'container-ref-confirm-dialog-ok': 'confirmDialog',
  'container-ref-confirm-dialog-cancel': 'confirmDialog',
};

const DEFAULT_IMMEDIATE_FIELDS = Object.freeze(['click', 'click.', 'rightClick', 'rightClick.', 'scrollUp', 'scrollUp.', 'scrollDown', 'scrollDown.', 'change', 'change.']);
const EXTRA_IMMEDIATE_FIELDS = {
  sprite: ['conditionalOverrides'],
  'sprite-ref-save-load-slot-image': ['conditionalOverrides'],
  ...Object.fromEntries(TEXT_ELEMENT_TYPES.map((t) => [t, ['conditionalOverrides']])),
  'container-ref-save-load-slot': ['paginationMode', 'paginationSize'],
};

/** True when a field path is saved at once (entries ending in "." match prefixes). */
export function isImmediatePersistField(fields, path) {
  return fields.some((entry) => (entry.endsWith('.') ? path.startsWith(entry) : path === entry));
}

const isCleared = (value) => value === null || value === '';
const clearing = (removed, defaults = {}) => (field, value) => {
  if (!isCleared(value)) return value;
  if (Object.hasOwn(defaults, field)) return defaults[field];
  return removed.includes(field) ? undefined : value;
};

/** Sprite sizing: a zero size is taken from the image, then the ratio is locked. */
function finalizeSpriteChange({ element, images }) {
  if (!isPlainObject(element) || (element.width !== 0 && element.height !== 0)) return element;
  const items = itemsOf(images);
  const image = typeof element.imageId === 'string' && Object.hasOwn(items, element.imageId) ? items[element.imageId] : undefined;
  const next = { ...element };
  for (const key of ['width', 'height']) {
    if (next[key] === 0 && Number.isFinite(image?.[key])) next[key] = image[key];
  }
  if (next.width > 0 && next.height > 0) next.aspectRatioLock = next.width / next.height;
  return next;
}

/**
 * Field rules per family. `normalizeFieldValue(field, value)` gives the value
 * to store, undefined meaning "remove the field"; `finalizeFieldChange` runs
 * after any edit; `applyFieldChange` replaces the plain assignment.
 */
const FAMILY_RULES = deepFreeze({
  container: { normalizeFieldValue: clearing(['direction'], { paginationMode: 'continuous' }) },
  fragment: { normalizeFieldValue: clearing(['fragmentLayoutId']) },
  sprite: { finalizeFieldChange: finalizeSpriteChange },
  particle: { normalizeFieldValue: clearing(['particleId']) },
  spritesheetAnimation: { normalizeFieldValue: clearing(['resourceId', 'animationName']) },
  slider: {
    normalizeFieldValue: clearing(['direction']),
    applyFieldChange: (change) => (change.field === 'direction' ? switchSliderDirection(change) : undefined),
  },
});

/**
 * Everything the editors need to know about one element type.
 * @param {string} type
 */
export function getElementTypeDefinition(type) {
  const family = getElementFamily(type);
  const own = typeof type === 'string' && Object.hasOwn(TYPE_CAPABILITIES, type) ? TYPE_CAPABILITIES[type] : {};
  const capabilities = { ...BASE_CAPABILITIES, ...(family ? FAMILY_CAPABILITIES[family] : {}), ...own };
  const has = (table) => typeof type === 'string' && Object.hasOwn(table, type);
  const dependency = has(PREVIEW_DEPENDENCIES) ? PREVIEW_DEPENDENCIES[type] : undefined;
  return {
    type,
    capabilities,
    typeRules: family && Object.hasOwn(FAMILY_RULES, family) ? FAMILY_RULES[family] : {},
    panelFeatures: [...BASE_PANELS, ...(has(EXTRA_PANELS) ? EXTRA_PANELS[type] : [])],
    previewDependencies: dependency ? { [dependency]: true } : {},
    immediatePersistFields: [...DEFAULT_IMMEDIATE_FIELDS, ...(has(EXTRA_IMMEDIATE_FIELDS) ? EXTRA_IMMEDIATE_FIELDS[type] : [])],
    isContainer: family === 'container',
    isText: family === 'text',
  };
}

/**
 * A new element for a create type, built for the project's resolution.
 * @param {string} createType
 * @param {{projectResolution?: {width: number, height: number}}} [options]
 */
export function createElementFromCreateType(createType, { projectResolution = DEFAULT_PROJECT_RESOLUTION } = {}) {
  const known = typeof createType === 'string' && Object.hasOwn(ELEMENT_TEMPLATES, createType);
  const source = known ? ELEMENT_TEMPLATES[createType] : {};
  const template = known && SCALED_CREATE_TYPES.has(createType)
    ? scaleItemToResolution(source, projectResolution, { sourceResolution: DEFAULT_PROJECT_RESOLUTION })
    : cloneJson(source);
  return { createType, template, itemType: template.type, ...getElementTypeDefinition(template.type) };
}

/** Width handles: the type has a size, and a text has a width set. */
export function supportsHorizontalResize(element) {
  const definition = getElementTypeDefinition(element?.type);
  if (!definition.capabilities.supportsSize) return false;
  return definition.isText ? element.width !== undefined : true;
}

/** Height handles: the type has a size and a height. */
export function supportsVerticalResize(element) {
  const { capabilities } = getElementTypeDefinition(element?.type);
  return capabilities.supportsSize && capabilities.supportsHeight;
}

/** "left", "right" when horizontal, then "top", "bottom" when vertical. */
export function getResizeHandles(element) {
  return [
    ...(supportsHorizontalResize(element) ? ['left', 'right'] : []),
    ...(supportsVerticalResize(element) ? ['top', 'bottom'] : []),
  ];
}

export const canResizeElementWidth = supportsHorizontalResize;
export const canResizeElementHeight = supportsVerticalResize;
export const getResizableEdges = getResizeHandles;
