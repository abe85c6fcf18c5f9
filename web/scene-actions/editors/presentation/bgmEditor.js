// qmw-command-line-bgm: the line's music track, picked from the sounds in a
// gallery of waveform cards, with its loop and volume.
import { EDITOR_STYLES, crumbItems, currentFormValues, emitBack, emitSubmit, loadDomainState } from '../kit.js';
import { mergeBgmForm, normalizeBgm, soundOf, withBgmSound } from './audioPayloads.js';
import {
  SOUND_GALLERY_REFS, SOUND_GALLERY_STYLES, initialSoundGalleryState, soundEditorTemplate, soundGalleryHandlers, soundGalleryStore, soundGalleryViewData,
} from './soundGallery.js';
import { toTreeCollection } from '../../../project/model/treeDisplay.js';

const hasText = (v) => typeof v === 'string' && v.length > 0;

export const schema = {
  componentName: 'qmw-command-line-bgm',
  propsSchema: { type: 'object', properties: { bgm: { type: 'object' } } },
};

export const store = Object.freeze({
  createInitialState: () => ({ mode: 'current', ...initialSoundGalleryState(), bgm: normalizeBgm(undefined) }),
  ...soundGalleryStore,
  setBgm: ({ state }, { bgm }) => { state.bgm = bgm; },
  setMode: ({ state }, { mode }) => { state.mode = mode; },
  selectViewData({ state }) {
    const sound = soundOf(state.sounds, state.bgm.resourceId);
    return {
      ...soundGalleryViewData(state),
      gallery: state.mode === 'gallery',
      crumbs: state.mode === 'gallery' ? crumbItems([{ id: 'current', label: 'BGM' }, 'Select']) : crumbItems(['BGM']),
      form: {
        fields: [
          { name: 'audio', type: 'slot', slot: 'audio', description: 'Background Music' },
          { name: 'loop', type: 'segmented-control', description: 'Loop', options: [{ label: 'Loop', value: true }, { label: "Don't Loop", value: false }] },
          { name: 'volume', type: 'slider-with-input', description: 'Volume', min: 0, max: 100, step: 1 },
        ],
      },
      values: { loop: state.bgm.loop, volume: state.bgm.volume },
      formKey: `bgm${(state.bgm.resourceId ?? 'none').replace(/[^A-Za-z0-9]/g, '')}`,
      chosen: sound && hasText(sound.waveformDataFileId)
        ? { id: sound.id, name: hasText(sound.name) ? sound.name : sound.id, waveformDataFileId: sound.waveformDataFileId } : null,
      hasChosen: Boolean(sound && hasText(sound.waveformDataFileId)),
    };
  },
});

export const view = {
  template: soundEditorTemplate({
    'tsln-form#form${formKey} :form=${form} :defaultValues=${values}': [
      {
        'div#audioCard slot="audio" data-testid="bgm-card"': [
          {
            '$if hasChosen': [
              { 'div.card': [
                { 'qmw-waveform-visualizer waveformDataFileId="${chosen.waveformDataFileId}" w="200" h="120"': '' },
                { 'div.caption': '${chosen.name}' },
              ] },
            ],
            $else: [{ 'div.placeholder': 'Select BGM' }],
          },
        ],
      },
    ],
  }),
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    'form*': { eventListeners: { 'form-change': { handler: 'handleFormChange' } } },
    audioCard: { eventListeners: { click: { handler: 'handleAudioCardClick' }, contextmenu: { handler: 'handleAudioCardContextMenu' } } },
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
    ...SOUND_GALLERY_REFS,
  },
  styles: { ...EDITOR_STYLES, ...SOUND_GALLERY_STYLES },
};

const openGallery = (deps) => {
  const { bgm } = deps.store.getState();
  deps.store.setTemp({ id: bgm.resourceId });
  deps.store.setMode({ mode: 'gallery' });
  deps.render();
};

export const handlers = Object.freeze({
  ...soundGalleryHandlers({ explorerSelects: true }),
  handleAfterMount(deps) {
    loadDomainState(deps).then((R) => {
      deps.store.setSounds({ sounds: toTreeCollection(R.sounds ?? {}) });
      deps.store.setBgm({ bgm: normalizeBgm(deps.props.bgm) });
      deps.render();
    });
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    if (_event.detail?.id === 'actions') emitBack(deps);
    else if (_event.detail?.id === 'current') {
      deps.store.setMode({ mode: 'current' });
      deps.render();
    }
  },
  handleFormChange(deps, { _event }) {
    _event.stopPropagation();
    deps.store.setBgm({ bgm: mergeBgmForm(deps.store.getState().bgm, _event.detail?.values) });
  },
  handleAudioCardClick(deps) {
    openGallery(deps);
  },
  async handleAudioCardContextMenu(deps, { _event }) {
    _event.preventDefault();
    _event.stopPropagation();
    if (!hasText(deps.store.getState().bgm.resourceId)) {
      openGallery(deps);
      return;
    }
    const answer = await deps.appService?.showDropdownMenu?.({
      items: [{ label: 'Remove', type: 'item', key: 'remove', value: 'remove' }], x: _event.clientX, y: _event.clientY, place: 'bs',
    });
    if (answer?.item?.key !== 'remove') return;
    deps.store.setBgm({ bgm: withBgmSound(deps.store.getState().bgm, undefined) });
    deps.store.setTemp({ id: undefined });
    deps.render();
  },
  handleSelect(deps) {
    const state = deps.store.getState();
    if (!soundOf(state.sounds, state.tempSelectedResourceId)) return;
    deps.store.setBgm({ bgm: withBgmSound(state.bgm, state.tempSelectedResourceId) });
    deps.store.setMode({ mode: 'current' });
    deps.render();
  },
  handleSubmit(deps) {
    const typed = currentFormValues(deps);
    if (typed) deps.store.setBgm({ bgm: mergeBgmForm(deps.store.getState().bgm, typed) });
    emitSubmit(deps, { bgm: deps.store.getState().bgm }, { bubbles: true });
  },
});
