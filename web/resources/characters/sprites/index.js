// qmw-character-sprites: one character's sprites at "/project/character-sprites"
// (route key `characterId`). Left the resource categories and the sprite
// folders, centre the media grid with a back button, right the detail panel;
// the "Edit Sprite", folder and tag dialogs and the full image preview: the
// media page view of the images page with its own ids.
import { parseTemplate } from '../../../framework/mortise/parse.js';
import {
  detailTagSelect, fullImagePreview, fullImagePreviewRefs, fullImagePreviewStyles, mediaDetailBody, mediaEditDialog, mediaExplorer, mediaGrid,
  mediaPageRefs, mediaPageStyles, mediaPageTemplate,
} from '../../views/shared/mediaPageView.js';
import { store } from './characterSpritesPage.store.js';
import { handlers } from './characterSpritesPage.handlers.js';

const grid = mediaGrid('sprites', [
  '?show-back-button=true items-per-row-config-key="groupCharacterSpritesView.itemsPerRow" ?progressive-render=true ?lazy-image-cards=true',
  'image-card-aspect-ratio="16 / 9" image-height="${imageHeight}" max-width="${maxWidth}"',
].join(' '));

const detailBody = mediaDetailBody([
  { '$if hasSelectedImage': [{ 'div#detailImage.detailImage slot="image-file-id" data-testid="detail-image"': [{ 'qmw-file-image file-id="${selectedPreviewFileId}" w="f" h="160"': '' }] }] },
  { '$if hasSelectedImage': [detailTagSelect('sprite-tags')] },
]);

const template = parseTemplate(mediaPageTemplate({
  testid: 'sprites',
  pageTestid: 'character-sprites-page',
  explorer: mediaExplorer('sprites', '?start-collapsed=${startCollapsed}'),
  grid,
  detailBody,
  extras: [
    mediaEditDialog({
      testid: 'edit-sprite-dialog',
      slot: 'image-slot',
      slotId: 'editImageSlot',
      slotTestid: 'edit-image-slot',
      slotBody: [{
        '$if hasEditPreview': [{ 'qmw-file-image file-id="${editPreviewFileId}" h="120"': '' }],
        $else: [{ 'div.uploadPlaceholder': 'Click to Upload' }],
      }],
    }),
    fullImagePreview,
  ],
}));

// The sprite page's edit slot has its own id and handler.
const { editSlot: _editSlot, ...sharedRefs } = mediaPageRefs({
  explorer: { 'folder-collapse-change': { handler: 'handleFolderCollapseChange' } },
  grid: {
    'item-preview': { handler: 'handleItemPreview' },
    'group-collapse-change': { handler: 'handleGroupCollapseChange' },
    'back-click': { handler: 'handleBackClick' },
  },
});

const refs = {
  ...sharedRefs,
  editImageSlot: { eventListeners: { click: { handler: 'handleEditImageSlotClick' } } },
  detailImage: { eventListeners: { click: { handler: 'handleDetailImageClick' } } },
  ...fullImagePreviewRefs,
};

const styles = {
  ...mediaPageStyles,
  '.detailImage': { cursor: 'pointer' },
  '.editImageSlot': { cursor: 'pointer', display: 'flex' },
  '.uploadPlaceholder': {
    width: '120px', height: '120px', display: 'flex', 'align-items': 'center', 'justify-content': 'center', border: '1px dashed var(--border)',
    'border-radius': 'var(--border-radius-md)', color: 'var(--muted-foreground)', 'font-size': 'var(--sm-font-size)',
  },
  ...fullImagePreviewStyles,
};

export const schema = Object.freeze({ componentName: 'qmw-character-sprites' });
export const view = { template, refs, styles };
export { store, handlers };
