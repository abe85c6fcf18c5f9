// Commands of layouts and controls: layout.schema.upgrade and the eight
// element commands (create, update, move, delete for each owner kind). The
// element tree is edited through the shared tree core; update has its own
// rules (replace, no type change, folders rename only).

import { deepCopy, defineOwn, isNonEmptyString, isPlainObject } from '../copy.js';
import { CONTAINER_ELEMENT_TYPES, CURRENT_LAYOUT_SCHEMA_VERSION } from '../document.js';
import { createPayloadValidationError, createPreconditionValidationError, failAt, preconditionError } from '../validation.js';
import { validateIdList } from '../validators/blocks.js';
import { validateElement } from '../validators/element.js';
import { checkElementReferences } from '../validators/elementReferences.js';
import { validatePayloadKeys } from './payloadKeys.js';
import { createTreeCrudCommands, ownItem } from './treeCrud.js';

const hasOwn = Object.hasOwn;
const P = createPayloadValidationError;
const PRE = createPreconditionValidationError;
const CONTAINERS = new Set(CONTAINER_ELEMENT_TYPES);

// --- layout.schema.upgrade ---

// Version 2 stores children of non-directional containers (and the top level
// and folders) in reverse draw order; nodes are copied, items untouched.
function reorderForVersion2(tree, items) {
  const rootOut = [];
  const stack = [[tree, rootOut, null]];
  while (stack.length) {
    const [source, target, parentItem] = stack.pop();
    // Folders are reversed even when they carry a direction: only containers lay out in order.
    const keep = isPlainObject(parentItem) && parentItem.type !== 'folder' && CONTAINERS.has(parentItem.type)
      && (parentItem.direction === 'horizontal' || parentItem.direction === 'vertical');
    const ordered = keep ? source : [...source].reverse();
    for (const node of ordered) {
      if (!isPlainObject(node)) continue;
      const copy = { ...node };
      if (Array.isArray(node.children)) {
        copy.children = [];
        if (node.children.length > 0) stack.push([node.children, copy.children, hasOwn(items, node.id) ? items[node.id] : undefined]);
      }
      target.push(copy);
    }
  }
  return rootOut;
}

const layoutSchemaUpgrade = {
  type: 'layout.schema.upgrade',
  validatePayload(payload) {
    return validatePayloadKeys('layout.schema.upgrade', payload)
      ?? validateIdList({ value: payload.layoutIds, path: 'payload.layoutIds', errorFactory: P })
      ?? (payload.targetSchemaVersion === CURRENT_LAYOUT_SCHEMA_VERSION
        ? undefined : failAt(P, 'payload.targetSchemaVersion', ` must be ${CURRENT_LAYOUT_SCHEMA_VERSION}`));
  },
  validateAgainstState({ state, payload }) {
    for (const layoutId of payload.layoutIds) {
      if (ownItem(state.layouts, layoutId)?.type !== 'layout') return preconditionError('payload.layoutIds must reference existing layouts', { layoutId });
    }
    return undefined;
  },
  reduce({ state, payload }) {
    const target = payload.targetSchemaVersion;
    for (const layoutId of payload.layoutIds) {
      const layout = state.layouts.items[layoutId];
      const v = layout.layoutSchemaVersion;
      const version = Number.isInteger(v) && v >= 1 ? v : 1;
      if (version >= target) continue;
      const elements = layout.elements;
      if (isPlainObject(elements) && Array.isArray(elements.tree)) {
        elements.tree = reorderForVersion2(elements.tree, isPlainObject(elements.items) ? elements.items : {});
      }
      layout.layoutSchemaVersion = target;
    }
  },
};

// --- element commands ---

function elementOwner(word) {
  const field = `${word}Id`;
  const key = `${word}s`;
  const owner = (state, payload) => {
    const item = ownItem(state[key], payload[field]);
    return isPlainObject(item) && item.type === word ? item : undefined;
  };
  return {
    field,
    key,
    owner,
    check: (state, payload) => (owner(state, payload) === undefined ? preconditionError(`payload.${field} must reference an existing ${word}`) : undefined),
    // Read-only: a valid owner always holds its `elements` collection.
    elements: (state, payload) => owner(state, payload)?.elements,
  };
}

function elementCommands(word) {
  const owner = elementOwner(word);
  const label = `${word} element`;
  const references = (state, payload, element) => checkElementReferences({
    state, element, elementId: payload.elementId, word, ownerId: payload[owner.field], mode: 'command', errorFactory: PRE,
  });
  const [create, remove, move] = createTreeCrudCommands({
    typePrefix: `${word}.element`,
    idField: 'elementId',
    idsField: 'elementIds',
    label,
    moveWord: label,
    owner: { field: owner.field, check: owner.check },
    locate: owner.elements,
    isParent: (item) => CONTAINERS.has(item.type),
    parentMessages: {
      missing: `payload.parentId must reference a folder or container ${label}`,
      notParent: `payload.parentId must reference a folder or container ${label}`,
    },
    deleteDetails: (elementId) => ({ elementId }),
    validateCreateData: (data) => validateElement({ value: data, path: 'payload.data', errorFactory: P }),
    validateCreateState: ({ state, payload }) => references(state, payload, payload.data),
    createItem: ({ payload }) => {
      const item = { id: payload.elementId };
      const data = deepCopy(payload.data);
      for (const k of Object.keys(data)) defineOwn(item, k, data[k]);
      return item;
    },
    includeUpdate: false,
  });

  const updateType = `${word}.element.update`;
  const update = {
    type: updateType,
    validatePayload(payload) {
      const bad = validatePayloadKeys(updateType, payload)
        ?? (isNonEmptyString(payload[owner.field]) ? undefined : failAt(P, `payload.${owner.field}`, ' must be a non-empty string'))
        ?? (isNonEmptyString(payload.elementId) ? undefined : failAt(P, 'payload.elementId', ' must be a non-empty string'))
        ?? (hasOwn(payload, 'replace') && payload.replace !== undefined && typeof payload.replace !== 'boolean'
          ? failAt(P, 'payload.replace', ' must be a boolean when provided') : undefined);
      if (bad) return bad;
      const replace = payload.replace === true;
      return validateElement({ value: payload.data, path: 'payload.data', errorFactory: P, allowPartial: !replace })
        ?? (!replace && Object.keys(payload.data).length === 0 ? failAt(P, 'payload.data', ' must include at least one updatable field') : undefined);
    },
    validateAgainstState({ state, payload }) {
      const bad = owner.check(state, payload);
      if (bad) return bad;
      const current = ownItem(owner.elements(state, payload), payload.elementId);
      if (!isPlainObject(current)) return preconditionError(`payload.elementId must reference an existing ${label}`);
      const data = payload.data;
      if (hasOwn(data, 'type') && data.type !== current.type) return preconditionError(`${label} type cannot be changed`);
      if (current.type === 'folder') {
        // `type` may be restated unchanged (a whole-element replace carries it).
        if (Object.keys(data).some((k) => k !== 'name' && k !== 'type')) return preconditionError(`folder ${label}s cannot update non-name fields`);
        // a folder's name is all an update can change, so it must be there
        if (!hasOwn(data, 'name')) return failAt(PRE, 'payload.data.name', ' must be a non-empty string');
        return undefined;
      }
      const merged = payload.replace === true ? data : { ...current, ...data };
      return references(state, payload, merged);
    },
    reduce({ state, payload }) {
      const elements = owner.elements(state, payload);
      const current = elements.items[payload.elementId];
      const data = deepCopy(payload.data);
      if (current.type === 'folder') {
        // only the name changes; a replace must not drop the folder's stored fields
        defineOwn(elements.items, payload.elementId, { ...deepCopy(current), name: data.name });
        return;
      }
      const next = payload.replace === true ? { id: payload.elementId } : deepCopy(current);
      for (const k of Object.keys(data)) {
        if (k === 'id') continue;
        if (data[k] === undefined) delete next[k];
        else defineOwn(next, k, data[k]);
      }
      defineOwn(elements.items, payload.elementId, next);
    },
  };
  return [create, update, move, remove];
}

export const ELEMENT_COMMANDS = [layoutSchemaUpgrade, ...elementCommands('layout'), ...elementCommands('control')];
