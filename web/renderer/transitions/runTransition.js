// Running one transition animation: snapshot the previous look, stage the
// next element with its autoplay effects held, swap the real objects, and
// blend the two looks on the animation bus until the end shows the real next
// element. Persistent transitions survive later renders through their own
// abort controller and a pending context on the bus.

import { Container } from 'pixi.js';
import { createRenderContext, flushDeferredMountOperations } from '../core/renderElements.js';
import { animationSignature } from '../state/animations.js';
import { fail } from '../state/shape.js';
import { buildEffect, destroySnapshot, snapshot } from './transitionEffects.js';
import { stopParticlesInSubtree } from '../elements/particlesPlugin.js';

const childOf = (parent, id) => (parent.children ?? []).find((c) => c.label === id);

/**
 * @param {object} context  renderElements' shared arguments plus {animation, prevElement?, nextElement?, zIndex}
 */
export function runTransition(context) {
  const { app, parent, animation, prevElement, nextElement, zIndex, animationBus: bus, completionTracker: tracker } = context;
  if (!prevElement && !nextElement) fail(`Replace animation "${animation.id}" must receive prevElement and/or nextElement.`, 'transition_failed');
  if (context.signal?.aborted || parent.destroyed) return;
  const pluginOf = (element) => {
    const plugin = (context.elementPlugins ?? []).find((p) => p.type === element.type);
    if (!plugin) fail(`No plugin found for element type: ${element.type}`, 'no_element_plugin');
    return plugin;
  };

  let prevSnap = null;
  if (prevElement) {
    const object = childOf(parent, prevElement.id);
    if (!object) fail(`Transition animation "${animation.id}" could not find the previous element "${prevElement.id}".`, 'transition_failed');
    prevSnap = snapshot(object, app);
  }

  const persistent = animation.playback?.continuity === 'persistent';
  const signature = animationSignature(animation);
  const held = createRenderContext({ suppressAnimations: true });
  const staging = new Container();
  staging.visible = false;
  let signal = context.signal;
  let version = null;
  let tracked = false;
  const completeTracking = () => {
    if (!tracked) return;
    tracked = false;
    tracker?.complete(version);
  };
  const cleanUp = () => {
    flushDeferredMountOperations(held, { drop: true });
    stopParticlesInSubtree(staging, app);
    if (!staging.destroyed) staging.destroy({ children: true });
    destroySnapshot(prevSnap);
    completeTracking();
  };
  if (persistent) {
    const controller = new AbortController();
    signal = controller.signal;
    bus?.registerPending({
      id: animation.id, animationType: 'transition', targetId: animation.targetId, signature, continuity: 'persistent',
      onCancel: () => {
        controller.abort();
        cleanUp();
      },
    });
  } else if (tracker) {
    version = tracker.getVersion();
    tracker.track(version);
    tracked = true;
  }

  const proceed = (late = false) => {
    if (signal?.aborted || parent.destroyed) {
      cleanUp();
      return;
    }
    let nextObject = null;
    let nextSnap = null;
    if (nextElement) {
      nextObject = childOf(staging, nextElement.id);
      if (!nextObject) {
        cleanUp();
        if (persistent) bus?.removePending(animation.id);
        fail(`Transition animation "${animation.id}" could not create the next element "${nextElement.id}".`, 'transition_failed');
      }
      nextSnap = snapshot(nextObject, app);
    }
    const sameElement = prevElement && nextElement && prevElement.id === nextElement.id;
    if (sameElement && !animation.mask && !animation.compositor) {
      if (!animation.prev) {
        destroySnapshot(prevSnap);
        prevSnap = null;
      }
      if (!animation.next) {
        destroySnapshot(nextSnap);
        nextSnap = null;
      }
    }
    if (nextObject) staging.removeChild(nextObject);
    staging.destroy({ children: true });
    if (prevElement) pluginOf(prevElement).delete({ ...context, element: prevElement, animations: new Map(), renderContext: undefined });
    if (nextObject) {
      nextObject.visible = false;
      nextObject.zIndex = zIndex;
      parent.addChild(nextObject);
    }
    const effect = buildEffect({ app, animation, prevSnap, nextSnap });
    effect.overlay.zIndex = zIndex;
    parent.addChild(effect.overlay);

    let finished = false;
    const end = (runHeld) => {
      if (finished) return;
      finished = true;
      if (nextObject && !nextObject.destroyed) nextObject.visible = true;
      effect.destroy();
      flushDeferredMountOperations(held, { drop: !runHeld });
      completeTracking();
    };
    const payload = {
      id: animation.id, driver: 'custom', animationType: 'transition', targetId: animation.targetId, signature,
      continuity: persistent ? 'persistent' : 'render',
      duration: effect.duration,
      applyFrame: (t) => effect.apply(t),
      deferCompletionUntilNextFrame: Boolean(animation.compositor),
      isValid: () => !effect.overlay.destroyed && (!nextObject || !nextObject.destroyed),
      onComplete: () => end(true),
      onCancel: () => end(false),
      onContinuationUpdate: (update) => {
        if (typeof update?.zIndex !== 'number') return;
        if (!effect.overlay.destroyed) effect.overlay.zIndex = update.zIndex;
        if (nextObject && !nextObject.destroyed) nextObject.zIndex = update.zIndex;
      },
    };
    if (!persistent || !bus?.activatePending(animation.id, payload)) {
      bus?.dispatch({ type: 'START', payload });
      // started after its render: a queued start would escape the next render's cancel
      if (late) bus?.flush();
    }
  };

  if (!nextElement) {
    proceed();
    return;
  }
  const added = pluginOf(nextElement).add({
    ...context, parent: staging, element: nextElement, zIndex: 0, renderContext: held, signal,
  });
  if (added && typeof added.then === 'function') {
    added.then(() => proceed(true)).catch((error) => console.error(error));
  } else proceed();
}

/** The transition machinery as renderElements takes it. */
export const transitions = { run: runTransition };
