// What the music and sound effect editors share: the resource gallery set up
// for sounds (waveform cards), the waveform row card and the audio player bar.
import { soundOf } from './audioPayloads.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';

const hasText = (v) => typeof v === 'string' && v.length > 0;

const soundCardOf = (s) => ({ name: hasText(s.name) ? s.name : s.id, waveform: true, waveformDataFileId: s.waveformDataFileId });
const isSound = (item) => item.type === 'sound';

/** The view data of the gallery and the bar; `explorerInert`: explorer clicks do nothing. */
export function soundGalleryViewData(state, { explorerInert = false } = {}) {
  return {
    source: { collection: state.sounds, rootLabel: 'Ungrouped', filter: isSound, explorerInert },
    soundCardOf,
    tempId: state.tempSelectedResourceId ?? '',
    showAudioPlayer: state.showAudioPlayer === true,
    playingSound: state.playingSound,
  };
}

/** One sound card: its waveform or "No waveform", and its name. */
export const soundCard = (ref, data) => ({
  [`div#${ref}.card data-id="\${${data}.id}" data-testid="sound-card" data-border="\${${data}.border}" style="border-color: \${${data}.borderColor}"`]: [
    {
      [`$if ${data}.hasWaveform`]: [{ [`qmw-waveform-visualizer waveformDataFileId="\${${data}.waveformDataFileId}" w="200" h="120"`]: '' }],
      $else: [{ 'div.empty': 'No waveform' }],
    },
    { 'div.caption': `\${${data}.name}` },
  ],
});

export const SOUND_GALLERY_VIEW = [
  { 'qmw-resource-gallery#gallery :source=${source} :cardOf=${soundCardOf} selectedId="${tempId}" cardTestId="sound-card"': '' },
];

export const AUDIO_BAR_VIEW = {
  '$if showAudioPlayer': [
    {
      'div.audioBar': [{ 'qmw-audio-player#audioPlayer fileId="${playingSound.fileId}" title="${playingSound.title}" autoPlay="true"': '' }],
    },
  ],
};

/** A sound editor's page: the breadcrumb, then the gallery or `body` with "Submit", and the audio bar. */
export const soundEditorTemplate = (body) => parseTemplate([
  {
    'div.editor': [
      { 'tsln-breadcrumb#crumbs :items=${crumbs}': '' },
      {
        '$if gallery': [...SOUND_GALLERY_VIEW],
        $else: [body, { 'div.buttons': [{ 'tsln-button#submitButton v="pr"': 'Submit' }] }],
      },
      AUDIO_BAR_VIEW,
    ],
  },
]);

export const SOUND_GALLERY_STYLES = {
  '.card': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', border: '2px solid', 'border-radius': 'var(--border-radius-md)', cursor: 'pointer', padding: '2px' },
  '.card:hover': { 'border-color': 'var(--primary)' },
  '.empty': { width: '200px', height: '120px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
  '.placeholder': { width: '250px', height: '150px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', border: '1px dashed var(--border)', cursor: 'pointer', color: 'var(--muted-foreground)' },
  '.caption': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)', 'max-width': '200px', overflow: 'hidden', 'text-overflow': 'ellipsis' },
  '.audioBar': { position: 'fixed', left: '0', right: '0', bottom: '0', height: '72px', 'z-index': '1001', background: 'var(--background)', 'border-top': '1px solid var(--border)' },
};

export const SOUND_GALLERY_REFS = {
  gallery: {
    eventListeners: {
      'item-click': { handler: 'handleGalleryItemClick' }, 'item-dblclick': { handler: 'handleGalleryItemDblClick' },
      'explorer-item-click': { handler: 'handleGalleryExplorerItemClick' }, 'select-click': { handler: 'handleSelect' },
    },
  },
  audioPlayer: { eventListeners: { 'audio-player-close': { handler: 'handleAudioPlayerClose' } } },
};

/** Store parts of the gallery and the bar. */
export const soundGalleryStore = {
  setSounds: ({ state }, { sounds }) => { state.sounds = sounds; },
  setTemp: ({ state }, { id }) => { state.tempSelectedResourceId = id; },
  play: ({ state }, { fileId, title }) => { state.playingSound = { fileId, title }; state.showAudioPlayer = true; },
  closePlayer: ({ state }) => { state.showAudioPlayer = false; },
};

export const initialSoundGalleryState = () => ({
  sounds: { items: {}, tree: [] }, tempSelectedResourceId: undefined, playingSound: { title: '', fileId: undefined }, showAudioPlayer: false,
});

/** Plays the sound in the bar when it has a file. */
export function playSound(deps, id) {
  const sound = soundOf(deps.store.getState().sounds, id);
  if (!sound || !hasText(sound.fileId)) return;
  deps.store.play({ fileId: sound.fileId, title: hasText(sound.name) ? sound.name : '' });
}

/** The gallery's shared handlers; `explorerSelects` lets a sound click in the explorer pick it. */
export function soundGalleryHandlers({ explorerSelects }) {
  const pick = (deps, id) => {
    if (!soundOf(deps.store.getState().sounds, id)) return;
    deps.store.setTemp({ id });
    deps.render();
  };
  return {
    handleGalleryItemClick(deps, { _event }) {
      pick(deps, _event.detail?.id);
    },
    handleGalleryExplorerItemClick(deps, { _event }) {
      if (explorerSelects) pick(deps, _event.detail?.id);
    },
    handleGalleryItemDblClick(deps, { _event }) {
      const id = _event.detail?.id;
      if (!soundOf(deps.store.getState().sounds, id)) return;
      deps.store.setTemp({ id });
      playSound(deps, id);
      deps.render();
    },
    handleAudioPlayerClose(deps) {
      deps.store.closePlayer();
      deps.render();
    },
  };
}
