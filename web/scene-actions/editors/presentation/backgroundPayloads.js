// The background and screen actions as their editors write them.
import { getAnimationKindById } from '../../shared/animationOptions.js';
import { blurFormValues, isOn, normalizeBlur, normalizeOpacity, shownOpacity } from '../../shared/filterEffects.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const hasText = (v) => typeof v === 'string' && v.length > 0;

/** The background editor's state before anything is read. */
export function initialBackgroundState() {
  return {
    mode: 'current', tab: 'image',
    images: { items: {}, tree: [] }, layouts: { items: {}, tree: [] }, videos: { items: {}, tree: [] },
    animations: { items: {}, tree: [] }, transforms: { items: {}, tree: [] }, colors: { items: {}, tree: [] },
    selectedResourceId: undefined, selectedResourceType: undefined, selectedFileId: undefined,
    tempSelectedResourceId: undefined, tempSelectedResourceType: undefined,
    selectedTransformId: undefined, selectedColorId: undefined, selectedOpacity: undefined,
    selectedBlurEnabled: false, selectedBlur: normalizeBlur(undefined),
    selectedAnimationMode: 'none', selectedAnimationId: undefined, selectedAnimationPlaybackContinuity: 'render',
    backgroundLoop: false, pendingResourceId: undefined, fullImagePreviewVisible: false, searchQuery: '',
  };
}

/** The stored background copied into the state; the resource waits as pending until the collections are there. */
export function backgroundStateFromStored(state, stored) {
  const b = isPlain(stored) ? stored : {};
  return {
    ...state,
    selectedColorId: hasText(b.colorId) ? b.colorId : undefined,
    pendingResourceId: hasText(b.resourceId) ? b.resourceId : undefined,
    selectedOpacity: normalizeOpacity(b.opacity),
    selectedBlurEnabled: isPlain(b.blur),
    selectedBlur: normalizeBlur(b.blur),
    backgroundLoop: b.loop === true,
    selectedAnimationId: hasText(b.animations?.resourceId) ? b.animations.resourceId : undefined,
    selectedAnimationPlaybackContinuity: b.animations?.playback?.continuity === 'persistent' ? 'persistent' : 'render',
    selectedTransformId: hasText(b.transformId) ? b.transformId : undefined,
  };
}

const itemOf = (collection, id) => (isPlain(collection?.items) && Object.hasOwn(collection.items, id) && isPlain(collection.items[id]) ? collection.items[id] : undefined);

/**
 * The pending resource looked up among images, then layouts, then videos.
 * @returns {{type: string, fileId: string | undefined} | undefined}
 */
export function resolveBackgroundResource(state, id) {
  if (!hasText(id)) return undefined;
  const image = itemOf(state.images, id);
  if (image && image.type !== 'folder') return { type: 'image', fileId: image.fileId };
  const layout = itemOf(state.layouts, id);
  if (layout && layout.type !== 'folder') return { type: 'layout', fileId: layout.thumbnailFileId };
  const video = itemOf(state.videos, id);
  if (video && video.type !== 'folder') return { type: 'video', fileId: video.fileId };
  return undefined;
}

/** The state once the collections are loaded: the animation kind and the pending resource resolved. */
export function settleLoadedBackground(state) {
  const next = { ...state, selectedAnimationMode: hasText(state.selectedAnimationId) ? getAnimationKindById(state.animations, state.selectedAnimationId) : 'none' };
  if (hasText(state.pendingResourceId)) {
    const found = resolveBackgroundResource(state, state.pendingResourceId);
    next.selectedResourceId = state.pendingResourceId;
    next.selectedResourceType = found?.type;
    next.selectedFileId = found?.fileId;
    next.pendingResourceId = undefined;
  }
  return next;
}

/**
 * The `background` payload; `useTemporary` takes the gallery's temporary
 * selection (else the selected resource), as the preview does in gallery mode.
 */
export function buildBackgroundPayload(state, { useTemporary = false } = {}) {
  const temp = useTemporary && hasText(state.tempSelectedResourceId);
  const resourceId = temp ? state.tempSelectedResourceId : state.selectedResourceId;
  const resourceType = temp ? state.tempSelectedResourceType : state.selectedResourceType;
  const out = {};
  if (hasText(resourceId)) out.resourceId = resourceId;
  if (hasText(state.selectedColorId)) out.colorId = state.selectedColorId;
  if (hasText(resourceId) && resourceType === 'video') out.loop = state.backgroundLoop === true;
  if (!hasText(out.resourceId) && !hasText(out.colorId)) return out;
  const opacity = normalizeOpacity(state.selectedOpacity);
  if (opacity !== undefined) out.opacity = opacity;
  if (state.selectedBlurEnabled === true) out.blur = normalizeBlur(state.selectedBlur);
  if (hasText(state.selectedTransformId)) out.transformId = state.selectedTransformId;
  if (hasText(state.selectedAnimationId) && state.selectedAnimationMode !== 'none' && state.selectedAnimationMode !== undefined) {
    out.animations = {
      resourceId: state.selectedAnimationId,
      playback: { continuity: state.selectedAnimationPlaybackContinuity === 'persistent' ? 'persistent' : 'render' },
    };
  }
  return out;
}

/** The background form's key: any of these changing rebuilds the form. */
export function backgroundFormKey(state) {
  const b = normalizeBlur(state.selectedBlur);
  return [
    state.selectedResourceType ?? '', state.selectedResourceId ?? '', state.selectedColorId ?? '', state.selectedTransformId ?? '',
    shownOpacity(state.selectedOpacity), state.selectedBlurEnabled === true, b.x, b.y, b.quality, b.kernelSize, b.repeatEdgePixels,
    state.selectedAnimationPlaybackContinuity, state.selectedAnimationMode, state.selectedAnimationId ?? '', state.backgroundLoop === true,
  ].join(':');
}

// ------------------------------------------------------------------ screen

/** The screen form's values from the stored screen. */
export function screenFormValues(stored) {
  const s = isPlain(stored) ? stored : {};
  const opacity = normalizeOpacity(s.opacity);
  return {
    transitionAnimationId: hasText(s.animations?.resourceId) ? s.animations.resourceId : undefined,
    ...(opacity !== undefined ? { opacity } : {}),
    blur: isPlain(s.blur),
    ...blurFormValues(s.blur),
  };
}

/** The screen form values normalised after a change. */
export function normalizeScreenValues(values) {
  const v = isPlain(values) ? values : {};
  const blur = normalizeBlur({ x: v.blurX, y: v.blurY, quality: v.blurQuality, kernelSize: v.blurKernelSize, repeatEdgePixels: v.blurRepeatEdgePixels });
  const opacity = normalizeOpacity(v.opacity);
  return {
    transitionAnimationId: hasText(v.transitionAnimationId) ? v.transitionAnimationId : undefined,
    ...(opacity !== undefined ? { opacity } : {}),
    blur: isOn(v.blur),
    ...blurFormValues(blur),
  };
}

/** The `screen` payload: animation, opacity and blur only when set; {} when nothing is. */
export function buildScreenPayload(values) {
  const v = normalizeScreenValues(values);
  const out = {};
  if (hasText(v.transitionAnimationId)) out.animations = { resourceId: v.transitionAnimationId };
  if (v.opacity !== undefined) out.opacity = v.opacity;
  if (v.blur) out.blur = normalizeBlur({ x: v.blurX, y: v.blurY, quality: v.blurQuality, kernelSize: v.blurKernelSize, repeatEdgePixels: v.blurRepeatEdgePixels });
  return out;
}

/** The screen form's key. */
export function screenFormKey(values) {
  const v = normalizeScreenValues(values);
  const id = v.transitionAnimationId ?? 'new-screen';
  if (v.opacity === undefined && !v.blur) return id;
  return [id, v.opacity ?? 1, v.blur ? 'blur' : 'no-blur', v.blurX, v.blurY, v.blurQuality, v.blurKernelSize, v.blurRepeatEdgePixels ? 'repeat-edge' : 'no-repeat-edge'].join(':');
}
