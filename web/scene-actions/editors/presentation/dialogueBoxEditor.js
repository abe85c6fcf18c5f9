// qmw-command-line-dialogue-box: how the line's dialogue is shown (mode,
// layout, speaker, the append, persist-speaker and clear-page switches).
// Previews each change; "Submit" stays disabled while no layout resolves.
import { EDITOR_STYLES, crumbItems, emitBack, emitPreview, emitSubmit } from '../kit.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { applyDialogueFormChange, buildDialoguePayload, dialoguePreviewState, dialogueStateFromStored, layoutsOfMode } from './dialoguePayloads.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;
const yesNo = [{ label: 'No', value: false }, { label: 'Yes', value: true }];

export const schema = {
  componentName: 'qmw-command-line-dialogue-box',
  propsSchema: {
    type: 'object',
    properties: {
      dialogue: { type: 'object' }, layouts: { type: 'array' }, characters: { type: 'array' }, characterTree: { type: 'array' },
      transforms: { type: 'object' }, animations: { type: 'object' },
    },
  },
};

const dataOf = (props) => ({
  layouts: Array.isArray(props.layouts) ? props.layouts : [], characters: Array.isArray(props.characters) ? props.characters : [],
  transforms: props.transforms, animations: props.animations, stored: isPlain(props.dialogue) ? props.dialogue : {},
});

function formOf(state, data) {
  const hasSpeaker = hasText(state.selectedCharacterId) || state.customCharacterName === true;
  return {
    fields: [
      { name: 'mode', type: 'segmented-control', label: 'Mode', required: true, options: [{ label: 'ADV', value: 'adv' }, { label: 'NVL', value: 'nvl' }] },
      { name: 'resourceId', type: 'select', label: 'Layout', required: true, clearable: false, placeholder: 'Choose a layout...',
        options: layoutsOfMode(data.layouts, state.selectedMode).map((l) => ({ value: l.id, label: hasText(l.name) ? l.name : l.id })) },
      { name: 'characterId', type: 'select', label: 'Speaker', placeholder: 'Choose a speaker...',
        options: data.characters.filter((c) => isPlain(c) && c.type === 'character').map((c) => ({ value: c.id, label: hasText(c.name) ? c.name : c.id })) },
      { name: 'customCharacterName', type: 'segmented-control', label: 'Custom Speaker Name', options: yesNo },
      ...(state.customCharacterName ? [{ name: 'characterName', type: 'input-text', label: 'Speaker Name', required: true, placeholder: 'Enter speaker name' }] : []),
      ...(state.selectedMode === 'adv' ? [{ name: 'append', type: 'segmented-control', label: 'Append', options: yesNo }] : []),
      ...(hasSpeaker ? [{ name: 'persistCharacter', type: 'segmented-control', label: 'Persist Speaker', options: yesNo }] : []),
      ...(state.selectedMode === 'nvl' ? [{ name: 'clearPage', type: 'segmented-control', label: 'Clear Page', options: yesNo }] : []),
    ],
  };
}

export const store = Object.freeze({
  createInitialState: () => ({ mode: 'current', formVersion: 0 }),
  fromProps: ({ state, props }) => {
    Object.assign(state, dialogueStateFromStored(props.dialogue, dataOf(props)));
    state.formVersion += 1;
  },
  setDialogueState: ({ state }, { next, reset }) => {
    Object.assign(state, next);
    if (reset) state.formVersion += 1;
  },
  selectViewData({ state, props }) {
    const data = dataOf(props);
    return {
      crumbs: crumbItems(['Dialogue Box']),
      form: formOf(state, data),
      values: {
        mode: state.selectedMode, resourceId: state.selectedResourceId, characterId: state.selectedCharacterId, customCharacterName: state.customCharacterName,
        characterName: state.characterName, append: state.appendDialogue, persistCharacter: state.persistCharacter, clearPage: state.clearPage,
      },
      formKey: `dlg${state.formVersion}${state.selectedMode}${state.customCharacterName ? 'c' : ''}${hasText(state.selectedCharacterId) ? 's' : ''}`,
      submitDisabled: buildDialoguePayload(state, data) === undefined,
    };
  },
});

export const view = {
  template: parseTemplate([
    {
      'div.editor': [
        { 'tsln-breadcrumb#crumbs :items=${crumbs}': '' },
        { 'tsln-form#form${formKey} :form=${form} :defaultValues=${values}': '' },
        { 'div.buttons': [{ 'tsln-button#submitButton v="pr" ?disabled=${submitDisabled}': 'Submit' }] },
      ],
    },
  ]),
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    'form*': { eventListeners: { 'form-change': { handler: 'handleFormChange' } } },
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
  },
  styles: EDITOR_STYLES,
};

const preview = (deps) => {
  const state = deps.store.getState();
  emitPreview(deps, dialoguePreviewState(state, dataOf(deps.props)));
};

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    deps.store.fromProps();
  },
  handleOnUpdate(deps) {
    deps.store.fromProps();
    deps.render();
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    if (_event.detail?.id === 'actions') emitBack(deps);
  },
  handleFormChange(deps, { _event }) {
    _event.stopPropagation();
    const values = _event.detail?.values;
    if (!isPlain(values)) return;
    const { state: next, reset } = applyDialogueFormChange(deps.store.getState(), values, dataOf(deps.props));
    deps.store.setDialogueState({ next, reset });
    deps.render();
    preview(deps);
  },
  handleSubmit(deps) {
    const form = Object.entries(deps.refs).find(([k]) => k.startsWith('form'))?.[1];
    const typed = form?.getValues?.();
    if (isPlain(typed)) deps.store.setDialogueState({ next: applyDialogueFormChange(deps.store.getState(), typed, dataOf(deps.props)).state, reset: false });
    const payload = buildDialoguePayload(deps.store.getState(), dataOf(deps.props));
    if (payload) emitSubmit(deps, { dialogue: payload });
  },
});
