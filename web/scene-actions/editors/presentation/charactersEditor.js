// qmw-command-line-characters: who stands on stage at the line, each with
// sprites per group, transform, filter effects and animation; characters and
// sprites are picked in the resource gallery. Previews each change.
import { EDITOR_STYLES, crumbItems, emitBack, emitPreview, emitSubmit, loadDomainState } from '../kit.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { toTreeCollection } from '../../../project/model/treeDisplay.js';
import { animationOptionsWithKind } from '../../shared/animationOptions.js';
import { opacityField, stageBlurFields } from '../../shared/effectFields.js';
import { getCharacterSpriteGroups, getSpriteFileIds } from '../../spriteGroups.js';
import {
  applyStageEntryChange, buildCharacterPayload, moveCharacterEntry, newCharacterEntry, normalizeStageEntry, spriteChoicesOf, spritesFromChoices,
  stageEntryValues, storedStageItems,
} from './stagePayloads.js';
import {
  GALLERY_REFS, GALLERY_VIEW, NO_GALLERY, SPRITE_BOX_STYLES, STAGE_ROW_STYLES, askStageRowAction, characterGallery, namedOptions as named, spriteGallery,
  spriteSelectCrumbs,
} from './stageEditorParts.js';
import { escapeTemplateValue } from '../../../framework/mortise/index.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;
const keyOf = (v) => String(v ?? '').replace(/[^A-Za-z0-9]/g, '');

export const schema = {
  componentName: 'qmw-command-line-characters',
  propsSchema: { type: 'object', properties: { character: { type: 'object' }, presentationState: { type: 'object' } } },
};

const characterOf = (state, id) => (hasText(id) && isPlain(state.characters.items?.[id]) && state.characters.items[id].type !== 'folder'
  ? { ...state.characters.items[id], id } : undefined);
const spritesOf = (character) => toTreeCollection(character?.sprites ?? {});

function rowForm(state, entry, character) {
  return {
    fields: [
      { name: 'transformId', type: 'select', label: 'Transform', clearable: false, options: escapeTemplateValue(named(state.transforms)) },
      opacityField(),
      ...stageBlurFields(isPlain(entry.blur)),
      { name: 'animationId', type: 'select', label: 'Animation', placeholder: 'Select animation', options: escapeTemplateValue(animationOptionsWithKind(state.animations)) },
      ...(getCharacterSpriteGroups(character).length > 1 ? [{ name: 'spriteGroups', type: 'slot', slot: 'groups', label: 'Sprite Groups' }] : []),
    ],
  };
}

function rowsOf(state) {
  const rows = state.entries.map((entry, index) => {
    const character = characterOf(state, entry.id);
    const fileIds = character ? getSpriteFileIds(spritesOf(character), (entry.sprites ?? []).map((s) => s.resourceId)) : [];
    const groups = character ? getCharacterSpriteGroups(character) : [];
    const chosen = new Set((entry.sprites ?? []).map((s) => s.id));
    return {
      index: String(index),
      name: !character ? 'Unknown Character' : hasText(character.name) ? character.name : 'Unnamed Character',
      fileIds, hasSprites: fileIds.length > 0,
      form: rowForm(state, entry, character),
      values: stageEntryValues(entry),
      formKey: `${index}v${state.version}${keyOf(entry.id)}${isPlain(entry.blur) ? 'b' : ''}`,
      groups: groups.length > 1 ? groups.map((g, gi) => ({ key: `${index}x${gi}`, id: g.id, name: g.name, index: String(index), filled: chosen.has(g.id) ? 'true' : 'false' })) : [],
    };
  });
  return rows.reverse();
}

function gallerySource(state) {
  if (state.mode === 'character-select') return characterGallery(state.characters, '__ungrouped_characters__');
  const character = characterOf(state, state.entries[state.editingIndex]?.id);
  return spriteGallery({
    sprites: spritesOf(character), groups: getCharacterSpriteGroups(character), groupId: state.groupId, choices: state.tempChoices, rootId: '__ungrouped_sprites__',
  });
}

function crumbsOf(state) {
  if (state.mode === 'character-select') return crumbItems([{ id: 'current', label: 'Characters' }, 'Select']);
  if (state.mode === 'sprite-select') {
    const character = characterOf(state, state.entries[state.editingIndex]?.id);
    return crumbItems(spriteSelectCrumbs('Characters', character));
  }
  return crumbItems(['Characters']);
}

export const store = Object.freeze({
  createInitialState: () => ({
    mode: 'current', ready: false, characters: { items: {}, tree: [] }, transforms: { items: {}, tree: [] }, animations: { items: {}, tree: [] },
    entries: [], editingIndex: -1, pendingIndex: -1, groupId: undefined, tempChoices: {}, addTransformId: undefined, version: 0,
  }),
  patch: ({ state }, { change }) => { Object.assign(state, change); },
  selectViewData({ state }) {
    const picking = state.mode !== 'current';
    return {
      ready: state.ready, picking, crumbs: crumbsOf(state), rows: picking ? [] : rowsOf(state),
      ...(picking ? gallerySource(state) : NO_GALLERY),
      galleryKey: state.mode === 'sprite-select' ? 'Sprites' : 'Characters',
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
              'div.rows': [
                {
                  '$for r in rows': [
                    {
                      'div#row${r.index}.stageRow data-index="${r.index}" data-testid="character-row"': [
                        {
                          'div.spriteColumn': [
                            {
                              'div#sprite${r.index}.spriteBox data-index="${r.index}" data-testid="sprite-box"': [
                                {
                                  '$if r.hasSprites': [{ 'qmw-stacked-file-images :fileIds=${r.fileIds} w="200" h="120"': '' }],
                                  $else: [{ 'div.empty': 'No Sprite' }],
                                },
                              ],
                            },
                            { 'div.caption data-testid="character-name"': '${r.name}' },
                          ],
                        },
                        {
                          'tsln-form#form${r.formKey} data-index="${r.index}" :form=${r.form} :defaultValues=${r.values}': [
                            {
                              'div.groups slot="groups"': [
                                { '$for g in r.groups': [{ 'div#group${g.key}.groupBox data-index="${g.index}" data-group="${g.id}" data-filled="${g.filled}"': '${g.name}' }] },
                              ],
                            },
                          ],
                        },
                      ],
                    },
                  ],
                },
                { '$if ready': [{ 'div#addCharacter.add': '+ Add Character' }] },
              ],
            },
            { 'div.buttons': [{ 'tsln-button#submitButton v="pr"': 'Submit' }] },
          ],
        },
      ],
    },
  ]),
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    'form*': { eventListeners: { 'form-change': { handler: 'handleFormChange' } } },
    'row*': { eventListeners: { contextmenu: { handler: 'handleRowContextMenu' } } },
    'sprite*': { eventListeners: { click: { handler: 'handleSpriteBoxClick' } } },
    'group*': { eventListeners: { click: { handler: 'handleGroupBoxClick' } } },
    addCharacter: { eventListeners: { click: { handler: 'handleAddCharacter' } } },
    ...GALLERY_REFS,
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
  },
  styles: {
    ...EDITOR_STYLES,
    ...STAGE_ROW_STYLES,
    ...SPRITE_BOX_STYLES,
  },
};

const stateOf = (deps) => deps.store.getState();
const patch = (deps, change) => deps.store.patch({ change });
const indexOf = (_event) => Number(_event.currentTarget?.dataset?.index);

function previewPayload(state) {
  if (state.mode !== 'sprite-select') return buildCharacterPayload(state.entries);
  const character = characterOf(state, state.entries[state.editingIndex]?.id);
  return buildCharacterPayload(state.entries, { editing: { index: state.editingIndex, sprites: spritesFromChoices(character, state.tempChoices) } });
}
const preview = (deps) => emitPreview(deps, { character: previewPayload(stateOf(deps)) });
const update = (deps, change) => {
  patch(deps, change);
  deps.render();
  preview(deps);
};

function openSpriteSelect(deps, index, groupId) {
  const s = stateOf(deps);
  const entry = s.entries[index];
  if (!entry) return;
  const character = characterOf(s, entry.id);
  const groups = getCharacterSpriteGroups(character);
  const group = groups.find((g) => g.id === groupId) ?? groups[0];
  update(deps, { mode: 'sprite-select', editingIndex: index, groupId: group.id, tempChoices: spriteChoicesOf(character, entry.sprites) });
}

/** Leaves sprite selection without "Select": the choices go, and so does the entry just added. */
function dropPending(s) {
  if (s.pendingIndex < 0) return { editingIndex: -1, tempChoices: {} };
  return { entries: s.entries.filter((_, i) => i !== s.pendingIndex), pendingIndex: -1, editingIndex: -1, tempChoices: {}, version: s.version + 1 };
}

function addEntry(deps, characterId) {
  const s = stateOf(deps);
  if (!characterOf(s, characterId)) return;
  const entries = [...s.entries, newCharacterEntry(characterId, { transformId: s.addTransformId, transforms: s.transforms })];
  patch(deps, { entries, pendingIndex: entries.length - 1, version: s.version + 1 });
  openSpriteSelect(deps, entries.length - 1);
}

export const handlers = Object.freeze({
  handleAfterMount(deps) {
    loadDomainState(deps).then((R) => {
      const collections = Object.fromEntries(['characters', 'transforms', 'animations'].map((k) => [k, toTreeCollection(R[k] ?? {})]));
      const entries = storedStageItems('character', deps.props.character, deps.props.presentationState)
        .filter(isPlain).map((e) => normalizeStageEntry(e, collections.animations));
      patch(deps, { ...collections, entries, ready: true });
      deps.render();
    });
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    const id = _event.detail?.id;
    const s = stateOf(deps);
    if (id === 'actions') emitBack(deps);
    else if (id === 'current') update(deps, { mode: 'current', ...(s.mode === 'sprite-select' ? dropPending(s) : {}) });
    else if (id === 'character' && s.mode === 'sprite-select') update(deps, { mode: 'character-select', ...dropPending(s) });
  },
  handleFormChange(deps, { _event }) {
    _event.stopPropagation();
    const index = indexOf(_event);
    const { name, value } = _event.detail ?? {};
    const s = stateOf(deps);
    if (!s.entries[index] || !hasText(name)) return;
    const entries = s.entries.map((e, i) => (i === index ? applyStageEntryChange(e, name, value, s.animations) : e));
    update(deps, { entries });
  },
  async handleRowContextMenu(deps, { _event }) {
    _event.preventDefault();
    _event.stopPropagation();
    const index = indexOf(_event);
    const { entries } = stateOf(deps);
    if (!entries[index]) return;
    const key = await askStageRowAction(deps, _event, { up: index < entries.length - 1, down: index > 0 });
    const s = stateOf(deps);
    if (key === 'up') update(deps, { entries: moveCharacterEntry(s.entries, index, 1), version: s.version + 1 });
    else if (key === 'down') update(deps, { entries: moveCharacterEntry(s.entries, index, -1), version: s.version + 1 });
    else if (key === 'delete') update(deps, { entries: s.entries.filter((_, i) => i !== index), version: s.version + 1 });
  },
  handleSpriteBoxClick(deps, { _event }) {
    patch(deps, { pendingIndex: -1 });
    openSpriteSelect(deps, indexOf(_event));
  },
  handleGroupBoxClick(deps, { _event }) {
    _event.stopPropagation();
    patch(deps, { pendingIndex: -1 });
    openSpriteSelect(deps, indexOf(_event), _event.currentTarget?.dataset?.group);
  },
  async handleAddCharacter(deps, { _event }) {
    const transforms = named(stateOf(deps).transforms);
    if (transforms.length === 0) {
      update(deps, { mode: 'character-select', addTransformId: undefined });
      return;
    }
    const rect = _event.currentTarget?.getBoundingClientRect?.();
    const answer = await deps.appService?.showDropdownMenu?.({
      items: transforms.map((t) => ({
        label: hasText(stateOf(deps).transforms.items[t.value]?.name) ? t.label : 'Unnamed Transform', type: 'item', key: t.value, value: t.value,
      })),
      x: rect ? rect.left : 0, y: rect ? rect.bottom : 0, place: 'bs',
    });
    const id = answer?.item?.key;
    if (!hasText(id)) return;
    update(deps, { mode: 'character-select', addTransformId: id });
  },
  handleGalleryPick(deps, { _event }) {
    const id = _event.detail?.id;
    const s = stateOf(deps);
    if (s.mode === 'character-select') addEntry(deps, id);
    else if (s.mode === 'sprite-select' && hasText(id)) update(deps, { tempChoices: { ...s.tempChoices, [s.groupId]: id } });
  },
  handleGalleryExplorerPick(deps, { _event }) {
    if (stateOf(deps).mode === 'character-select') addEntry(deps, _event.detail?.id);
  },
  handleGalleryTab(deps, { _event }) {
    if (stateOf(deps).mode === 'sprite-select' && hasText(_event.detail?.tab)) update(deps, { groupId: _event.detail.tab });
  },
  handleSpriteSelect(deps) {
    const s = stateOf(deps);
    const entry = s.entries[s.editingIndex];
    if (s.mode !== 'sprite-select' || !entry) return;
    const sprites = spritesFromChoices(characterOf(s, entry.id), s.tempChoices);
    const entries = s.entries.map((e, i) => (i === s.editingIndex ? { ...e, sprites } : e));
    update(deps, { entries, mode: 'current', editingIndex: -1, pendingIndex: -1, tempChoices: {}, version: s.version + 1 });
  },
  handleSubmit(deps) {
    emitSubmit(deps, { character: buildCharacterPayload(stateOf(deps).entries) }, { bubbles: true });
  },
});
