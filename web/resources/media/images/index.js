// qmw-images: the images page at "/project/images". Left the resource
// categories and the folder tree, centre the media grid, right the detail
// panel; the "Edit Image", folder and tag dialogs and the full image preview.
// A touch layout (explorer and detail in sheets) follows a touch uiConfig.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import {
  detailTagSelect, mediaDetailBody, mediaEditDialog, mediaExplorer, mediaGrid, mediaPageRefs, mediaPageStyles, mediaPageTemplate, uploadPlaceholderStyle,
} from '../../views/shared/mediaPageView.js';
import { store } from './imagesPage.store.js';
import { handlers } from './imagesPage.handlers.js';

const grid = mediaGrid('images', [
  'items-per-row-config-key="groupImagesView.itemsPerRow" ?progressive-render=true ?lazy-image-cards=true image-card-aspect-ratio="16 / 9"',
  'image-height="${imageHeight}" max-width="${maxWidth}"',
].join(' '));

const detailBody = mediaDetailBody([
  { '$if hasSelectedImage': [{ 'div#detailImage.detailPreview slot="image-file-id" data-testid="detail-image"': [{ 'qmw-file-image file-id="${selectedPreviewFileId}" w="f" h="160"': '' }] }] },
  { '$if hasSelectedImage': [detailTagSelect('image-tags')] },
]);

const template = parseTemplate(mediaPageTemplate({
  testid: 'images',
  explorer: mediaExplorer('images', '?start-collapsed=${startCollapsed}'),
  grid,
  detailBody,
  extras: [
    mediaEditDialog({
      testid: 'edit-image-dialog',
      slot: 'image-slot',
      slotBody: [{
        '$if hasEditPreview': [{ 'qmw-file-image file-id="${editPreviewFileId}" h="120"': '' }],
        $else: [{ 'div.editPlaceholder': 'Click to Upload' }],
      }],
    }),
    {
      '$if fullImagePreviewVisible': [{
        'div#fullImagePreview.previewOverlay tabindex="-1" data-testid="full-image-preview"': [
          { 'div#previewFrame.previewFrame data-testid="preview-frame"': [{ 'qmw-file-image file-id="${fullImagePreviewFileId}" w="f" h="f" data-testid="preview-image"': '' }] },
          { '$if hasPreviousImage': [{ 'div#previewPrevious.edge.previous title="Previous image" aria-label="Previous image" data-testid="preview-previous"': '' }] },
          { '$if hasNextImage': [{ 'div#previewNext.edge.next title="Next image" aria-label="Next image" data-testid="preview-next"': '' }] },
        ],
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
  detailImage: { eventListeners: { click: { handler: 'handleDetailImageClick' } } },
  fullImagePreview: { eventListeners: { keydown: { handler: 'handleFullImagePreviewKeyDown' }, click: { handler: 'handleFullImagePreviewClick' } } },
  previewFrame: { eventListeners: { click: { handler: 'handlePreviewFrameClick', stopPropagation: true } } },
  previewPrevious: { eventListeners: { click: { handler: 'handlePreviewPrevious', stopPropagation: true } } },
  previewNext: { eventListeners: { click: { handler: 'handlePreviewNext', stopPropagation: true } } },
};

const styles = {
  ...mediaPageStyles,
  '.editPlaceholder': uploadPlaceholderStyle(120, 120),
  '.previewOverlay': {
    position: 'fixed', inset: '0', 'z-index': '3000', display: 'flex', 'align-items': 'center', 'justify-content': 'center',
    background: 'rgba(0, 0, 0, 0.9)', outline: 'none',
  },
  '.previewFrame': { width: '92vw', height: '92vh', display: 'flex', 'align-items': 'center', 'justify-content': 'center' },
  '.edge': { position: 'absolute', top: '0', bottom: '0', width: 'max(28%, 72px)', opacity: '0', transition: 'opacity 140ms', cursor: 'pointer' },
  '.edge:hover': { opacity: '1' },
  '.edge.previous': { left: '0', background: 'linear-gradient(to right, rgba(0, 0, 0, 0.62), transparent)' },
  '.edge.next': { right: '0', background: 'linear-gradient(to left, rgba(0, 0, 0, 0.62), transparent)' },
};

export const schema = Object.freeze({ componentName: 'qmw-images' });
export const view = { template, refs, styles };
export { store, handlers };
