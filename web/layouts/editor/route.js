// The layout editor's route and its owner kinds: which item it edits (a
// layout or a control), read from the query, and the one table of what
// differs between the two kinds. Every handler reads the kind from here.
import { isNonEmptyString } from '../../values/values.js';

export const LAYOUT_EDITOR_PATH = '/project/layout-editor';

/** Everything that differs between editing a layout and editing a control. */
export const OWNER_KINDS = Object.freeze({
  layouts: Object.freeze({
    resourceType: 'layouts',
    collection: 'layouts',
    idKey: 'layoutId',
    label: 'Layout',
    createElement: 'createLayoutElement',
    updateElement: 'updateLayoutElement',
    deleteElement: 'deleteLayoutElement',
    moveElement: 'moveLayoutElement',
    updateOwner: 'updateLayoutItem',
    panelSections: 'layoutSections',
    resourceCategory: 'userInterface',
    selectedResourceId: 'layout-editor',
    backRoute: '/project/layouts',
  }),
  controls: Object.freeze({
    resourceType: 'controls',
    collection: 'controls',
    idKey: 'controlId',
    label: 'Control',
    createElement: 'createControlElement',
    updateElement: 'updateControlElement',
    deleteElement: 'deleteControlElement',
    moveElement: 'moveControlElement',
    updateOwner: 'updateControlItem',
    panelSections: 'controlSections',
    resourceCategory: 'systemConfig',
    selectedResourceId: 'controls',
    backRoute: '/project/controls',
  }),
});

/** The owner kind record; anything but "controls" is a layout. */
export const ownerKindOf = (resourceType) => (resourceType === 'controls' ? OWNER_KINDS.controls : OWNER_KINDS.layouts);

const own = (query, key) => (query !== null && typeof query === 'object' && Object.hasOwn(query, key) && isNonEmptyString(query[key]) ? query[key] : undefined);

/**
 * The owner of the route's query: `c` (a control) wins over `l`, `l` over the
 * older `layoutId`; only non-empty strings count.
 * @returns {{ projectId?: string, ownerId?: string, resourceType: 'layouts' | 'controls' }}
 */
export function readLayoutEditorRoute(query) {
  const projectId = own(query, 'p');
  const controlId = own(query, 'c');
  if (controlId !== undefined) return { projectId, ownerId: controlId, resourceType: 'controls' };
  return { projectId, ownerId: own(query, 'l') ?? own(query, 'layoutId'), resourceType: 'layouts' };
}

/** The query that opens the editor on an owner: the current one without owner keys, plus `l` or `c`. */
export function buildLayoutEditorPayload(query, { ownerId, resourceType = 'layouts' }) {
  const next = { ...(query !== null && typeof query === 'object' ? query : {}) };
  delete next.layoutId;
  delete next.l;
  delete next.c;
  next[resourceType === 'controls' ? 'c' : 'l'] = ownerId;
  return next;
}

/** Where Back leads for an owner kind. */
export const getLayoutEditorBackRoute = (resourceType) => ownerKindOf(resourceType).backRoute;

/** The owner item of a repository state, by own-property look-up only. */
export function findOwnerItem(repositoryState, { ownerId, resourceType }) {
  if (!isNonEmptyString(ownerId)) return undefined;
  const items = repositoryState?.[ownerKindOf(resourceType).collection]?.items;
  if (items === null || typeof items !== 'object' || !Object.hasOwn(items, ownerId)) return undefined;
  const item = items[ownerId];
  return item !== null && typeof item === 'object' && !Array.isArray(item) ? item : undefined;
}

/** An element of an owner item, by own-property look-up only. */
export function findOwnerElement(owner, elementId) {
  const items = owner?.elements?.items;
  if (!isNonEmptyString(elementId) || items === null || typeof items !== 'object' || !Object.hasOwn(items, elementId)) return undefined;
  const element = items[elementId];
  return element !== null && typeof element === 'object' && !Array.isArray(element) ? element : undefined;
}
