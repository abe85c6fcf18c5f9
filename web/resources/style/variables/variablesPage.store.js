// The variables page's store: the catalog page store of the machinery over
// the variables, with the folder groups for the group view (variables at the
// top level show only in the explorer) and the variable detail fields.
import { createCatalogPageStore, withRootDropRule } from '../../pageKit/index.js';
import { variableDetailFields } from './variableRules.js';

const entry = (label, value) => Object.freeze({ label, type: 'item', value });
export const VARIABLE_ITEM_MENU = Object.freeze([entry('Edit', 'edit-item'), entry('Rename', 'rename-item'), entry('Delete', 'delete-item')]);

const base = createCatalogPageStore({
  itemType: 'variable',
  resourceType: 'variables',
  title: 'Variables',
  selectedResourceId: 'variables',
  resourceCategory: 'systemConfig',
  tagging: { tagFilterPlaceholder: 'Filter tags' },
  buildDetailFields: variableDetailFields,
  extendViewData: ({ state, selectedItem, catalogGroups, baseViewData }) => ({
    ...baseViewData,
    flatItems: withRootDropRule(baseViewData.flatItems),
    itemContextMenuItems: VARIABLE_ITEM_MENU,
    flatGroups: catalogGroups.filter((g) => g.id !== '_root'),
    allVariables: state.data.items,
    hasDetail: baseViewData.selectedDetailId !== undefined,
    hasSelectedVariable: selectedItem !== undefined,
  }),
});

export const store = base;
