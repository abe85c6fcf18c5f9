// Animation instances of the render builders and the keys and durations
// of persistent animations.
import { canonicalJson, copy, isObject, isFiniteNumber } from './util.js';

export function animationKey(instance) {
  if (!isObject(instance)) return null;
  const { playback, ...rest } = instance;
  void playback;
  return canonicalJson(rest);
}

const sumKeyframes = (list) => (Array.isArray(list) ? list.reduce((t, k) => t + (isFiniteNumber(k?.duration) ? k.duration : 0), 0) : 0);

function tweenDuration(tween) {
  if (!isObject(tween)) return 0;
  let best = 0;
  for (const property of Object.values(tween)) {
    const frames = Array.isArray(property) ? property : property?.keyframes;
    best = Math.max(best, sumKeyframes(frames));
  }
  return best;
}

export function animationDuration(instance) {
  const d = Math.max(
    tweenDuration(instance?.tween),
    tweenDuration(instance?.prev?.tween),
    tweenDuration(instance?.next?.tween),
    sumKeyframes(instance?.mask?.progress?.keyframes),
  );
  return d > 0 ? d : 0;
}

export const isPersistent = (playback) => playback?.continuity === 'persistent';

/**
 * Instances for one animated thing: {animations, prevResource, curResource,
 * prevTarget, curTarget, path, prefix, resources}.
 */
export function animationInstances({ animations, prevResource, curResource, prevTarget, curTarget, path, prefix, resources }) {
  if (animations === undefined || animations === null) return [];
  if (isObject(animations) && (animations.in !== undefined || animations.out !== undefined || animations.update !== undefined)) {
    throw new Error(`[${path}] Legacy animations.in/out/update is no longer supported. Use a single animations.resourceId reference.`);
  }
  const resourceId = typeof animations === 'string' ? animations : animations.resourceId;
  const playback = isObject(animations) ? animations.playback : undefined;
  const resource = resources?.animations?.[resourceId];
  if (!isObject(resource)) return [];
  if (typeof resource.type === 'string' && resource.type !== 'update' && resource.type !== 'transition') {
    throw new Error(`[${path}] Animation "${resourceId}" has unsupported type "${resource.type}". Use "update" or "transition".`);
  }
  const make = (id, targetId) => {
    if (!targetId) return null;
    const { name, playback: ownPlayback, ...rest } = copy(resource);
    void name; void ownPlayback;
    const instance = { ...rest, id, targetId };
    if (playback !== undefined) instance.playback = copy(playback);
    return instance;
  };
  const out = [];
  if (resource.type === 'update') {
    if (curResource && curTarget) out.push(make(`${prefix}-animation-update`, curTarget));
    else if (prevResource && prevTarget) out.push(make(`${prefix}-animation-update`, prevTarget));
  } else if (resource.type === 'transition') {
    if (prevResource && curResource && prevTarget && prevTarget === curTarget) out.push(make(`${prefix}-animation-transition`, curTarget));
    else {
      if (prevResource) out.push(make(`${prefix}-animation-out`, prevTarget));
      if (curResource) out.push(make(`${prefix}-animation-${isPersistent(playback) ? 'transition' : 'in'}`, curTarget));
    }
  }
  return out.filter(Boolean);
}
