// The data of elements created through a dialog: the catalogue template
// completed with what the author chose (an image, a spritesheet animation,
// a particle effect, a fragment layout), sized from that resource and
// aspect-locked when both sizes are known; and the option lists and checks
// of the creation dialogs.
import { createElementFromCreateType } from '../../project/model/elementCatalogue.js';
import { getParticleOptions, getParticleSize } from '../../project/model/particleTextures.js';
import { getSpritesheetAnimationOptions, getSpritesheetSize, parseSpritesheetAnimationKey } from '../../project/model/spritesheetClips.js';
import { isPlainObject } from '../../values/values.js';

const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;
const hasText = (v) => typeof v === 'string' && v !== '';
const trimmed = (v) => (typeof v === 'string' ? v.trim() : '');

/** The item under an own key of a collection, else undefined. */
export function ownItemOf(collection, id) {
  const items = isPlainObject(collection?.items) ? collection.items : {};
  return typeof id === 'string' && Object.hasOwn(items, id) && isPlainObject(items[id]) ? items[id] : undefined;
}

/** A copy of `element` sized from {width, height} when each is positive, then locked when both are. */
function sizedFrom(element, size) {
  const next = { ...element };
  if (positive(size?.width)) next.width = size.width;
  if (positive(size?.height)) next.height = size.height;
  if (positive(next.width) && positive(next.height) && positive(size?.width) && positive(size?.height)) next.aspectRatioLock = next.width / next.height;
  return next;
}

export const templateOf = (createType, projectResolution) => createElementFromCreateType(createType, { projectResolution }).template;

/** The new sprite: the template (0 × 0, lock 1) with the name and image, sized from the image. */
export function spriteElementData({ name, imageId, images, projectResolution }) {
  const base = { ...templateOf('sprite', projectResolution), name, imageId };
  return sizedFrom(base, ownItemOf(images, imageId));
}

/** The new slider from the dialog's values; hover images only when chosen. */
export function sliderElementData({ values, projectResolution }) {
  const vertical = values?.direction === 'vertical';
  const data = { ...templateOf(vertical ? 'slider-vertical' : 'slider-horizontal', projectResolution), name: trimmed(values?.name) };
  data.barImageId = values.barImageId;
  data.thumbImageId = values.thumbImageId;
  if (hasText(values.hoverBarImageId)) data.hoverBarImageId = values.hoverBarImageId;
  if (hasText(values.hoverThumbImageId)) data.hoverThumbImageId = values.hoverThumbImageId;
  return data;
}

/** The new spritesheet animation for a "sheet::clip" selection, sized from the sheet. */
export function spritesheetElementData({ name, selection, spritesheets, projectResolution }) {
  const { resourceId, animationName } = parseSpritesheetAnimationKey(selection);
  const base = { ...templateOf('spritesheet-animation', projectResolution), name: trimmed(name), resourceId, animationName };
  return sizedFrom(base, getSpritesheetSize(spritesheets, resourceId));
}

/** The new particle element, sized from the particle effect. */
export function particleElementData({ name, particleId, particles, projectResolution }) {
  const base = { ...templateOf('particle', projectResolution), name: trimmed(name), particleId };
  return sizedFrom(base, getParticleSize(particles, particleId));
}

/** The new fragment reference to a fragment layout. */
export function fragmentElementData({ layout, layoutId, projectResolution }) {
  return { ...templateOf('fragment-ref', projectResolution), name: hasText(layout?.name) ? layout.name : 'Fragment', fragmentLayoutId: layoutId };
}

const byLabel = (a, b) => (a.label < b.label ? -1 : a.label > b.label ? 1 : 0);

/** Layouts marked as fragments (optionally without one id), by name (else id). */
export function fragmentLayoutOptions(layouts, { excludeId } = {}) {
  const items = isPlainObject(layouts?.items) ? layouts.items : {};
  return Object.keys(items)
    .filter((id) => id !== excludeId && isPlainObject(items[id]) && items[id].type === 'layout' && items[id].isFragment === true)
    .map((id) => ({ label: hasText(items[id].name) ? items[id].name : id, value: id }))
    .sort(byLabel);
}

export { getParticleOptions, getSpritesheetAnimationOptions };

/** A layout marked as fragment under that id, else undefined. */
export function fragmentLayoutOf(layouts, id) {
  const item = ownItemOf(layouts, id);
  return item?.type === 'layout' && item.isFragment === true ? item : undefined;
}

/** Warnings of the component dialogs' values, in the order they are checked. */
export function spriteDialogWarning({ name, imageId }) {
  if (trimmed(name) === '') return 'Sprite name is required.';
  if (!hasText(imageId)) return 'Image is required.';
  return undefined;
}

export function sliderDialogWarning({ name, barImageId, thumbImageId }) {
  if (trimmed(name) === '') return 'Slider name is required.';
  if (!hasText(barImageId)) return 'Bar image is required.';
  if (!hasText(thumbImageId)) return 'Thumb image is required.';
  return undefined;
}
