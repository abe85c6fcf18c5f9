// The add form, the edit form and the duplicate of a catalog page whose items
// are made and changed by one command each: the page names the command, the
// form values' rule and the failure message; the kit warns of refused values,
// alerts a failed command, closes the dialog and refreshes the page.
import { runWithErrorAlert } from './errorAlerts.js';
import { detailOf } from './serviceMethods.js';

const hasId = (id) => typeof id === 'string' && id !== '';
const warn = (deps, message) => Promise.resolve(deps.appService?.showAlert?.({ message, title: 'Warning' })).catch(() => {});

/**
 * @typedef {{ warning: string } | object} Built what a form rule makes of the values: a warning, or the command's input
 * @typedef {(deps: object, options?: object) => Promise<void>} Refresh
 */

/**
 * The add dialog's submit: the item goes last into the dialog's target folder.
 * @param {{ build: (values: object) => Built, create: (deps: object, built: object, parentId: string | null) => Promise<unknown>, message: string }} adding
 * @param {Refresh} refresh
 */
export function createAddFormAction({ build, create, message }, refresh) {
  return async function handleAddFormAction(deps, payload) {
    const { actionId, values } = detailOf(payload);
    if (actionId !== 'submit') return undefined;
    const built = build(values);
    if (built.warning) return warn(deps, built.warning);
    const parentId = deps.store.getState().targetGroupId ?? null;
    const outcome = await runWithErrorAlert(deps.appService, () => create(deps, built, parentId), message);
    if (!outcome.ok) return outcome;
    deps.store.closeAddDialog({});
    deps.render();
    await refresh(deps, {});
    return outcome;
  };
}

/**
 * The edit dialog's submit: an item gone meanwhile only closes the dialog.
 * @param {{ build: (values: object) => Built, update: (deps: object, itemId: string, data: object) => Promise<unknown>, message: string }} editing
 * @param {Refresh} refresh
 */
export function createEditFormAction({ build, update, message }, refresh) {
  return async function handleEditFormAction(deps, payload) {
    const { actionId, values } = detailOf(payload);
    if (actionId !== 'submit') return undefined;
    const built = build(values);
    if (built.warning) return warn(deps, built.warning);
    const { editItemId } = deps.store.getState();
    if (!hasId(editItemId) || !deps.store.selectItemById({ itemId: editItemId })) {
      deps.store.closeEditDialog({});
      deps.render();
      return undefined;
    }
    const outcome = await runWithErrorAlert(deps.appService, () => update(deps, editItemId, built.data), message);
    if (!outcome.ok) return outcome;
    deps.store.closeEditDialog({});
    deps.render();
    await refresh(deps, { selectedItemId: editItemId });
    return outcome;
  };
}

/**
 * The card menu's duplicate: the copy is selected when the command names it.
 * @param {{ duplicate: (deps: object, itemId: string) => Promise<unknown>, message: string }} duplicating
 * @param {Refresh} refresh
 */
export function createItemDuplicate({ duplicate, message }, refresh) {
  return async function handleItemDuplicate(deps, payload) {
    const { itemId } = detailOf(payload);
    if (!deps.store.selectItemById({ itemId })) return undefined;
    const outcome = await runWithErrorAlert(deps.appService, () => duplicate(deps, itemId), message);
    if (!outcome.ok) return outcome;
    await refresh(deps, { selectedItemId: hasId(outcome.result) ? outcome.result : undefined });
    return outcome;
  };
}
