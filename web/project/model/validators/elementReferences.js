// Reference checks of one layout or control element against the document:
// spritesheets and clips, particles, images, sounds, text styles, the ids set
// by conditional overrides and their condition targets, variables and
// fragment layouts. Shared by the whole-document invariants and by the
// element commands, which also check `blur` and the image ids of overrides.

import { isNonEmptyString, isPlainObject } from '../copy.js';
import { failWith } from '../validation.js';
import { parseConditionTarget } from './element.js';

const hasOwn = Object.hasOwn;

/** The item `id` of `collection` when it exists and is not a folder. */
export function nonFolderItem(state, collection, id) {
  if (typeof id !== 'string') return undefined;
  const col = isPlainObject(state) ? state[collection] : undefined;
  const items = isPlainObject(col) && hasOwn(col, 'items') ? col.items : undefined;
  if (!isPlainObject(items) || !hasOwn(items, id)) return undefined;
  const item = items[id];
  return isPlainObject(item) && item.type !== 'folder' ? item : undefined;
}

const FIELD_TARGETS = [
  ['imageId', 'images', 'image'], ['hoverImageId', 'images', 'image'], ['clickImageId', 'images', 'image'],
  ['hoverSoundId', 'sounds', 'sound'], ['clickSoundId', 'sounds', 'sound'],
  ['thumbImageId', 'images', 'image'], ['hoverThumbImageId', 'images', 'image'], ['barImageId', 'images', 'image'], ['hoverBarImageId', 'images', 'image'],
  ['textStyleId', 'textStyles', 'text style'], ['hoverTextStyleId', 'textStyles', 'text style'], ['clickTextStyleId', 'textStyles', 'text style'],
];
// The invariants walk the image fields in their own order; the set is the same.
const INVARIANT_FIELD_TARGETS = [
  ['imageId', 'images', 'image'], ['hoverImageId', 'images', 'image'], ['clickImageId', 'images', 'image'],
  ['thumbImageId', 'images', 'image'], ['barImageId', 'images', 'image'], ['hoverThumbImageId', 'images', 'image'], ['hoverBarImageId', 'images', 'image'],
  ['hoverSoundId', 'sounds', 'sound'], ['clickSoundId', 'sounds', 'sound'],
  ['textStyleId', 'textStyles', 'text style'], ['hoverTextStyleId', 'textStyles', 'text style'], ['clickTextStyleId', 'textStyles', 'text style'],
];
const OVERRIDE_COMMAND_TARGETS = [
  ['textStyleId', 'textStyles', 'text style'], ['hoverTextStyleId', 'textStyles', 'text style'], ['clickTextStyleId', 'textStyles', 'text style'],
  ['hoverSoundId', 'sounds', 'sound'], ['clickSoundId', 'sounds', 'sound'],
  ['imageId', 'images', 'image'], ['hoverImageId', 'images', 'image'], ['clickImageId', 'images', 'image'],
];
const OVERRIDE_INVARIANT_TARGETS = OVERRIDE_COMMAND_TARGETS.filter(([, collection]) => collection !== 'images');

/**
 * @param {{state: object, element: object, elementId: string, word: 'layout'|'control', ownerId: string,
 *   mode: 'invariant'|'command', errorFactory: Function}} args
 */
export function checkElementReferences({ state, element, elementId, word, ownerId, mode, errorFactory }) {
  const ownerField = word === 'layout' ? 'layoutId' : 'controlId';
  const fail = (field, text, targetId) => failWith(errorFactory, `${word} element ${field}${text}`, {
    [ownerField]: ownerId, elementId, field, targetId,
  });
  const has = (k) => hasOwn(element, k);
  const command = mode === 'command';
  if (command && has('blur') && element.type !== 'sprite') {
    return failWith(errorFactory, `${word} element blur can only be provided for sprite elements`, { [ownerField]: ownerId, elementId, field: 'blur' });
  }
  if (element.type === 'spritesheet-animation' || has('resourceId') || has('animationName')) {
    const sheet = nonFolderItem(state, 'spritesheets', element.resourceId);
    if (sheet === undefined) return fail('resourceId', ' must reference an existing non-folder spritesheet', element.resourceId);
    const name = element.animationName;
    if (!isNonEmptyString(name) || !isPlainObject(sheet.animations) || !hasOwn(sheet.animations, name)) {
      return fail('animationName', ' must reference an existing spritesheet animation', name);
    }
  }
  if (element.type === 'particle' || has('particleId')) {
    if (nonFolderItem(state, 'particles', element.particleId) === undefined) return fail('particleId', ' must reference an existing non-folder particle', element.particleId);
  }
  for (const [field, collection, noun] of command ? FIELD_TARGETS : INVARIANT_FIELD_TARGETS) {
    if (has(field) && nonFolderItem(state, collection, element[field]) === undefined) {
      return fail(field, ` must reference an existing non-folder ${noun}`, element[field]);
    }
  }
  if (Array.isArray(element.conditionalOverrides)) {
    const overrides = element.conditionalOverrides;
    for (let i = 0; i < overrides.length; i += 1) {
      const o = overrides[i];
      if (!isPlainObject(o)) continue;
      if (isPlainObject(o.set)) {
        for (const [key, collection, noun] of command ? OVERRIDE_COMMAND_TARGETS : OVERRIDE_INVARIANT_TARGETS) {
          if (hasOwn(o.set, key) && nonFolderItem(state, collection, o.set[key]) === undefined) {
            return fail(`conditionalOverrides.${i}.set.${key}`, ` must reference an existing non-folder ${noun}`, o.set[key]);
          }
        }
      }
      if (isPlainObject(o.when) && hasOwn(o.when, 'target')) {
        const target = o.when.target;
        const parsed = parseConditionTarget(target);
        const ok = parsed !== undefined && (parsed.variableId === undefined || nonFolderItem(state, 'variables', parsed.variableId) !== undefined);
        if (!ok) {
          const field = `conditionalOverrides.${i}.when.target`;
          if (command) return fail(field, ' must reference an existing variable or supported layout condition', target);
          return failWith(errorFactory, `${word} element conditionalOverrides when target must reference an existing variable or supported layout condition`, {
            [ownerField]: ownerId, elementId, field, targetId: target,
          });
        }
      }
    }
  }
  if (has('variableId') && nonFolderItem(state, 'variables', element.variableId) === undefined) {
    return failWith(errorFactory, `${word} element variableId must reference an existing non-folder variable`, { [ownerField]: ownerId, elementId, variableId: element.variableId });
  }
  if (has('fragmentLayoutId')) {
    const layout = nonFolderItem(state, 'layouts', element.fragmentLayoutId);
    if (layout === undefined || layout.type !== 'layout' || layout.isFragment !== true) {
      return failWith(errorFactory, `${word} element fragmentLayoutId must reference an existing fragment layout`, { [ownerField]: ownerId, elementId, fragmentLayoutId: element.fragmentLayoutId });
    }
  }
  return undefined;
}
