// The animation editor's handlers: opening on an item (or for a new one),
// the tween edits through the popover forms and menus, every edit's tail
// (playback stopped, the preview out of date, an autosave scheduled), the
// persist step of the autosave queue, Back, the mask panel and its dialog,
// the preview slots and their "Save", and the clean-up when the page goes.
import { buildAnimationEditorPayload, getAnimationsRoute, parseAnimationEditorPayload } from '../editorPayload.js';
import { createDefaultTransitionMask } from '../../../project/model/masks.js';
import { generateId } from '../../../project/model/ids.js';
import { findTreeParentId } from '../../../project/model/index.js';
import { runWithErrorAlert } from '../../pageKit/index.js';
import { toParentFolderId } from '../../views/shared/mediaHelpers.js';
import { shownTargetSlot } from '../preview/previewStates.js';
import { invalidatePreview, refreshAfterImageChange, releasePreview, replay, scrub, setupPreview, stopPlayback } from '../preview/previewPlayback.js';
import { createAutosaveQueue } from './autosaveQueue.js';
import { addPropertyDefaults, applyMaskField, keyframeValues } from './editorForms.js';
import { buildAnimationSnapshot } from './serialization.js';
import {
  addProperty, availableProperties, deleteKeyframe, deleteProperty, insertKeyframe, keyframeFromForm, moveKeyframe, newKeyframeValues, propertySpec,
  replaceKeyframe, setAutoTween, setInitialValue,
} from './tweenProperties.js';
import { detailOf } from '../../../framework/index.js';

export const MESSAGES = Object.freeze({
  notFound: 'Animation not found.',
  create: 'Failed to create animation.',
  update: 'Failed to update animation.',
  missing: 'Animation is missing.',
  savePreview: 'Failed to save animation preview.',
  previewSaved: 'Animation preview saved.',
  previewImage: 'Failed to update preview image.',
});

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v !== '';
const pointOf = (payload) => {
  const d = detailOf(payload);
  const e = payload?._event;
  return { x: Number.isFinite(d.x) ? d.x : e?.clientX ?? 0, y: Number.isFinite(d.y) ? d.y : e?.clientY ?? 0 };
};
const alert = (deps, message, title = 'Error') => Promise.resolve(deps.appService?.showAlert?.({ message, title })).catch(() => {});
const toast = (deps, message, status) => Promise.resolve(deps.appService?.showToast?.({ message, ...(status ? { status } : {}) })).catch(() => {});
const SIDES = ['update', 'prev', 'next'];
const sideOf = (deps, side) => (SIDES.includes(side) ? side : deps.store.getState().dialogType === 'transition' ? 'prev' : 'update');
const tweenOf = (deps, side) => deps.store.getState().tweenBySection[side] ?? {};

// ------------------------------------------------------------ autosave

const queues = new WeakMap();
function queueOf(deps) {
  let q = queues.get(deps.store);
  if (!q) queues.set(deps.store, (q = createAutosaveQueue({ persist: () => persistAnimation(deps) })));
  return q;
}

function reloadAnimations(deps) {
  const state = deps.projectService.getRepositoryState();
  deps.store.setAnimationsData({ animations: state?.animations });
}

/** One autosave pass: update in edit mode, else create and switch to edit mode on the new id. */
export async function persistAnimation(deps) {
  const state = deps.store.getState();
  const snapshot = buildAnimationSnapshot(state, deps.store.selectEditItem());
  const fields = { name: snapshot.name, description: snapshot.description, animation: snapshot.animation };
  if (snapshot.editMode) {
    const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.updateAnimation({ animationId: snapshot.editItemId, data: fields }), MESSAGES.update);
    if (!outcome.ok) return false;
  } else {
    const animationId = generateId();
    const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.createAnimation({
      animationId, data: { type: 'animation', ...fields }, parentId: toParentFolderId(snapshot.targetGroupId), position: 'last',
    }), MESSAGES.create);
    if (!outcome.ok) return false;
    const id = hasText(outcome.result) ? outcome.result : animationId;
    deps.store.switchToEditMode({ itemId: id });
    deps.appService?.setPayload?.(buildAnimationEditorPayload(deps.appService.getPayload?.() ?? {}, { animationId: id }));
  }
  reloadAnimations(deps);
  deps.render();
  return true;
}

export const scheduleAnimationAutosave = (deps) => queueOf(deps).schedule();
export const flushAnimationAutosave = (deps) => queueOf(deps).flush();

/** The tail of every edit. */
function afterEdit(deps) {
  invalidatePreview(deps);
  deps.store.closePopover();
  deps.render();
  scheduleAnimationAutosave(deps);
}

function editTween(deps, side, change) {
  const before = tweenOf(deps, side);
  const after = change(before);
  if (after !== before) deps.store.setTween({ side, tween: after });
  afterEdit(deps);
}

// ------------------------------------------------------------ lifecycle

function handleBeforeMount(deps) {
  return () => {
    queues.delete(deps.store);
    releasePreview(deps);
  };
}

async function handleAfterMount(deps) {
  const { projectService, appService } = deps;
  await projectService.ensureRepository();
  const repositoryState = projectService.getRepositoryState();
  deps.store.setRepositoryData({ animations: repositoryState?.animations, images: repositoryState?.images, resolution: repositoryState?.project?.resolution });
  const route = parseAnimationEditorPayload(appService.getPayload?.() ?? {});
  if (route.animationId) {
    const items = repositoryState?.animations?.items;
    const item = isRecord(items) && Object.hasOwn(items, route.animationId) ? items[route.animationId] : undefined;
    if (!isRecord(item) || item.type !== 'animation') {
      await alert(deps, MESSAGES.notFound);
      appService.navigate(getAnimationsRoute(), buildAnimationEditorPayload(appService.getPayload?.() ?? {}, {}));
      return;
    }
    const parentId = findTreeParentId({ nodes: repositoryState.animations.tree ?? [], nodeId: route.animationId }) ?? undefined;
    deps.store.openEdit({ itemId: route.animationId, item, parentId });
  } else {
    deps.store.openCreate({ type: route.type, groupId: route.groupId, name: route.name, description: route.description });
  }
  deps.render();
  try {
    await setupPreview(deps);
  } catch (error) {
    console.error('[animationEditor] Failed to set up the preview', error);
  }
}

async function handleBackClick(deps) {
  stopPlayback(deps);
  deps.render();
  const ok = await flushAnimationAutosave(deps);
  if (!ok) return;
  deps.appService.navigate(getAnimationsRoute(), buildAnimationEditorPayload(deps.appService.getPayload?.() ?? {}, {}));
}

// ------------------------------------------------------------ adding properties

function openAddProperty(deps, side, { x, y }) {
  const state = deps.store.getState();
  deps.store.openPopover({ mode: 'addProperty', x, y, payload: { side }, formValues: addPropertyDefaults(side, tweenOf(deps, side), state.projectResolution) });
  deps.render();
}

async function handleAddPropertiesClick(deps, payload) {
  const at = pointOf(payload);
  if (deps.store.getState().dialogType !== 'transition') {
    if (availableProperties('update', tweenOf(deps, 'update')).length > 0) openAddProperty(deps, 'update', at);
    return;
  }
  const items = [['prev', 'Out'], ['next', 'In']].filter(([side]) => availableProperties(side, tweenOf(deps, side)).length > 0)
    .map(([side, label]) => ({ label, type: 'item', key: side, value: side }));
  if (items.length === 0) return;
  deps.store.openPopover({ mode: 'addPropertySideMenu', ...at });
  const answer = await deps.appService?.showDropdownMenu?.({ items, ...at, place: 'bs' });
  deps.store.closePopover();
  const side = answer?.item?.key;
  if (side === 'prev' || side === 'next') openAddProperty(deps, side, at);
  else deps.render();
}

function handleAddPropertyFormChange(deps, payload) {
  const { values } = detailOf(payload);
  if (!isRecord(values)) return;
  const before = deps.store.getState().popover.formValues;
  const next = { ...values };
  const res = deps.store.getState().projectResolution;
  if (values.property !== undefined && values.property !== before.property) next.initialValue = propertySpec(values.property, res)?.defaultValue ?? 0;
  if (values.mode === 'auto' && before.mode !== 'auto') {
    if (!hasText(String(values.duration ?? ''))) next.duration = '1000';
    if (!hasText(values.easing)) next.easing = 'linear';
  }
  deps.store.setPopoverFormValues({ values: next });
  // the form is rebuilt when the property (and with it the slider's range) changes
  if (next.property !== before.property) deps.render();
}

function handleAddPropertyFormSubmit(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const { popover, projectResolution } = deps.store.getState();
  const side = popover.payload.side;
  const merged = { ...(isRecord(values) ? values : {}), ...popover.formValues };
  editTween(deps, side, (tween) => addProperty(tween, side, merged, projectResolution));
}

// ------------------------------------------------------------ keyframes

function openKeyframePopover(deps, mode, { property, side, index, x, y }) {
  const spec = tweenOf(deps, side)[property];
  const keyframe = mode === 'editKeyframe' ? spec?.keyframes?.[Number(index)] : undefined;
  if (mode === 'editKeyframe' && !keyframe) return;
  deps.store.openPopover({ mode, x, y, payload: { property, side, index }, formValues: keyframeValues(keyframe ?? newKeyframeValues()) });
  deps.render();
}

const ownProperty = (deps, side, property) => hasText(property) && Object.hasOwn(tweenOf(deps, side), property);

function handleAddKeyframeInDialog(deps, payload) {
  const d = detailOf(payload);
  const side = sideOf(deps, d.side);
  if (!ownProperty(deps, side, d.property)) return;
  openKeyframePopover(deps, 'addKeyframe', { ...d, side, ...pointOf(payload) });
}

function handleKeyframeClick(deps, payload) {
  const d = detailOf(payload);
  const side = sideOf(deps, d.side);
  if (!ownProperty(deps, side, d.property)) return;
  openKeyframePopover(deps, 'editKeyframe', { ...d, side, ...pointOf(payload) });
}

function handleAddKeyframeFormChange(deps, payload) {
  const { values } = detailOf(payload);
  if (isRecord(values)) deps.store.setPopoverFormValues({ values });
}

function handleAddKeyframeFormSubmit(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const { popover } = deps.store.getState();
  const { property, side, index } = popover.payload;
  const keyframe = keyframeFromForm({ ...(isRecord(values) ? values : {}), ...popover.formValues });
  editTween(deps, side, (tween) => insertKeyframe(tween, property, index, keyframe));
}

function handleEditKeyframeFormSubmit(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const { popover } = deps.store.getState();
  const { property, side, index } = popover.payload;
  const keyframe = keyframeFromForm({ ...popover.formValues, ...(isRecord(values) ? values : {}) });
  editTween(deps, side, (tween) => replaceKeyframe(tween, property, index, keyframe));
}

async function handleKeyframeRightClick(deps, payload) {
  const d = detailOf(payload);
  const side = sideOf(deps, d.side);
  if (!ownProperty(deps, side, d.property)) return;
  const index = Number(d.index);
  const count = tweenOf(deps, side)[d.property]?.keyframes?.length ?? 0;
  if (!Number.isInteger(index) || index < 0 || index >= count) return;
  const at = pointOf(payload);
  const items = [
    ['edit', 'Edit keyframe'], ['add-right', 'Add keyframe to right'], ['add-left', 'Add keyframe to left'],
    ...(index < count - 1 ? [['move-right', 'Move keyframe to right']] : []), ...(index > 0 ? [['move-left', 'Move keyframe to left']] : []),
    ['delete', 'Delete keyframe'],
  ].map(([key, label]) => ({ label, type: 'item', key, value: key }));
  deps.store.openPopover({ mode: 'keyframeMenu', ...at, payload: { property: d.property, side, index } });
  const answer = await deps.appService?.showDropdownMenu?.({ items, ...at, place: 'bs' });
  deps.store.closePopover();
  handleKeyframeDropdownItemClick(deps, { detail: { key: answer?.item?.key, property: d.property, side, index, ...at } });
}

function handleKeyframeDropdownItemClick(deps, payload) {
  const { key, property, side, index, x, y } = detailOf(payload);
  switch (key) {
    case 'edit': return openKeyframePopover(deps, 'editKeyframe', { property, side, index, x, y });
    case 'add-right': return openKeyframePopover(deps, 'addKeyframe', { property, side, index: index + 1, x, y });
    case 'add-left': return openKeyframePopover(deps, 'addKeyframe', { property, side, index, x, y });
    case 'move-right': return editTween(deps, side, (t) => moveKeyframe(t, property, index, 1));
    case 'move-left': return editTween(deps, side, (t) => moveKeyframe(t, property, index, -1));
    case 'delete': return editTween(deps, side, (t) => deleteKeyframe(t, property, index));
    case 'delete-property': return editTween(deps, side, (t) => deleteProperty(t, property));
    default: deps.render(); return undefined;
  }
}

async function handlePropertyNameClick(deps, payload) {
  const d = detailOf(payload);
  const side = sideOf(deps, d.side);
  if (!ownProperty(deps, side, d.property)) return;
  const at = pointOf(payload);
  deps.store.openPopover({ mode: 'propertyNameMenu', ...at, payload: { property: d.property, side } });
  const answer = await deps.appService?.showDropdownMenu?.({ items: [{ label: 'Delete', type: 'item', key: 'delete', value: 'delete' }], ...at, place: 'bs' });
  deps.store.closePopover();
  handleKeyframeDropdownItemClick(deps, { detail: { key: answer?.item?.key === 'delete' ? 'delete-property' : undefined, property: d.property, side } });
}

// ------------------------------------------------------------ auto tweens and initial values

function handleAutoTrackClick(deps, payload) {
  const d = detailOf(payload);
  if (!ownProperty(deps, 'update', d.property)) return;
  const auto = tweenOf(deps, 'update')[d.property]?.auto;
  if (!isRecord(auto)) return;
  deps.store.openPopover({
    mode: 'editAuto', ...pointOf(payload), payload: { property: d.property, side: 'update' },
    formValues: { duration: String(auto.duration ?? 1000), easing: hasText(auto.easing) ? auto.easing : 'linear' },
  });
  deps.render();
}

function handleEditAutoFormSubmit(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const { popover } = deps.store.getState();
  editTween(deps, 'update', (t) => setAutoTween(t, popover.payload.property, { ...popover.formValues, ...(isRecord(values) ? values : {}) }));
}

function handleInitialValueClick(deps, payload) {
  const d = detailOf(payload);
  const side = sideOf(deps, d.side);
  if (!ownProperty(deps, side, d.property)) return;
  const spec = tweenOf(deps, side)[d.property];
  if (!Array.isArray(spec?.keyframes)) return;
  const has = spec.initialValue !== undefined && spec.initialValue !== null && spec.initialValue !== '';
  const def = propertySpec(d.property, deps.store.getState().projectResolution)?.defaultValue ?? 0;
  deps.store.openPopover({
    mode: 'editInitialValue', ...pointOf(payload), payload: { property: d.property, side },
    formValues: { source: has ? 'custom' : 'default', value: String(has ? spec.initialValue : def) },
  });
  deps.render();
}

function handleEditInitialValueFormChange(deps, payload) {
  const { values } = detailOf(payload);
  if (isRecord(values)) deps.store.setPopoverFormValues({ values });
}

function handleEditInitialValueFormSubmit(deps, payload) {
  const { actionId, values } = detailOf(payload);
  if (actionId !== 'submit') return;
  const { popover, projectResolution } = deps.store.getState();
  const { property, side } = popover.payload;
  editTween(deps, side, (t) => setInitialValue(t, property, { ...popover.formValues, ...(isRecord(values) ? values : {}) }, projectResolution));
}

function handleClosePopover(deps) {
  if (deps.store.getState().popover.mode === 'none') return;
  deps.store.closePopover();
  deps.render();
}

// routing of the one popover form's events by mode
function handlePopoverFormAction(deps, payload) {
  switch (deps.store.getState().popover.mode) {
    case 'addProperty': return handleAddPropertyFormSubmit(deps, payload);
    case 'addKeyframe': return handleAddKeyframeFormSubmit(deps, payload);
    case 'editKeyframe': return handleEditKeyframeFormSubmit(deps, payload);
    case 'editAuto': return handleEditAutoFormSubmit(deps, payload);
    case 'editInitialValue': return handleEditInitialValueFormSubmit(deps, payload);
    default: return undefined;
  }
}

function handlePopoverFormChange(deps, payload) {
  switch (deps.store.getState().popover.mode) {
    case 'addProperty': return handleAddPropertyFormChange(deps, payload);
    case 'editInitialValue': return handleEditInitialValueFormChange(deps, payload);
    default: return handleAddKeyframeFormChange(deps, payload);
  }
}

// ------------------------------------------------------------ playback

function handleReplayAnimation(deps) {
  return replay(deps).catch((error) => console.error('[animationEditor] Failed to play the preview', error));
}

function handleRulerTimeHover(deps, payload) {
  const timeMs = Number(detailOf(payload).timeMs);
  if (!Number.isFinite(timeMs)) return undefined;
  return scrub(deps, timeMs).catch((error) => console.error('[animationEditor] Failed to seek the preview', error));
}

function handleRulerTimeLeave() {}

// ------------------------------------------------------------ the mask

function handleOpenAddMaskClick(deps, payload) {
  deps.store.openPopover({ mode: 'addMask', ...pointOf(payload) });
  deps.store.startPendingMask({ mask: createDefaultTransitionMask() });
  deps.render();
}

function handleAddMaskClick(deps) {
  const pending = deps.store.getState().pendingTransitionMask;
  if (!pending) return;
  deps.store.setTransitionMask({ mask: structuredClone(pending) });
  afterEdit(deps);
}

function handleEditMaskClick(deps, payload) {
  if (!deps.store.getState().transitionMask) return;
  deps.store.openPopover({ mode: 'editMask', ...pointOf(payload) });
  deps.render();
}

function handleDisableMaskClick(deps) {
  deps.store.removeTransitionMask();
  afterEdit(deps);
}

/** A field of the mask dialog changed: the pending mask only while adding, else the mask at once. */
function changeMask(deps, name, value) {
  const state = deps.store.getState();
  if (state.popover.mode === 'addMask') {
    deps.store.setPendingMask({ mask: applyMaskField(state.pendingTransitionMask, name, value) });
    deps.render();
    return;
  }
  if (state.popover.mode !== 'editMask' || !state.transitionMask) return;
  const next = applyMaskField(state.transitionMask, name, value);
  if (next === state.transitionMask) return;
  deps.store.setTransitionMask({ mask: next });
  invalidatePreview(deps);
  deps.render();
  scheduleAnimationAutosave(deps);
}

function handleMaskFormChange(deps, payload) {
  const { name, value } = detailOf(payload);
  if (hasText(name)) changeMask(deps, name, value);
}

function handleMaskFormAction(deps, payload) {
  const { actionId } = detailOf(payload);
  if (actionId === 'add') handleAddMaskClick(deps);
  else handleClosePopover(deps);
}

const handleMaskKindChange = (deps, payload) => changeMask(deps, 'kind', detailOf(payload).value);
const handleMaskChannelChange = (deps, payload) => changeMask(deps, 'channel', detailOf(payload).value);
const handleMaskInvertChange = (deps, payload) => changeMask(deps, 'invert', detailOf(payload).value);
const handleMaskSoftnessInput = (deps, payload) => changeMask(deps, 'softness', detailOf(payload).value);
const handleMaskProgressDurationInput = (deps, payload) => changeMask(deps, 'progressDuration', detailOf(payload).value);
const handleMaskProgressEasingChange = (deps, payload) => changeMask(deps, 'progressEasing', detailOf(payload).value);

const dialogMask = (state) => (state.popover.mode === 'addMask' ? state.pendingTransitionMask : state.transitionMask);

function handleSingleMaskImageClick(deps) {
  const state = deps.store.getState();
  deps.store.openImageSelector({ target: 'mask', selectedImageId: dialogMask(state)?.imageId });
  deps.render();
}

async function handleSingleMaskImageRightClick(deps, payload) {
  const event = payload?._event;
  if (!dialogMask(deps.store.getState())?.imageId) return;
  event?.preventDefault?.();
  const answer = await deps.appService?.showDropdownMenu?.({ items: [{ label: 'Remove', type: 'item', key: 'remove', value: 'remove' }], ...pointOf(payload), place: 'bs' });
  if (answer?.item?.key === 'remove') setMaskImage(deps, undefined);
}

function setMaskImage(deps, imageId) {
  const state = deps.store.getState();
  if (state.popover.mode === 'addMask') {
    deps.store.setPendingMask({ mask: { ...state.pendingTransitionMask, imageId } });
    deps.render();
    return;
  }
  if (!state.transitionMask) return;
  deps.store.setTransitionMask({ mask: { ...state.transitionMask, imageId } });
  invalidatePreview(deps);
  deps.render();
  scheduleAnimationAutosave(deps);
}

// ------------------------------------------------------------ preview images

const SLOT_OF_TARGET = Object.freeze({ 'preview-background': 'background', 'preview-target': 'target', 'preview-outgoing': 'outgoing', 'preview-incoming': 'incoming' });

function handlePreviewImageClick(deps, payload) {
  const target = payload?._event?.currentTarget?.dataset?.target;
  if (!hasText(target) || !Object.hasOwn(SLOT_OF_TARGET, target)) return;
  const field = SLOT_OF_TARGET[target];
  const images = deps.store.getState().previewImages;
  const slot = field === 'target' ? shownTargetSlot(images) : images[field];
  deps.store.openImageSelector({ target, selectedImageId: slot?.imageId });
  deps.render();
}

async function handleConfirmMaskImageSelection(deps, payload) {
  const { target } = deps.store.getState().imageSelectorDialog;
  const imageId = detailOf(payload).imageId;
  const chosen = hasText(imageId) && Object.hasOwn(deps.store.getState().imagesData.items ?? {}, imageId) ? imageId : undefined;
  deps.store.closeImageSelector();
  if (target === 'mask') {
    setMaskImage(deps, chosen);
    return;
  }
  if (!hasText(target) || !Object.hasOwn(SLOT_OF_TARGET, target)) {
    deps.render();
    return;
  }
  deps.store.setPreviewImage({ field: SLOT_OF_TARGET[target], imageId: chosen });
  try {
    await refreshAfterImageChange(deps);
  } catch (error) {
    console.error('[animationEditor] Failed to update the preview image', error);
    toast(deps, MESSAGES.previewImage, 'error');
  }
}

function handleCancelMaskImageSelection(deps) {
  deps.store.closeImageSelector();
  deps.render();
}

async function handleSavePreviewClick(deps) {
  if (!(await flushAnimationAutosave(deps))) return;
  const state = deps.store.getState();
  if (!state.editMode || !hasText(state.editItemId)) {
    await alert(deps, MESSAGES.missing);
    return;
  }
  const images = state.previewImages;
  const copy = (slot) => structuredClone(slot ?? {});
  const preview = state.dialogType === 'transition'
    ? { background: copy(images.background), outgoing: copy(images.outgoing), incoming: copy(images.incoming) }
    : { background: copy(images.background), target: copy(shownTargetSlot(images)) };
  try {
    const outcome = await runWithErrorAlert(deps.appService, () => deps.projectService.updateAnimation({ animationId: state.editItemId, data: { preview } }), MESSAGES.savePreview);
    if (!outcome.ok) return;
    reloadAnimations(deps);
    deps.render();
    toast(deps, MESSAGES.previewSaved);
  } catch (error) {
    console.error(MESSAGES.savePreview, error);
    await alert(deps, MESSAGES.savePreview);
  }
}

export const handlers = Object.freeze({
  handleBeforeMount,
  handleAfterMount,
  handleBackClick,
  handleAddPropertiesClick,
  handleAddPropertyFormChange,
  handleAddPropertyFormSubmit,
  handleAddKeyframeInDialog,
  handleAddKeyframeFormChange,
  handleAddKeyframeFormSubmit,
  handleKeyframeClick,
  handleEditKeyframeFormSubmit,
  handleKeyframeRightClick,
  handleKeyframeDropdownItemClick,
  handlePropertyNameClick,
  handleAutoTrackClick,
  handleEditAutoFormSubmit,
  handleInitialValueClick,
  handleEditInitialValueFormChange,
  handleEditInitialValueFormSubmit,
  handleClosePopover,
  handlePopoverFormAction,
  handlePopoverFormChange,
  handleReplayAnimation,
  handleRulerTimeHover,
  handleRulerTimeLeave,
  handleOpenAddMaskClick,
  handleAddMaskClick,
  handleEditMaskClick,
  handleDisableMaskClick,
  handleMaskFormChange,
  handleMaskFormAction,
  handleMaskKindChange,
  handleMaskChannelChange,
  handleMaskInvertChange,
  handleMaskSoftnessInput,
  handleMaskProgressDurationInput,
  handleMaskProgressEasingChange,
  handleSingleMaskImageClick,
  handleSingleMaskImageRightClick,
  handlePreviewImageClick,
  handleConfirmMaskImageSelection,
  handleCancelMaskImageSelection,
  handleSavePreviewClick,
});
