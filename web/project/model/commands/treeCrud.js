// One create / update / delete / move core for every collection edited as a
// tree of items: the fifteen resource families, the elements of layouts and
// controls, and the sprites of a character. A family description says where the collection
// is, what may be a parent, the wording of its messages and its data checks
// and hooks; the core supplies the payload checks, state checks and reducers.
//
// Reducers change the engine's private working copy in place. Item keys are
// written with defineOwn, so an id such as "__proto__" is an ordinary key.

import { defineOwn, isNonEmptyString, isPlainObject } from '../copy.js';
import {
  collectTreeNodeIds, findTreeNode, findTreeParentIdOrNull, insertTreeNode, removeTreeNode, removeTreeNodes, validatePlacement,
} from '../tree.js';
import {
  createPayloadValidationError, failAt, invariantError, preconditionError,
} from '../validation.js';
import { validateIdList } from '../validators/blocks.js';
import { validatePayloadKeys } from './payloadKeys.js';

const hasOwn = Object.hasOwn;
const P = createPayloadValidationError;

/**
 * @typedef {object} TreeCrudSpec
 * @property {string} typePrefix        "image", "layout.element", "character.sprite"
 * @property {string} idField           "imageId"
 * @property {string} idsField          "imageIds"
 * @property {string} label             "image item" (plural adds "s")
 * @property {string} moveWord          "image" ("image move target missing from tree")
 * @property {{field: string, check: (state: object, payload: object) => unknown}} [owner]
 * @property {(state: object, payload: object) => {items: object, tree: any[]}|undefined} locate
 * @property {(state: object, payload: object) => {items: object, tree: any[]}} [ensure]  collection for create
 * @property {(item: object) => boolean} isParent
 * @property {{missing: string, notParent: string}} parentMessages
 * @property {(id: string) => object} deleteDetails
 * @property {(data: unknown) => unknown} [validateCreateData]
 * @property {(data: unknown) => unknown} [validateUpdateData]
 * @property {(args: object) => unknown} [validateCreateState]
 * @property {(args: object) => unknown} [validateUpdateState]
 * @property {(args: object) => unknown} [validateDeleteState]
 * @property {(args: {state: object, payload: object}) => object} [createItem]
 * @property {(args: {state: object, payload: object, current: object}) => object} [updateItem]
 * @property {string} [folderUpdateMessage]  refusal when a folder's update carries more than name/description
 * @property {(args: {state: object, payload: object, deletedIds: string[], deletedItems: Map<string, object>}) => void} [afterDelete]
 */

export function ownItem(collection, id) {
  if (!isPlainObject(collection) || !isPlainObject(collection.items) || typeof id !== 'string') return undefined;
  return hasOwn(collection.items, id) ? collection.items[id] : undefined;
}

function ownerPayload(spec, payload) {
  if (spec.owner && !isNonEmptyString(payload[spec.owner.field])) return failAt(P, `payload.${spec.owner.field}`, ' must be a non-empty string');
  return undefined;
}

function idPayload(field, payload) {
  return isNonEmptyString(payload[field]) ? undefined : failAt(P, `payload.${field}`, ' must be a non-empty string');
}

/** A parentId that is neither absent nor null must be a non-empty string. */
export function parentIdPayload(payload) {
  const p = payload.parentId;
  if (p === undefined || p === null || isNonEmptyString(p)) return undefined;
  return failAt(P, 'payload.parentId', ' must be a non-empty string when provided');
}

function hasTarget(payload) {
  return (payload.position === 'before' || payload.position === 'after') && isNonEmptyString(payload.positionTargetId);
}

/**
 * The sibling rule: a placement target must be an item of the collection
 * whose parent is the given parent.
 */
export function checkTarget({ collection, payload, label, movedId }) {
  if (!hasTarget(payload)) return undefined;
  const targetId = payload.positionTargetId;
  if (movedId !== undefined && targetId === movedId) return preconditionError(`payload.positionTargetId must not reference the moved ${label}`);
  if (ownItem(collection, targetId) === undefined) return preconditionError(`payload.positionTargetId must reference an existing ${label}`);
  if (findTreeParentIdOrNull({ nodes: collection.tree, nodeId: targetId }) !== (payload.parentId ?? null)) {
    return preconditionError('payload.positionTargetId must reference a sibling under payload.parentId');
  }
  return undefined;
}

function checkParent(spec, collection, payload) {
  const parentId = payload.parentId;
  if (parentId === undefined || parentId === null) return undefined;
  const parent = ownItem(collection, parentId);
  if (parent === undefined) return preconditionError(spec.parentMessages.missing);
  if (!isPlainObject(parent) || !spec.isParent(parent)) return preconditionError(spec.parentMessages.notParent);
  return undefined;
}

const emptyCollection = () => ({ items: {}, tree: [] });

function ownerState(spec, state, payload) {
  return spec.owner ? spec.owner.check(state, payload) : undefined;
}

/** The create definition of a spec. */
function createDefinition(spec) {
  const type = `${spec.typePrefix}.create`;
  const f = spec.idField;
  return {
    type,
    validatePayload(payload) {
      return validatePayloadKeys(type, payload) ?? ownerPayload(spec, payload) ?? idPayload(f, payload)
        ?? parentIdPayload(payload) ?? spec.validateCreateData?.(payload.data, payload)
        ?? validatePlacement({ payload, errorFactory: P });
    },
    validateAgainstState({ state, payload }) {
      const owner = ownerState(spec, state, payload);
      if (owner) return owner;
      const collection = spec.locate(state, payload) ?? emptyCollection();
      if (ownItem(collection, payload[f]) !== undefined) return preconditionError(`payload.${f} must not already exist`);
      return checkParent(spec, collection, payload)
        ?? checkTarget({ collection, payload, label: spec.label })
        ?? spec.validateCreateState?.({ state, payload, collection, idField: f });
    },
    reduce({ state, payload }) {
      const collection = (spec.ensure ?? spec.locate)(state, payload);
      const id = payload[f];
      defineOwn(collection.items, id, spec.createItem({ state, payload }));
      insertTreeNode({
        tree: collection.tree, node: { id, children: [] }, parentId: payload.parentId ?? null,
        index: payload.index, position: payload.position, positionTargetId: payload.positionTargetId,
      });
      return state;
    },
  };
}

const NAME_KEYS = new Set(['name', 'description']);

/** The update definition of a spec (item merge by `updateItem`). */
function updateDefinition(spec) {
  const type = `${spec.typePrefix}.update`;
  const f = spec.idField;
  return {
    type,
    validatePayload(payload) {
      return validatePayloadKeys(type, payload) ?? ownerPayload(spec, payload) ?? idPayload(f, payload)
        ?? spec.validateUpdateData?.(payload.data, payload);
    },
    validateAgainstState({ state, payload }) {
      const owner = ownerState(spec, state, payload);
      if (owner) return owner;
      const collection = spec.locate(state, payload);
      const current = ownItem(collection, payload[f]);
      if (current === undefined) return preconditionError(`payload.${f} must reference an existing ${spec.label}`);
      if (isPlainObject(current) && current.type === 'folder' && spec.folderUpdateMessage
        && Object.keys(payload.data).some((k) => !NAME_KEYS.has(k))) {
        return preconditionError(spec.folderUpdateMessage);
      }
      return spec.validateUpdateState?.({ state, payload, current, collection, idField: f });
    },
    reduce({ state, payload }) {
      const collection = spec.locate(state, payload);
      const current = collection.items[payload[f]];
      defineOwn(collection.items, payload[f], spec.updateItem({ state, payload, current }));
      return state;
    },
  };
}

/** The delete definition of a spec: subtrees go with their nodes. */
function deleteDefinition(spec) {
  const type = `${spec.typePrefix}.delete`;
  const F = spec.idsField;
  return {
    type,
    validatePayload(payload) {
      return validatePayloadKeys(type, payload) ?? ownerPayload(spec, payload)
        ?? validateIdList({ value: payload[F], path: `payload.${F}`, errorFactory: P });
    },
    validateAgainstState({ state, payload }) {
      const owner = ownerState(spec, state, payload);
      if (owner) return owner;
      const collection = spec.locate(state, payload);
      for (const id of payload[F]) {
        if (ownItem(collection, id) === undefined) return preconditionError(`payload.${F} must reference existing ${spec.label}s`, spec.deleteDetails(id));
      }
      return spec.validateDeleteState?.({ state, payload, collection, idField: spec.idField });
    },
    reduce({ state, payload }) {
      const collection = spec.locate(state, payload);
      const deletedIds = [];
      const deletedItems = new Map();
      const listed = new Set(payload[F]);
      const removed = removeTreeNodes({ nodes: collection.tree, ids: listed });
      // Listed ids missing from the tree go alone.
      const groups = [...removed.map((node) => collectTreeNodeIds({ node })), [...listed]];
      for (const ids of groups) {
        for (const gone of ids) {
          if (typeof gone !== 'string' || deletedItems.has(gone) || !hasOwn(collection.items, gone)) continue;
          deletedItems.set(gone, collection.items[gone]);
          deletedIds.push(gone);
          delete collection.items[gone];
        }
      }
      spec.afterDelete?.({ state, payload, deletedIds, deletedItems });
      return state;
    },
  };
}

/** The move definition of a spec: remove the node, insert it under the new parent. */
function moveDefinition(spec) {
  const type = `${spec.typePrefix}.move`;
  const f = spec.idField;
  return {
    type,
    validatePayload(payload) {
      return validatePayloadKeys(type, payload) ?? ownerPayload(spec, payload) ?? idPayload(f, payload)
        ?? parentIdPayload(payload) ?? validatePlacement({ payload, errorFactory: P });
    },
    validateAgainstState({ state, payload }) {
      const owner = ownerState(spec, state, payload);
      if (owner) return owner;
      const collection = spec.locate(state, payload);
      const id = payload[f];
      if (ownItem(collection, id) === undefined) return preconditionError(`payload.${f} must reference an existing ${spec.label}`);
      const bad = checkParent(spec, collection, payload);
      if (bad) return bad;
      if (payload.parentId !== undefined && payload.parentId !== null) {
        const moved = findTreeNode({ nodes: collection.tree, nodeId: id });
        const inside = moved === undefined ? [id] : collectTreeNodeIds({ node: moved });
        if (inside.includes(payload.parentId)) return preconditionError(`payload.parentId must not target the moved ${spec.label} or its descendants`);
      }
      return checkTarget({ collection, payload, label: spec.label, movedId: id });
    },
    reduce({ state, payload }) {
      const collection = spec.locate(state, payload);
      const id = payload[f];
      const node = removeTreeNode({ nodes: collection.tree, nodeId: id });
      if (node === undefined) return invariantError(`${spec.moveWord} move target missing from tree`, { nodeId: id });
      insertTreeNode({
        tree: collection.tree, node, parentId: payload.parentId ?? null,
        index: payload.index, position: payload.position, positionTargetId: payload.positionTargetId,
      });
      return state;
    },
  };
}

/**
 * The definitions of a tree-edited collection, in the order create, update,
 * delete, move (without update when `includeUpdate` is false).
 * @param {TreeCrudSpec & {includeUpdate?: boolean}} spec
 */
export function createTreeCrudCommands(spec) {
  const out = [createDefinition(spec)];
  if (spec.includeUpdate !== false) out.push(updateDefinition(spec));
  out.push(deleteDefinition(spec), moveDefinition(spec));
  return out;
}
