// One property-panel edit applied to a layout element, as a pure function:
// the type's value rules, number coercion, dotted paths (with empty parents
// pruned on removal), the aspect-ratio lock and the type's finishing rule.
// The panel-level wrapper adds the two fields the panel computes itself.
import { getElementTypeDefinition } from '../../project/model/elementCatalogue.js';
import { parseSpritesheetAnimationKey } from '../../project/model/spritesheetClips.js';
import { cloneJson, isPlainObject } from '../../project/model/plainValues.js';

const GEOMETRY = new Set(['x', 'y', 'width', 'height']);
const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;
const isBlank = (v) => v === undefined || v === null || v === '';

/** The value as the element stores it: geometry rounded, opacity clamped, others unchanged. */
export function coerceFieldValue(name, value) {
  if (GEOMETRY.has(name)) {
    if (isBlank(value)) return value;
    const n = Number(value);
    return Number.isFinite(n) ? Math.round(n) : value;
  }
  if (name === 'opacity') {
    if (value === null || value === '') return undefined;
    const n = typeof value === 'number' ? value : Number.NaN;
    return Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : value;
  }
  return value;
}

/** Sets (or, for undefined, deletes and prunes emptied parents) a dotted path on `target` in place. */
function setPath(target, path, value) {
  const keys = path.split('.');
  if (value === undefined) {
    const chain = [target];
    for (const key of keys.slice(0, -1)) {
      const cur = chain[chain.length - 1];
      if (!isPlainObject(cur[key])) return;
      chain.push(cur[key]);
    }
    delete chain[chain.length - 1][keys[keys.length - 1]];
    for (let i = chain.length - 1; i > 0; i -= 1) {
      if (Object.keys(chain[i]).length > 0) break;
      delete chain[i - 1][keys[i - 1]];
    }
    return;
  }
  let cur = target;
  for (const key of keys.slice(0, -1)) {
    if (!isPlainObject(cur[key])) cur[key] = {};
    cur = cur[key];
  }
  cur[keys[keys.length - 1]] = value;
}

/**
 * The element after one field change.
 * @param {object} element the element (not changed)
 * @param {string} name the field, possibly dotted ("textStyle.align")
 * @param {unknown} value the new value; undefined removes the field
 * @param {object} [images] the images collection (sprite sizing)
 */
export function applyElementFieldChange(element, name, value, images) {
  const { typeRules } = getElementTypeDefinition(element?.type);
  const normalized = typeRules.normalizeFieldValue ? typeRules.normalizeFieldValue(name, value) : value;
  const coerced = coerceFieldValue(name, normalized);
  let next = cloneJson(element);
  if (name === 'anchor' && isPlainObject(coerced)) {
    next.anchorX = coerced.x;
    next.anchorY = coerced.y;
  } else if (name.includes('.')) {
    setPath(next, name, coerced);
  } else if (coerced === undefined) {
    delete next[name];
  } else {
    next[name] = coerced;
  }
  if (typeRules.applyFieldChange) {
    const applied = typeRules.applyFieldChange({ field: name, current: element, next, value: coerced, images });
    if (applied?.element) next = applied.element;
  }
  if (name === 'width' || name === 'height') {
    const lock = positive(next.aspectRatioLock) ? next.aspectRatioLock : element?.aspectRatioLock;
    if (positive(lock)) {
      if (name === 'width' && positive(next.width)) next.height = Math.round(next.width / lock);
      if (name === 'height' && positive(next.height)) next.width = Math.round(next.height * lock);
    }
  }
  if (typeRules.finalizeFieldChange) next = typeRules.finalizeFieldChange({ element: next, images }) ?? next;
  return next;
}

/**
 * A property-panel "update" applied to an element: the aspect-ratio mode and
 * the spritesheet pick are the panel's own fields; the rest is a plain field
 * change, and a locked width or height takes the partner size the panel sent.
 * @param {object} element the element with its id
 * @param {{ formValues?: object, name: string, value: unknown, images?: object }} change
 */
export function applyPanelFieldChange(element, { formValues = {}, name, value, images }) {
  const lockFromForm = positive(formValues?.aspectRatioLock) ? formValues.aspectRatioLock : undefined;
  const working = { ...element, ...(lockFromForm !== undefined ? { aspectRatioLock: lockFromForm } : {}) };
  let next;
  if (name === 'aspectRatioMode') {
    next = cloneJson(working);
    const width = formValues?.width ?? working.width;
    const height = formValues?.height ?? working.height;
    if (value === 'fixed' && positive(width) && positive(height)) next.aspectRatioLock = width / height;
    else delete next.aspectRatioLock;
    delete next.aspectRatioMode;
  } else if (name === 'spritesheetSelection') {
    const { resourceId, animationName } = parseSpritesheetAnimationKey(value);
    next = { ...cloneJson(working), resourceId, animationName };
  } else {
    next = applyElementFieldChange(working, name, value, images);
  }
  if ((name === 'width' || name === 'height') && lockFromForm !== undefined) {
    for (const key of ['width', 'height']) {
      if (positive(formValues[key])) next[key] = Math.round(formValues[key]);
    }
  }
  return next;
}
