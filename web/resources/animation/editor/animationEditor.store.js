// The animation editor's store: the item being edited (or created), its
// tweens per side, the popover, the mask being edited or added, the preview's
// playback state and images, and the image selector.
import { maskFormFromAnimation, isSupportedMaskKind } from '../../../project/model/masks.js';
import { PREVIEW_IMAGE_SLOTS, animationPreviewDuration, emptyPreviewImages, previewImageOf, readPreviewImages, shownTargetSlot } from '../preview/previewStates.js';
import { addPropertyForm, autoForm, initialValueForm, keyframeForm, maskForm, maskFormValues } from './editorForms.js';
import { buildAnimationData } from './serialization.js';
import { canAddProperty, resolutionOf } from './tweenProperties.js';
import { easingLabel, formatDuration } from '../timeline/timelineModel.js';

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v !== '';
const emptyCollection = () => ({ items: {}, tree: [] });
const emptySections = () => ({ update: {}, prev: {}, next: {} });
const closedPopover = () => ({ mode: 'none', x: 0, y: 0, payload: {}, formValues: {} });
const closedSelector = () => ({ open: false, selectedImageId: undefined, target: undefined, index: undefined });
const POPOVER_FORMS = ['addProperty', 'addKeyframe', 'editKeyframe', 'editAuto', 'editInitialValue'];
const SIDES = ['update', 'prev', 'next'];

export const store = Object.freeze({
  createInitialState: () => ({
    data: emptyCollection(),
    imagesData: emptyCollection(),
    selectedItemId: undefined,
    projectResolution: resolutionOf(undefined),
    ready: false,
    dialogType: 'update',
    targetGroupId: undefined,
    editMode: false,
    editItemId: undefined,
    dialogDefaultValues: { name: '', description: '' },
    tweenBySection: emptySections(),
    popover: closedPopover(),
    transitionMask: undefined,
    pendingTransitionMask: undefined,
    transitionMaskRemoved: false,
    previewPlaybackMode: 'auto',
    previewRenderVersion: 0,
    previewPreparedVersion: undefined,
    previewPlayheadTimeMs: 0,
    previewPlayheadVisible: false,
    previewPlaybackFrameId: undefined,
    previewPlaybackStartedAtMs: undefined,
    previewPlaybackDurationMs: undefined,
    previewPlaybackRequestId: undefined,
    previewImages: emptyPreviewImages(),
    imageSelectorDialog: closedSelector(),
  }),

  setRepositoryData({ state }, { animations, images, resolution }) {
    state.data = isRecord(animations) ? animations : emptyCollection();
    state.imagesData = isRecord(images) ? images : emptyCollection();
    state.projectResolution = resolutionOf(resolution);
  },
  setAnimationsData({ state }, { animations }) {
    state.data = isRecord(animations) ? animations : emptyCollection();
  },
  openEdit({ state }, { itemId, item, parentId }) {
    const animation = isRecord(item.animation) ? item.animation : {};
    const transition = animation.type === 'transition';
    state.selectedItemId = itemId;
    state.editMode = true;
    state.editItemId = itemId;
    state.dialogType = transition ? 'transition' : 'update';
    state.targetGroupId = parentId ?? undefined;
    state.dialogDefaultValues = { name: typeof item.name === 'string' ? item.name : '', description: typeof item.description === 'string' ? item.description : '' };
    const copy = (t) => (isRecord(t) ? structuredClone(t) : {});
    state.tweenBySection = transition
      ? { update: {}, prev: copy(animation.prev?.tween), next: copy(animation.next?.tween) }
      : { update: copy(animation.tween), prev: {}, next: {} };
    state.transitionMask = transition ? maskFormFromAnimation(animation.mask, state.imagesData.items) : undefined;
    state.transitionMaskRemoved = false;
    state.previewImages = readPreviewImages(item.preview);
    state.ready = true;
  },
  openCreate({ state }, { type, groupId, name, description }) {
    state.editMode = false;
    state.editItemId = undefined;
    state.selectedItemId = undefined;
    state.dialogType = type === 'transition' ? 'transition' : 'update';
    state.targetGroupId = groupId;
    state.dialogDefaultValues = { name: hasText(name) ? name : 'New Animation', description: hasText(description) ? description : '' };
    state.tweenBySection = emptySections();
    state.transitionMask = undefined;
    state.transitionMaskRemoved = false;
    state.previewImages = emptyPreviewImages();
    state.ready = true;
  },
  switchToEditMode({ state }, { itemId }) {
    state.editMode = true;
    state.editItemId = itemId;
    state.selectedItemId = itemId;
  },
  setTween({ state }, { side, tween }) {
    if (SIDES.includes(side)) state.tweenBySection[side] = tween;
  },

  openPopover({ state }, { mode, x = 0, y = 0, payload = {}, formValues = {} }) {
    state.popover = { mode, x: Number(x) || 0, y: Number(y) || 0, payload, formValues };
  },
  setPopoverFormValues({ state }, { values }) {
    state.popover.formValues = { ...state.popover.formValues, ...(isRecord(values) ? values : {}) };
  },
  closePopover({ state }) {
    state.popover = closedPopover();
    state.pendingTransitionMask = undefined;
  },

  startPendingMask({ state }, { mask }) {
    state.pendingTransitionMask = mask;
  },
  setPendingMask({ state }, { mask }) {
    state.pendingTransitionMask = mask;
  },
  setTransitionMask({ state }, { mask }) {
    state.transitionMask = mask;
  },
  removeTransitionMask({ state }) {
    state.transitionMask = undefined;
    state.transitionMaskRemoved = true;
  },

  stopPlayback({ state }) {
    state.previewPlaybackFrameId = undefined;
    state.previewPlayheadTimeMs = 0;
    state.previewPlayheadVisible = false;
    state.previewPlaybackStartedAtMs = undefined;
    state.previewPlaybackDurationMs = undefined;
  },
  markPreviewOutdated({ state }) {
    state.previewRenderVersion += 1;
    state.previewPreparedVersion = undefined;
  },
  setPlaybackMode({ state }, { mode }) {
    state.previewPlaybackMode = mode === 'manual' ? 'manual' : 'auto';
    if (state.previewPlaybackMode === 'auto') state.previewPreparedVersion = undefined;
  },
  markPrepared({ state }) {
    state.previewPreparedVersion = state.previewRenderVersion;
  },
  setPlayhead({ state }, { timeMs, visible }) {
    state.previewPlayheadTimeMs = timeMs;
    state.previewPlayheadVisible = visible === true;
  },
  setPlaybackRequestId({ state }, { requestId }) {
    state.previewPlaybackRequestId = requestId;
  },
  setPlaybackFrame({ state }, { frameId, startedAtMs, durationMs }) {
    state.previewPlaybackFrameId = frameId;
    if (startedAtMs !== undefined) state.previewPlaybackStartedAtMs = startedAtMs;
    if (durationMs !== undefined) state.previewPlaybackDurationMs = durationMs;
  },
  setPreviewImage({ state }, { field, imageId }) {
    if (!Object.hasOwn(state.previewImages, field)) return;
    const slot = { ...state.previewImages[field] };
    if (hasText(imageId)) slot.imageId = imageId;
    else delete slot.imageId;
    state.previewImages[field] = slot;
  },
  openImageSelector({ state }, { target, selectedImageId }) {
    state.imageSelectorDialog = { open: true, target, selectedImageId, index: undefined };
  },
  closeImageSelector({ state }) {
    state.imageSelectorDialog = closedSelector();
  },

  selectEditItem: ({ state }) => {
    const items = state.data?.items;
    return state.editMode && isRecord(items) && hasText(state.editItemId) && Object.hasOwn(items, state.editItemId) ? items[state.editItemId] : undefined;
  },
  /** The preview input of the state: the tweens and the mask as they would be written. */
  selectPreviewInput: ({ state }) => {
    const stored = store.selectEditItem({ state });
    const data = buildAnimationData(state, stored);
    return {
      type: state.dialogType, tweenBySection: state.tweenBySection, mask: data.mask, previewImages: state.previewImages,
      images: state.imagesData.items, resolution: state.projectResolution,
    };
  },
  selectViewData: ({ state }) => viewData(state),
});

function imageCard(images, imageId) {
  if (!hasText(imageId) || !isRecord(images) || !Object.hasOwn(images, imageId)) return { has: false };
  const image = images[imageId];
  const withFile = previewImageOf(images, imageId);
  return { has: true, hasFile: Boolean(withFile), fileId: withFile ? image.thumbnailFileId || image.fileId : '', name: typeof image.name === 'string' ? image.name : '' };
}

function popoverView(state) {
  const { mode, payload, formValues } = state.popover;
  const side = payload.side;
  const res = state.projectResolution;
  let form;
  if (mode === 'addProperty') form = addPropertyForm({ side, tween: state.tweenBySection[side], resolution: res, property: formValues.property });
  else if (mode === 'addKeyframe' || mode === 'editKeyframe') form = keyframeForm({ property: payload.property, resolution: res, edit: mode === 'editKeyframe' });
  else if (mode === 'editAuto') form = autoForm();
  else if (mode === 'editInitialValue') form = initialValueForm();
  const key = [mode, side, payload.property, payload.index, mode === 'addProperty' ? formValues.property : ''].join('-');
  return { open: POPOVER_FORMS.includes(mode), form: form ?? { fields: [] }, key, values: formValues, x: String(state.popover.x), y: String(state.popover.y) };
}

function maskView(state) {
  const images = state.imagesData.items;
  const mask = state.transitionMask;
  const stored = store.selectEditItem({ state })?.animation?.mask;
  const unsupported = !mask && !state.transitionMaskRemoved && isRecord(stored) && !isSupportedMaskKind(stored.kind) ? String(stored.kind ?? '') : '';
  const hasMask = Boolean(mask) || unsupported !== '';
  const adding = state.popover.mode === 'addMask';
  const dialogMask = adding ? state.pendingTransitionMask : mask;
  return {
    isTransition: state.dialogType === 'transition',
    showAdd: state.dialogType === 'transition' && !hasMask && !state.pendingTransitionMask,
    showEdit: Boolean(mask),
    showRemove: hasMask,
    unsupported,
    hasUnsupported: unsupported !== '',
    hasEditable: Boolean(mask),
    rows: mask ? [
      { label: 'Kind', value: 'Single' },
      { label: 'Channel', value: mask.channel === 'alpha' ? 'Alpha' : 'Greyscale' },
      { label: 'Invert', value: mask.invert ? 'On' : 'Off' },
      { label: 'Softness', value: String(mask.softness) },
    ] : [],
    image: imageCard(images, mask?.imageId),
    progressRows: mask ? [
      { label: 'Progress Duration (ms)', value: `${mask.progressDuration} ms` },
      { label: 'Progress Easing', value: easingLabel(mask.progressEasing) },
    ] : [],
    dialogOpen: state.popover.mode === 'addMask' || state.popover.mode === 'editMask',
    dialogTitle: adding ? 'Add Mask' : 'Edit Mask',
    dialogForm: maskForm({ adding }),
    dialogKey: `${state.popover.mode}`,
    dialogImage: imageCard(images, dialogMask?.imageId),
    dialogValues: maskFormValues(dialogMask),
  };
}

function viewData(state) {
  const { width, height } = state.projectResolution;
  const transition = state.dialogType === 'transition';
  const duration = animationPreviewDuration({ type: state.dialogType, tweenBySection: state.tweenBySection, mask: state.transitionMask ? { kind: 'single', progressDuration: state.transitionMask.progressDuration } : store.selectEditItem({ state })?.animation?.mask });
  const images = state.imagesData.items;
  const slotFields = PREVIEW_IMAGE_SLOTS[transition ? 'transition' : 'update'];
  const slotImage = (field) => (field === 'target' ? shownTargetSlot(state.previewImages) : state.previewImages[field])?.imageId;
  const selector = state.imageSelectorDialog;
  return {
    ready: state.ready,
    name: state.dialogDefaultValues.name,
    aspectRatio: `${width} / ${height}`,
    isTransition: transition,
    isUpdate: !transition,
    canAdd: state.ready && canAddProperty(state.dialogType, state.tweenBySection),
    tweens: state.tweenBySection,
    noProperties: {},
    transitionDuration: transition ? duration : 0,
    durationLabel: formatDuration(duration),
    playheadVisible: state.previewPlayheadVisible,
    playheadTimeMs: state.previewPlayheadTimeMs,
    popover: popoverView(state),
    mask: maskView(state),
    slots: slotFields.map((s) => ({ ...s, image: imageCard(images, slotImage(s.field)) })),
    imagesData: state.imagesData,
    selectorOpen: selector.open,
    selectorImageId: selector.selectedImageId ?? '',
  };
}
