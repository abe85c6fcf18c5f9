// Small predicates over the JSON values of the document, shared by the
// derived-data modules (catalogue, compiler, engine data, usage).
import { isNonEmptyString, isPlainObject } from '../../values/values.js';
import { deepCopy, defineOwn } from './copy.js';

export { isPlainObject, isNonEmptyString };

/** @param {unknown} value @returns {value is number} */
export function isFiniteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

/** The items map of a collection, or {} when there is none. */
export function itemsOf(collection) {
  return isPlainObject(collection?.items) ? collection.items : {};
}

/** Deep copy of a JSON value (own keys only, "__proto__" kept as a plain key). */
export const cloneJson = deepCopy;
export { defineOwn };

/**
 * Ids of a tree in depth-first pre-order; entries that are not objects with a
 * string id are skipped, an id met twice is listed once.
 * @param {unknown} tree
 * @returns {string[]}
 */
export function treePreorderIds(tree) {
  const out = [];
  const seen = new Set();
  const walk = (nodes) => {
    if (!Array.isArray(nodes)) return;
    for (const node of nodes) {
      if (!isPlainObject(node) || typeof node.id !== 'string') continue;
      if (!seen.has(node.id)) {
        seen.add(node.id);
        out.push(node.id);
      }
      walk(node.children);
    }
  };
  walk(tree);
  return out;
}

/**
 * The collection's ids in tree pre-order, then the items missing from the
 * tree in key order; only ids that have an item.
 * @param {unknown} collection
 */
export function orderedItemIds(collection) {
  const items = itemsOf(collection);
  const out = [];
  const seen = new Set();
  for (const id of treePreorderIds(collection?.tree)) {
    if (Object.hasOwn(items, id)) {
      seen.add(id);
      out.push(id);
    }
  }
  for (const id of Object.keys(items)) if (!seen.has(id)) out.push(id);
  return out;
}
