// The transforms page's store: the catalog page store of the machinery with
// the transform cards and detail fields, plus the add, edit and preview
// dialog, its two preview image slots and the image picker.
import { createCatalogPageStore, matchesResourceSearch } from '../../pageKit/index.js';
import {
  DEFAULT_RESOLUTION, buildTransformForm, imageOf, resolutionOf, toTransformFormValues, transformCard, transformDetailFields,
} from './transformRules.js';

const hasText = (v) => typeof v === 'string' && v !== '';
const SLOTS = Object.freeze({ background: 'dialogPreviewBackgroundImageId', target: 'dialogPreviewTargetImageId' });
const CENTER_MENU = Object.freeze([
  Object.freeze({ label: 'Edit', type: 'item', value: 'edit-item' }),
  Object.freeze({ label: 'Duplicate', type: 'item', value: 'duplicate-item' }),
  Object.freeze({ label: 'Delete', type: 'item', value: 'delete-item' }),
]);

const closedPicker = () => ({ open: false, target: undefined, selectedImageId: undefined, originalImageId: undefined });

function slotView(state, slot) {
  const image = imageOf(state.imagesData, state[SLOTS[slot]]);
  return { has: Boolean(image), fileId: image ? image.thumbnailFileId || image.fileId : '', name: image?.name ?? '' };
}

const base = createCatalogPageStore({
  itemType: 'transform',
  resourceType: 'transforms',
  title: 'Transforms',
  selectedResourceId: 'transforms',
  resourceCategory: 'assets',
  addText: 'Add',
  emptyMessage: 'No transforms found',
  centerItemContextMenuItems: CENTER_MENU,
  matchesSearch: matchesResourceSearch,
  tagging: { tagFilterPlaceholder: 'Filter tags' },
  buildCatalogItem: transformCard,
  buildDetailFields: transformDetailFields,
  extendViewData: ({ state, selectedItem, baseViewData }) => {
    const { width, height } = resolutionOf(state.projectResolution);
    const dialogItem = state.dialogItemData;
    const previewFileId = dialogItem ? dialogItem.previewFileId || dialogItem.thumbnailFileId || '' : '';
    const bg = slotView(state, 'background');
    const target = slotView(state, 'target');
    return {
      ...baseViewData,
      // only folders may be dropped at the top level
      flatItems: baseViewData.flatItems.map((row) => ({ ...row, dragOptions: { ...(row.dragOptions ?? {}), canMoveToRoot: row.type === 'folder' } })),
      hasDetail: baseViewData.selectedDetailId !== undefined,
      hasSelectedTransform: selectedItem !== undefined,
      selectedThumbnailFileId: selectedItem?.thumbnailFileId ?? '',
      hasSelectedThumbnail: hasText(selectedItem?.thumbnailFileId),
      isDialogOpen: state.isDialogOpen,
      isFormMode: state.isDialogOpen && state.dialogMode === 'form',
      isPreviewMode: state.isDialogOpen && state.dialogMode === 'preview',
      dialogFormKey: `transform-${state.editMode ? state.editItemId : 'new'}`,
      transformForm: buildTransformForm({ resolution: state.projectResolution, editMode: state.editMode, tagOptions: baseViewData.tagFilterOptions }),
      dialogDefaultValues: state.dialogDefaultValues,
      previewAspectRatio: `${width} / ${height}`,
      dialogPreviewFileId: previewFileId,
      hasDialogPreviewFile: hasText(previewFileId),
      bgSlot: bg,
      targetSlot: target,
      imagesData: state.imagesData,
      isImagePickerOpen: state.imageSelectorDialog.open,
      imagePickerSelectedId: state.imageSelectorDialog.selectedImageId ?? '',
    };
  },
});

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => ({
    ...base.createInitialState(args),
    isDialogOpen: false,
    dialogMode: 'form',
    targetGroupId: undefined,
    editMode: false,
    editItemId: undefined,
    dialogItemData: undefined,
    projectResolution: { ...DEFAULT_RESOLUTION },
    imagesData: { items: {}, tree: [] },
    dialogDefaultValues: toTransformFormValues(undefined),
    dialogValues: toTransformFormValues(undefined),
    dialogPreviewBackgroundImageId: undefined,
    dialogPreviewTargetImageId: undefined,
    imageSelectorDialog: closedPicker(),
  }),
  setProjectResolution({ state }, { resolution }) {
    state.projectResolution = resolutionOf(resolution);
  },
  setImagesData({ state }, { images }) {
    state.imagesData = images && typeof images === 'object' ? images : { items: {}, tree: [] };
    // a chosen image that is gone is dropped
    for (const key of Object.values(SLOTS)) if (state[key] !== undefined && !imageOf(state.imagesData, state[key])) state[key] = undefined;
  },
  openDialog({ state }, { mode = 'form', editItemId, targetGroupId, item } = {}) {
    state.isDialogOpen = true;
    state.dialogMode = mode;
    state.editMode = editItemId !== undefined && mode === 'form';
    state.editItemId = editItemId;
    state.targetGroupId = targetGroupId;
    state.dialogItemData = item;
    const values = toTransformFormValues(item);
    state.dialogDefaultValues = values;
    state.dialogValues = values;
    const background = item?.preview?.background?.imageId;
    const target = item?.preview?.target?.imageId;
    state.dialogPreviewBackgroundImageId = imageOf(state.imagesData, background) ? background : undefined;
    state.dialogPreviewTargetImageId = imageOf(state.imagesData, target) ? target : undefined;
    state.imageSelectorDialog = closedPicker();
  },
  closeDialog({ state }) {
    state.isDialogOpen = false;
    state.dialogMode = 'form';
    state.editMode = false;
    state.editItemId = undefined;
    state.targetGroupId = undefined;
    state.dialogItemData = undefined;
    state.dialogPreviewBackgroundImageId = undefined;
    state.dialogPreviewTargetImageId = undefined;
    state.imageSelectorDialog = closedPicker();
  },
  setDialogValues({ state }, { values }) {
    state.dialogValues = { ...state.dialogValues, ...(values && typeof values === 'object' ? values : {}) };
  },
  setSlotImage({ state }, { slot, imageId }) {
    if (!Object.hasOwn(SLOTS, slot)) return;
    state[SLOTS[slot]] = imageOf(state.imagesData, imageId) ? imageId : undefined;
  },
  openImagePicker({ state }, { slot }) {
    if (!Object.hasOwn(SLOTS, slot)) return;
    state.imageSelectorDialog = { open: true, target: slot, selectedImageId: state[SLOTS[slot]], originalImageId: state[SLOTS[slot]] };
  },
  closeImagePicker({ state }) {
    state.imageSelectorDialog = closedPicker();
  },
  selectSlotImage: ({ state }, { slot }) => (Object.hasOwn(SLOTS, slot) ? imageOf(state.imagesData, state[SLOTS[slot]]) : undefined),
});
