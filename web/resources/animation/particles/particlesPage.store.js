// The particles page's store: the catalog page store of the machinery with
// the thumbnail cards and detail fields of particle effects, plus the
// two-step dialog (setup, then the tabbed editor), its background image and
// the image picker.
import { createCatalogPageStore, matchesResourceSearch } from '../../pageKit/index.js';
import { getImageOptions } from '../../../project/model/index.js';
import { DEFAULT_PRESET_ID, PARTICLE_PRESETS, imageWithFile, presetScreen, toParticleFormValues } from './particleRules.js';
import { FORM_TABS, buildEditorForm, buildSetupForm, isFormTab } from './particleForms.js';
import { isPlainObject as isRecord } from '../../../values/values.js';

const hasText = (v) => typeof v === 'string' && v !== '';
const capitalised = (v) => (hasText(v) ? v[0].toUpperCase() + v.slice(1) : '');
const finite = (v) => (Number.isFinite(Number(v)) && v !== '' && v !== null ? Number(v) : undefined);
const CENTER_MENU = Object.freeze([Object.freeze({ label: 'Delete', type: 'item', value: 'delete-item' })]);

/** The aspect ratio of a size, 16 / 9 when it is not positive. */
export function aspectRatioOf(width, height) {
  const w = finite(width);
  const h = finite(height);
  return w > 0 && h > 0 ? `${Math.round(w)} / ${Math.round(h)}` : '16 / 9';
}

/** What the detail panel says about an effect's texture (when it has no image to show). */
export function textureLabel(texture, images) {
  if (texture === undefined || texture === null || texture === '') return 'Not set';
  if (typeof texture === 'string') {
    const items = isRecord(images?.items) ? images.items : {};
    const image = Object.hasOwn(items, texture) && isRecord(items[texture]) ? items[texture] : undefined;
    return hasText(image?.name) ? image.name : texture;
  }
  if (isRecord(texture) && hasText(texture.mode)) return `${capitalised(texture.mode)} selector`;
  return 'Legacy shape';
}

export function particleDetailFields(item, images) {
  const texture = item?.modules?.appearance?.texture;
  const image = typeof texture === 'string' ? imageWithFile(images, texture) : undefined;
  const size = [finite(item.width), finite(item.height)].map((v) => (v === undefined ? '' : String(Math.round(v))));
  return [
    { type: 'slot', slot: 'particle-preview', label: '' },
    { type: 'description', value: hasText(item.description) ? item.description : '' },
    { type: 'slot', slot: 'particle-tags', label: 'Tags' },
    { type: 'text', label: 'Canvas Size', value: `${size[0]} × ${size[1]}` },
    { type: 'text', label: 'Emission', value: capitalised(item?.modules?.emission?.mode) || 'Continuous' },
    { type: 'text', label: 'Source', value: capitalised(item?.modules?.emission?.source?.kind) || 'Rect' },
    image ? { type: 'slot', slot: 'particle-texture', label: 'Texture Image' } : { type: 'text', label: 'Texture Image', value: textureLabel(texture, images) },
    { type: 'text', label: 'Seed', value: finite(item.seed) === undefined ? '' : String(item.seed) },
  ];
}

const particleCard = (item) => ({ ...item, cardKind: 'layout', cardVariant: 'thumbnail', previewFileId: item.thumbnailFileId });
const snowDefaults = (resolution) => toParticleFormValues(PARTICLE_PRESETS(resolution)[DEFAULT_PRESET_ID], { presetId: DEFAULT_PRESET_ID });

const base = createCatalogPageStore({
  itemType: 'particle',
  resourceType: 'particles',
  title: 'Particles',
  selectedResourceId: 'particles',
  resourceCategory: 'animatedAssets',
  addText: 'Add',
  emptyMessage: 'No particle effects found',
  centerItemContextMenuItems: CENTER_MENU,
  matchesSearch: matchesResourceSearch,
  hiddenMobileDetailSlots: ['particle-preview'],
  tagging: { tagFilterPlaceholder: 'Filter tags' },
  buildCatalogItem: particleCard,
  extendViewData: ({ state, selectedItem, baseViewData }) => {
    const imageOptions = getImageOptions(state.imagesData);
    const editor = state.dialogStep === 'editor';
    const texture = selectedItem?.modules?.appearance?.texture;
    const textureImage = typeof texture === 'string' ? imageWithFile(state.imagesData, texture) : undefined;
    const background = imageWithFile(state.imagesData, state.dialogPreviewBackgroundImageId);
    return {
      ...baseViewData,
      detailFields: selectedItem ? particleDetailFields(selectedItem, state.imagesData) : baseViewData.detailFields,
      flatItems: baseViewData.flatItems.map((row) => ({ ...row, dragOptions: { ...(row.dragOptions ?? {}), canMoveToRoot: row.type === 'folder' } })),
      hasDetail: baseViewData.selectedDetailId !== undefined,
      hasSelectedParticle: selectedItem !== undefined,
      detailAspectRatio: aspectRatioOf(selectedItem?.width, selectedItem?.height),
      hasTextureImage: Boolean(textureImage),
      textureImageFileId: textureImage ? textureImage.thumbnailFileId || textureImage.fileId : '',
      textureImageName: textureImage?.name ?? '',
      isDialogOpen: state.isDialogOpen,
      isFormMode: state.isDialogOpen && state.dialogMode === 'form',
      isEditorStep: editor,
      formTabs: FORM_TABS.map((t) => ({ ...t, testId: `particle-tab-${t.id}` })),
      dialogFormTab: state.dialogFormTab,
      particleFormKey: `particle-form-${state.dialogStep}-${state.dialogFormTab}`,
      particleForm: editor
        ? buildEditorForm({ tab: state.dialogFormTab, editMode: state.editMode, imageOptions, tagOptions: baseViewData.tagFilterOptions })
        : buildSetupForm({ imageOptions }),
      dialogFormValues: state.dialogFormValues,
      // each keyed form (the setup step, every editor tab) starts from these
      dialogDefaultValues: state.dialogDefaultValues,
      dialogPreviewAspectRatio: state.dialogPreviewAspectRatio,
      hasBackgroundImage: Boolean(background),
      backgroundImageFileId: background ? background.thumbnailFileId || background.fileId : '',
      backgroundImageName: background?.name ?? '',
      imagesData: state.imagesData,
      isImagePickerOpen: state.previewImageSelectorDialog.open,
      imagePickerSelectedId: state.previewImageSelectorDialog.selectedImageId ?? '',
    };
  },
});

function resetDialog(state) {
  const values = snowDefaults(state.projectResolution);
  state.isDialogOpen = false;
  state.dialogMode = 'form';
  state.targetGroupId = undefined;
  state.editMode = false;
  state.editItemId = undefined;
  state.dialogPreviewBackgroundImageId = undefined;
  state.previewImageSelectorDialog = { open: false, selectedImageId: undefined };
  state.dialogStep = 'setup';
  state.dialogFormTab = 'basics';
  state.dialogFormValues = values;
  state.dialogDefaultValues = values;
  state.dialogPresetId = DEFAULT_PRESET_ID;
  state.dialogPreviewAspectRatio = aspectRatioOf(values.width, values.height);
}

export const store = Object.freeze({
  ...base,
  createInitialState: (args) => {
    const state = {
      ...base.createInitialState(args),
      projectResolution: presetScreen(undefined),
      imagesData: { items: {}, tree: [] },
      previewRuntimeTarget: undefined,
      previewRuntimeWidth: undefined,
      previewRuntimeHeight: undefined,
    };
    resetDialog(state);
    return state;
  },
  setProjectResolution({ state }, { resolution }) {
    state.projectResolution = presetScreen(resolution);
    if (!state.isDialogOpen) resetDialog(state);
  },
  setImagesData({ state }, { images }) {
    state.imagesData = isRecord(images) ? images : { items: {}, tree: [] };
    if (state.dialogPreviewBackgroundImageId !== undefined && !imageWithFile(state.imagesData, state.dialogPreviewBackgroundImageId)) {
      state.dialogPreviewBackgroundImageId = undefined;
    }
  },
  openDialog({ state }, { mode = 'form', step = 'setup', editItemId, targetGroupId, values, presetId = '' }) {
    state.isDialogOpen = true;
    state.dialogMode = mode;
    state.dialogStep = step;
    state.dialogFormTab = 'basics';
    state.editMode = editItemId !== undefined && mode === 'form';
    state.editItemId = editItemId;
    state.targetGroupId = targetGroupId;
    state.dialogFormValues = { ...values };
    state.dialogDefaultValues = { ...values };
    state.dialogPresetId = presetId;
    state.dialogPreviewAspectRatio = aspectRatioOf(values?.width, values?.height);
  },
  closeDialog({ state }) {
    resetDialog(state);
  },
  setDialogValues({ state }, { values, presetId }) {
    state.dialogFormValues = { ...values };
    if (presetId !== undefined) state.dialogPresetId = presetId;
    state.dialogPreviewAspectRatio = aspectRatioOf(state.dialogFormValues.width, state.dialogFormValues.height);
  },
  resetFormDefaults({ state }) {
    state.dialogDefaultValues = { ...state.dialogFormValues };
  },
  setDialogStep({ state }, { step }) {
    state.dialogStep = step === 'editor' ? 'editor' : 'setup';
    state.dialogFormTab = 'basics';
    state.dialogDefaultValues = { ...state.dialogFormValues };
  },
  setDialogTab({ state }, { tab }) {
    if (state.dialogStep !== 'editor' || !isFormTab(tab)) return;
    state.dialogFormTab = tab;
    state.dialogDefaultValues = { ...state.dialogFormValues };
  },
  setBackgroundImage({ state }, { imageId }) {
    state.dialogPreviewBackgroundImageId = imageWithFile(state.imagesData, imageId) ? imageId : undefined;
  },
  openImagePicker({ state }) {
    state.previewImageSelectorDialog = { open: true, selectedImageId: state.dialogPreviewBackgroundImageId };
  },
  closeImagePicker({ state }) {
    state.previewImageSelectorDialog = { open: false, selectedImageId: undefined };
  },
});
