// The layout editor's data as pure functions: the data a repository state
// gives for one owner, the store's sync (when the preview data is reset and
// when it survives), the element views handed to the tree, canvas and panel,
// and the position flags of an element.
import { createEmptyTreeCollection } from '../../project/model/document.js';
import { getElementTypeDefinition } from '../../project/model/elementCatalogue.js';
import { requireProjectResolution } from '../../project/model/resolution.js';
import { flattenTreeCollection } from '../../project/model/treeDisplay.js';
import { cloneJson, isPlainObject } from '../../project/model/plainValues.js';
import { findOwnerElement, findOwnerItem, ownerKindOf } from './route.js';
import { isDeepStrictEqualJson } from './jsonEqual.js';

const COLLECTIONS = Object.freeze({
  images: 'images', soundsData: 'sounds', spritesheetsData: 'spritesheets', particlesData: 'particles', charactersData: 'characters',
  layoutsData: 'layouts', textStylesData: 'textStyles', colorsData: 'colors', fontsData: 'fonts', variablesData: 'variables',
});
export const COLLECTION_FIELDS = Object.freeze(Object.keys(COLLECTIONS));

const collectionOr = (value) => (isPlainObject(value) && isPlainObject(value.items) ? value : createEmptyTreeCollection());

/** A layout's "save" and "load" are one "save-load"; a missing type is "general"; a control's stays. */
export function normalizeLayoutType(resourceType, layoutType) {
  if (resourceType === 'controls') return layoutType;
  if (layoutType === 'save' || layoutType === 'load') return 'save-load';
  return typeof layoutType === 'string' && layoutType !== '' ? layoutType : 'general';
}

/** What the editor takes from a repository state for one owner. */
export function buildLayoutEditorData(repositoryState, ownerId, resourceType) {
  const kind = ownerKindOf(resourceType);
  const layout = findOwnerItem(repositoryState, { ownerId, resourceType: kind.resourceType });
  const data = {
    projectResolution: repositoryState?.project?.resolution,
    layoutId: ownerId,
    layout,
    resourceType: kind.resourceType,
    persistedPreviewData: isPlainObject(layout?.preview) ? layout.preview : {},
    layoutData: collectionOr(layout?.elements),
  };
  for (const [field, key] of Object.entries(COLLECTIONS)) data[field] = collectionOr(repositoryState?.[key]);
  return data;
}

/** The initial store state. */
export function createLayoutEditorState() {
  const state = {
    layoutId: undefined,
    resourceType: 'layouts',
    layout: undefined,
    layoutData: createEmptyTreeCollection(),
    selectedItemId: undefined,
    detailPanelSelectedItemId: undefined,
    detailPanelSelectionRequestId: 0,
    previewData: {},
    persistedPreviewData: {},
    initialPreviewData: {},
    isPreviewMounted: false,
    projectResolution: { width: 1920, height: 1080 },
    selectedElementMetrics: undefined,
    lastPersistErrorAt: 0,
    pendingPersistPayload: undefined,
    lastUpdateDate: undefined,
  };
  for (const field of COLLECTION_FIELDS) state[field] = createEmptyTreeCollection();
  return state;
}

/**
 * Writes `data` (from buildLayoutEditorData) into `state` in place. The
 * preview is reset when the owner changes or the author has not touched it;
 * unsaved preview data of the same owner survives. Throws on an invalid
 * project resolution before anything is written.
 */
export function syncRepositoryState(state, data) {
  const resolution = requireProjectResolution(data.projectResolution, 'Project resolution');
  const untouched = isDeepStrictEqualJson(state.previewData, state.persistedPreviewData);
  const reset = data.layoutId !== state.layoutId || data.resourceType !== state.resourceType || untouched;
  state.projectResolution = resolution;
  state.layoutId = data.layoutId;
  state.resourceType = data.resourceType;
  state.layout = data.layout
    ? { ...cloneJson(data.layout), id: data.layoutId, resourceType: data.resourceType, layoutType: normalizeLayoutType(data.resourceType, data.layout.layoutType) }
    : undefined;
  state.layoutData = cloneJson(data.layoutData);
  for (const field of COLLECTION_FIELDS) state[field] = data[field];
  const stored = cloneJson(data.persistedPreviewData);
  state.persistedPreviewData = stored;
  const sameAsStored = isDeepStrictEqualJson(state.previewData, stored);
  if (reset) state.previewData = cloneJson(stored);
  if (reset || sameAsStored) state.initialPreviewData = cloneJson(stored);
}

/** The element with its id, or undefined. */
export function elementWithId(layoutData, elementId) {
  const element = findOwnerElement({ elements: layoutData }, elementId);
  return element ? { ...element, id: elementId } : undefined;
}

/** `layoutState` for canvas and preview; undefined while no owner is loaded. */
export function buildLayoutState(state) {
  if (!state.layout) return undefined;
  return { id: state.layoutId, layoutType: state.layout.layoutType, layoutSchemaVersion: state.layout.layoutSchemaVersion, elements: state.layoutData };
}

/**
 * The tree's entries: depth first, with the menu fitting each element's
 * type, the "spritesheets" icon for spritesheet animations, a trailing icon
 * for types with preview dependencies and drops only into containers.
 */
export function buildFlatItems(layoutData, { containerMenu = [], elementMenu = [] } = {}) {
  return flattenTreeCollection(layoutData).map((entry) => {
    const definition = getElementTypeDefinition(entry.type);
    const hasDependencies = Object.keys(definition.previewDependencies).length > 0;
    return {
      ...entry,
      svg: entry.type === 'spritesheet-animation' ? 'spritesheets' : entry.svg,
      contextMenuItems: definition.isContainer ? containerMenu : elementMenu,
      ...(hasDependencies ? { trailingSvg: 'component' } : {}),
      dragOptions: { ...(isPlainObject(entry.dragOptions) ? entry.dragOptions : {}), canReceiveChildren: definition.isContainer },
    };
  });
}

/** The ancestors of an element in the tree, nearest last. */
export function ancestorIdsOf(layoutData, elementId) {
  const path = [];
  const walk = (nodes, trail) => {
    for (const node of Array.isArray(nodes) ? nodes : []) {
      if (!isPlainObject(node)) continue;
      if (node.id === elementId) {
        path.push(...trail);
        return true;
      }
      if (walk(node.children, [...trail, node.id])) return true;
    }
    return false;
  };
  walk(layoutData?.tree, []);
  return path;
}

/** Whether the element sits in a save/load slot, and whether its parent lays children out in a row or column. */
export function positionFlagsOf(layoutData, elementId) {
  const ancestors = ancestorIdsOf(layoutData, elementId).map((id) => findOwnerElement({ elements: layoutData }, id));
  const parent = ancestors[ancestors.length - 1];
  return {
    isInsideSaveLoadSlot: ancestors.some((a) => a?.type === 'container-ref-save-load-slot'),
    isInsideDirectedContainer: parent?.type === 'container' && (parent.direction === 'horizontal' || parent.direction === 'vertical'),
  };
}

/** The collection with one element replaced (a new collection object; the rest shared). */
export function replaceElement(layoutData, elementId, element) {
  const { id, ...rest } = element;
  return { ...layoutData, items: { ...layoutData.items, [elementId]: rest } };
}

