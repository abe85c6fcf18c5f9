// qmw-command-line-sound-effects: the line's sound effects, each a sound
// from the gallery with its own loop and volume.
import { EDITOR_STYLES, crumbItems, emitBack, emitSubmit, loadDomainState } from '../kit.js';
import { buildSfxPayload, selectSfxSound, sfxEntriesFromStored, sfxVolumeFromInput, soundOf } from './audioPayloads.js';
import {
  SOUND_GALLERY_REFS, SOUND_GALLERY_STYLES, initialSoundGalleryState, playSound, soundCard, soundEditorTemplate, soundGalleryHandlers, soundGalleryStore,
  soundGalleryViewData,
} from './soundGallery.js';
import { toTreeCollection } from '../../../project/model/treeDisplay.js';
import { generateId } from '../../../project/model/ids.js';
import { refIdPart } from '../../../framework/component/refs.js';

const hasText = (v) => typeof v === 'string' && v.length > 0;

export const schema = {
  componentName: 'qmw-command-line-sound-effects',
  propsSchema: { type: 'object', properties: { sfx: { type: 'object' } } },
};

const loopOptions = [{ label: 'Loop', value: true }, { label: "Don't Loop", value: false }];

export const store = Object.freeze({
  createInitialState: () => ({ mode: 'current', ...initialSoundGalleryState(), sfx: [], currentEditingId: null }),
  ...soundGalleryStore,
  setEntries: ({ state }, { sfx }) => { state.sfx = sfx; },
  setMode: ({ state }, { mode }) => { state.mode = mode; },
  setEditing: ({ state }, { id }) => { state.currentEditingId = id; },
  selectViewData({ state }) {
    return {
      ...soundGalleryViewData(state, { explorerInert: true }),
      gallery: state.mode === 'gallery',
      crumbs: state.mode === 'gallery' ? crumbItems([{ id: 'current', label: 'Sound Effects' }, 'Audio Selection']) : crumbItems(['Sound Effects']),
      rows: state.sfx.map((e) => {
        const sound = soundOf(state.sounds, e.resourceId);
        return {
          // stored ids are any text: the element ids take them through the ref id helper, handlers read data-id
          id: e.id, refId: refIdPart(e.id), name: e.name, loop: e.loop, volume: String(e.volume), loopOptions,
          hasWaveform: hasText(sound?.waveformDataFileId), waveformDataFileId: sound?.waveformDataFileId ?? '', border: 'bo', borderColor: 'var(--border)',
        };
      }),
    };
  },
});

export const view = {
  template: soundEditorTemplate({
    'div.rows': [
      {
        '$for r in rows': [
          {
            'div.sfxRow data-testid="sfx-row"': [
              soundCard('entry${r.refId}', 'r'),
              {
                'div.controls': [
                  { 'div.heading': 'Loop' },
                  { 'tsln-segmented-control#loop${r.refId} data-id="${r.id}" :options=${r.loopOptions} :value=${r.loop}': '' },
                  { 'div.heading': 'Volume' },
                  { 'tsln-slider-input#volume${r.refId} data-id="${r.id}" min="0" max="100" step="1" value="${r.volume}"': '' },
                ],
              },
            ],
          },
        ],
      },
      { 'div#addSound.add': '+ Add New Sound Effect' },
    ],
  }),
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    'entry*': { eventListeners: { click: { handler: 'handleEntryClick' }, dblclick: { handler: 'handleEntryDblClick' }, contextmenu: { handler: 'handleEntryContextMenu' } } },
    'loop*': { eventListeners: { 'value-change': { handler: 'handleLoopChange' } } },
    'volume*': { eventListeners: { 'value-input': { handler: 'handleVolumeInput' }, 'value-change': { handler: 'handleVolumeInput' } } },
    addSound: { eventListeners: { click: { handler: 'handleAddSound' } } },
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
    ...SOUND_GALLERY_REFS,
  },
  styles: {
    ...EDITOR_STYLES, ...SOUND_GALLERY_STYLES,
    '.sfxRow': { display: 'flex', gap: 'var(--spacing-md)', 'align-items': 'flex-start' },
    '.controls': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', flex: '1' },
  },
};

const entryId = (event) => event.currentTarget?.dataset?.id;
const updateEntry = (deps, id, change) => {
  deps.store.setEntries({ sfx: deps.store.getState().sfx.map((e) => (e.id === id ? { ...e, ...change(e) } : e)) });
};
const openGalleryFor = (deps, id) => {
  const entry = deps.store.getState().sfx.find((e) => e.id === id);
  deps.store.setEditing({ id });
  deps.store.setTemp({ id: entry?.resourceId });
  deps.store.setMode({ mode: 'gallery' });
  deps.render();
};

export const handlers = Object.freeze({
  ...soundGalleryHandlers({ explorerSelects: false }),
  handleAfterMount(deps) {
    loadDomainState(deps).then((R) => {
      const sounds = toTreeCollection(R.sounds ?? {});
      deps.store.setSounds({ sounds });
      deps.store.setEntries({ sfx: sfxEntriesFromStored(deps.props.sfx, sounds, () => generateId()) });
      deps.render();
    });
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    if (_event.detail?.id === 'actions') emitBack(deps);
    else if (_event.detail?.id === 'current') {
      deps.store.setMode({ mode: 'current' });
      deps.store.setEditing({ id: null });
      deps.render();
    }
  },
  handleEntryClick(deps, { _event }) {
    openGalleryFor(deps, entryId(_event));
  },
  handleEntryDblClick(deps, { _event }) {
    const entry = deps.store.getState().sfx.find((e) => e.id === entryId(_event));
    if (!entry) return;
    playSound(deps, entry.resourceId);
    deps.render();
  },
  async handleEntryContextMenu(deps, { _event }) {
    _event.preventDefault();
    _event.stopPropagation();
    const id = entryId(_event);
    const answer = await deps.appService?.showDropdownMenu?.({
      items: [{ label: 'Delete', type: 'item', key: 'delete', value: 'delete' }], x: _event.clientX, y: _event.clientY, place: 'bs',
    });
    if (answer?.item?.key !== 'delete') return;
    const state = deps.store.getState();
    deps.store.setEntries({ sfx: state.sfx.filter((e) => e.id !== id) });
    if (state.currentEditingId === id) deps.store.setEditing({ id: null });
    deps.render();
  },
  handleLoopChange(deps, { _event }) {
    _event.stopPropagation();
    const v = _event.detail?.value;
    updateEntry(deps, entryId(_event), () => ({ loop: v === true || v === 'true' }));
  },
  handleVolumeInput(deps, { _event }) {
    _event.stopPropagation();
    updateEntry(deps, entryId(_event), (e) => ({ volume: sfxVolumeFromInput(e, _event.detail?.value) }));
  },
  handleAddSound(deps) {
    openGalleryFor(deps, generateId());
  },
  handleSelect(deps) {
    const state = deps.store.getState();
    const sound = soundOf(state.sounds, state.tempSelectedResourceId);
    if (!sound) return;
    deps.store.setEntries({ sfx: selectSfxSound(state.sfx, state.currentEditingId, { ...sound, id: state.tempSelectedResourceId }) });
    deps.store.setEditing({ id: null });
    deps.store.setMode({ mode: 'current' });
    deps.render();
  },
  handleSubmit(deps) {
    emitSubmit(deps, { sfx: buildSfxPayload(deps.store.getState().sfx) }, { bubbles: true });
  },
});
