// Applies the difference between two parsed element lists to one parent
// display object through the element plug-ins: additions, updates (changed,
// animated, or asked for by `shouldUpdateUnchanged`) and deletions, with each
// child's `zIndex` set to its index in the next list. The parent needs only
// `children` (objects with `label` and `zIndex`) and, optionally,
// `sortChildren()`; the display library's containers have both.
//
// Transition animations are routed by the transition machinery when it is
// given as `transitions`; without it every element goes through its plug-in.

import { roundHalfUp } from '../state/round.js';
import { fail } from '../state/shape.js';
import { deepEqual } from './deepEqual.js';
import { dispatchUpdateAnimations } from './updateAnimations.js';

/** Render context: what the caller holds back (autoplay effects) while set. */
export function createRenderContext({ suppressAnimations = false } = {}) {
  return { suppressAnimations, deferredMountOperations: [] };
}

/**
 * Runs the queued autoplay operations in order (or, with `drop`, forgets them).
 * Kinds without a runner here (particles, text reveals) come with their
 * element types and are passed to `runners`.
 * @param {{deferredMountOperations: object[]}} renderContext
 * @param {{drop?: boolean, runners?: Record<string, (op: object) => void>}} [options]
 */
export function flushDeferredMountOperations(renderContext, { drop = false, runners = {} } = {}) {
  const operations = renderContext.deferredMountOperations.splice(0);
  if (drop) return;
  for (const op of operations) {
    if (Object.hasOwn(runners, op.kind)) runners[op.kind](op);
    else if (op.kind === 'play-video') op.video?.play?.()?.catch?.(() => {});
    else if (op.kind === 'play-animated-sprite') {
      if (!op.animatedSprite?.destroyed) op.animatedSprite?.play?.();
    } else if (op.kind === 'start-particles') op.start?.();
    else if (op.kind === 'start-update-animations' && !op.displayObject?.destroyed) {
      dispatchUpdateAnimations(op);
    }
  }
}

/** Groups a list of descriptors by target id (a map passes through). */
export function animationsByTarget(animations) {
  if (animations instanceof Map) return animations;
  const map = new Map();
  for (const animation of animations ?? []) {
    if (!map.has(animation.targetId)) map.set(animation.targetId, []);
    map.get(animation.targetId).push(animation);
  }
  return map;
}

function subtreeIds(element, out = []) {
  out.push(element.id);
  for (const child of element.children ?? []) subtreeIds(child, out);
  return out;
}

/** The button of a pointer event: the event's own, else its data's, else the native event's. */
export function pointerButton(event) {
  return event?.button ?? event?.data?.button ?? event?.nativeEvent?.button;
}
export const isPrimaryButton = (event) => {
  const button = pointerButton(event);
  return button === undefined || button === 0;
};
export const isSecondaryButton = (event) => pointerButton(event) === 2;

/**
 * @param {object} args  {app, parent, prevComputedTree, nextComputedTree, animations,
 *   animationBus, completionTracker, eventHandler, elementPlugins, renderContext, signal, transitions}
 */
export function renderElements(args) {
  const { parent, prevComputedTree = [], nextComputedTree = [], elementPlugins = [], transitions } = args;
  const renderContext = args.renderContext ?? createRenderContext();
  parent.sortableChildren = true;
  parent.sortChildren?.();
  const pluginsByType = new Map();
  const pluginOf = (element) => {
    let plugin = pluginsByType.get(element.type);
    if (plugin === undefined) {
      plugin = elementPlugins.find((p) => p.type === element.type);
      if (!plugin) fail(`No plugin found for element type: ${element.type}`, 'no_element_plugin');
      pluginsByType.set(element.type, plugin);
    }
    return plugin;
  };
  const animations = animationsByTarget(args.animations);
  const shared = {
    app: args.app, parent, animations, animationBus: args.animationBus, completionTracker: args.completionTracker,
    eventHandler: args.eventHandler, elementPlugins, renderContext, signal: args.signal, transitions,
  };

  const prevById = new Map();
  for (const element of prevComputedTree) prevById.set(element.id, element);
  const nextIndex = new Map();
  for (let i = 0; i < nextComputedTree.length; i += 1) nextIndex.set(nextComputedTree[i].id, i);
  const animated = (element) => animations.size > 0 && subtreeIds(element).some((id) => (animations.get(id) ?? []).length > 0);

  const additions = [];
  const updates = [];
  for (let index = 0; index < nextComputedTree.length; index += 1) {
    const next = nextComputedTree[index];
    const prev = prevById.get(next.id);
    if (prev === undefined) {
      additions.push({ element: next, zIndex: index });
      continue;
    }
    const zIndex = index;
    if (!deepEqual(prev, next) || animated(next)) updates.push({ prev, next, zIndex });
    else if (pluginOf(next).shouldUpdateUnchanged?.({ ...shared, prevElement: prev, nextElement: next, zIndex })) {
      updates.push({ prev, next, zIndex });
    }
  }
  const deletions = prevComputedTree.filter((e) => !nextIndex.has(e.id));

  for (const child of parent.children ?? []) {
    if (nextIndex.has(child.label)) child.zIndex = nextIndex.get(child.label);
  }

  const transitionOf = (id) => {
    if (!transitions || renderContext.suppressAnimations || animations.size === 0) return undefined;
    return (animations.get(id) ?? []).find((a) => a.type === 'transition');
  };

  for (const element of deletions) {
    const transition = transitionOf(element.id);
    if (transition) {
      if (!args.animationBus?.hasContext(transition.id)) {
        const child = (parent.children ?? []).find((c) => c.label === element.id);
        transitions.run({ ...shared, animation: transition, prevElement: element, zIndex: child ? child.zIndex : -1 });
      }
      continue;
    }
    pluginOf(element).delete({ ...shared, element });
  }
  for (const { element, zIndex } of additions) {
    const transition = transitionOf(element.id);
    if (transition) {
      if (args.animationBus?.hasContext(transition.id)) args.animationBus.updateContinuation(transition.id, { zIndex });
      else transitions.run({ ...shared, animation: transition, nextElement: element, zIndex });
      continue;
    }
    pluginOf(element).add({ ...shared, element, zIndex });
  }
  for (const { prev, next, zIndex } of updates) {
    const transition = transitionOf(next.id);
    if (transition && !args.animationBus?.hasContext(transition.id)) {
      transitions.run({ ...shared, animation: transition, prevElement: prev, nextElement: next, zIndex });
      continue;
    }
    if (transition) args.animationBus.updateContinuation(transition.id, { zIndex });
    pluginOf(next).update({ ...shared, prevElement: prev, nextElement: next, zIndex });
  }
}

/**
 * Placement of rect, sprite and container objects: they turn and scale about
 * their origin, and their anchor point lands on the input position.
 * @param {{x: number, y: number, originX: number, originY: number, rotation?: number}} element
 * @param {{x: number, y: number}} scale  the display object's scale
 */
export function pivotPlacement(element, scale = { x: 1, y: 1 }) {
  const usable = (s) => (Number.isFinite(s) && s !== 0 ? s : 1);
  return {
    pivot: { x: element.originX / usable(scale.x), y: element.originY / usable(scale.y) },
    position: { x: roundHalfUp(element.x + element.originX), y: roundHalfUp(element.y + element.originY) },
    rotation: ((element.rotation ?? 0) * Math.PI) / 180,
  };
}
