// The character sprites page's store: the media page store of the machinery
// over one character's `sprites` collection (folders only, no Root group),
// with the character it shows and the full image preview.
import { createMediaPageStore, createTagSelectField, matchesResourceSearch } from '../../pageKit/index.js';
import { shouldStartCollapsedFileExplorer } from '../../views/shared/mediaHelpers.js';
import { IMAGE_ENDINGS, imageCard, imageDetailFields, pendingCard, previewOrder } from '../../media/images/imageRules.js';

export const SPRITE_MENU = Object.freeze([
  Object.freeze({ label: 'Edit', type: 'item', value: 'edit-item' }),
  Object.freeze({ label: 'Preview', type: 'item', value: 'preview-item' }),
  Object.freeze({ label: 'Delete', type: 'item', value: 'delete-item' }),
]);

/** The "Edit Sprite" form. */
export function editSpriteForm(tagOptions = []) {
  return {
    title: 'Edit Sprite',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
      { type: 'slot', slot: 'image-slot', label: 'Image' },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Update Sprite', validate: true }] },
  };
}

// the images page's fields, with this page's tag slot
const spriteDetailFields = (item) => imageDetailFields(item).map((f) => (f.slot === 'image-tags' ? { ...f, slot: 'sprite-tags' } : f));

const base = createMediaPageStore({
  itemType: 'image',
  resourceType: 'characterSprites',
  title: '',
  selectedResourceId: 'characters',
  resourceCategory: 'assets',
  uploadText: 'Upload',
  acceptedFileTypes: [...IMAGE_ENDINGS],
  imageHeight: 225,
  maxWidth: 400,
  showZoomControls: true,
  centerItemContextMenuItems: SPRITE_MENU,
  matchesSearch: matchesResourceSearch,
  // the tag filter leaves placeholders and folders left empty in view
  tagging: { tagFilterKeepsFolders: true },
  buildMediaItem: imageCard,
  buildPendingMediaItem: pendingCard,
  buildDetailFields: spriteDetailFields,
  getSelectedPreviewFileId: (item) => item.thumbnailFileId || item.fileId,
  extendViewData: ({ state, baseViewData }) => {
    const mediaGroups = baseViewData.mediaGroups.filter((g) => g.id !== '_root');
    const order = previewOrder(mediaGroups);
    const at = order.indexOf(state.selectedItemId);
    return {
      ...baseViewData,
      title: state.characterName ?? '',
      mediaGroups,
      startCollapsed: shouldStartCollapsedFileExplorer(baseViewData.flatItems),
      hasDetail: baseViewData.selectedDetailId !== undefined,
      hasSelectedImage: baseViewData.selectedPreviewFileId !== undefined,
      editForm: editSpriteForm(baseViewData.tagFilterOptions),
      hasEditPreview: typeof state.editPreviewFileId === 'string' && state.editPreviewFileId !== '',
      fullImagePreviewVisible: state.fullImagePreviewVisible,
      fullImagePreviewFileId: state.fullImagePreviewFileId ?? '',
      hasPreviousImage: state.fullImagePreviewVisible && at !== 0 && order.length > 0,
      hasNextImage: state.fullImagePreviewVisible && (at < 0 ? order.length > 0 : at < order.length - 1),
    };
  },
});

const characterInitial = () => ({ characterId: undefined, characterName: '', fullImagePreviewVisible: false, fullImagePreviewFileId: undefined });

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({ ...base.createInitialState(args), ...characterInitial() }),
  setCharacter({ state }, { characterId, characterName } = {}) {
    state.characterId = characterId;
    state.characterName = typeof characterName === 'string' ? characterName : '';
  },
  /** Back to an empty page (keeping the character id it was opened for). */
  clearCharacterView({ state }) {
    const keep = state.characterId;
    Object.assign(state, base.createInitialState({}), characterInitial(), { characterId: keep, uiConfig: state.uiConfig, isTouchMode: state.isTouchMode });
  },
  showFullImagePreview({ state }, { fileId }) {
    state.fullImagePreviewVisible = true;
    state.fullImagePreviewFileId = fileId;
  },
  hideFullImagePreview({ state }) {
    state.fullImagePreviewVisible = false;
    state.fullImagePreviewFileId = undefined;
  },
  selectPreviewOrder: ({ state }) => previewOrder(store.selectViewData({ state, props: {} }).mediaGroups),
});
