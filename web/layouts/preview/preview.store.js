// The preview panel's store: the form values (see previewModel.js), the
// layout and repository it reads, and the image selector.
import { isPlainObject } from '../../project/model/plainValues.js';
import { collectLayoutPreviewNeeds } from './previewNeeds.js';
import {
  applyChoiceChange, applyDialogueChange, applyHistoryChange, applyNvlChange, applySaveLoadChange, createPreviewValues, hydratePreviewState,
  normalizeRevealingSpeed, previewFormKey, previewVariablesFormKey, saveLoadFormKey, selectPreviewData as buildPreviewData, selectPreviewForms, visibleSaveSlots,
} from './previewModel.js';
import {
  backgroundOnlyForm, choiceForm, dialogueForm, historyForm, indexedValues, nvlForm, previewVariablesForm, previewVariablesValues, saveLoadForm, saveLoadFormValues,
} from './previewForms.js';

const itemsOf = (c) => (isPlainObject(c?.items) ? c.items : {});
const charactersOf = (state, props) => (isPlainObject(props.charactersData) ? props.charactersData : state.repositoryState?.characters);
const needsOf = (state) => collectLayoutPreviewNeeds({ layoutState: state.layoutState, repositoryState: state.repositoryState });

export const store = Object.freeze({
  createInitialState: () => ({
    ...createPreviewValues(),
    layoutState: undefined,
    // the stored preview data the form values were last hydrated from, as JSON text
    hydratedFromText: undefined,
    repositoryState: {},
    imageSelectorDialog: { open: false, selectedImageId: undefined },
  }),
  setLayoutState({ state }, { layoutState }) {
    state.layoutState = layoutState;
  },
  setRepositoryState({ state }, { repositoryState }) {
    state.repositoryState = isPlainObject(repositoryState) ? repositoryState : {};
  },
  hydratePreviewState({ state }, { previewData }) {
    Object.assign(state, hydratePreviewState(previewData, state.previewHydrationVersion));
    state.hydratedFromText = JSON.stringify(previewData ?? null);
  },
  setDialogueDefaultValue({ state, props }, { name, value }) {
    state.dialogueDefaultValues = applyDialogueChange(state.dialogueDefaultValues, { name, value }, charactersOf(state, props));
  },
  setNvlDefaultValue({ state }, change) {
    state.nvlDefaultValues = applyNvlChange(state.nvlDefaultValues, change);
  },
  setChoiceDefaultValue({ state }, change) {
    state.choiceDefaultValues = applyChoiceChange(state.choiceDefaultValues, change);
  },
  setHistoryDefaultValue({ state }, change) {
    state.historyDefaultValues = applyHistoryChange(state.historyDefaultValues, change);
  },
  setSaveLoadDefaultValue({ state }, change) {
    const { start } = visibleSaveSlots(state.saveLoadDefaultValues, state.previewVariableValues, needsOf(state).slotContainer);
    state.saveLoadDefaultValues = applySaveLoadChange(state.saveLoadDefaultValues, change, start);
  },
  setPreviewVariableValue({ state }, { name, value }) {
    state.previewVariableValues = { ...state.previewVariableValues, [name]: value };
  },
  setPreviewRevealingSpeed({ state }, { value }) {
    state.previewRevealingSpeed = normalizeRevealingSpeed(value);
  },
  setPreviewBackgroundImageId({ state }, { imageId }) {
    state.previewBackgroundImageId = typeof imageId === 'string' && imageId !== '' ? imageId : undefined;
  },
  openImageSelector({ state }) {
    state.imageSelectorDialog = { open: true, selectedImageId: state.previewBackgroundImageId };
  },
  setImageSelectorImage({ state }, { imageId }) {
    state.imageSelectorDialog = { ...state.imageSelectorDialog, selectedImageId: imageId };
  },
  closeImageSelector({ state }) {
    state.imageSelectorDialog = { open: false, selectedImageId: undefined };
  },

  selectRepositoryState: ({ state }) => state.repositoryState,
  selectLayoutState: ({ state }) => state.layoutState,
  selectHydratedFromText: ({ state }) => state.hydratedFromText,
  selectPreviewVariableValues: ({ state }) => state.previewVariableValues,
  selectHasSaveLoadPreview: ({ state }) => needsOf(state).needs.saveLoad,
  selectPreviewData({ state }) {
    const context = needsOf(state);
    return buildPreviewData(state, { layoutState: state.layoutState, repositoryState: state.repositoryState, needs: context.needs, slotContainer: context.slotContainer });
  },
  selectViewData({ state, props }) {
    const context = needsOf(state);
    const { layoutState } = state;
    const version = state.previewHydrationVersion;
    const shown = selectPreviewForms({ layoutType: layoutState?.layoutType, ...context });
    const show = Object.fromEntries(shown.map((f) => [f, true]));
    const characters = charactersOf(state, props);
    const d = state.dialogueDefaultValues;
    const image = state.previewBackgroundImageId ? itemsOf(state.repositoryState?.images)[state.previewBackgroundImageId] : undefined;
    return {
      show,
      keys: {
        backgroundOnly: previewFormKey(layoutState, version, 'background-only'), dialogue: previewFormKey(layoutState, version, 'dialogue'),
        nvl: previewFormKey(layoutState, version, 'nvl'), choice: previewFormKey(layoutState, version, 'choice'), history: previewFormKey(layoutState, version, 'history'),
        saveLoad: saveLoadFormKey(state, context), previewVariables: previewVariablesFormKey(context.previewVariables),
      },
      forms: {
        backgroundOnly: backgroundOnlyForm(), dialogue: dialogueForm(d, characters), nvl: nvlForm(state.nvlDefaultValues), choice: choiceForm(state.choiceDefaultValues),
        history: historyForm(state.historyDefaultValues), previewVariables: previewVariablesForm(context.previewVariables),
        saveLoad: saveLoadForm(state.saveLoadDefaultValues, state.previewVariableValues, context.slotContainer, state.repositoryState?.images),
      },
      defaults: {
        backgroundOnly: {}, dialogue: d,
        nvl: { linesNum: state.nvlDefaultValues.linesNum, ...indexedValues({ characterName: state.nvlDefaultValues.characterNames, line: state.nvlDefaultValues.lines }) },
        choice: { choicesNum: state.choiceDefaultValues.choicesNum, ...indexedValues({ choice: state.choiceDefaultValues.choices }) },
        history: { linesNum: state.historyDefaultValues.linesNum, ...indexedValues({ characterName: state.historyDefaultValues.characterNames, text: state.historyDefaultValues.texts }) },
        previewVariables: previewVariablesValues(context.previewVariables, state.previewVariableValues),
        saveLoad: saveLoadFormValues(state.saveLoadDefaultValues, state.previewVariableValues, context.slotContainer),
      },
      showRevealingSpeed: layoutState?.layoutType === 'dialogue-adv',
      previewRevealingSpeed: state.previewRevealingSpeed,
      hasBackground: Boolean(image?.fileId),
      backgroundFileId: image?.fileId ?? '',
      imagesData: state.repositoryState?.images ?? { items: {}, tree: [] },
      isImageSelectorOpen: state.imageSelectorDialog.open,
      selectorImageId: state.imageSelectorDialog.selectedImageId ?? '',
    };
  },
});
