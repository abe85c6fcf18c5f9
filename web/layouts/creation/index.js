// Element creation from the layout editor's tree: the tree menus and the
// creation flows behind them. The editor page reads only these two functions.
import { prepareMenus } from './menus.js';
import { createElementCreationFlows } from './flows.js';

/**
 * The element tree's menus for one owner, prepared for one render.
 * @param {{ resourceType: 'layouts' | 'controls', layoutType: string, projectResolution: {width: number, height: number} }} o
 * @returns {{ containerMenu: object[], elementMenu: object[], emptyMenu: object[] }}
 *   containerMenu for elements of container types, elementMenu for all other
 *   elements, emptyMenu for the tree's empty area
 */
export function prepareLayoutEditorMenus({ resourceType, layoutType, projectResolution } = {}) {
  const { element, leaf, empty } = prepareMenus({ resourceType, layoutType, projectResolution });
  return { containerMenu: element, elementMenu: leaf, emptyMenu: empty };
}

const flows = createElementCreationFlows();

/**
 * Runs the creation flow that a tree "file-action" asks for, when it is one
 * that needs more than the shared handler (a dialog, a fetched resource, more
 * than one element). Resolves true when it took the action over.
 * @param {object} deps the page's deps (projectService, appService, …)
 * @param {{ detail: object, ownerId?: string, resourceType: 'layouts' | 'controls', layoutType?: string,
 *   projectResolution?: {width: number, height: number}, refresh: (selectedItemId?: string) => Promise<void> }} o
 * @returns {Promise<boolean>}
 */
export async function runLayoutElementCreationFlow(deps, { detail, ownerId, resourceType, refresh } = {}) {
  if (!flows.takesOver(detail)) return false;
  return flows.run(deps, detail, { owner: { id: ownerId, resourceType }, refresh: typeof refresh === 'function' ? refresh : async () => {} });
}
