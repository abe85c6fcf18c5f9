// The colours page's store: the catalog page store of the machinery with the
// swatch cards and colour detail fields, plus the add, edit and preview
// dialogs.
import { createCatalogPageStore, withRootDropRule } from '../../pageKit/index.js';
import { colorCard, colorDetailFields, colorForm, matchesColorSearch, safeHex } from './colorRules.js';

const ADD_DEFAULTS = Object.freeze({ name: '', description: '', tagIds: [], hex: '#ffffff' });

const base = createCatalogPageStore({
  itemType: 'color',
  resourceType: 'colors',
  title: 'Colors',
  selectedResourceId: 'colors',
  resourceCategory: 'userInterface',
  addText: 'Add',
  matchesSearch: matchesColorSearch,
  tagging: { tagFilterPlaceholder: 'Filter tags' },
  itemDialogs: { addDefaults: ADD_DEFAULTS },
  buildCatalogItem: colorCard,
  buildDetailFields: colorDetailFields,
  extendViewData: ({ state, selectedItem, baseViewData }) => ({
    ...baseViewData,
    flatItems: withRootDropRule(baseViewData.flatItems),
    hasDetail: baseViewData.selectedDetailId !== undefined,
    hasSelectedColor: selectedItem !== undefined,
    detailSwatchStyle: `background: ${safeHex(selectedItem?.hex, '#ffffff')}`,
    isAddDialogOpen: state.isAddDialogOpen,
    addForm: colorForm('add', baseViewData.tagFilterOptions),
    addDefaultValues: state.addDefaultValues,
    isEditDialogOpen: state.isEditDialogOpen,
    editItemId: state.editItemId ?? '',
    editForm: colorForm('edit', baseViewData.tagFilterOptions),
    editDefaultValues: state.editDefaultValues,
    isPreviewDialogOpen: state.isPreviewDialogOpen,
    previewSwatchStyle: `background: ${safeHex(selectedItem?.hex, '#ffffff')}`,
  }),
});

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({
    ...base.createInitialState(args),
    isPreviewDialogOpen: false,
  }),
  openPreviewDialog({ state }) {
    state.isPreviewDialogOpen = true;
  },
  closePreviewDialog({ state }) {
    state.isPreviewDialogOpen = false;
  },
});
