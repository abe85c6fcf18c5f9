// qmw-images: the images page at "/project/images". Left the resource
// categories and the folder tree, centre the media grid, right the detail
// panel; the "Edit Image", folder and tag dialogs and the full image preview.
// A touch layout (explorer and detail in sheets) follows a touch uiConfig.
import { imagePageView } from './imagePageView.js';
import { store } from './imagesPage.store.js';
import { handlers } from './imagesPage.handlers.js';

export const schema = Object.freeze({ componentName: 'qmw-images' });
export const view = imagePageView({
  ids: { page: 'images-page', explorer: 'images-explorer', grid: 'images-grid', scope: 'images-scope', detail: 'images-detail', editDialog: 'edit-image-dialog' },
  tagSlot: 'image-tags',
  itemsPerRowKey: 'groupImagesView.itemsPerRow',
  gridEvents: { 'files-drop-rejected': { handler: 'handleFilesDropRejected' } },
});
export { store, handlers };
