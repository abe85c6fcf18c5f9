// The animations page's own rules: the card data of an animation (its type,
// the shown sides' tweens, its duration), the duration text, the detail
// fields, and the time rule of the detail panel's looping preview.
import { getMaskDuration } from '../../../project/model/masks.js';
import { getAnimationKind } from '../../../scene-actions/shared/animationOptions.js';
import { formatDuration, propertyLength } from '../timeline/timelineModel.js';

export const ANIMATION_TAG_SCOPE_KEY = 'animations';
export const LOOP_HOLD_MS = 1000;
export const MESSAGES = Object.freeze({
  nameRequired: 'Please enter an animation name.',
  create: 'Failed to create animation.',
  update: 'Failed to update animation.',
  duplicate: 'Failed to duplicate animation.',
  updateTags: 'Failed to update animation tags.',
  inUse: 'Cannot delete resource, it is currently in use.',
  preview: 'Failed to render animation preview.',
});

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const copyTween = (t) => (isRecord(t) ? structuredClone(t) : {});
const longest = (tween) => Object.keys(tween).reduce((max, name) => Math.max(max, propertyLength(tween[name])), 0);

/** "850ms", "1.5s", "12.25s". */
export const formatAnimationDuration = (ms) => formatDuration(ms);

/** The card data of an animation item. */
export function animationCard(item) {
  const animation = isRecord(item?.animation) ? item.animation : {};
  const transition = getAnimationKind(item) === 'transition';
  const updateProperties = transition ? {} : copyTween(animation.tween);
  const prevProperties = transition ? copyTween(animation.prev?.tween) : {};
  const nextProperties = transition ? copyTween(animation.next?.tween) : {};
  const transitionTimelineDuration = transition
    ? Math.max(longest(prevProperties), longest(nextProperties), isRecord(animation.mask) ? getMaskDuration(animation.mask) : 0)
    : 0;
  const propertyCount = transition ? Object.keys(prevProperties).length + Object.keys(nextProperties).length : Object.keys(updateProperties).length;
  return {
    ...item,
    animationType: transition ? 'transition' : 'update',
    animationTypeLabel: transition ? 'Transition' : 'Update',
    updateProperties,
    prevProperties,
    nextProperties,
    transitionTimelineDuration,
    propertyCount,
    duration: transition ? transitionTimelineDuration : longest(updateProperties),
    cardKind: 'animation',
    itemWidth: 'f',
    thumbnailFileId: undefined,
    previewFileId: undefined,
  };
}

/** The detail panel's fields of a selected animation. */
export function animationDetailFields(item) {
  const card = animationCard(item);
  const fields = [{ type: 'slot', slot: 'animation-preview' }];
  if (typeof item?.description === 'string' && item.description !== '') fields.push({ type: 'text', label: 'Description', value: item.description });
  fields.push({ type: 'slot', slot: 'animation-tags', label: 'Tags' });
  fields.push({ type: 'text', label: 'Type', value: card.animationTypeLabel });
  fields.push({ type: 'text', label: 'Duration', value: formatAnimationDuration(card.duration) });
  return fields;
}

/**
 * The looping preview's time at `elapsed` ms: each cycle runs 0 → duration,
 * then holds duration − 1 for a second. `cycle` tells when a new one began.
 */
export function loopTime(elapsed, duration) {
  const d = Math.max(0, Number(duration) || 0);
  const e = Math.max(0, Number(elapsed) || 0);
  const length = d + LOOP_HOLD_MS;
  const cycle = Math.floor(e / length);
  const within = e - cycle * length;
  return { cycle, time: within < d ? within : Math.max(0, d - 1) };
}

/** The initial animation of a new item. */
export const initialAnimation = (type) => (type === 'transition' ? { type: 'transition' } : { type: 'update', tween: {} });
