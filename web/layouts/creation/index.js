// Element creation from the layout editor's tree: the tree menus and the
// creation flows behind them. The editor page reads only these two functions.
//
// This is a placeholder until the creation module lands: the menus hold only
// "Rename" and "Delete", and no action is taken over, so every "file-action"
// goes to the shared element-tree handler.

/**
 * The element tree's menus for one owner.
 * @param {{ resourceType: 'layouts' | 'controls', layoutType: string, projectResolution: {width: number, height: number} }} o
 * @returns {{ containerMenu: object[], elementMenu: object[], emptyMenu: object[] }}
 *   containerMenu for elements of container types, elementMenu for all other
 *   elements, emptyMenu for the tree's empty area
 */
export function prepareLayoutEditorMenus() {
  const edit = [
    { label: 'Edit', type: 'label' },
    { label: 'Rename', type: 'item', value: 'rename-item' },
    { label: 'Delete', type: 'item', value: 'delete-item' },
  ];
  return { containerMenu: edit, elementMenu: edit, emptyMenu: [] };
}

/**
 * Runs the creation flow that a tree "file-action" asks for, when it is one
 * that needs more than the shared handler (a dialog, a fetched resource, more
 * than one element). Resolves true when it took the action over.
 * @param {object} deps the page's deps (projectService, appService, …)
 * @param {{ detail: object, ownerId?: string, resourceType: 'layouts' | 'controls', layoutType: string,
 *   projectResolution: {width: number, height: number}, refresh: (selectedItemId?: string) => Promise<void> }} o
 * @returns {Promise<boolean>}
 */
export async function runLayoutElementCreationFlow() {
  return false;
}
