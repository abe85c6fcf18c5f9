// The collection check: {items, tree} exact keys, every item by its kind's
// validator, the tree's structure (one id set for the whole tree), the
// kind's nesting rule, and every item present in the tree.
//
// The tree is walked with an explicit stack in pre-order, so hostile nesting
// cannot overflow the call stack; paths of nodes are built only on failure
// (each stack frame keeps its parent's path pieces).

import { isNonEmptyString, isPlainObject } from '../copy.js';
import { CONTAINER_ELEMENT_TYPES } from '../document.js';
import { createStateValidationError, failAt, failWith } from '../validation.js';
import { validateExactKeys } from './blocks.js';

const hasOwn = Object.hasOwn;
const COLLECTION_KEYS = ['items', 'tree'];
const NODE_KEYS = new Set(['id', 'children']);
const CONTAINERS = new Set(CONTAINER_ELEMENT_TYPES);

// Path of a node: frames link to their parent frame, so the path is built
// only on failure and a deep tree costs nothing extra while it is valid.
function nodePath(treePath, frame, index) {
  const indices = [index];
  for (let f = frame; f.parent !== null; f = f.parent) indices.push(f.parentIndex);
  let p = treePath;
  for (let i = indices.length - 1; i > 0; i -= 1) p += `[${indices[i]}].children`;
  return `${p}[${indices[0]}]`;
}

function nestingFailure(spec, node, item, path, errorFactory) {
  const hasKids = Array.isArray(node.children) && node.children.length > 0;
  switch (spec.nesting) {
    case 'tag':
      return hasOwn(node, 'children') ? failAt(createStateValidationError, `${path}.children`, ' is not allowed') : undefined;
    case 'line':
      return hasKids ? failAt(createStateValidationError, `${path}.children`, ' is not supported for lines') : undefined;
    case 'section':
      return item === undefined ? failAt(errorFactory, `${path}.id`, ' must reference an existing section') : undefined;
    case 'element':
      return hasKids && !(isPlainObject(item) && CONTAINERS.has(item.type))
        ? failAt(errorFactory, `${path}.children`, ` requires '${node.id}' to be a folder or container layout element`) : undefined;
    default:
      return hasKids && !(isPlainObject(item) && item.type === 'folder')
        ? failAt(createStateValidationError, `${path}.children`, ` requires '${node.id}' to be a ${spec.label}`) : undefined;
  }
}

/**
 * Checks one collection (C = its path) against `spec` (see COLLECTION_SPECS).
 * `base`, when given, is the same collection in a document that passed this
 * check and cannot have changed since (frozen): an item that is the very
 * object under the same key there is known to pass, so it is skipped, and the
 * first failure stays the one of the full check.
 * @param {{value: unknown, path: string, spec: object, errorFactory: Function, base?: unknown}} args
 */
export function validateCollection({ value, path: C, spec, errorFactory, base }) {
  let bad = validateExactKeys({ value, expectedKeys: COLLECTION_KEYS, path: C, errorFactory });
  if (bad) return bad;
  const items = value.items;
  if (!isPlainObject(items)) return failAt(errorFactory, `${C}.items`, ' must be an object');
  const ctx = spec.newContext ? spec.newContext() : undefined;
  const itemsPath = `${C}.items`;
  // Items that share a context (unique names) are always checked together.
  const baseItems = ctx === undefined && isPlainObject(base) && isPlainObject(base.items) ? base.items : undefined;
  for (const key in items) {
    if (!hasOwn(items, key)) continue;
    const item = items[key];
    const before = baseItems !== undefined && hasOwn(baseItems, key) ? baseItems[key] : undefined;
    if (before !== undefined && before === item) continue;
    bad = spec.validateItem(item, key, `${itemsPath}.${key}`, errorFactory, ctx, before);
    if (bad) return bad;
  }
  const tree = value.tree;
  const T = `${C}.tree`;
  if (!Array.isArray(tree)) return failAt(errorFactory, `${T}`, ' must be an array');
  const seen = new Set();
  let firstNesting;
  const stack = [{ list: tree, next: 0, parent: null, parentIndex: -1 }];
  while (stack.length > 0) {
    const frame = stack[stack.length - 1];
    const list = frame.list;
    const index = frame.next;
    if (index >= list.length) {
      stack.pop();
      continue;
    }
    frame.next = index + 1;
    const node = list[index];
    if (!isPlainObject(node)) return failAt(errorFactory, `${nodePath(T, frame, index)}`, ' must be an object');
    for (const k in node) {
      if (hasOwn(node, k) && !NODE_KEYS.has(k)) return failAt(errorFactory, `${nodePath(T, frame, index)}.${k}`, ' is not allowed');
    }
    const id = node.id;
    if (!isNonEmptyString(id)) return failAt(errorFactory, `${nodePath(T, frame, index)}.id`, ' must be a non-empty string');
    if (!hasOwn(items, id)) return failAt(errorFactory, `${nodePath(T, frame, index)}.id`, ' must reference an existing item');
    if (seen.has(id)) return failAt(errorFactory, `${nodePath(T, frame, index)}.id`, ' is duplicated in tree');
    seen.add(id);
    const children = node.children;
    if (children !== undefined && !Array.isArray(children)) {
      return failAt(errorFactory, `${nodePath(T, frame, index)}.children`, ' must be an array when provided');
    }
    if (firstNesting === undefined && nestingFailure(spec, node, items[id], '', errorFactory) !== undefined) {
      firstNesting = { path: nodePath(T, frame, index), node, item: items[id] };
    }
    if (children !== undefined && children.length > 0) stack.push({ list: children, next: 0, parent: frame, parentIndex: index });
  }
  if (firstNesting !== undefined) {
    return nestingFailure(spec, firstNesting.node, firstNesting.item, firstNesting.path, errorFactory);
  }
  if (seen.size !== countOwn(items)) {
    for (const key in items) {
      if (hasOwn(items, key) && !seen.has(key)) return failAt(errorFactory, `${T}`, ` is missing item '${key}'`);
    }
  }
  return undefined;
}

function countOwn(object) {
  let n = 0;
  for (const key in object) if (hasOwn(object, key)) n += 1;
  return n;
}
