// The sound gallery the music and sound effect editors share: search, the
// folder explorer, waveform cards grouped by folder, and the audio player bar.
import { explorerEntries, galleryGroups } from '../../shared/galleryGroups.js';
import { soundOf } from './audioPayloads.js';

const hasText = (v) => typeof v === 'string' && v.length > 0;

/** The view data of the gallery and the bar. */
export function soundGalleryViewData(state) {
  const groups = galleryGroups(state.sounds, { rootLabel: 'Ungrouped', query: state.searchQuery, filter: (item) => item.type === 'sound' });
  return {
    searchQuery: state.searchQuery,
    explorerItems: explorerEntries(groups),
    groups: groups.map((g, index) => ({
      id: g.id,
      index: String(index),
      label: g.label,
      cards: g.items.map((s) => ({
        id: s.id,
        name: hasText(s.name) ? s.name : s.id,
        waveformDataFileId: hasText(s.waveformDataFileId) ? s.waveformDataFileId : '',
        hasWaveform: hasText(s.waveformDataFileId),
        border: s.id === state.tempSelectedResourceId ? 'pr' : 'bo',
        borderColor: s.id === state.tempSelectedResourceId ? 'var(--primary)' : 'var(--border)',
      })),
    })),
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
  {
    'div.galleryHeader': [
      { 'div.spacer': '' },
      { 'tsln-input#search placeholder="Search..." value="${searchQuery}" data-testid="gallery-search"': '' },
    ],
  },
  {
    'div.galleryBody': [
      { 'div.explorer': [{ 'qmw-base-file-explorer#explorer :items=${explorerItems}': '' }] },
      {
        'div.cards': [
          {
            '$for g in groups': [
              {
                'div#group${g.index}.group data-group-id="${g.id}" data-testid="gallery-group"': [
                  { 'div.groupLabel': '${g.label}' },
                  { 'div.grid': [{ '$for c in g.cards': [soundCard('card${c.id}', 'c')] }] },
                ],
              },
            ],
          },
        ],
      },
    ],
  },
];

export const AUDIO_BAR_VIEW = {
  '$if showAudioPlayer': [
    {
      'div.audioBar': [{ 'qmw-audio-player#audioPlayer fileId="${playingSound.fileId}" title="${playingSound.title}" autoPlay="true"': '' }],
    },
  ],
};

export const SOUND_GALLERY_STYLES = {
  '.galleryHeader': { display: 'flex', gap: 'var(--spacing-md)', 'align-items': 'center' },
  '.spacer': { flex: '1' },
  '.galleryBody': { display: 'flex', gap: 'var(--spacing-md)', 'min-height': '0' },
  '.explorer': { flex: '1', 'min-width': '0' },
  '.cards': { flex: '2', overflow: 'auto', display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-md)' },
  '.grid': { display: 'flex', 'flex-wrap': 'wrap', gap: 'var(--spacing-md)' },
  '.groupLabel': { 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  '.card': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)', border: '2px solid', 'border-radius': 'var(--border-radius-md)', cursor: 'pointer', padding: '2px' },
  '.card:hover': { 'border-color': 'var(--primary)' },
  '.empty': { width: '200px', height: '120px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)' },
  '.placeholder': { width: '250px', height: '150px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', border: '1px dashed var(--border)', cursor: 'pointer', color: 'var(--muted-foreground)' },
  '.caption': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)', 'max-width': '200px', overflow: 'hidden', 'text-overflow': 'ellipsis' },
  '.audioBar': { position: 'fixed', left: '0', right: '0', bottom: '0', height: '72px', 'z-index': '1001', background: 'var(--background)', 'border-top': '1px solid var(--border)' },
};

export const SOUND_GALLERY_REFS = {
  search: { eventListeners: { 'value-input': { handler: 'handleSearchInput' } } },
  explorer: { eventListeners: { 'item-click': { handler: 'handleExplorerItemClick' } } },
  'card*': { eventListeners: { click: { handler: 'handleCardClick' }, dblclick: { handler: 'handleCardDblClick' }, contextmenu: { handler: 'handleCardContextMenu' } } },
  audioPlayer: { eventListeners: { 'audio-player-close': { handler: 'handleAudioPlayerClose' } } },
};

/** Store parts of the gallery and the bar. */
export const soundGalleryStore = {
  setSounds: ({ state }, { sounds }) => { state.sounds = sounds; },
  setSearch: ({ state }, { query }) => { state.searchQuery = query; },
  setTemp: ({ state }, { id }) => { state.tempSelectedResourceId = id; },
  play: ({ state }, { fileId, title }) => { state.playingSound = { fileId, title }; state.showAudioPlayer = true; },
  closePlayer: ({ state }) => { state.showAudioPlayer = false; },
};

export const initialSoundGalleryState = () => ({
  sounds: { items: {}, tree: [] }, tempSelectedResourceId: undefined, searchQuery: '', playingSound: { title: '', fileId: undefined }, showAudioPlayer: false,
});

/** Plays the sound in the bar when it has a file. */
export function playSound(deps, id) {
  const sound = soundOf(deps.store.getState().sounds, id);
  if (!sound || !hasText(sound.fileId)) return;
  deps.store.play({ fileId: sound.fileId, title: hasText(sound.name) ? sound.name : '' });
}

/** The gallery's shared handlers; `explorerSelects` lets a sound click in the explorer pick it. */
export function soundGalleryHandlers({ explorerSelects }) {
  return {
    handleSearchInput(deps, { _event }) {
      _event.stopPropagation();
      deps.store.setSearch({ query: typeof _event.detail?.value === 'string' ? _event.detail.value : '' });
      deps.render();
    },
    handleExplorerItemClick(deps, { _event }) {
      _event.stopPropagation();
      const d = _event.detail ?? {};
      if (!explorerSelects) return;
      if (d.isFolder) {
        const index = soundGalleryViewData(deps.store.getState()).groups.findIndex((g) => g.id === d.itemId);
        deps.refs[`group${index}`]?.scrollIntoView?.({ block: 'start' });
        return;
      }
      if (soundOf(deps.store.getState().sounds, d.itemId)) {
        deps.store.setTemp({ id: d.itemId });
        deps.render();
      }
    },
    handleCardDblClick(deps, { _event }) {
      const id = _event.currentTarget?.dataset?.id;
      if (deps.store.getState().mode !== 'gallery') return;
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
