// The images page's store: the media page store of the machinery with the
// image cards, detail fields and edit form, plus the full image preview.
import { createMediaPageStore, createTagSelectField, matchesResourceSearch } from '../../pageKit/index.js';
import { shouldStartCollapsedFileExplorer } from '../../views/shared/mediaHelpers.js';
import { IMAGE_ENDINGS, imageCard, imageDetailFields, pendingCard, previewOrder } from './imageRules.js';

export const IMAGE_MENU = Object.freeze([
  Object.freeze({ label: 'Edit', type: 'item', value: 'edit-item' }),
  Object.freeze({ label: 'Preview', type: 'item', value: 'preview-item' }),
  Object.freeze({ label: 'Delete', type: 'item', value: 'delete-item' }),
]);

/** The "Edit Image" form; the tag field lists the images' tags. */
export function editImageForm(tagOptions = []) {
  return {
    title: 'Edit Image',
    fields: [
      { name: 'name', type: 'input-text', label: 'Name', required: true },
      { name: 'description', type: 'input-textarea', label: 'Description', required: false },
      createTagSelectField({ options: tagOptions }),
      { type: 'slot', slot: 'image-slot', label: 'Image' },
    ],
    actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Update Image', validate: true }] },
  };
}

const base = createMediaPageStore({
  itemType: 'image',
  resourceType: 'images',
  title: 'Images',
  uploadText: 'Upload',
  acceptedFileTypes: [...IMAGE_ENDINGS],
  imageHeight: 225,
  maxWidth: 400,
  showZoomControls: true,
  centerItemContextMenuItems: IMAGE_MENU,
  matchesSearch: matchesResourceSearch,
  tagging: {},
  buildMediaItem: imageCard,
  buildPendingMediaItem: pendingCard,
  buildDetailFields: imageDetailFields,
  getSelectedPreviewFileId: (item) => item.thumbnailFileId || item.fileId,
  extendViewData: ({ state, baseViewData }) => ({
    ...baseViewData,
    startCollapsed: shouldStartCollapsedFileExplorer(baseViewData.flatItems),
    hasDetail: baseViewData.selectedDetailId !== undefined,
    hasSelectedImage: baseViewData.selectedPreviewFileId !== undefined,
    editForm: editImageForm(baseViewData.tagFilterOptions),
    hasEditPreview: typeof state.editPreviewFileId === 'string' && state.editPreviewFileId !== '',
    fullImagePreviewVisible: state.fullImagePreviewVisible,
    fullImagePreviewFileId: state.fullImagePreviewFileId ?? '',
    ...previewEdges(baseViewData.mediaGroups, state),
  }),
});

function previewEdges(groups, state) {
  if (!state.fullImagePreviewVisible) return { hasPreviousImage: false, hasNextImage: false };
  const order = previewOrder(groups);
  const at = order.indexOf(state.selectedItemId);
  return { hasPreviousImage: at !== 0 && order.length > 0, hasNextImage: at < 0 ? order.length > 0 : at < order.length - 1 };
}

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({ ...base.createInitialState(args), fullImagePreviewVisible: false, fullImagePreviewFileId: undefined }),
  showFullImagePreview({ state }, { fileId }) {
    state.fullImagePreviewVisible = true;
    state.fullImagePreviewFileId = fileId;
  },
  hideFullImagePreview({ state }) {
    state.fullImagePreviewVisible = false;
    state.fullImagePreviewFileId = undefined;
  },
  selectPreviewOrder: ({ state }) => previewOrder(base.selectViewData({ state }).mediaGroups),
});
