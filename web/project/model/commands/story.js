// Story commands: the initial scene, and create / update / delete / move of
// scenes, sections and lines. Scenes are a plain tree collection (the shared
// core); sections live in their scene's `sections` and may move between
// scenes with their whole subtree; lines are flat lists inside sections.

import { deepCopy, defineOwn, isNonEmptyString, isPlainObject } from '../copy.js';
import { collectTreeNodeIds, findTreeNode, findTreeParentIdOrNull, insertTreeNode, removeTreeNode, resolveInsertIndex, validatePlacement, visitTreeNodes } from '../tree.js';
import { createPayloadValidationError, failAt, invariantError, preconditionError } from '../validation.js';
import { isNonBlankString, validateAllowedKeys, validateExactKeys, validateIdList, validateScenePosition } from '../validators/blocks.js';
import { validatePayloadKeys } from './payloadKeys.js';
import { findLine, findSection, hasLine, storyScenes } from './storyLookup.js';
import { createTreeCrudCommands, ownItem, parentIdPayload } from './treeCrud.js';

const hasOwn = Object.hasOwn;
const P = createPayloadValidationError;

/** The action fields line.update_actions can keep from the current line. */
export const LINE_PRESERVE_PATHS = Object.freeze(['dialogue.content']);

const idPayload = (payload, field) => (isNonEmptyString(payload[field]) ? undefined : failAt(P, `payload.${field}`, ' must be a non-empty string'));
const hasTarget = (payload) => (payload.position === 'before' || payload.position === 'after') && isNonEmptyString(payload.positionTargetId);
const ensureCollection = (owner, key) => {
  if (!isPlainObject(owner[key]) || !isPlainObject(owner[key].items) || !Array.isArray(owner[key].tree)) owner[key] = { items: {}, tree: [] };
  return owner[key];
};
const placementOf = (payload) => ({ index: payload.index, position: payload.position, positionTargetId: payload.positionTargetId });

// --- story.update ---

const storyUpdate = {
  type: 'story.update',
  validatePayload(payload) {
    return validatePayloadKeys('story.update', payload)
      ?? validateExactKeys({ value: payload.data, expectedKeys: ['initialSceneId'], path: 'payload.data', errorFactory: P })
      ?? (payload.data.initialSceneId === null || isNonEmptyString(payload.data.initialSceneId)
        ? undefined : failAt(P, 'payload.data.initialSceneId', ' must be a non-empty string or null'));
  },
  validateAgainstState({ state, payload }) {
    const id = payload.data.initialSceneId;
    if (id === null) return undefined;
    const scene = ownItem(state.scenes, id);
    if (scene === undefined) return preconditionError('payload.data.initialSceneId must reference an existing scene');
    if (!isPlainObject(scene) || scene.type !== 'scene') return preconditionError('payload.data.initialSceneId must reference a non-folder scene');
    return undefined;
  },
  reduce({ state, payload }) {
    state.story.initialSceneId = payload.data.initialSceneId;
  },
};

// --- scenes (tree core) ---

const SCENE_CREATE_KEYS = new Set(['name', 'description', 'type', 'position']);
const SCENE_UPDATE_KEYS = new Set(['name', 'description', 'position']);

function sceneCreateData(data) {
  if (!isPlainObject(data)) return failAt(P, 'payload.data', ' must be an object');
  return validateAllowedKeys({ value: data, allowedKeys: SCENE_CREATE_KEYS, path: 'payload.data', errorFactory: P })
    ?? (isNonBlankString(data.name) ? undefined : failAt(P, 'payload.data.name', ' must be a non-empty string'))
    ?? (hasOwn(data, 'description') && typeof data.description !== 'string' ? failAt(P, 'payload.data.description', ' must be a string when provided') : undefined)
    ?? (hasOwn(data, 'type') && data.type !== 'scene' && data.type !== 'folder' ? failAt(P, 'payload.data.type', " must be 'scene' or 'folder'") : undefined)
    ?? validateScenePosition({ value: data.position, path: 'payload.data.position', errorFactory: P });
}

function sceneUpdateData(data) {
  if (!isPlainObject(data)) return failAt(P, 'payload.data', ' must be an object');
  return validateAllowedKeys({ value: data, allowedKeys: SCENE_UPDATE_KEYS, path: 'payload.data', errorFactory: P })
    ?? (Object.keys(data).length === 0 ? failAt(P, 'payload.data', ' must include at least one updatable field') : undefined)
    ?? (hasOwn(data, 'name') && !isNonBlankString(data.name) ? failAt(P, 'payload.data.name', ' must be a non-empty string') : undefined)
    ?? (hasOwn(data, 'description') && typeof data.description !== 'string' ? failAt(P, 'payload.data.description', ' must be a string when provided') : undefined)
    ?? validateScenePosition({ value: data.position, path: 'payload.data.position', errorFactory: P });
}

// After a scene delete: the first non-folder scene in tree pre-order, or null.
function repairInitialScene({ state }) {
  const current = state.story.initialSceneId;
  if (current === null || ownItem(state.scenes, current) !== undefined) return;
  let next = null;
  visitTreeNodes({
    nodes: state.scenes.tree,
    visit: (node) => {
      if (next === null && ownItem(state.scenes, node.id)?.type === 'scene') next = node.id;
    },
  });
  state.story.initialSceneId = next;
}

const SCENE_COMMANDS = createTreeCrudCommands({
  typePrefix: 'scene',
  idField: 'sceneId',
  idsField: 'sceneIds',
  label: 'scene',
  moveWord: 'scene',
  locate: (state) => state.scenes,
  isParent: (item) => item.type === 'folder',
  parentMessages: { missing: 'payload.parentId must reference an existing scene', notParent: 'payload.parentId must reference a folder scene' },
  deleteDetails: (sceneId) => ({ sceneId }),
  validateCreateData: sceneCreateData,
  validateUpdateData: sceneUpdateData,
  createItem({ payload }) {
    const { data } = payload;
    const type = data.type ?? 'scene';
    const item = { id: payload.sceneId, type, name: data.name };
    if (hasOwn(data, 'description')) item.description = data.description;
    if (type === 'scene') item.sections = { items: {}, tree: [] };
    if (hasOwn(data, 'position')) item.position = deepCopy(data.position);
    return item;
  },
  updateItem({ payload, current }) {
    const item = deepCopy(current);
    const { data } = payload;
    if (hasOwn(data, 'name')) item.name = data.name;
    if (hasOwn(data, 'description')) item.description = data.description;
    if (hasOwn(data, 'position')) {
      item.position = { ...(isPlainObject(item.position) ? item.position : {}), ...deepCopy(data.position) };
    }
    return item;
  },
  afterDelete: repairInitialScene,
});

// --- sections ---

const sectionDataName = (data) => validateExactKeys({ value: data, expectedKeys: ['name'], path: 'payload.data', errorFactory: P })
  ?? (isNonBlankString(data.name) ? undefined : failAt(P, 'payload.data.name', ' must be a non-empty string'));

function sceneForSection(state, sceneId) {
  const scene = ownItem(state.scenes, sceneId);
  if (scene === undefined) return { failure: preconditionError('payload.sceneId must reference an existing scene') };
  if (!isPlainObject(scene) || scene.type !== 'scene') return { failure: preconditionError('payload.sceneId must reference a non-folder scene') };
  return { scene };
}

// Parent and target of a section placement inside the scene `sceneId`.
function checkSectionPlacement(state, payload, sceneId, { sameScene, movedIds }) {
  const parentId = payload.parentId;
  if (parentId !== undefined && parentId !== null) {
    const parent = findSection(state, parentId);
    if (parent === undefined) return preconditionError('payload.parentId must reference an existing section');
    if (parent.sceneId !== sceneId) return preconditionError(`payload.parentId must reference a section in the ${sameScene}`);
    if (movedIds?.includes(parentId)) return preconditionError('payload.parentId must not target the moved section or its descendants');
  }
  if (!hasTarget(payload)) return undefined;
  if (movedIds !== undefined && payload.positionTargetId === movedIds[0]) return preconditionError('payload.positionTargetId must not reference the moved section');
  const target = findSection(state, payload.positionTargetId);
  if (target === undefined) return preconditionError('payload.positionTargetId must reference an existing section');
  if (target.sceneId !== sceneId) return preconditionError(`payload.positionTargetId must reference a section in the ${sameScene}`);
  if (findTreeParentIdOrNull({ nodes: target.sections.tree, nodeId: payload.positionTargetId }) !== (parentId ?? null)) {
    return preconditionError('payload.positionTargetId must reference a sibling under payload.parentId');
  }
  return undefined;
}

const sectionCreate = {
  type: 'section.create',
  validatePayload(payload) {
    return validatePayloadKeys('section.create', payload) ?? idPayload(payload, 'sectionId') ?? idPayload(payload, 'sceneId')
      ?? parentIdPayload(payload) ?? sectionDataName(payload.data) ?? validatePlacement({ payload, errorFactory: P });
  },
  validateAgainstState({ state, payload }) {
    const { failure } = sceneForSection(state, payload.sceneId);
    if (failure) return failure;
    if (findSection(state, payload.sectionId) !== undefined) return preconditionError('payload.sectionId must not already exist');
    return checkSectionPlacement(state, payload, payload.sceneId, { sameScene: 'same scene' });
  },
  reduce({ state, payload }) {
    const scene = state.scenes.items[payload.sceneId];
    const sections = ensureCollection(scene, 'sections');
    defineOwn(sections.items, payload.sectionId, { id: payload.sectionId, name: payload.data.name, lines: { items: {}, tree: [] } });
    insertTreeNode({ tree: sections.tree, node: { id: payload.sectionId, children: [] }, parentId: payload.parentId ?? null, ...placementOf(payload) });
  },
};

const sectionUpdate = {
  type: 'section.update',
  validatePayload(payload) {
    return validatePayloadKeys('section.update', payload) ?? idPayload(payload, 'sectionId') ?? sectionDataName(payload.data);
  },
  validateAgainstState({ state, payload }) {
    return findSection(state, payload.sectionId) === undefined ? preconditionError('payload.sectionId must reference an existing section') : undefined;
  },
  reduce({ state, payload }) {
    findSection(state, payload.sectionId).section.name = payload.data.name;
  },
};

const sectionDelete = {
  type: 'section.delete',
  validatePayload(payload) {
    return validatePayloadKeys('section.delete', payload) ?? validateIdList({ value: payload.sectionIds, path: 'payload.sectionIds', errorFactory: P });
  },
  validateAgainstState({ state, payload }) {
    for (const sectionId of payload.sectionIds) {
      if (findSection(state, sectionId) === undefined) return preconditionError('payload.sectionIds must reference existing sections', { sectionId });
    }
    return undefined;
  },
  reduce({ state, payload }) {
    for (const sectionId of payload.sectionIds) {
      const found = findSection(state, sectionId);
      if (found === undefined) continue; // already gone with an ancestor
      const node = removeTreeNode({ nodes: found.sections.tree, nodeId: sectionId });
      for (const id of node === undefined ? [sectionId] : collectTreeNodeIds({ node })) {
        if (hasOwn(found.sections.items, id)) delete found.sections.items[id];
      }
    }
  },
};

const sectionMove = {
  type: 'section.move',
  validatePayload(payload) {
    return validatePayloadKeys('section.move', payload) ?? idPayload(payload, 'sectionId')
      ?? (hasOwn(payload, 'sceneId') && payload.sceneId !== undefined && !isNonEmptyString(payload.sceneId)
        ? failAt(P, 'payload.sceneId', ' must be a non-empty string when provided') : undefined)
      ?? parentIdPayload(payload) ?? validatePlacement({ payload, errorFactory: P });
  },
  validateAgainstState({ state, payload }) {
    const source = findSection(state, payload.sectionId);
    if (source === undefined) return preconditionError('payload.sectionId must reference an existing section');
    const targetSceneId = payload.sceneId ?? source.sceneId;
    const { failure } = sceneForSection(state, targetSceneId);
    if (failure) return failure;
    const node = findTreeNode({ nodes: source.sections.tree, nodeId: payload.sectionId });
    const movedIds = node === undefined ? [payload.sectionId] : collectTreeNodeIds({ node });
    if (targetSceneId !== source.sceneId && Object.keys(source.sections.items).length <= movedIds.length) {
      return preconditionError('payload.sectionId must not move the last section out of a scene');
    }
    return checkSectionPlacement(state, payload, targetSceneId, { sameScene: 'target scene', movedIds });
  },
  reduce({ state, payload }) {
    const source = findSection(state, payload.sectionId);
    const node = removeTreeNode({ nodes: source.sections.tree, nodeId: payload.sectionId });
    if (node === undefined) return invariantError('section move target missing from tree', { nodeId: payload.sectionId });
    const targetSceneId = payload.sceneId ?? source.sceneId;
    let target = source.sections;
    if (targetSceneId !== source.sceneId) {
      target = ensureCollection(state.scenes.items[targetSceneId], 'sections');
      for (const id of collectTreeNodeIds({ node })) {
        if (!hasOwn(source.sections.items, id)) continue;
        defineOwn(target.items, id, source.sections.items[id]);
        delete source.sections.items[id];
      }
    }
    insertTreeNode({ tree: target.tree, node, parentId: payload.parentId ?? null, ...placementOf(payload) });
    return state;
  },
};

// --- lines ---

const LINE_ENTRY_KEYS = ['lineId', 'data'];
const LINE_DATA_KEYS = new Set(['actions']);

function lineCreatePayload(payload) {
  const lines = payload.lines;
  if (!Array.isArray(lines) || lines.length === 0) return failAt(P, 'payload.lines', ' must be a non-empty array');
  const seen = new Set();
  for (let i = 0; i < lines.length; i += 1) {
    const E = `payload.lines[${i}]`;
    const entry = lines[i];
    const bad = validateExactKeys({ value: entry, expectedKeys: LINE_ENTRY_KEYS, path: E, errorFactory: P });
    if (bad) return bad;
    if (!isNonEmptyString(entry.lineId)) return failAt(P, `${E}.lineId`, ' must be a non-empty string');
    if (seen.has(entry.lineId)) return failAt(P, `${E}.lineId`, ' must be unique');
    seen.add(entry.lineId);
    const b = validateAllowedKeys({ value: entry.data, allowedKeys: LINE_DATA_KEYS, path: `${E}.data`, errorFactory: P });
    if (b) return b;
    if (hasOwn(entry.data, 'actions') && !isPlainObject(entry.data.actions)) return failAt(P, `${E}.data.actions`, ' must be an object');
  }
  return undefined;
}

function checkLineTarget(state, payload, sectionId, movedId) {
  if (!hasTarget(payload)) return undefined;
  if (movedId !== undefined && payload.positionTargetId === movedId) return preconditionError('payload.positionTargetId must not reference the moved line');
  const target = findLine(state, payload.positionTargetId);
  if (target === undefined) return preconditionError('payload.positionTargetId must reference an existing line');
  if (target.sectionId !== sectionId) return preconditionError('payload.positionTargetId must reference a line in the target section');
  return undefined;
}

const lineCreate = {
  type: 'line.create',
  validatePayload(payload) {
    return validatePayloadKeys('line.create', payload) ?? idPayload(payload, 'sectionId') ?? lineCreatePayload(payload)
      ?? validatePlacement({ payload, errorFactory: P });
  },
  validateAgainstState({ state, payload }) {
    if (findSection(state, payload.sectionId) === undefined) return preconditionError('payload.sectionId must reference an existing section');
    for (const { lineId } of payload.lines) {
      if (hasLine(state, lineId)) return preconditionError('payload.lines.lineId must not already exist', { lineId });
    }
    return checkLineTarget(state, payload, payload.sectionId);
  },
  reduce({ state, payload }) {
    const { section } = findSection(state, payload.sectionId);
    const lines = ensureCollection(section, 'lines');
    // the new lines land contiguous at the first one's place: one splice, linear in the section
    const at = resolveInsertIndex({ siblings: lines.tree, ...placementOf(payload) });
    const tail = lines.tree.splice(at);
    for (const { lineId, data } of payload.lines) {
      defineOwn(lines.items, lineId, { id: lineId, actions: isPlainObject(data.actions) ? deepCopy(data.actions) : {} });
      lines.tree.push({ id: lineId });
    }
    for (const node of tail) lines.tree.push(node);
  },
};

function preservePayload(payload) {
  if (!hasOwn(payload, 'preserve') || payload.preserve === undefined) return undefined;
  if (payload.replace === true) return failAt(P, 'payload.preserve', ' is only supported when payload.replace is not true');
  const list = payload.preserve;
  if (!Array.isArray(list)) return failAt(P, 'payload.preserve', ' must be an array when provided');
  const seen = new Set();
  for (let i = 0; i < list.length; i += 1) {
    const E = `payload.preserve[${i}]`;
    if (!isNonEmptyString(list[i])) return failAt(P, E, ' must be a non-empty string');
    if (!LINE_PRESERVE_PATHS.includes(list[i])) return failAt(P, E, ` must be one of: ${LINE_PRESERVE_PATHS.join(', ')}`);
    if (seen.has(list[i])) return failAt(P, E, ' must not duplicate another preserve path');
    seen.add(list[i]);
    if (list[i] === 'dialogue.content' && !isPlainObject(payload.data.dialogue)) {
      return failAt(P, 'payload.data.dialogue', ' must be an object when preserving dialogue.content');
    }
  }
  return undefined;
}

const lineUpdateActions = {
  type: 'line.update_actions',
  validatePayload(payload) {
    return validatePayloadKeys('line.update_actions', payload) ?? idPayload(payload, 'lineId')
      ?? (isPlainObject(payload.data) ? undefined : failAt(P, 'payload.data', ' must be an object'))
      ?? (hasOwn(payload, 'replace') && payload.replace !== undefined && typeof payload.replace !== 'boolean'
        ? failAt(P, 'payload.replace', ' must be a boolean when provided') : undefined)
      ?? preservePayload(payload);
  },
  validateAgainstState({ state, payload }) {
    return findLine(state, payload.lineId) === undefined ? preconditionError('payload.lineId must reference an existing line') : undefined;
  },
  reduce({ state, payload }) {
    const { line } = findLine(state, payload.lineId);
    const next = deepCopy(payload.data);
    const current = isPlainObject(line.actions) ? line.actions : {};
    if (Array.isArray(payload.preserve) && payload.preserve.includes('dialogue.content')) {
      const oldDialogue = current.dialogue;
      if (isPlainObject(next.dialogue) && !hasOwn(next.dialogue, 'content') && isPlainObject(oldDialogue) && hasOwn(oldDialogue, 'content')) {
        next.dialogue = { ...next.dialogue, content: deepCopy(oldDialogue.content) };
      }
    }
    if (payload.replace === true) {
      line.actions = next;
    } else {
      const merged = { ...current };
      for (const key of Object.keys(next)) defineOwn(merged, key, next[key]);
      line.actions = merged;
    }
  },
};

const lineDelete = {
  type: 'line.delete',
  validatePayload(payload) {
    return validatePayloadKeys('line.delete', payload) ?? validateIdList({ value: payload.lineIds, path: 'payload.lineIds', errorFactory: P });
  },
  validateAgainstState({ state, payload }) {
    for (const lineId of payload.lineIds) {
      if (findLine(state, lineId) === undefined) return preconditionError('payload.lineIds must reference existing lines', { lineId });
    }
    return undefined;
  },
  reduce({ state, payload }) {
    for (const lineId of payload.lineIds) {
      const found = findLine(state, lineId);
      if (found === undefined) continue;
      delete found.lines.items[lineId];
      removeTreeNode({ nodes: found.lines.tree, nodeId: lineId });
    }
  },
};

const lineMove = {
  type: 'line.move',
  validatePayload(payload) {
    return validatePayloadKeys('line.move', payload) ?? idPayload(payload, 'lineId') ?? idPayload(payload, 'toSectionId')
      ?? validatePlacement({ payload, errorFactory: P });
  },
  validateAgainstState({ state, payload }) {
    if (findLine(state, payload.lineId) === undefined) return preconditionError('payload.lineId must reference an existing line');
    if (findSection(state, payload.toSectionId) === undefined) return preconditionError('payload.toSectionId must reference an existing section');
    return checkLineTarget(state, payload, payload.toSectionId, payload.lineId);
  },
  reduce({ state, payload }) {
    const source = findLine(state, payload.lineId);
    const node = removeTreeNode({ nodes: source.lines.tree, nodeId: payload.lineId });
    if (node === undefined) return invariantError('line move target missing from tree', { nodeId: payload.lineId });
    const item = source.lines.items[payload.lineId];
    delete source.lines.items[payload.lineId];
    const { section } = findSection(state, payload.toSectionId);
    const lines = ensureCollection(section, 'lines');
    defineOwn(lines.items, payload.lineId, item);
    insertTreeNode({ tree: lines.tree, node, parentId: null, ...placementOf(payload) });
    return state;
  },
};

export const STORY_COMMANDS = [
  storyUpdate,
  ...SCENE_COMMANDS,
  sectionCreate, sectionUpdate, sectionDelete, sectionMove,
  lineCreate, lineUpdateActions, lineDelete, lineMove,
];

export { storyScenes };
