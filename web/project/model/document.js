// The repository document: its top-level layout, the shared enumerations,
// empty collections, and the repair applied to documents read from storage.
//
// A document is plain JSON data. normalizeRepositoryState never modifies its
// input: it returns the very same object when nothing needs repair and
// otherwise a shallow copy that shares every collection it did not touch.

import { defineOwn, isPlainObject } from './copy.js';
import { RUNTIME_FIELD_DEFINITIONS } from './runtimeFields.js';

const freeze = (list) => Object.freeze(list);

/** The sixteen collections, in the order they are validated. */
export const REPOSITORY_COLLECTION_KEYS = freeze([
  'scenes', 'files', 'images', 'spritesheets', 'sounds', 'videos', 'animations', 'particles',
  'characters', 'fonts', 'transforms', 'colors', 'textStyles', 'variables', 'layouts', 'controls',
]);

/** Every top-level key, in the order that decides which missing key is reported first. */
export const REPOSITORY_STATE_KEYS = freeze(['project', 'story', 'tags', ...REPOSITORY_COLLECTION_KEYS]);

/** The tag scopes every document holds. */
export const TAG_SCOPE_KEYS = freeze([
  'images', 'sounds', 'videos', 'characters', 'fonts', 'transforms', 'colors', 'textStyles',
  'variables', 'layouts', 'controls', 'animations', 'particles', 'spritesheets',
]);

/** Prefix of the per-character sprite tag scopes ("characterSprites:" + character id). */
export const CHARACTER_SPRITES_SCOPE_PREFIX = 'characterSprites:';

export const CURRENT_LAYOUT_SCHEMA_VERSION = 2;

export const RUNTIME_CONDITION_IDS = freeze(RUNTIME_FIELD_DEFINITIONS.map((field) => field.id));

const EASING_FAMILIES = ['Quad', 'Cubic', 'Quart', 'Quint', 'Sine', 'Expo', 'Circ', 'Back', 'Bounce', 'Elastic'];
export const EASINGS = freeze([
  'linear',
  ...EASING_FAMILIES.flatMap((f) => [`easeIn${f}`, `easeOut${f}`, `easeInOut${f}`]),
]);

export const LAYOUT_TYPES = freeze([
  'general', 'save-load', 'confirmDialog', 'dialogue-adv', 'dialogue-nvl', 'choice', 'history',
]);
export const VARIABLE_SCOPES = freeze(['context', 'device', 'account']);
export const VARIABLE_TYPES = freeze(['string', 'number', 'boolean']);
export const TEXT_ALIGNS = freeze(['left', 'center', 'right']);
export const REVEAL_EFFECTS = freeze(['typewriter', 'softWipe', 'none']);
export const BLUR_KERNEL_SIZES = freeze([5, 7, 9, 11, 13, 15]);
export const KEYBOARD_BINDING_KEYS = freeze(['enter', 'space', 'esc', 'ctrl', 'left', 'right', 'up', 'down']);
export const MASK_CHANNELS = freeze(['red', 'green', 'blue', 'alpha']);
export const MASK_COMBINE_MODES = freeze(['max', 'min', 'multiply', 'add']);
export const UPDATE_TWEEN_PROPERTIES = freeze([
  'alpha', 'x', 'y', 'translateX', 'translateY', 'scaleX', 'scaleY', 'rotation', 'blurX', 'blurY', 'uProgress',
]);
export const TRANSITION_TWEEN_PROPERTIES = freeze([
  'x', 'y', 'translateX', 'translateY', 'alpha', 'scaleX', 'scaleY', 'rotation',
]);

export const LAYOUT_ELEMENT_TYPES = freeze([
  'folder', 'container', 'rect', 'sprite', 'particle', 'spritesheet-animation', 'text', 'text-revealing',
  'slider', 'text-ref-character-name', 'text-revealing-ref-dialogue-content', 'text-ref-choice-item-content',
  'text-ref-save-load-slot-date', 'text-ref-dialogue-line-character-name', 'text-ref-dialogue-line-content',
  'text-ref-history-line-character-name', 'text-ref-history-line-content', 'sprite-ref-save-load-slot-image',
  'fragment-ref', 'container-ref-choice-item', 'container-ref-save-load-slot', 'container-ref-dialogue-line',
  'container-ref-history-line', 'container-ref-confirm-dialog-ok', 'container-ref-confirm-dialog-cancel',
]);

/** Element types that may hold children. */
export const CONTAINER_ELEMENT_TYPES = freeze([
  'folder', 'container', 'container-ref-choice-item', 'container-ref-save-load-slot',
  'container-ref-dialogue-line', 'container-ref-history-line', 'container-ref-confirm-dialog-ok',
  'container-ref-confirm-dialog-cancel',
]);

/**
 * A new, empty collection on every call.
 * @returns {{items: Record<string, object>, tree: Array<{id: string, children?: any[]}>}}
 */
export function createEmptyTreeCollection() {
  return { items: {}, tree: [] };
}

/** A fresh `tags` value: one empty collection per tag scope. */
export function createEmptyResourceCollections() {
  const out = {};
  for (const key of TAG_SCOPE_KEYS) out[key] = createEmptyTreeCollection();
  return out;
}

/**
 * Strings of `values` (null/absent as ""), trimmed, blanks dropped, first occurrence kept.
 * @param {unknown} values
 * @returns {string[]}
 */
export function uniqueTrimmedStrings(values) {
  if (!Array.isArray(values)) return [];
  const seen = new Set();
  const out = [];
  for (const v of values) {
    const s = String(v ?? '').trim();
    if (s === '' || seen.has(s)) continue;
    seen.add(s);
    out.push(s);
  }
  return out;
}

/** True when the variable is a string variable marked as an enum. */
export function isStringEnumVariable(variable) {
  return isPlainObject(variable) && variable.variableType === 'string' && variable.isEnum === true;
}

/** Enum values as select options {value, label}. */
export function toEnumOptions(values) {
  return uniqueTrimmedStrings(values).map((value) => ({ value, label: value }));
}

// Removes legacy variables (type neither "folder" nor "variable") together
// with every tree node naming one and everything below such a node.
function normalizeVariables(variables) {
  if (!isPlainObject(variables) || !isPlainObject(variables.items)) return variables;
  const items = variables.items;
  const legacy = new Set();
  for (const key of Object.keys(items)) {
    const item = items[key];
    const type = isPlainObject(item) ? item.type : undefined;
    if (type !== 'folder' && type !== 'variable') legacy.add(key);
  }
  if (legacy.size === 0) return variables;
  const removed = new Set(legacy);
  let tree = variables.tree;
  if (Array.isArray(tree)) {
    const collect = (node) => {
      const stack = [node];
      while (stack.length) {
        const n = stack.pop();
        if (!isPlainObject(n)) continue;
        if (typeof n.id === 'string') removed.add(n.id);
        if (Array.isArray(n.children)) for (const c of n.children) stack.push(c);
      }
    };
    // Iterative rebuild, so hostile nesting cannot exhaust the stack.
    const rootOut = [];
    const stack = [[tree, rootOut]];
    while (stack.length) {
      const [source, target] = stack.pop();
      for (const node of source) {
        if (isPlainObject(node) && typeof node.id === 'string' && legacy.has(node.id)) {
          collect(node);
        } else if (isPlainObject(node) && Array.isArray(node.children)) {
          const copy = { ...node, children: [] };
          target.push(copy);
          stack.push([node.children, copy.children]);
        } else {
          target.push(node);
        }
      }
    }
    tree = rootOut;
  }
  const nextItems = {};
  for (const key of Object.keys(items)) if (!removed.has(key)) defineOwn(nextItems, key, items[key]);
  return { ...variables, items: nextItems, tree };
}

/**
 * Repairs a document read from storage: missing optional collections, missing
 * tag scopes, legacy variable items. Returns the input itself when nothing
 * needed repair; never modifies the input.
 * @param {unknown} state
 * @returns {unknown}
 */
export function normalizeRepositoryState(state) {
  if (!isPlainObject(state)) return state;
  let next = null;
  const set = (key, value) => {
    if (next === null) next = { ...state };
    next[key] = value;
  };
  for (const key of ['spritesheets', 'particles', 'controls']) {
    if (!Object.hasOwn(state, key)) set(key, createEmptyTreeCollection());
  }
  if (!Object.hasOwn(state, 'tags')) {
    set('tags', createEmptyResourceCollections());
  } else if (isPlainObject(state.tags)) {
    const tags = state.tags;
    let nextTags = null;
    for (const key of TAG_SCOPE_KEYS) {
      if (Object.hasOwn(tags, key)) continue;
      if (nextTags === null) nextTags = copyOwnKeys(tags);
      nextTags[key] = createEmptyTreeCollection();
    }
    if (nextTags !== null) set('tags', nextTags);
  }
  if (Object.hasOwn(state, 'variables')) {
    const variables = normalizeVariables(state.variables);
    if (variables !== state.variables) set('variables', variables);
  }
  return next === null ? state : next;
}

// Shallow own-key copy that keeps a "__proto__" key a plain key.
function copyOwnKeys(object) {
  const out = {};
  for (const key of Object.keys(object)) defineOwn(out, key, object[key]);
  return out;
}
