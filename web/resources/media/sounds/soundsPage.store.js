// The sounds page's store: the media page store of the machinery with the
// sound cards, detail fields and edit form, plus the audio player bar.
import { createMediaPageStore, createTagSelectField, matchesResourceSearch, mediaCenterItemContextMenuItems } from '../../pageKit/index.js';
import { SOUND_ENDINGS, pendingSoundCard, soundCard, soundDetailFields } from './soundRules.js';

/** The "Edit Sound" form; the tag field lists the sounds' tags. */
export function editSoundForm(tagOptions = []) {
  return {
    title: 'Edit Sound',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
      { type: 'slot', slot: 'sound-slot', label: 'Sound' },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Update Sound', validate: true }] },
  };
}

const hasText = (v) => typeof v === 'string' && v !== '';

const base = createMediaPageStore({
  itemType: 'sound',
  resourceType: 'sounds',
  title: 'Sounds',
  uploadText: 'Upload',
  acceptedFileTypes: [...SOUND_ENDINGS],
  showZoomControls: true,
  centerItemContextMenuItems: mediaCenterItemContextMenuItems('Play'),
  matchesSearch: matchesResourceSearch,
  tagging: {},
  buildMediaItem: soundCard,
  buildPendingMediaItem: pendingSoundCard,
  buildDetailFields: soundDetailFields,
  getSelectedPreviewFileId: (item) => item.waveformDataFileId,
  extendViewData: ({ state, baseViewData }) => ({
    ...baseViewData,
    hasDetail: baseViewData.selectedDetailId !== undefined,
    hasSelectedSound: baseViewData.selectedItemId !== undefined && baseViewData.selectedDetailId === baseViewData.selectedItemId,
    hasSelectedWaveform: hasText(baseViewData.selectedPreviewFileId),
    editForm: editSoundForm(baseViewData.tagFilterOptions),
    hasEditPreview: hasText(state.editPreviewFileId),
    showAudioPlayer: state.showAudioPlayer && hasText(state.playingSound.fileId),
    playingFileId: state.playingSound.fileId ?? '',
    playingTitle: state.playingSound.title,
    audioPlayerStyle: `left: ${state.audioPlayerLeft}px; right: ${state.audioPlayerRight}px`,
  }),
});

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({
    ...base.createInitialState(args), playingSound: { title: '', fileId: undefined }, showAudioPlayer: false, audioPlayerLeft: 0, audioPlayerRight: 0,
  }),
  openAudioPlayer({ state }, { fileId, title } = {}) {
    state.playingSound = { fileId, title: typeof title === 'string' ? title : '' };
    state.showAudioPlayer = true;
  },
  closeAudioPlayer({ state }) {
    state.playingSound = { title: '', fileId: undefined };
    state.showAudioPlayer = false;
  },
  setAudioPlayerOffsets({ state }, { left, right } = {}) {
    // whole pixel numbers only: they go into the bar's style text
    if (Number.isFinite(left)) state.audioPlayerLeft = Math.round(left);
    if (Number.isFinite(right)) state.audioPlayerRight = Math.round(right);
  },
});
