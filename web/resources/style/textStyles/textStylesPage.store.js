// The text styles page's store: the catalog page store of the machinery over
// the text styles, with the colours and fonts they refer to, the live-preview
// cards, the two-column style dialog and the "Add New Color" / "Add New Font"
// dialogs.
import { asCollection, createCatalogPageStore, isPlainObject, withRootDropRule } from '../../pageKit/index.js';
import {
  addColorForm, addFontForm, freshFormValues, matchesTextStyleSearch, previewPropsOf, textStyleCard, textStyleDetailFields, textStyleForm,
} from './textStyleRules.js';

const entry = (label, value) => Object.freeze({ label, type: 'item', value });
export const TEXT_STYLE_ITEM_MENU = Object.freeze([entry('Rename', 'rename-item'), entry('Duplicate', 'duplicate-item'), entry('Delete', 'delete-item')]);
export const TEXT_STYLE_CARD_MENU = Object.freeze([entry('Duplicate', 'duplicate-item'), entry('Delete', 'delete-item')]);
const PICK_TEXT = 'Click or drag font file here';

const lookupsOf = (state) => ({ colors: state.colorsData, fonts: state.fontsData });
// the form's names as a style's fields, for the live preview
const asStyle = (v) => ({
  name: v.name, colorId: v.fontColor, strokeColorId: v.strokeColor, strokeWidth: v.strokeWidth, fontId: v.fontStyle, fontSize: v.fontSize,
  lineHeight: v.lineHeight, fontWeight: v.fontWeight, previewText: v.previewText,
});

const base = createCatalogPageStore({
  itemType: 'textStyle',
  resourceType: 'textStyles',
  title: 'Text Styles',
  selectedResourceId: 'textStyles',
  resourceCategory: 'userInterface',
  matchesSearch: matchesTextStyleSearch,
  tagging: { tagFilterPlaceholder: 'Filter tags' },
  extendViewData: ({ state, selectedItem, catalogGroups, baseViewData }) => {
    const lookups = lookupsOf(state);
    const card = textStyleCard(lookups);
    const detailFields = selectedItem ? textStyleDetailFields(selectedItem, lookups) : baseViewData.detailFields;
    return {
      ...baseViewData,
      flatItems: withRootDropRule(baseViewData.flatItems),
      itemContextMenuItems: TEXT_STYLE_ITEM_MENU,
      centerItemContextMenuItems: TEXT_STYLE_CARD_MENU,
      textStyleGroups: catalogGroups.filter((g) => g.id !== '_root').map((g) => ({ ...g, children: g.children.map(card) })),
      detailFields,
      hasDetail: baseViewData.selectedDetailId !== undefined,
      hasSelectedStyle: selectedItem !== undefined,
      detailPreview: selectedItem ? previewPropsOf(selectedItem, lookups) : previewPropsOf({}, lookups),
      isDialogOpen: state.isDialogOpen,
      styleFormKey: `style-${state.dialogSession}`,
      styleForm: textStyleForm({ editMode: state.editMode, ...lookups, tagOptions: baseViewData.tagFilterOptions }),
      styleDialogTitle: state.editMode ? 'Edit Text Style' : 'Add Text Style',
      currentFormValues: state.currentFormValues,
      livePreview: previewPropsOf(asStyle(state.currentFormValues), lookups),
      previewTextValue: state.currentFormValues.previewText ?? '',
      isAddColorDialogOpen: state.isAddColorDialogOpen,
      addColorForm: addColorForm(state.colorsData),
      newColorData: state.newColorData,
      isAddFontDialogOpen: state.isAddFontDialogOpen,
      addFontForm: addFontForm(state.fontsData),
      newFontData: state.newFontData,
      hasSelectedFont: state.hasSelectedFont,
      selectedFontFileName: state.selectedFontFileName,
      dragDropText: state.dragDropText,
      fontAccept: ['.ttf', '.otf', '.woff', '.woff2'],
    };
  },
});

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({
    ...base.createInitialState(args),
    colorsData: { items: {}, tree: [] },
    fontsData: { items: {}, tree: [] },
    isDialogOpen: false,
    dialogSession: 0,
    targetGroupId: undefined,
    editMode: false,
    editingItemId: undefined,
    isAddColorDialogOpen: false,
    newColorData: { name: '', description: '', hex: '#ff0000', folderId: '_root' },
    isAddFontDialogOpen: false,
    selectedFontFile: undefined,
    hasSelectedFont: false,
    selectedFontFileName: '',
    selectedFontUploadResult: undefined,
    dragDropText: PICK_TEXT,
    newFontData: { description: '', folderId: '_root' },
    currentFormValues: freshFormValues(),
    defaultValues: freshFormValues(),
  }),
  setLookups({ state }, { colors, fonts }) {
    state.colorsData = asCollection(colors);
    state.fontsData = asCollection(fonts);
  },
  openStyleDialog({ state }, { editMode, itemId, groupId, values }) {
    state.isDialogOpen = true;
    state.dialogSession += 1;
    state.editMode = editMode === true;
    state.editingItemId = editMode ? itemId : undefined;
    state.targetGroupId = editMode ? state.targetGroupId : groupId;
    state.currentFormValues = isPlainObject(values) ? { ...values } : freshFormValues();
  },
  closeStyleDialog({ state }) {
    state.isDialogOpen = false;
    state.editMode = false;
    state.editingItemId = undefined;
    state.currentFormValues = freshFormValues();
  },
  setFormValues({ state }, { values }) {
    state.currentFormValues = { ...state.currentFormValues, ...(isPlainObject(values) ? values : {}) };
  },
  openAddColorDialog({ state }) {
    state.isAddColorDialogOpen = true;
    state.newColorData = { name: '', description: '', hex: '#ff0000', folderId: '_root' };
  },
  closeAddColorDialog({ state }) {
    state.isAddColorDialogOpen = false;
  },
  openAddFontDialog({ state }) {
    state.isAddFontDialogOpen = true;
    state.newFontData = { description: '', folderId: '_root' };
  },
  closeAddFontDialog({ state }) {
    state.isAddFontDialogOpen = false;
  },
  setSelectedFont({ state }, { file, name, uploadResult }) {
    state.selectedFontFile = file;
    state.hasSelectedFont = true;
    state.selectedFontFileName = name;
    state.selectedFontUploadResult = uploadResult;
    state.dragDropText = 'Replace font file';
  },
  clearSelectedFont({ state }) {
    state.selectedFontFile = undefined;
    state.hasSelectedFont = false;
    state.selectedFontFileName = '';
    state.selectedFontUploadResult = undefined;
    state.dragDropText = 'Drop font file here or click to browse';
  },
});
