// The layout element check: the shape of one element record of a layout's or
// control's `elements`, in the document form (with `id`) or as command data
// (without `id`, optionally partial), and the condition targets that
// conditional overrides may name.

import { isFiniteNumber, isNonEmptyString, isPlainObject } from '../copy.js';
import { BLUR_KERNEL_SIZES, LAYOUT_ELEMENT_TYPES, REVEAL_EFFECTS, RUNTIME_CONDITION_IDS, TEXT_ALIGNS } from '../document.js';
import { failAt, failWith } from '../validation.js';
import { validateAllowedKeys } from './blocks.js';

const hasOwn = Object.hasOwn;
const ELEMENT_TYPES = new Set(LAYOUT_ELEMENT_TYPES);

const ELEMENT_FIELDS = [
  'type', 'name',
  'x', 'y', 'width', 'height', 'anchorX', 'anchorY', 'scaleX', 'scaleY', 'rotation', 'aspectRatioLock', 'opacity',
  'fill', 'border', 'blur',
  'text', 'textStyle', 'textStyleId', 'hoverTextStyleId', 'clickTextStyleId', 'displaySpeed', 'revealEffect',
  'imageId', 'hoverImageId', 'clickImageId', 'hoverSoundId', 'clickSoundId',
  'thumbImageId', 'barImageId', 'hoverThumbImageId', 'hoverBarImageId', 'min', 'max', 'step', 'initialValue', 'variableId', 'change',
  'resourceId', 'animationName', 'particleId', 'fragmentLayoutId',
  'direction', 'gapX', 'gapY', 'containerType', 'scroll', 'anchorToBottom', 'paginationMode', 'paginationVariableId', 'paginationSize',
  'hover', 'click', 'rightClick', 'scrollUp', 'scrollDown',
  '$when', 'conditionalOverrides',
];
const DATA_KEYS = new Set(ELEMENT_FIELDS);
const DOCUMENT_KEYS = new Set(['id', ...ELEMENT_FIELDS]);

const NUMBER_FIELDS = [
  'x', 'y', 'width', 'height', 'anchorX', 'anchorY', 'scaleX', 'scaleY', 'rotation', 'displaySpeed',
  'gapX', 'gapY', 'min', 'max', 'step', 'paginationSize', 'opacity',
];
const STRING_FIELDS = [
  'text', 'resourceId', 'animationName', 'particleId', 'imageId', 'hoverImageId', 'clickImageId', 'hoverSoundId',
  'clickSoundId', 'textStyleId', 'hoverTextStyleId', 'clickTextStyleId', 'containerType', 'variableId',
  'fragmentLayoutId', 'paginationMode', 'paginationVariableId', 'revealEffect', 'thumbImageId', 'barImageId',
  'hoverThumbImageId', 'hoverBarImageId', '$when',
];
const INTERACTION_FIELDS = ['hover', 'click', 'rightClick', 'scrollUp', 'scrollDown'];
const BLUR_KEYS = new Set(['x', 'y', 'quality', 'kernelSize', 'repeatEdgePixels']);
const KERNELS = new Set(BLUR_KERNEL_SIZES);
const BORDER_KEYS = new Set(['color', 'alpha', 'width']);
const INLINE_STYLE_KEYS = new Set(['align', 'wordWrapWidth']);
const OVERRIDE_KEYS = new Set(['when', 'set']);
const WHEN_KEYS = new Set(['target', 'op', 'value']);
/** Id fields a conditional override may set, with the collection they name. */
export const OVERRIDE_ID_FIELDS = Object.freeze({
  textStyleId: 'textStyles', hoverTextStyleId: 'textStyles', clickTextStyleId: 'textStyles',
  imageId: 'images', hoverImageId: 'images', clickImageId: 'images',
  hoverSoundId: 'sounds', clickSoundId: 'sounds',
});
const SET_KEYS = new Set([...Object.keys(OVERRIDE_ID_FIELDS), 'opacity', 'anchorX', 'anchorY', 'visible', 'textStyle']);
const ALIGNS = new Set(TEXT_ALIGNS);
const EFFECTS = new Set(REVEAL_EFFECTS);
const RUNTIME_IDS = new Set(RUNTIME_CONDITION_IDS);
const IDENTIFIER = /^[A-Za-z_$][A-Za-z0-9_$]*$/;

/**
 * Reads a condition target. Returns {variableId} for a variable target,
 * {variableId: undefined} for another supported target, undefined when unsupported.
 * @param {unknown} target
 */
export function parseConditionTarget(target) {
  if (typeof target !== 'string') return undefined;
  if (target === 'item.savedAt' || target === 'dialogue.characterId') return { variableId: undefined };
  if (target.startsWith('runtime.')) return RUNTIME_IDS.has(target.slice(8)) ? { variableId: undefined } : undefined;
  if (target.startsWith('variables.')) {
    const id = target.slice(10);
    return IDENTIFIER.test(id) ? { variableId: id } : undefined;
  }
  if (target.startsWith('variables[') && target.endsWith(']')) {
    const inner = target.slice(10, -1);
    if (inner.length >= 3 && inner.startsWith("'") && inner.endsWith("'")) {
      const key = inner.slice(1, -1);
      return key.includes("'") ? undefined : { variableId: key };
    }
    if (inner.startsWith('"')) {
      try {
        const key = JSON.parse(inner);
        return typeof key === 'string' && key.length > 0 ? { variableId: key } : undefined;
      } catch {
        return undefined;
      }
    }
  }
  return undefined;
}

function validateInlineTextStyle(value, path, errorFactory) {
  const bad = validateAllowedKeys({ value, allowedKeys: INLINE_STYLE_KEYS, path, errorFactory });
  if (bad) return bad;
  if (hasOwn(value, 'align') && !ALIGNS.has(value.align)) return failAt(errorFactory, `${path}.align`, " must be 'left', 'center', or 'right' when provided");
  if (hasOwn(value, 'wordWrapWidth') && !isFiniteNumber(value.wordWrapWidth)) return failAt(errorFactory, `${path}.wordWrapWidth`, ' must be a finite number when provided');
  return undefined;
}

const inUnit = (v) => isFiniteNumber(v) && v >= 0 && v <= 1;

function validateOverrides(list, E, errorFactory) {
  if (!Array.isArray(list)) return failAt(errorFactory, `${E}.conditionalOverrides`, ' must be an array when provided');
  for (let i = 0; i < list.length; i += 1) {
    const O = `${E}.conditionalOverrides.${i}`;
    const entry = list[i];
    if (!isPlainObject(entry)) return failAt(errorFactory, `${O}`, ' must be an object');
    let bad = validateAllowedKeys({ value: entry, allowedKeys: OVERRIDE_KEYS, path: O, errorFactory });
    if (bad) return bad;
    const when = entry.when;
    if (!isPlainObject(when)) return failAt(errorFactory, `${O}.when`, ' must be an object');
    bad = validateAllowedKeys({ value: when, allowedKeys: WHEN_KEYS, path: `${O}.when`, errorFactory });
    if (bad) return bad;
    if (!isNonEmptyString(when.target)) return failAt(errorFactory, `${O}.when.target`, ' must be a non-empty string');
    if (parseConditionTarget(when.target) === undefined) return failAt(errorFactory, `${O}.when.target`, ' must be a supported layout condition target');
    const v = when.value;
    if (!(typeof v === 'string' || typeof v === 'boolean' || isFiniteNumber(v))) return failAt(errorFactory, `${O}.when.value`, ' must be a string, boolean, or finite number');
    if (when.op !== 'eq') return failAt(errorFactory, `${O}.when.op`, ' must be "eq"');
    const set = entry.set;
    if (!isPlainObject(set)) return failAt(errorFactory, `${O}.set`, ' must be an object');
    bad = validateAllowedKeys({ value: set, allowedKeys: SET_KEYS, path: `${O}.set`, errorFactory });
    if (bad) return bad;
    for (const field of Object.keys(OVERRIDE_ID_FIELDS)) {
      if (hasOwn(set, field) && !isNonEmptyString(set[field])) return failAt(errorFactory, `${O}.set.${field}`, ' must be a non-empty string when provided');
    }
    if (hasOwn(set, 'opacity') && !inUnit(set.opacity)) return failAt(errorFactory, `${O}.set.opacity`, ' must be a finite number between 0 and 1 when provided');
    for (const field of ['anchorX', 'anchorY']) {
      if (hasOwn(set, field) && !isFiniteNumber(set[field])) return failAt(errorFactory, `${O}.set.${field}`, ' must be a finite number when provided');
    }
    if (hasOwn(set, 'visible') && typeof set.visible !== 'boolean') return failAt(errorFactory, `${O}.set.visible`, ' must be a boolean when provided');
    if (hasOwn(set, 'textStyle')) {
      if (!isPlainObject(set.textStyle)) return failAt(errorFactory, `${O}.set.textStyle`, ' must be an object when provided');
      bad = validateInlineTextStyle(set.textStyle, `${O}.set.textStyle`, errorFactory);
      if (bad) return bad;
    }
  }
  return undefined;
}

/**
 * One element record (E = its path).
 * @param {{value: unknown, path: string, errorFactory: Function, allowPartial?: boolean, withId?: boolean}} args
 */
export function validateElement({ value, path: E, errorFactory, allowPartial = false, withId = false }) {
  let bad = validateAllowedKeys({ value, allowedKeys: withId ? DOCUMENT_KEYS : DATA_KEYS, path: E, errorFactory });
  if (bad) return bad;
  const has = (k) => hasOwn(value, k);
  if ((!allowPartial || has('type')) && !ELEMENT_TYPES.has(value.type)) return failAt(errorFactory, `${E}.type`, ' must be a supported layout element type');
  if ((!allowPartial || has('name')) && !(typeof value.name === 'string' && value.name.trim() !== '')) return failAt(errorFactory, `${E}.name`, ' must be a non-empty string');
  for (const field of NUMBER_FIELDS) {
    if (has(field) && !isFiniteNumber(value[field])) return failAt(errorFactory, `${E}.${field}`, ' must be a finite number when provided');
  }
  if (has('aspectRatioLock') && !(isFiniteNumber(value.aspectRatioLock) && value.aspectRatioLock > 0)) return failAt(errorFactory, `${E}.aspectRatioLock`, ' must be a finite number greater than 0 when provided');
  if (has('initialValue') && !(isFiniteNumber(value.initialValue) || typeof value.initialValue === 'string')) return failAt(errorFactory, `${E}.initialValue`, ' must be a finite number or string when provided');
  if (has('opacity') && !inUnit(value.opacity)) return failAt(errorFactory, `${E}.opacity`, ' must be a finite number between 0 and 1 when provided');
  if (has('blur')) {
    const B = `${E}.blur`;
    const blur = value.blur;
    if (!isPlainObject(blur)) return failAt(errorFactory, `${B}`, ' must be an object when provided');
    bad = validateAllowedKeys({ value: blur, allowedKeys: BLUR_KEYS, path: B, errorFactory });
    if (bad) return bad;
    for (const field of ['x', 'y', 'quality']) {
      if (hasOwn(blur, field) && !isFiniteNumber(blur[field])) return failAt(errorFactory, `${B}.${field}`, ' must be a finite number when provided');
    }
    if (hasOwn(blur, 'kernelSize') && !KERNELS.has(blur.kernelSize)) return failAt(errorFactory, `${B}.kernelSize`, ` must be one of ${BLUR_KERNEL_SIZES.join(', ')} when provided`);
    if (hasOwn(blur, 'repeatEdgePixels') && typeof blur.repeatEdgePixels !== 'boolean') return failAt(errorFactory, `${B}.repeatEdgePixels`, ' must be a boolean when provided');
    if (ELEMENT_TYPES.has(value.type) && value.type !== 'sprite') return failAt(errorFactory, `${E}.blur`, ' can only be provided for sprite elements');
  }
  for (const field of STRING_FIELDS) {
    if (has(field) && typeof value[field] !== 'string') return failAt(errorFactory, `${E}.${field}`, ' must be a string when provided');
  }
  if (value.type === 'spritesheet-animation' && (!allowPartial || has('resourceId')) && !isNonEmptyString(value.resourceId)) return failAt(errorFactory, `${E}.resourceId`, ' must be a non-empty string');
  if (value.type === 'spritesheet-animation' && (!allowPartial || has('animationName')) && !isNonEmptyString(value.animationName)) return failAt(errorFactory, `${E}.animationName`, ' must be a non-empty string');
  if (value.type === 'particle' && (!allowPartial || has('particleId')) && !isNonEmptyString(value.particleId)) return failAt(errorFactory, `${E}.particleId`, ' must be a non-empty string');
  if (has('conditionalOverrides')) {
    bad = validateOverrides(value.conditionalOverrides, E, errorFactory);
    if (bad) return bad;
  }
  if (has('fill') && typeof value.fill !== 'string') return failAt(errorFactory, `${E}.fill`, ' must be a string when provided');
  if (has('revealEffect') && !EFFECTS.has(value.revealEffect)) return failAt(errorFactory, `${E}.revealEffect`, ` must be one of ${REVEAL_EFFECTS.join(', ')} when provided`);
  if (has('direction') && !['absolute', 'horizontal', 'vertical'].includes(value.direction)) return failAt(errorFactory, `${E}.direction`, " must be 'absolute', 'horizontal' or 'vertical' when provided");
  if (has('paginationMode') && value.paginationMode !== 'continuous' && value.paginationMode !== 'paginated') return failAt(errorFactory, `${E}.paginationMode`, " must be 'continuous' or 'paginated' when provided");
  if (has('scroll') && typeof value.scroll !== 'boolean') return failAt(errorFactory, `${E}.scroll`, ' must be a boolean when provided');
  for (const field of INTERACTION_FIELDS) {
    if (!has(field)) continue;
    const v = value[field];
    if (!isPlainObject(v)) return failAt(errorFactory, `${E}.${field}`, ' must be an object when provided');
    if (hasOwn(v, 'inheritToChildren') && typeof v.inheritToChildren !== 'boolean') return failAt(errorFactory, `${E}.${field}.inheritToChildren`, ' must be a boolean when provided');
  }
  if (has('anchorToBottom') && typeof value.anchorToBottom !== 'boolean') return failAt(errorFactory, `${E}.anchorToBottom`, ' must be a boolean when provided');
  if (has('textStyle')) {
    bad = validateInlineTextStyle(value.textStyle, `${E}.textStyle`, errorFactory);
    if (bad) return bad;
  }
  if (has('border')) {
    const border = value.border;
    const B = `${E}.border`;
    if (!isPlainObject(border)) return failAt(errorFactory, `${B}`, ' must be an object when provided');
    bad = validateAllowedKeys({ value: border, allowedKeys: BORDER_KEYS, path: B, errorFactory });
    if (bad) return bad;
    if (hasOwn(border, 'color') && typeof border.color !== 'string') return failAt(errorFactory, `${B}.color`, ' must be a string when provided');
    if (hasOwn(border, 'alpha') && !inUnit(border.alpha)) return failAt(errorFactory, `${B}.alpha`, ' must be a finite number between 0 and 1 when provided');
    if (hasOwn(border, 'width') && !(isFiniteNumber(border.width) && border.width >= 0)) return failAt(errorFactory, `${B}.width`, ' must be a finite number greater than or equal to 0 when provided');
  }
  if (has('change') && !isPlainObject(value.change)) return failAt(errorFactory, `${E}.change`, ' must be an object when provided');
  return undefined;
}
