// qmw-videos: the videos page at "/project/videos". The media page layout
// with thumbnail cards, the "Edit Video" dialog and the video preview dialog.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import {
  detailTagSelect, mediaDetailBody, mediaEditDialog, mediaExplorer, mediaGrid, mediaPageRefs, mediaPageStyles, mediaPageTemplate, uploadPlaceholderStyle,
} from '../../views/shared/mediaPageView.js';
import { store } from './videosPage.store.js';
import { handlers } from './videosPage.handlers.js';

const detailBody = mediaDetailBody([
  {
    '$if hasSelectedVideo': [{
      'div#detailPreview.detailPreview slot="video-thumbnail-file-id" data-testid="detail-thumbnail"': [{
        '$if hasSelectedThumbnail': [{ 'qmw-file-image file-id="${selectedPreviewFileId}" w="f" h="135"': '' }],
        $else: [{ 'div.detailPlaceholder': 'Click to Upload' }],
      }],
    }],
  },
  { '$if hasSelectedVideo': [detailTagSelect('video-tags')] },
]);

const template = parseTemplate(mediaPageTemplate({
  testid: 'videos',
  explorer: mediaExplorer('videos'),
  grid: mediaGrid('videos', 'items-per-row-config-key="groupVideosView.itemsPerRow"'),
  detailBody,
  extras: [
    mediaEditDialog({
      testid: 'edit-video-dialog',
      slot: 'video-slot',
      slotBody: [{
        '$if hasEditPreview': [{ 'qmw-file-image file-id="${editPreviewFileId}" h="120"': '' }],
        $else: [{ 'div.editPlaceholder': 'Click to Upload' }],
      }],
    }),
    {
      'tsln-dialog#videoDialog ?open=${videoVisible} s="lg"': [{
        'div.videoBox slot="content" data-testid="video-dialog"': [{
          '$if hasVideoUrl': [{
            'video#previewVideo.previewVideo key="${videoUrl}" ?controls=true ?autoplay=${videoAutoplay} ?muted=${videoMuted} preload="auto" data-preview-ready="${previewReady}" data-testid="preview-video"': [
              { 'source src="${videoUrl}" type="${videoFileType}"': '' },
            ],
          }],
          $else: [{ 'div.loading': 'Loading video...' }],
        }],
      }],
    },
  ],
}));

const refs = {
  ...mediaPageRefs({ grid: { 'item-preview': { handler: 'handleItemPreview' }, 'files-drop-rejected': { handler: 'handleFilesDropRejected' } } }),
  detailPreview: { eventListeners: { click: { handler: 'handleDetailPreviewClick' } } },
  videoDialog: { eventListeners: { close: { handler: 'handleVideoDialogClose' } } },
  previewVideo: { eventListeners: { loadeddata: { handler: 'handlePreviewVideoLoadedData' } } },
};

const styles = {
  ...mediaPageStyles,
  '.detailPlaceholder': uploadPlaceholderStyle(135),
  '.editPlaceholder': uploadPlaceholderStyle(120, 120),
  '.previewVideo': { width: '100%', height: '80vh', 'object-fit': 'contain', background: '#000', display: 'block' },
  '.loading': { padding: 'var(--spacing-lg)', color: 'var(--muted-foreground)' },
};

export const schema = Object.freeze({ componentName: 'qmw-videos' });
export const view = { template, refs, styles };
export { store, handlers };
