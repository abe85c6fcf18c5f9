// qmw-images: the images page at "/project/images". Left the resource
// categories and the folder tree, centre the media grid, right the detail
// panel; the "Edit Image", folder and tag dialogs and the full image preview.
// A touch layout (explorer and detail in sheets) follows a touch uiConfig.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import {
  detailTagSelect, fullImagePreview, fullImagePreviewRefs, fullImagePreviewStyles, mediaDetailBody, mediaEditDialog, mediaExplorer, mediaGrid,
  mediaPageRefs, mediaPageStyles, mediaPageTemplate, uploadPlaceholderStyle,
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
    fullImagePreview,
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
  ...fullImagePreviewRefs,
};

const styles = {
  ...mediaPageStyles,
  '.editPlaceholder': uploadPlaceholderStyle(120, 120),
  ...fullImagePreviewStyles,
};

export const schema = Object.freeze({ componentName: 'qmw-images' });
export const view = { template, refs, styles };
export { store, handlers };
