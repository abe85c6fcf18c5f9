// qmw-sounds: the sounds page at "/project/sounds". The media page layout
// with waveform cards, the "Edit Sound" dialog, and the audio player bar
// fixed to the bottom of the window over the centre column.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import {
  detailTagSelect, mediaDetailBody, mediaEditDialog, mediaExplorer, mediaGrid, mediaPageRefs, mediaPageStyles, mediaPageTemplate, uploadPlaceholderStyle,
} from '../../views/shared/mediaPageView.js';
import { store } from './soundsPage.store.js';
import { handlers } from './soundsPage.handlers.js';

const detailBody = mediaDetailBody([
  {
    '$if hasSelectedSound': [{
      'div#detailPreview.detailPreview slot="sound-waveform" data-testid="detail-waveform"': [{
        '$if hasSelectedWaveform': [{ 'qmw-waveform-visualizer key="detail-${selectedPreviewFileId}" waveform-data-file-id="${selectedPreviewFileId}" w="220" h="100"': '' }],
        $else: [{ 'div.detailPlaceholder': 'Click to Upload' }],
      }],
    }],
  },
  { '$if hasSelectedSound': [detailTagSelect('sound-tags')] },
]);

const template = parseTemplate(mediaPageTemplate({
  testid: 'sounds',
  explorer: mediaExplorer('sounds'),
  grid: mediaGrid('sounds', 'items-per-row-config-key="groupSoundsView.itemsPerRow"'),
  detailBody,
  extras: [
    mediaEditDialog({
      testid: 'edit-sound-dialog',
      slot: 'sound-slot',
      slotBody: [{
        '$if hasEditPreview': [{ 'qmw-waveform-visualizer key="edit-${editPreviewFileId}" waveform-data-file-id="${editPreviewFileId}" w="400" h="110"': '' }],
        $else: [{ 'div.editPlaceholder': 'Click to Upload' }],
      }],
    }),
    {
      '$if showAudioPlayer': [{
        'div.audioBar style="${audioPlayerStyle}" data-testid="audio-player-bar"': [{
          'qmw-audio-player#audioPlayer file-id="${playingFileId}" title="${playingTitle}" ?auto-play=true': '',
        }],
      }],
    },
  ],
}));

const refs = {
  ...mediaPageRefs({
    explorer: { 'folder-collapse-change': { handler: 'handleFolderCollapseChange' } },
    grid: {
      'item-preview': { handler: 'handleItemPreview' },
      'group-collapse-change': { handler: 'handleGroupCollapseChange' },
      'files-drop-rejected': { handler: 'handleFilesDropRejected' },
    },
  }),
  detailPreview: { eventListeners: { click: { handler: 'handleDetailPreviewClick' } } },
  audioPlayer: { eventListeners: { 'audio-player-close': { handler: 'handleAudioPlayerClose' } } },
};

const styles = {
  ...mediaPageStyles,
  '.detailPlaceholder': uploadPlaceholderStyle(100),
  '.editPlaceholder': uploadPlaceholderStyle(110, 400),
  '.audioBar': { position: 'fixed', bottom: '0', height: '72px', 'z-index': '1001', display: 'flex', 'flex-direction': 'column', background: 'var(--background)' },
};

export const schema = Object.freeze({ componentName: 'qmw-sounds' });
export const view = { template, refs, styles };
export { store, handlers };
