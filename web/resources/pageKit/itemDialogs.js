// The add and edit dialogs of a catalog page with one form for each: which
// is open, the folder a new item goes into (none for the root) and each
// form's defaults, with a tag list of its own every time a dialog opens.
import { isPlainObject } from './serviceMethods.js';

const ROOT_GROUP_ID = '_root';
const fresh = (defaults) => ({ ...defaults, tagIds: [] });

/**
 * The dialogs' initial state and actions, for the catalog page store.
 * @param {{ addDefaults: object, editDefaults?: object }} options the forms' empty values
 */
export function createItemDialogs({ addDefaults, editDefaults = addDefaults }) {
  return {
    initialState: () => ({
      isAddDialogOpen: false,
      targetGroupId: undefined,
      addDefaultValues: fresh(addDefaults),
      isEditDialogOpen: false,
      editItemId: undefined,
      editDefaultValues: fresh(editDefaults),
    }),
    actions: {
      openAddDialog({ state }, { groupId } = {}) {
        state.isAddDialogOpen = true;
        state.targetGroupId = typeof groupId === 'string' && groupId !== '' && groupId !== ROOT_GROUP_ID ? groupId : undefined;
        state.addDefaultValues = fresh(addDefaults);
      },
      closeAddDialog({ state }) {
        state.isAddDialogOpen = false;
        state.targetGroupId = undefined;
      },
      openEditDialog({ state }, { itemId, defaultValues } = {}) {
        state.isEditDialogOpen = true;
        state.editItemId = itemId;
        state.editDefaultValues = { ...fresh(editDefaults), ...(isPlainObject(defaultValues) ? defaultValues : {}) };
      },
      closeEditDialog({ state }) {
        state.isEditDialogOpen = false;
        state.editItemId = undefined;
      },
    },
  };
}
