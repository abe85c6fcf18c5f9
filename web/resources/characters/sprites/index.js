// qmw-character-sprites: one character's sprites at "/project/character-sprites"
// (route key `characterId`). Left the resource categories and the sprite
// folders, centre the media grid with a back button, right the detail panel;
// the "Edit Sprite", folder and tag dialogs and the full image preview: the
// view of the images page with its own ids.
import { imagePageView } from '../../media/images/imagePageView.js';
import { store } from './characterSpritesPage.store.js';
import { handlers } from './characterSpritesPage.handlers.js';

export const schema = Object.freeze({ componentName: 'qmw-character-sprites' });
export const view = imagePageView({
  ids: { page: 'character-sprites-page', explorer: 'sprites-explorer', grid: 'sprites-grid', scope: 'sprites-scope', detail: 'sprites-detail', editDialog: 'edit-sprite-dialog' },
  tagSlot: 'sprite-tags',
  itemsPerRowKey: 'groupCharacterSpritesView.itemsPerRow',
  backButton: true,
  gridEvents: { 'back-click': { handler: 'handleBackClick' } },
});
export { store, handlers };
