// How an element plug-in starts the update animations of one element: the
// ones the bus already runs (continued) are left alone, the rest go to the bus
// with the element's target state; each completion reaches the plug-in's hook.
// With animations suppressed, the initial values are written now and the
// start is queued for the caller to flush.

import { fail } from '../state/shape.js';
import { animationSignature } from '../state/animations.js';
import { baseStateOf, DEFAULT_PROPERTY_PATHS } from './animationBus.js';
import { childByLabel } from './childIndex.js';

/** The update animations of the state that target an element id. */
export function updateAnimationsOf(animations, id) {
  const list = animations instanceof Map ? animations.get(id) : (animations ?? []).filter((a) => a.targetId === id);
  return list == null ? [] : list.filter((a) => a.type === 'update');
}

const usesTranslate = (animation) => Object.hasOwn(animation.tween, 'translateX') || Object.hasOwn(animation.tween, 'translateY');

function writeInitialValues(displayObject, animation, base) {
  for (const [property, entry] of Object.entries(animation.tween)) {
    if (typeof entry.initialValue !== 'number') continue;
    if (property === 'translateX') displayObject.x = base.x + entry.initialValue * base.width;
    else if (property === 'translateY') displayObject.y = base.y + entry.initialValue * base.height;
    else if (property === 'rotation') displayObject.rotation = (entry.initialValue * Math.PI) / 180;
    else if (property === 'scaleX') displayObject.scale.x = entry.initialValue;
    else if (property === 'scaleY') displayObject.scale.y = entry.initialValue;
    else if (Object.hasOwn(DEFAULT_PROPERTY_PATHS, property)) {
      const [head, tail] = DEFAULT_PROPERTY_PATHS[property].split('.');
      if (tail === undefined) displayObject[head] = entry.initialValue;
      else if (displayObject[head]) displayObject[head][tail] = entry.initialValue;
    }
  }
}

/**
 * @param {object} args
 * @param {Map|object[]} args.animations  the state's animations (map by target id or list)
 * @param {object} args.element  the parsed element
 * @param {object} args.displayObject
 * @param {object|null} args.targetState
 * @param {object} args.animationBus
 * @param {object} [args.completionTracker]
 * @param {object} [args.renderContext]
 * @param {(animation: object) => void} [args.onComplete]  the plug-in's hook
 * @returns {'none' | 'held' | 'deferred' | 'started'}  'none': the plug-in applies its changes now
 */
export function startUpdateAnimations(args) {
  const { element, displayObject, targetState, animationBus, completionTracker, renderContext, onComplete } = args;
  const all = updateAnimationsOf(args.animations, element.id);
  if (all.length === 0) return 'none';
  const fresh = all.filter((a) => !animationBus.hasContext(a.id));
  if (fresh.length === 0) return 'held';
  if (renderContext?.suppressAnimations) {
    if (onComplete) fail('Deferred update animations do not support onComplete hooks.');
    const base = baseStateOf(displayObject);
    for (const animation of fresh) writeInitialValues(displayObject, animation, base);
    renderContext.deferredMountOperations.push({
      kind: 'start-update-animations', animations: fresh, animationBus, completionTracker, element,
      targetState, animationBaseState: base, displayObject,
    });
    return 'deferred';
  }
  dispatchUpdateAnimations({ ...args, animations: fresh });
  return 'started';
}

/**
 * Starts an element's update animations with `apply` as their end hook, and
 * runs `apply` at once when none starts here (none at all, or deferred to mount).
 * @param {object} args what startUpdateAnimations takes, without `onComplete`
 * @param {() => void} apply the plug-in's change, safe to call more than once
 * @returns {'none' | 'held' | 'deferred' | 'started'}
 */
export function applyAfterUpdateAnimations(args, apply) {
  const started = startUpdateAnimations({ ...args, onComplete: args.renderContext?.suppressAnimations ? undefined : apply });
  if (started === 'none' || started === 'deferred') apply();
  return started;
}

/** Sends the given update animations to the bus (also the deferred operation's body). */
export function dispatchUpdateAnimations({ animations, displayObject, targetState, animationBus, completionTracker, onComplete, animationBaseState }) {
  for (const animation of animations) {
    for (const [property, entry] of Object.entries(animation.tween)) {
      if (entry.auto && (!targetState || !Object.hasOwn(targetState, property))) {
        fail(`Animation "${animation.id}" cannot auto-resolve property "${property}" from targetState.`);
      }
    }
  }
  for (const animation of animations) {
    const continuity = animation.playback?.continuity ?? 'render';
    let version = null;
    if (continuity !== 'persistent' && completionTracker) {
      version = completionTracker.getVersion();
      completionTracker.track(version);
    }
    animationBus.dispatch({
      type: 'START',
      payload: {
        id: animation.id,
        animationType: animation.type,
        targetId: animation.targetId,
        continuity,
        signature: animationSignature(animation),
        element: displayObject,
        properties: animation.tween,
        targetState,
        animationBaseState: animationBaseState ?? (usesTranslate(animation) ? baseStateOf(displayObject) : undefined),
        onComplete: () => {
          if (version !== null) completionTracker.complete(version);
          onComplete?.(animation);
        },
      },
    });
  }
}

/**
 * Removes an element's display object once its exit animations have run
 * (at once when it has none); `destroy` takes the object.
 * @param {{ parent: any, element: { id: string }, rest: object, destroy: (object: any) => void }} args
 */
export function removeAfterExitAnimations({ parent, element, rest, destroy }) {
  const object = childByLabel(parent, element.id);
  if (!object) return;
  const started = startUpdateAnimations({
    ...rest, renderContext: undefined, element, displayObject: object, targetState: null,
    onComplete: () => { if (!object.destroyed) destroy(object); },
  });
  if (started === 'none') destroy(object);
}
