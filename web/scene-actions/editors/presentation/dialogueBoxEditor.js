// qmw-command-line-dialogue-box: how the line's dialogue is shown (mode,
// layout, speaker, a character sprite picked in the resource gallery, the
// append, persist-speaker and clear-page switches). Previews each change;
// "Submit" stays disabled while no layout resolves.
import { EDITOR_STYLES, crumbItems, emitBack, emitPreview, emitSubmit } from '../kit.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { applyDialogueFormChange, buildDialoguePayload, dialoguePreviewState, dialogueStateFromStored, layoutsOfMode, spriteGroupsOf } from './dialoguePayloads.js';
import { animationItems, getAnimationKind } from '../../shared/animationOptions.js';
import { getSpriteFileIds } from '../../spriteGroups.js';
import { toTreeCollection } from '../../../project/model/treeDisplay.js';
import {
  GALLERY_REFS, GALLERY_VIEW, NO_GALLERY, SPRITE_BOX_STYLES, characterGallery, namedOptions as named, spriteGallery, spriteSelectCrumbs,
} from './stageEditorParts.js';
import { escapeTemplateValue } from '../../../framework/mortise/index.js';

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

// A prop as the form reads it (a missing dialogue reads as none): the
// dialogue's text is not part of the form.
const formInput = (name, value) => JSON.stringify(name === 'dialogue' ? { ...(isPlain(value) ? value : {}), content: undefined } : value);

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
        options: escapeTemplateValue(layoutsOfMode(data.layouts, state.selectedMode).map((l) => ({ value: l.id, label: hasText(l.name) ? l.name : l.id }))) },
      { name: 'characterId', type: 'select', label: 'Speaker', placeholder: 'Choose a speaker...',
        options: escapeTemplateValue(data.characters.filter((c) => isPlain(c) && c.type === 'character').map((c) => ({ value: c.id, label: hasText(c.name) ? c.name : c.id }))) },
      { name: 'customCharacterName', type: 'segmented-control', label: 'Custom Speaker Name', options: yesNo },
      ...(state.customCharacterName ? [{ name: 'characterName', type: 'input-text', label: 'Speaker Name', required: true, placeholder: 'Enter speaker name' }] : []),
      { name: 'characterSprite', type: 'slot', slot: 'characterSprite', label: 'Character Sprite' },
      ...(state.selectedMode === 'adv' ? [{ name: 'append', type: 'segmented-control', label: 'Append', options: yesNo }] : []),
      ...(hasSpeaker ? [{ name: 'persistCharacter', type: 'segmented-control', label: 'Persist Speaker', options: yesNo }] : []),
      ...(state.selectedMode === 'nvl' ? [{ name: 'clearPage', type: 'segmented-control', label: 'Clear Page', options: yesNo }] : []),
    ],
  };
}

const characterOf = (data, id) => (hasText(id) ? data.characters.find((c) => isPlain(c) && c.id === id && c.type === 'character') : undefined);
const spritesOf = (character) => toTreeCollection(character?.sprites ?? {});

/** The sprite character's chosen sprites, in its group order. */
function chosenSpriteIds(data, state, choices) {
  return spriteGroupsOf(data.characters, state.spriteCharacterId).map((g) => choices?.[g.id]).filter(hasText);
}

function spriteForm(state, data) {
  const kind = state.spriteAnimationMode;
  const ofKind = animationItems(data.animations).filter((a) => getAnimationKind(a) === kind).map((a) => ({ value: a.id, label: hasText(a.name) ? a.name : a.id }));
  return {
    fields: [
      { name: 'spriteTransformId', type: 'select', label: 'Transform', clearable: false, options: escapeTemplateValue(named(data.transforms)) },
      { name: 'spriteAnimationMode', type: 'segmented-control', label: 'Animation', clearable: false,
        options: [{ label: 'None', value: 'none' }, { label: 'Update', value: 'update' }, { label: 'Transition', value: 'transition' }] },
      ...(kind === 'update' || kind === 'transition' ? [{ name: 'spriteAnimationId', type: 'select', label: kind === 'update' ? 'Update Animation' : 'Transition Animation', options: escapeTemplateValue(ofKind) }] : []),
    ],
  };
}

function spriteViewData(state, data, props) {
  const character = characterOf(data, state.spriteCharacterId);
  const groups = spriteGroupsOf(data.characters, state.spriteCharacterId);
  const fileIds = character ? getSpriteFileIds(spritesOf(character), chosenSpriteIds(data, state, state.selectedSpriteIds)) : [];
  const sprite = {
    hasCharacter: Boolean(character), hasFiles: fileIds.length > 0, fileIds,
    name: !character ? 'No Character' : hasText(character.name) ? character.name : 'Unnamed Character',
    form: spriteForm(state, data),
    values: { spriteTransformId: state.spriteTransformId, spriteAnimationMode: state.spriteAnimationMode, spriteAnimationId: state.spriteAnimationId },
    formKey: `${state.formVersion}${state.spriteAnimationMode}`,
    hasGroups: Boolean(character) && groups.length > 1,
    groups: groups.map((g, i) => ({ key: String(i), id: g.id, name: g.name, filled: hasText(state.selectedSpriteIds?.[g.id]) ? 'true' : 'false' })),
  };
  const picking = state.mode === 'character-select' || state.mode === 'sprite-select';
  if (!picking) return { sprite, picking, ...NO_GALLERY, galleryKey: 'None' };
  if (state.mode === 'character-select') {
    const items = Object.fromEntries(data.characters.filter((c) => isPlain(c) && hasText(c.id)).map((c) => [c.id, c]));
    const tree = Array.isArray(props.characterTree) ? props.characterTree : [];
    return { sprite, picking, galleryKey: 'Characters', ...characterGallery({ items, tree }, '__ungrouped_dialogue_characters__') };
  }
  return {
    sprite, picking, galleryKey: 'Sprites',
    ...spriteGallery({
      sprites: spritesOf(character), groups, groupId: state.selectedSpriteGroupId, choices: state.tempSelectedSpriteIds, rootId: '__ungrouped_dialogue_sprites__',
    }),
  };
}

function crumbsOf(state, data) {
  if (state.mode === 'character-select') return crumbItems([{ id: 'current', label: 'Dialogue Box' }, 'Select Character']);
  if (state.mode === 'sprite-select') {
    const character = characterOf(data, state.spriteCharacterId);
    return crumbItems(spriteSelectCrumbs('Dialogue Box', character));
  }
  return crumbItems(['Dialogue Box']);
}

export const store = Object.freeze({
  createInitialState: () => ({ mode: 'current', formVersion: 0, touched: false }),
  // The stored dialogue, read again: the form is built anew only when that changes what it shows.
  fromProps: ({ state, props }) => {
    const next = dialogueStateFromStored(props.dialogue, dataOf(props));
    if (Object.keys(next).every((k) => JSON.stringify(next[k]) === JSON.stringify(state[k]))) return;
    Object.assign(state, next);
    state.formVersion += 1;
  },
  // What the author does: from then on the open editor keeps it until Submit or leaving.
  patch: ({ state }, { change }) => {
    Object.assign(state, change);
    state.touched = true;
  },
  setDialogueState: ({ state }, { next, reset }) => {
    Object.assign(state, next);
    state.touched = true;
    if (reset) state.formVersion += 1;
  },
  selectViewData({ state, props }) {
    const data = dataOf(props);
    return {
      ...spriteViewData(state, data, props),
      crumbs: crumbsOf(state, data),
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
        {
          '$if picking': [GALLERY_VIEW],
          $else: [
            {
              'tsln-form#form${formKey} :form=${form} :defaultValues=${values}': [
                {
                  'div.spriteSlot slot="characterSprite"': [
                    {
                      'div.spriteColumn': [
                        {
                          'div#spriteBox.spriteBox data-testid="dialogue-sprite-box"': [
                            {
                              '$if sprite.hasFiles': [{ 'qmw-stacked-file-images :fileIds=${sprite.fileIds} w="200" h="120"': '' }],
                              $else: [{ 'div.empty': '' }],
                            },
                          ],
                        },
                        { 'div.caption data-testid="dialogue-sprite-name"': '${sprite.name}' },
                      ],
                    },
                    {
                      '$if sprite.hasCharacter': [
                        {
                          'div.spriteControls': [
                            { 'tsln-form#spriteForm${sprite.formKey} :form=${sprite.form} :defaultValues=${sprite.values}': '' },
                            {
                              '$if sprite.hasGroups': [
                                { 'div.heading': 'Sprite Groups' },
                                { 'div.groups': [{ '$for g in sprite.groups': [{ 'div#group${g.key}.groupBox data-group="${g.id}" data-filled="${g.filled}"': '${g.name}' }] }] },
                              ],
                            },
                            { 'tsln-button#clearSpriteButton v="se"': 'Clear' },
                          ],
                        },
                      ],
                    },
                  ],
                },
              ],
            },
            { 'div.buttons': [{ 'tsln-button#submitButton v="pr" ?disabled=${submitDisabled}': 'Submit' }] },
          ],
        },
      ],
    },
  ]),
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    'form*': { eventListeners: { 'form-change': { handler: 'handleFormChange' } } },
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
    'spriteForm*': { eventListeners: { 'form-change': { handler: 'handleSpriteFormChange' } } },
    spriteBox: { eventListeners: { click: { handler: 'handleSpriteBoxClick' } } },
    'group*': { eventListeners: { click: { handler: 'handleGroupBoxClick' } } },
    clearSpriteButton: { eventListeners: { click: { handler: 'handleClearSprite' } } },
    ...GALLERY_REFS,
  },
  styles: {
    ...EDITOR_STYLES,
    '.spriteSlot': { display: 'flex', gap: 'var(--spacing-lg)', 'align-items': 'flex-start' },
    ...SPRITE_BOX_STYLES,
    '.empty': { width: '200px', height: '120px' },
    '.spriteControls': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-sm)', flex: '1' },
  },
};

const preview = (deps) => {
  const state = deps.store.getState();
  emitPreview(deps, dialoguePreviewState(state, dataOf(deps.props)));
};
const update = (deps, change) => {
  deps.store.patch({ change });
  deps.render();
  preview(deps);
};

/** The character becomes the sprite character at once; sprite selection opens on it. */
function pickCharacter(deps, id) {
  const s = deps.store.getState();
  const data = dataOf(deps.props);
  if (!characterOf(data, id)) return;
  const same = id === s.spriteCharacterId;
  const transforms = named(data.transforms);
  const groups = spriteGroupsOf(data.characters, id);
  update(deps, {
    spriteCharacterId: id, mode: 'sprite-select', selectedSpriteGroupId: groups[0].id,
    selectedSpriteIds: same ? s.selectedSpriteIds : {}, tempSelectedSpriteIds: same ? { ...s.selectedSpriteIds } : {},
    ...(hasText(s.spriteTransformId) ? {} : { spriteTransformId: transforms[0]?.value ?? '' }),
  });
}

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    deps.store.fromProps();
  },
  handleOnUpdate(deps, { changedProp, oldProps, newProps } = {}) {
    // A write elsewhere (the line's typed text, a preview's new state) hands the
    // panel the stored data again: it may replace what the form shows only while
    // the author has changed nothing, and only where the data really changed.
    if (!deps.store.getState().touched && formInput(changedProp, oldProps?.[changedProp]) !== formInput(changedProp, newProps?.[changedProp])) deps.store.fromProps();
    deps.render();
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    const id = _event.detail?.id;
    const s = deps.store.getState();
    // Leaving sprite selection without "Select" drops its temporary choices.
    const drop = { tempSelectedSpriteIds: { ...s.selectedSpriteIds } };
    if (id === 'actions') emitBack(deps);
    else if (id === 'current') update(deps, { mode: 'current', ...drop });
    else if (id === 'character' && s.mode === 'sprite-select') update(deps, { mode: 'character-select', ...drop });
  },
  handleSpriteFormChange(deps, { _event }) {
    _event.stopPropagation();
    const { name, value } = _event.detail ?? {};
    const s = deps.store.getState();
    if (name === 'spriteTransformId' && hasText(value)) update(deps, { spriteTransformId: value });
    else if (name === 'spriteAnimationMode') {
      const kind = value === 'update' || value === 'transition' ? value : 'none';
      if (kind !== s.spriteAnimationMode) update(deps, { spriteAnimationMode: kind, spriteAnimationId: '' });
    } else if (name === 'spriteAnimationId') update(deps, { spriteAnimationId: hasText(value) ? value : '' });
  },
  handleSpriteBoxClick(deps) {
    update(deps, { mode: 'character-select' });
  },
  handleGroupBoxClick(deps, { _event }) {
    const s = deps.store.getState();
    update(deps, { mode: 'sprite-select', selectedSpriteGroupId: _event.currentTarget?.dataset?.group, tempSelectedSpriteIds: { ...s.selectedSpriteIds } });
  },
  handleClearSprite(deps) {
    update(deps, {
      spriteCharacterId: '', spriteTransformId: '', spriteAnimationId: '', spriteAnimationMode: 'none', selectedSpriteIds: {}, tempSelectedSpriteIds: {},
      characterSpriteEnabled: false, formVersion: deps.store.getState().formVersion + 1,
    });
  },
  handleGalleryPick(deps, { _event }) {
    const id = _event.detail?.id;
    const s = deps.store.getState();
    const data = dataOf(deps.props);
    if (s.mode === 'character-select') pickCharacter(deps, id);
    else if (s.mode === 'sprite-select' && hasText(id)) {
      const groups = spriteGroupsOf(data.characters, s.spriteCharacterId);
      const group = groups.find((g) => g.id === s.selectedSpriteGroupId) ?? groups[0];
      update(deps, { tempSelectedSpriteIds: { ...s.tempSelectedSpriteIds, [group.id]: id } });
    }
  },
  handleGalleryExplorerPick(deps, { _event }) {
    if (deps.store.getState().mode === 'character-select') pickCharacter(deps, _event.detail?.id);
  },
  handleGalleryTab(deps, { _event }) {
    if (hasText(_event.detail?.tab)) update(deps, { selectedSpriteGroupId: _event.detail.tab });
  },
  handleSpriteSelect(deps) {
    const s = deps.store.getState();
    const groups = spriteGroupsOf(dataOf(deps.props).characters, s.spriteCharacterId);
    const chosen = Object.fromEntries(groups.filter((g) => hasText(s.tempSelectedSpriteIds?.[g.id])).map((g) => [g.id, s.tempSelectedSpriteIds[g.id]]));
    update(deps, {
      selectedSpriteIds: chosen, tempSelectedSpriteIds: { ...chosen }, characterSpriteEnabled: Object.keys(chosen).length > 0 || s.characterSpriteEnabled,
      mode: 'current', formVersion: s.formVersion + 1,
    });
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
