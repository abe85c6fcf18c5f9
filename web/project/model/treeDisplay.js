// Read-only display lists of a collection: flat entries with levels and full
// labels, folder lists, nested entries, and the conversion of older flat maps
// (and legacy `order` lists or `parentId` links) into collections.
//
// The pages call these on every render; they never modify their input and
// every walk is iterative.

import { deepCopy, defineOwn, isPlainObject } from './copy.js';
import { TREE_ROOT_KEY } from './tree.js';

/** True when `value` has an `items` object and a `tree` array. */
export function isTreeCollection(value) {
  return isPlainObject(value) && isPlainObject(value.items) && Array.isArray(value.tree);
}

function ownItems(collection) {
  return isPlainObject(collection) && isPlainObject(collection.items) ? collection.items : {};
}

// Rebuilds a tree from parentId links over `ids` (in that order).
function buildTreeFromParentLinks(ids, items) {
  const listed = new Set(ids);
  const childrenOf = new Map([[TREE_ROOT_KEY, []]]);
  for (const id of ids) {
    const item = items[id];
    const p = isPlainObject(item) ? item.parentId : undefined;
    const parent = typeof p === 'string' && p.length > 0 && p !== id && listed.has(p) ? p : TREE_ROOT_KEY;
    if (!childrenOf.has(parent)) childrenOf.set(parent, []);
    childrenOf.get(parent).push(id);
  }
  const placed = new Set();
  const tree = [];
  // Depth-first from the root; each frame is [childIds, index, targetList].
  const stack = [[childrenOf.get(TREE_ROOT_KEY), 0, tree]];
  while (stack.length) {
    const frame = stack[stack.length - 1];
    if (frame[1] >= frame[0].length) {
      stack.pop();
      continue;
    }
    const id = frame[0][frame[1]];
    frame[1] += 1;
    if (placed.has(id)) continue;
    placed.add(id);
    const node = { id };
    frame[2].push(node);
    const kids = childrenOf.get(id);
    if (kids !== undefined && kids.length > 0) {
      node.children = [];
      stack.push([kids, 0, node.children]);
    }
  }
  for (const id of ids) if (!placed.has(id)) tree.push({ id });
  // A node whose children were all placed elsewhere keeps an empty list; drop it.
  const prune = [tree];
  while (prune.length) {
    for (const n of prune.pop()) {
      if (Array.isArray(n.children)) {
        if (n.children.length === 0) delete n.children;
        else prune.push(n.children);
      }
    }
  }
  return tree;
}

// The tree a display function walks (see the module comment).
function displayTree(collection) {
  const items = ownItems(collection);
  const list = isPlainObject(collection)
    ? Array.isArray(collection.tree) ? collection.tree : Array.isArray(collection.order) ? collection.order : []
    : [];
  const itemIds = Object.keys(items);
  if (list.length === 0) return itemIds.length === 0 ? [] : buildTreeFromParentLinks(itemIds, items);
  if (list.some((e) => typeof e === 'string')) {
    const seen = new Set();
    const ids = [];
    for (const e of list) {
      const id = typeof e === 'string' ? e : isPlainObject(e) ? e.id : undefined;
      if (typeof id === 'string' && Object.hasOwn(items, id) && !seen.has(id)) {
        seen.add(id);
        ids.push(id);
      }
    }
    for (const id of itemIds) if (!seen.has(id)) ids.push(id);
    return buildTreeFromParentLinks(ids, items);
  }
  return list.filter((e) => isPlainObject(e) && typeof e.id === 'string');
}

function nameOf(item) {
  return isPlainObject(item) && typeof item.name === 'string' ? item.name : '';
}

function entryFor(item, id, level, labels, hasChildren, parentId) {
  const entry = {};
  if (isPlainObject(item)) for (const key of Object.keys(item)) defineOwn(entry, key, item[key]);
  entry.id = id;
  entry._level = level;
  entry.fullLabel = [...labels.filter((n) => n !== ''), nameOf(item)].join(' > ');
  entry.hasChildren = hasChildren;
  entry.parentId = parentId;
  return entry;
}

// Pre-order walk with ancestry; skips ids already emitted.
function walkDisplay(collection, onNode) {
  const items = ownItems(collection);
  const tree = displayTree(collection);
  const emitted = new Set();
  const stack = [{ list: tree, index: 0, level: 0, labels: [], parentId: null, ctx: null }];
  while (stack.length) {
    const frame = stack[stack.length - 1];
    if (frame.index >= frame.list.length) {
      stack.pop();
      continue;
    }
    const node = frame.list[frame.index];
    frame.index += 1;
    if (!isPlainObject(node) || typeof node.id !== 'string' || emitted.has(node.id)) continue;
    emitted.add(node.id);
    const item = Object.hasOwn(items, node.id) ? items[node.id] : undefined;
    const hasChildren = Array.isArray(node.children) && node.children.length > 0;
    const ctx = onNode({ node, item, level: frame.level, labels: frame.labels, parentId: frame.parentId, hasChildren, parentCtx: frame.ctx });
    if (hasChildren) {
      stack.push({ list: node.children, index: 0, level: frame.level + 1, labels: [...frame.labels, nameOf(item)], parentId: node.id, ctx });
    }
  }
}

/**
 * Display entries in depth-first order: the item's fields plus `id`, `_level`,
 * `fullLabel`, `hasChildren` and `parentId`.
 */
export function flattenTreeCollection(collection) {
  const out = [];
  walkDisplay(collection, ({ node, item, level, labels, parentId, hasChildren }) => {
    out.push(entryFor(item, node.id, level, labels, hasChildren, parentId));
  });
  return out;
}

/** Nested display entries, each with a `children` array. */
export function buildNestedTreeItems(collection) {
  const root = [];
  walkDisplay(collection, ({ node, item, level, labels, parentId, hasChildren, parentCtx }) => {
    const entry = entryFor(item, node.id, level, labels, hasChildren, parentId);
    entry.children = [];
    (parentCtx === null ? root : parentCtx.children).push(entry);
    return entry;
  });
  return root;
}

/**
 * The folders, depth-first; each with `type` "folder" and `children`: display
 * entries of its direct non-folder children. Items below a non-folder are skipped.
 */
export function flattenFolderTree(collection) {
  const out = [];
  walkDisplay(collection, ({ node, item, level, labels, parentId, hasChildren, parentCtx }) => {
    const isFolder = isPlainObject(item) && item.type === 'folder';
    // Only folders reachable through folders count.
    if (parentCtx === undefined || (parentCtx !== null && parentCtx.folder !== true)) return undefined;
    if (isFolder) {
      const entry = entryFor(item, node.id, level, labels, hasChildren, parentId);
      entry.type = 'folder';
      entry.children = [];
      out.push(entry);
      return { folder: true, entry };
    }
    if (parentCtx !== null && parentCtx.folder === true && item !== undefined) {
      parentCtx.entry.children.push(entryFor(item, node.id, level, labels, hasChildren, parentId));
    }
    return undefined;
  });
  return out;
}

/**
 * A collection: the value itself when it already is one, else the conversion
 * of a flat id → item map (ordered by `createdAt`, then id; nested by `parentId`).
 */
export function toTreeCollection(value) {
  if (isTreeCollection(value)) return value;
  const items = {};
  const source = isPlainObject(value) ? value : {};
  for (const key of Object.keys(source)) {
    const v = source[key];
    if (!isPlainObject(v)) continue;
    const item = { id: key, type: 'layout' };
    const copy = deepCopy(v);
    for (const k of Object.keys(copy)) defineOwn(item, k, copy[k]);
    defineOwn(items, key, item);
  }
  const createdAt = (id) => {
    const c = source[id].createdAt;
    return typeof c === 'number' && Number.isFinite(c) ? c : 0;
  };
  const ids = Object.keys(items).sort((a, b) => createdAt(a) - createdAt(b) || (a < b ? -1 : a > b ? 1 : 0));
  const links = {};
  for (const id of ids) defineOwn(links, id, { parentId: source[id].parentId });
  return { items, tree: buildTreeFromParentLinks(ids, links) };
}
