// The domain state: the flattened, defaulted view of a repository document
// that the editor pages read. Scenes, sections and lines become three flat
// maps with explicit order lists; every item carries its parent and
// timestamps. Read-only: nested values of the document (atlas data, modules,
// previews) are shared with it, not copied.
import { RESOURCE_COLLECTION_KEYS } from './catalogue.js';
import { TAG_SCOPE_KEYS } from './document.js';
import { defineOwn, isPlainObject, itemsOf } from './plainValues.js';
import { normalizeLineActions } from './lineActions.js';
import { syncItemFileMetadata } from './fileMetadata.js';

export const DOMAIN_MODEL_VERSION = 2;
const DEFAULT_SCENE_POSITION = Object.freeze({ x: 200, y: 200 });

function timestamps(item) {
  const createdAt = typeof item?.createdAt === 'number' && Number.isFinite(item.createdAt) ? item.createdAt : 0;
  const updatedAt = typeof item?.updatedAt === 'number' && Number.isFinite(item.updatedAt) ? item.updatedAt : createdAt;
  return { createdAt, updatedAt };
}

/**
 * Order and parents of a collection: tree pre-order (ids of existing items,
 * each once), then the items missing from the tree; parents from the tree,
 * else the item's own parentId, else null. The tree keeps the stored nesting
 * and gains the missing items at top level.
 */
function readTree(collection) {
  const items = itemsOf(collection);
  const order = [];
  const parentOf = new Map();
  const childrenOf = new Map();
  const walk = (nodes, parentId) => {
    const out = [];
    if (!Array.isArray(nodes)) return out;
    for (const node of nodes) {
      if (!isPlainObject(node) || typeof node.id !== 'string' || !Object.hasOwn(items, node.id) || parentOf.has(node.id)) continue;
      parentOf.set(node.id, parentId);
      order.push(node.id);
      if (parentId !== null) childrenOf.get(parentId).push(node.id);
      childrenOf.set(node.id, []);
      const next = { id: node.id };
      const children = walk(node.children, node.id);
      if (children.length > 0) next.children = children;
      out.push(next);
    }
    return out;
  };
  const tree = walk(collection?.tree, null);
  for (const id of Object.keys(items)) {
    if (parentOf.has(id)) continue;
    const own = items[id]?.parentId;
    parentOf.set(id, typeof own === 'string' && own !== '' ? own : null);
    childrenOf.set(id, []);
    order.push(id);
    tree.push({ id });
  }
  return { items, order, parentOf, childrenOf, tree };
}

function resourceItem(id, item, parentId, files) {
  const synced = syncItemFileMetadata({ item, files });
  return { ...(isPlainObject(synced) ? synced : {}), id, parentId, ...timestamps(item) };
}

function plainCollection(collection, files) {
  const { items, order, parentOf, tree } = readTree(collection);
  const out = {};
  for (const id of order) defineOwn(out, id, resourceItem(id, items[id], parentOf.get(id), files));
  return { items: out, tree };
}

function characterCollection(collection, files) {
  const result = plainCollection(collection, files);
  for (const item of Object.values(result.items)) {
    if (item.type === 'character') item.sprites = plainCollection(item.sprites, files);
  }
  return result;
}

function elementOwnerCollection(collection, kind) {
  const { items, order, parentOf, tree } = readTree(collection);
  const out = {};
  const word = kind === 'layout' ? 'Layout ' : 'Control ';
  for (const id of order) {
    const item = isPlainObject(items[id]) ? items[id] : {};
    const base = { ...item, id, parentId: parentOf.get(id), ...timestamps(item) };
    if (item.type === 'folder') {
      defineOwn(out, id, { ...base, type: 'folder', name: item.name || 'Folder ' + id });
      continue;
    }
    const record = { ...base, type: item.type ?? kind, name: item.name || word + id };
    if (kind === 'layout') {
      record.layoutType = item.layoutType ?? 'general';
      record.isFragment = item.isFragment === true;
    }
    const elements = readTree(item.elements);
    record.elements = {};
    for (const elementId of elements.order) {
      const element = isPlainObject(elements.items[elementId]) ? elements.items[elementId] : {};
      defineOwn(record.elements, elementId, {
        ...element, id: elementId, parentId: elements.parentOf.get(elementId), children: elements.childrenOf.get(elementId),
      });
    }
    // top-level elements in tree order, then those whose parent is missing
    record.rootElementOrder = elements.order.filter((elementId) => {
      const parentId = elements.parentOf.get(elementId);
      return parentId === null || !Object.hasOwn(elements.items, parentId);
    });
    defineOwn(out, id, record);
  }
  return { items: out, tree };
}

function emptyCollections() {
  const out = {};
  for (const key of RESOURCE_COLLECTION_KEYS) out[key] = { items: {}, tree: [] };
  return out;
}

function emptyTags() {
  const out = {};
  for (const key of TAG_SCOPE_KEYS) out[key] = { items: {}, tree: [] };
  return out;
}

function emptyDomainState(projectId, project) {
  return {
    model_version: DOMAIN_MODEL_VERSION,
    project: {
      id: projectId,
      name: typeof project?.name === 'string' ? project.name : '',
      description: typeof project?.description === 'string' ? project.description : '',
      ...timestamps(project),
    },
    story: { initialSceneId: null, sceneOrder: [] },
    scenes: {},
    sections: {},
    lines: {},
    tags: emptyTags(),
    ...emptyCollections(),
  };
}

function addStory(state, doc) {
  const scenes = readTree(doc.scenes);
  for (const sceneId of scenes.order) {
    const scene = isPlainObject(scenes.items[sceneId]) ? scenes.items[sceneId] : {};
    const isFolder = scene.type === 'folder';
    const record = {
      id: sceneId,
      type: isFolder ? 'folder' : 'scene',
      name: scene.name || (isFolder ? 'Folder ' : 'Scene ') + sceneId,
      sectionIds: [],
      initialSectionId: null,
      parentId: scenes.parentOf.get(sceneId),
      position: isPlainObject(scene.position) ? { ...scene.position } : { ...DEFAULT_SCENE_POSITION },
      ...timestamps(scene),
    };
    if (!isFolder) record.description = typeof scene.description === 'string' ? scene.description : '';
    else if (typeof scene.description === 'string') record.description = scene.description;
    if (!isFolder) {
      const sections = readTree(scene.sections);
      record.sectionIds = sections.order.filter((id) => sections.items[id]?.type !== 'folder');
      record.initialSectionId = record.sectionIds.includes(scene.initialSectionId) ? scene.initialSectionId : (record.sectionIds[0] ?? null);
      for (const sectionId of record.sectionIds) {
        const section = isPlainObject(sections.items[sectionId]) ? sections.items[sectionId] : {};
        const lines = readTree(section.lines);
        for (const lineId of lines.order) {
          const line = isPlainObject(lines.items[lineId]) ? lines.items[lineId] : {};
          defineOwn(state.lines, lineId, { id: lineId, sectionId, actions: normalizeLineActions(isPlainObject(line.actions) ? line.actions : {}), ...timestamps(line) });
        }
        defineOwn(state.sections, sectionId, {
          id: sectionId,
          sceneId,
          name: section.name || 'Section ' + sectionId,
          lineIds: lines.order,
          initialLineId: lines.order.includes(section.initialLineId) ? section.initialLineId : (lines.order[0] ?? null),
          ...timestamps(section),
        });
      }
    }
    defineOwn(state.scenes, sceneId, record);
  }
  state.story.sceneOrder = scenes.order;
  const stored = doc.story?.initialSceneId;
  const isScene = (id) => typeof id === 'string' && Object.hasOwn(state.scenes, id) && state.scenes[id].type === 'scene';
  state.story.initialSceneId = isScene(stored) ? stored : (scenes.order.find(isScene) ?? null);
}

/**
 * The domain state of a repository document.
 * @param {{repositoryState: object, projectId?: string}} options
 */
export function buildDomainState({ repositoryState, projectId = 'unknown-project' } = {}) {
  const doc = isPlainObject(repositoryState) ? repositoryState : {};
  const state = emptyDomainState(projectId, doc.project);
  if (!isPlainObject(repositoryState)) return state;
  if (isPlainObject(doc.tags)) {
    for (const [scope, collection] of Object.entries(doc.tags)) {
      const items = {};
      for (const [id, tag] of Object.entries(itemsOf(collection))) defineOwn(items, id, isPlainObject(tag) ? { ...tag } : tag);
      defineOwn(state.tags, scope, { items, tree: Array.isArray(collection?.tree) ? collection.tree.map((n) => (isPlainObject(n) ? { ...n } : n)) : [] });
    }
  }
  addStory(state, doc);
  const files = isPlainObject(doc.files) ? doc.files : undefined;
  for (const key of RESOURCE_COLLECTION_KEYS) {
    if (key === 'layouts') state[key] = elementOwnerCollection(doc[key], 'layout');
    else if (key === 'controls') state[key] = elementOwnerCollection(doc[key], 'control');
    else if (key === 'characters') state[key] = characterCollection(doc[key], files);
    else state[key] = plainCollection(doc[key], files);
  }
  return state;
}
