// The animation editor's snapshot: what one autosave pass writes. Tweens go
// out with numeric durations and values; a transition carries only its
// non-empty sides and a mask when there is one. A stored mask the editor does
// not edit (sequence, composite) or an edited single mask without an image
// leaves the stored mask as it was.
import { normalizeTransitionMask } from '../../../project/model/masks.js';

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const numberOr = (v, fallback) => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isNaN(n) ? fallback : n;
};
const text = (v, fallback = '') => (typeof v === 'string' && v !== '' ? v : fallback);

/** A tween in its stored form. */
export function serializeTweenProperties(tween) {
  const out = {};
  if (!isRecord(tween)) return out;
  for (const name of Object.keys(tween)) {
    const spec = tween[name];
    if (!isRecord(spec)) continue;
    if (isRecord(spec.auto)) {
      const d = numberOr(spec.auto.duration, 0);
      out[name] = { auto: { duration: d === 0 ? 1000 : d, easing: text(spec.auto.easing, 'linear') } };
      continue;
    }
    const keyframes = (Array.isArray(spec.keyframes) ? spec.keyframes : []).map((k) => ({
      duration: numberOr(k?.duration, 0),
      value: numberOr(k?.value, 0),
      easing: text(k?.easing, 'linear'),
      relative: typeof k?.relative === 'boolean' ? k.relative : false,
    }));
    out[name] = { keyframes };
    const initial = spec.initialValue;
    if (initial !== undefined && initial !== null && initial !== '') out[name].initialValue = numberOr(initial, 0);
  }
  return out;
}

const hasProperties = (tween) => isRecord(tween) && Object.keys(tween).length > 0;

/** The mask to write: none once removed (unless a new one has an image), the edited one, else the stored one in edit mode. */
function maskToWrite({ transitionMask, transitionMaskRemoved, editMode }, storedItem) {
  const edited = transitionMask ? normalizeTransitionMask(transitionMask) : undefined;
  if (edited) return edited;
  if (transitionMaskRemoved) return undefined;
  const stored = editMode ? storedItem?.animation?.mask : undefined;
  return isRecord(stored) ? structuredClone(stored) : undefined;
}

/** The animation data of the editor's state. */
export function buildAnimationData(state, storedItem) {
  const sections = state.tweenBySection ?? {};
  if (state.dialogType !== 'transition') return { type: 'update', tween: serializeTweenProperties(sections.update) };
  const animation = { type: 'transition' };
  if (hasProperties(sections.prev)) animation.prev = { tween: serializeTweenProperties(sections.prev) };
  if (hasProperties(sections.next)) animation.next = { tween: serializeTweenProperties(sections.next) };
  const mask = maskToWrite(state, storedItem);
  if (mask) animation.mask = mask;
  return animation;
}

/**
 * What an autosave pass writes.
 * @param {object} state the editor's state
 * @param {object} [storedItem] the stored animation item (edit mode)
 */
export function buildAnimationSnapshot(state, storedItem) {
  const name = typeof state.dialogDefaultValues?.name === 'string' ? state.dialogDefaultValues.name.trim() : '';
  const description = state.dialogDefaultValues?.description;
  return {
    editMode: state.editMode === true,
    editItemId: state.editItemId,
    targetGroupId: state.targetGroupId,
    name: name === '' ? 'New Animation' : name,
    description: typeof description === 'string' ? description : '',
    animation: buildAnimationData(state, storedItem),
  };
}
