// The colours page's store: the catalog page store of the machinery with the
// swatch cards and colour detail fields, plus the add, edit and preview
// dialogs.
import { createCatalogPageStore, isPlainObject, withRootDropRule } from '../../pageKit/index.js';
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
    isAddDialogOpen: false,
    targetGroupId: undefined,
    addDefaultValues: { ...ADD_DEFAULTS, tagIds: [] },
    isEditDialogOpen: false,
    editItemId: undefined,
    editDefaultValues: { ...ADD_DEFAULTS, tagIds: [] },
    isPreviewDialogOpen: false,
  }),
  openAddDialog({ state }, { groupId } = {}) {
    state.isAddDialogOpen = true;
    state.targetGroupId = typeof groupId === 'string' && groupId !== '' && groupId !== '_root' ? groupId : undefined;
    state.addDefaultValues = { ...ADD_DEFAULTS, tagIds: [] };
  },
  closeAddDialog({ state }) {
    state.isAddDialogOpen = false;
    state.targetGroupId = undefined;
  },
  openEditDialog({ state }, { itemId, defaultValues } = {}) {
    state.isEditDialogOpen = true;
    state.editItemId = itemId;
    state.editDefaultValues = { ...ADD_DEFAULTS, tagIds: [], ...(isPlainObject(defaultValues) ? defaultValues : {}) };
  },
  closeEditDialog({ state }) {
    state.isEditDialogOpen = false;
    state.editItemId = undefined;
  },
  openPreviewDialog({ state }) {
    state.isPreviewDialogOpen = true;
  },
  closePreviewDialog({ state }) {
    state.isPreviewDialogOpen = false;
  },
});
