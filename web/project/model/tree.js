// Operations on the ordered folder trees of collections ({id, children?}
// nodes) used by the command reducers, and the check of placement fields.
//
// Everything here works in place on plain arrays and copies nothing. Walks
// use an explicit stack, so a hostile document nested thousands of levels
// deep cannot exhaust the call stack. Entries that are not objects are skipped.

import { isNonEmptyString, isPlainObject } from './copy.js';
import { createPayloadValidationError, failAt, failWith } from './validation.js';

export const TREE_ROOT_KEY = '__root__';

/** Pre-order walk calling visit(node, parentNode|null, siblings, index); stops when visit returns true. */
function walk(nodes, visit) {
  if (!Array.isArray(nodes)) return;
  // Stack of [list, index, parent]; pre-order by processing a list left to right.
  const stack = [[nodes, 0, null]];
  while (stack.length > 0) {
    const frame = stack[stack.length - 1];
    const list = frame[0];
    if (frame[1] >= list.length) {
      stack.pop();
      continue;
    }
    const index = frame[1];
    frame[1] += 1;
    const node = list[index];
    if (!isPlainObject(node)) continue;
    if (visit(node, frame[2], list, index) === true) return;
    if (Array.isArray(node.children) && node.children.length > 0) stack.push([node.children, 0, node]);
  }
}

/**
 * The first node with `nodeId` in depth-first pre-order.
 * @param {{nodes: any[], nodeId: string}} args
 */
export function findTreeNode({ nodes, nodeId }) {
  let found;
  walk(nodes, (node) => {
    if (node.id === nodeId) {
      found = node;
      return true;
    }
    return false;
  });
  return found;
}

/**
 * Parent id of the node: null at top level, undefined when absent.
 * @param {{nodes: any[], nodeId: string}} args
 * @returns {string|null|undefined}
 */
export function findTreeParentId({ nodes, nodeId }) {
  let parent;
  walk(nodes, (node, parentNode) => {
    if (node.id === nodeId) {
      parent = parentNode === null ? null : parentNode.id;
      return true;
    }
    return false;
  });
  return parent;
}

/** As findTreeParentId, but null also when the node is absent (for comparing parents). */
export function findTreeParentIdOrNull({ nodes, nodeId }) {
  return findTreeParentId({ nodes, nodeId }) ?? null;
}

/**
 * The sibling list under `parentId` (the tree itself at top level); the
 * parent's `children` array is created when it has none.
 */
export function getTreeSiblings({ tree, parentId }) {
  if (parentId === null || parentId === undefined) return tree;
  const parent = findTreeNode({ nodes: tree, nodeId: parentId });
  if (parent === undefined) return tree;
  if (!Array.isArray(parent.children)) parent.children = [];
  return parent.children;
}

/**
 * Index into `siblings` for the placement fields.
 * @param {{siblings: any[], index?: number, position?: string, positionTargetId?: string}} args
 */
export function resolveInsertIndex({ siblings, index, position, positionTargetId }) {
  const n = siblings.length;
  if (Number.isInteger(index)) return Math.min(Math.max(index, 0), n);
  if (position === 'first') return 0;
  if ((position === 'before' || position === 'after') && isNonEmptyString(positionTargetId)) {
    const at = siblings.findIndex((s) => isPlainObject(s) && s.id === positionTargetId);
    if (position === 'before') return at < 0 ? 0 : at;
    return at < 0 ? n : at + 1;
  }
  return n;
}

/** Inserts `node` (with its subtree) among the siblings under `parentId`. */
export function insertTreeNode({ tree, node, parentId = null, index, position, positionTargetId }) {
  const siblings = getTreeSiblings({ tree, parentId });
  const at = resolveInsertIndex({ siblings, index, position, positionTargetId });
  siblings.splice(at, 0, node);
}

/**
 * Removes the first node with `nodeId` (pre-order) and returns it with its subtree.
 * @returns {object|undefined}
 */
export function removeTreeNode({ nodes, nodeId }) {
  let removed;
  walk(nodes, (node, _parent, list, index) => {
    if (node.id === nodeId) {
      list.splice(index, 1);
      removed = node;
      return true;
    }
    return false;
  });
  return removed;
}

/**
 * Removes, in one pass, every node whose id is in `ids` (with its subtree;
 * a node below a removed one goes with it) and returns the removed nodes.
 * Linear in the tree, however many ids are given.
 * @param {{nodes: any[], ids: Set<string>}} args
 * @returns {object[]}
 */
export function removeTreeNodes({ nodes, ids }) {
  const removed = [];
  if (!Array.isArray(nodes) || ids.size === 0) return removed;
  const stack = [nodes];
  while (stack.length > 0) {
    const list = stack.pop();
    let write = 0;
    for (let read = 0; read < list.length; read += 1) {
      const node = list[read];
      if (isPlainObject(node) && ids.has(node.id)) {
        removed.push(node);
        continue;
      }
      list[write] = node;
      write += 1;
      if (isPlainObject(node) && Array.isArray(node.children) && node.children.length > 0) stack.push(node.children);
    }
    list.length = write;
  }
  return removed;
}

/**
 * Map from id to the first node with that id (pre-order), built in one walk.
 * @returns {Map<string, object>}
 */
export function indexTreeNodes({ nodes }) {
  const index = new Map();
  walk(nodes, (node) => {
    if (!index.has(node.id)) index.set(node.id, node);
    return false;
  });
  return index;
}

/** Calls `visit(node)` on every node in pre-order. */
export function visitTreeNodes({ nodes, visit }) {
  walk(nodes, (node) => {
    visit(node);
    return false;
  });
}

/**
 * Ids of the node and its descendants in pre-order (without the node's own id
 * when `includeRoot` is false); empty for a missing node.
 */
export function collectTreeNodeIds({ node, includeRoot = true }) {
  if (!isPlainObject(node)) return [];
  const ids = [];
  if (includeRoot && node.id !== undefined) ids.push(node.id);
  walk(node.children, (n) => {
    ids.push(n.id);
    return false;
  });
  return ids;
}

const POSITIONS = ['first', 'last', 'before', 'after'];

/**
 * Checks the placement fields of a payload; nothing when acceptable.
 * @param {{payload: object, errorFactory: Function}} args
 */
export function validatePlacement({ payload, errorFactory = createPayloadValidationError } = {}) {
  if (!isPlainObject(payload)) return failAt(errorFactory, 'payload', ' must be an object');
  const has = (key) => Object.hasOwn(payload, key) && payload[key] !== undefined;
  if (has('index') && !(Number.isInteger(payload.index) && payload.index >= 0)) {
    return failAt(errorFactory, 'payload.index', ' must be an integer greater than or equal to 0');
  }
  if (has('index') && has('position')) {
    return failAt(errorFactory, 'payload.index', ' cannot be combined with payload.position');
  }
  if (!has('position')) {
    if (has('positionTargetId')) return failAt(errorFactory, 'payload.positionTargetId', ' requires payload.position');
    return undefined;
  }
  const position = payload.position;
  if (!POSITIONS.includes(position)) {
    return failAt(errorFactory, 'payload.position', " must be 'first', 'last', 'before', or 'after'");
  }
  if (position === 'before' || position === 'after') {
    if (isNonEmptyString(payload.positionTargetId)) return undefined;
    return failAt(errorFactory, 'payload.positionTargetId', " must be a non-empty string when payload.position is 'before' or 'after'");
  }
  if (has('positionTargetId')) {
    return failAt(errorFactory, 'payload.positionTargetId', " is allowed only when payload.position is 'before' or 'after'");
  }
  return undefined;
}
