// The layouts page's store: the catalog page store of the machinery with the
// layout cards and detail fields, plus the "Add Layout" and "Edit Layout"
// dialogs and the folder that receives a new layout.
import { createCatalogPageStore, matchesResourceSearch, withRootDropRule } from '../../resources/pageKit/index.js';
import { ADD_DEFAULTS, EDIT_DEFAULTS, addLayoutForm, editLayoutForm, layoutCard, layoutDetailFields } from './layoutRules.js';

const entry = (label, value) => Object.freeze({ label, type: 'item', value });
export const ITEM_CONTEXT_MENU = Object.freeze([entry('Rename', 'rename-item'), entry('Duplicate', 'duplicate-item'), entry('Delete', 'delete-item')]);
const CENTER_MENU = Object.freeze([entry('Duplicate', 'duplicate-item'), entry('Delete', 'delete-item')]);

export const store = createCatalogPageStore({
  itemType: 'layout',
  resourceType: 'layouts',
  title: 'Layouts',
  selectedResourceId: 'layouts',
  resourceCategory: 'userInterface',
  addText: 'Add',
  matchesSearch: matchesResourceSearch,
  hiddenMobileDetailSlots: ['actions'],
  centerItemContextMenuItems: CENTER_MENU,
  tagging: { tagFilterPlaceholder: 'Filter tags' },
  itemDialogs: { addDefaults: ADD_DEFAULTS, editDefaults: EDIT_DEFAULTS },
  buildCatalogItem: layoutCard,
  buildDetailFields: layoutDetailFields,
  extendViewData: ({ state, selectedItem, baseViewData }) => ({
    ...baseViewData,
    flatItems: withRootDropRule(baseViewData.flatItems),
    itemContextMenuItems: ITEM_CONTEXT_MENU,
    hasDetail: baseViewData.selectedDetailId !== undefined,
    hasSelectedLayout: selectedItem !== undefined,
    isAddDialogOpen: state.isAddDialogOpen,
    layoutForm: addLayoutForm(baseViewData.tagFilterOptions),
    layoutFormDefaults: state.addDefaultValues,
    isEditDialogOpen: state.isEditDialogOpen,
    editItemId: state.editItemId ?? '',
    editDefaultValues: state.editDefaultValues,
    editForm: editLayoutForm(baseViewData.tagFilterOptions),
  }),
});
