// The layout edit panel's store: its local copy of the element (so it reacts
// at once; the page's next properties replace it), the collections, the
// measured size, and the transient state of its popover, dialogs, image
// selector and actions editor. Every dialog's key grows when it opens, so its
// form starts fresh.
import { isPlainObject } from '../../values/values.js';
import { getElementTypeDefinition } from '../../project/model/elementCatalogue.js';
import { layoutSections, controlSections } from './sections.js';
import { shownValues } from './shownValues.js';

export const COLLECTION_KEYS = Object.freeze([
  'imagesData', 'soundsData', 'spritesheetsData', 'particlesData', 'charactersData', 'textStylesData', 'variablesData', 'layoutsData',
]);
const EMPTY = () => ({ items: {}, tree: [] });
const PLACEHOLDER = () => ({ x: 0, y: 0, width: 100, height: 100, opacity: 1, rotation: 0, anchor: { x: 0, y: 0 }, gapX: 0, gapY: 0, actions: {} });
const closed = (extra = {}) => ({ open: false, key: 0, ...extra });

const transient = () => ({
  popover: { key: 0, x: 0, y: 0, open: false, defaultValues: {}, name: undefined, form: undefined, context: {} },
  visibilityConditionDialog: closed({ selectedVariableType: undefined, selectedValueKind: undefined, target: undefined }),
  saveLoadPaginationDialog: closed({ mode: 'continuous' }),
  spriteBlurDialog: closed(),
  conditionalOverrideConditionDialog: closed({ editingIndex: undefined, selectedVariableType: undefined, selectedValueKind: undefined, target: undefined }),
  conditionalOverrideAttributeDialog: closed({ editingIndex: undefined, fieldName: undefined }),
  imageSelectorDialog: { open: false, name: undefined },
  tempSelectedImageId: undefined,
  activeInteractionType: 'click',
  actionsEditorActions: {},
});

export function createInitialState() {
  return {
    values: PLACEHOLDER(),
    ...Object.fromEntries(COLLECTION_KEYS.map((k) => [k, EMPTY()])),
    projectResolution: { width: 1920, height: 1080 },
    layoutType: 'general',
    resourceType: 'layouts',
    isInsideSaveLoadSlot: false,
    isInsideDirectedContainer: false,
    selectedElementMetrics: undefined,
    ...transient(),
  };
}

const bump = (dialog, open, extra = {}) => ({ ...dialog, ...extra, open, key: open ? dialog.key + 1 : dialog.key });

export const store = Object.freeze({
  createInitialState,
  /** Takes over what the page hands in; `reset` drops every transient state (another element). */
  takeProps({ state }, { props, reset = false }) {
    if (reset) Object.assign(state, transient(), { selectedElementMetrics: undefined });
    state.values = isPlainObject(props.values) ? structuredClone(props.values) : PLACEHOLDER();
    for (const key of COLLECTION_KEYS) state[key] = isPlainObject(props[key]) ? props[key] : EMPTY();
    if (isPlainObject(props.projectResolution)) state.projectResolution = props.projectResolution;
    state.layoutType = typeof props.layoutType === 'string' ? props.layoutType : 'general';
    state.resourceType = props.resourceType === 'controls' ? 'controls' : 'layouts';
    state.isInsideSaveLoadSlot = props.isInsideSaveLoadSlot === true;
    state.isInsideDirectedContainer = props.isInsideDirectedContainer === true;
    if (props.selectedElementMetrics !== undefined) state.selectedElementMetrics = props.selectedElementMetrics;
  },
  setValues({ state }, { values }) {
    state.values = values;
  },
  setMetrics({ state }, { metrics }) {
    state.selectedElementMetrics = metrics;
  },
  openPopover({ state }, { name, x, y, form, defaultValues, context = {} }) {
    state.popover = { key: state.popover.key + 1, x, y, open: true, name, form, defaultValues, context };
  },
  setPopoverForm({ state }, { form, context }) {
    state.popover = { ...state.popover, form, context: context ?? state.popover.context };
  },
  closePopover({ state }) {
    state.popover = { ...state.popover, open: false };
  },
  openDialog({ state }, { dialog, extra = {} }) {
    state[dialog] = bump(state[dialog], true, extra);
  },
  updateDialog({ state }, { dialog, extra = {} }) {
    state[dialog] = { ...state[dialog], ...extra };
  },
  closeDialog({ state }, { dialog }) {
    state[dialog] = bump(state[dialog], false);
  },
  openImageSelector({ state }, { name }) {
    state.imageSelectorDialog = { open: true, name };
    state.tempSelectedImageId = typeof state.values[name] === 'string' ? state.values[name] : undefined;
  },
  setTempImage({ state }, { imageId }) {
    state.tempSelectedImageId = imageId;
  },
  closeImageSelector({ state }) {
    state.imageSelectorDialog = { open: false, name: undefined };
    state.tempSelectedImageId = undefined;
  },
  setActiveInteraction({ state }, { interaction, actions }) {
    state.activeInteractionType = interaction;
    state.actionsEditorActions = actions;
  },
  selectShownValues: ({ state }) => shownValues(state.values, { textStyles: state.textStylesData }),
  selectCapabilities: ({ state }) => getElementTypeDefinition(state.values.type).capabilities,
  selectViewData({ state }) {
    const shown = shownValues(state.values, { textStyles: state.textStylesData });
    const ctx = { ...Object.fromEntries(COLLECTION_KEYS.map((k) => [k, state[k]])), isInsideSaveLoadSlot: state.isInsideSaveLoadSlot, isInsideDirectedContainer: state.isInsideDirectedContainer };
    // element ids must be camel case: rows, entries and attributes are numbered
    const sections = (state.resourceType === 'controls' ? controlSections : layoutSections)(shown, ctx).map((s, si) => ({
      ...s, index: String(si), plus: s.plus === true, hasRows: s.rows.length > 0,
      rows: s.rows.map((r, i) => ({
        ...r, index: `s${si}r${i}`,
        ...(Array.isArray(r.items) ? { items: r.items.map((e, n) => ({ ...e, index: String(n) })) } : {}),
        ...(Array.isArray(r.rules) ? { rules: r.rules.map((rule) => ({ ...rule, attributes: rule.attributes.map((a, n) => ({ ...a, index: `${rule.index}x${n}` })) })) } : {}),
      })),
    }));
    const p = state.popover;
    const image = state.imageSelectorDialog;
    return {
      sections,
      popover: { ...p, x: String(p.x), y: String(p.y), isPosition: p.name === 'x' || p.name === 'y', presets: (p.context.presets ?? []).map((preset, n) => ({ ...preset, index: String(n) })) },
      visibilityDialog: state.visibilityConditionDialog,
      visibilityForm: state.visibilityConditionDialog.form ?? { fields: [] },
      visibilityDefaults: state.visibilityConditionDialog.defaultValues ?? {},
      paginationDialog: state.saveLoadPaginationDialog,
      blurDialog: state.spriteBlurDialog,
      overrideConditionDialog: state.conditionalOverrideConditionDialog,
      overrideAttributeDialog: state.conditionalOverrideAttributeDialog,
      imageSelectorOpen: image.open,
      imagesData: state.imagesData,
      tempSelectedImageId: state.tempSelectedImageId ?? '',
      actionsEditorActions: state.actionsEditorActions,
    };
  },
});
