// The controls page's store: the catalog page store of the machinery with
// the control cards and detail fields, plus the add and edit dialog and the
// one keyboard binding being edited (phase, key and its actions).
import { createCatalogPageStore, isPlainObject, matchesResourceSearch, withRootDropRule } from '../../pageKit/index.js';
import { bindingRows, controlCard, controlDetailFields, controlForm } from './controlRules.js';

const DIALOG_DEFAULTS = Object.freeze({ name: '', description: '', tagIds: Object.freeze([]) });
const fresh = () => ({ ...DIALOG_DEFAULTS, tagIds: [] });

const base = createCatalogPageStore({
  itemType: 'control',
  resourceType: 'controls',
  title: 'Controls',
  selectedResourceId: 'controls',
  resourceCategory: 'systemConfig',
  addText: 'Add',
  matchesSearch: matchesResourceSearch,
  tagging: { tagFilterPlaceholder: 'Filter tags' },
  buildCatalogItem: controlCard,
  buildDetailFields: controlDetailFields,
  extendViewData: ({ state, selectedItem, baseViewData }) => {
    const keydownRows = selectedItem ? bindingRows(selectedItem, 'keydown') : [];
    const keyupRows = selectedItem ? bindingRows(selectedItem, 'keyup') : [];
    return {
      ...baseViewData,
      flatItems: withRootDropRule(baseViewData.flatItems),
      hasDetail: baseViewData.selectedDetailId !== undefined,
      hasSelectedControl: selectedItem !== undefined,
      showKeyboardSection: selectedItem !== undefined && !baseViewData.isTouchMode,
      keydownRows,
      keyupRows,
      hasKeydownRows: keydownRows.length > 0,
      hasKeyupRows: keyupRows.length > 0,
      isDialogOpen: state.isDialogOpen,
      dialogKey: state.editItemId ?? 'new',
      controlForm: controlForm(state.editItemId ? 'edit' : 'add', baseViewData.tagFilterOptions),
      dialogDefaultValues: state.dialogDefaultValues,
      isKeyboardEditorOpen: typeof state.keyboardEditorKey === 'string' && state.keyboardEditorKey !== '',
      keyboardEditorActions: state.keyboardEditorActions,
    };
  },
});

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({
    ...base.createInitialState(args),
    isDialogOpen: false,
    targetGroupId: undefined,
    editItemId: undefined,
    dialogDefaultValues: fresh(),
    keyboardEditorKey: undefined,
    keyboardEditorPhase: 'keydown',
    keyboardEditorActions: {},
  }),
  openDialog({ state }, { groupId, editItemId, defaultValues } = {}) {
    state.isDialogOpen = true;
    state.editItemId = editItemId;
    state.targetGroupId = typeof groupId === 'string' && groupId !== '' && groupId !== '_root' ? groupId : undefined;
    state.dialogDefaultValues = { ...fresh(), ...(isPlainObject(defaultValues) ? defaultValues : {}) };
  },
  closeDialog({ state }) {
    state.isDialogOpen = false;
    state.editItemId = undefined;
    state.targetGroupId = undefined;
  },
  setKeyboardEditor({ state }, { phase, key, actions } = {}) {
    state.keyboardEditorPhase = phase === 'keyup' ? 'keyup' : 'keydown';
    state.keyboardEditorKey = typeof key === 'string' && key !== '' ? key : undefined;
    state.keyboardEditorActions = isPlainObject(actions) ? actions : {};
  },
  clearKeyboardEditor({ state }) {
    state.keyboardEditorKey = undefined;
    state.keyboardEditorPhase = 'keydown';
    state.keyboardEditorActions = {};
  },
});
