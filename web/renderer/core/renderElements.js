// Applies the difference between two parsed element lists to one parent
// display object through the element plug-ins: additions, updates (changed,
// animated, or asked for by `shouldUpdateUnchanged`) and deletions, with each
// child's `zIndex` set to its index in the next list. The parent needs only
// `children` (objects with `label` and `zIndex`) and, optionally,
// `sortChildren()`; the display library's containers have both.
//
// Cost follows the change: an element that is the same object as before is
// unchanged without a look inside, and when the next list holds the same ids
// in the same order as the last (the usual frame), no maps are built and no
// child's order is touched. Only a list whose ids come, go or move pays for
// the maps and the walk over the parent's children. When the next list
// carries a change note against the last (`web/values/changes.js`, written by
// the parse), only the noted places and the elements that may ask for an
// update are looked at: one moved among thousands costs about as much as one.
//
// Transition animations are routed by the transition machinery when it is
// given as `transitions`; without it every element goes through its plug-in.

import { roundHalfUp } from '../state/round.js';
import { fail } from '../state/shape.js';
import { changeOf, changedPlaces } from '../../values/changes.js';
import { deepEqual } from './deepEqual.js';
import { dispatchUpdateAnimations } from './updateAnimations.js';

const NO_ANIMATIONS = new Map();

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

// Lists whose ids are known to be unique, so that a list with the same ids
// in the same order is known unique without a look at its ids.
const uniqueLists = new WeakMap();

/**
 * Whether no two elements of a parsed list share an id; a list with the same
 * ids in the same order as `like` is answered from `like`'s answer.
 * @param {object[]} list
 * @param {object[]} [like]
 */
export function hasUniqueIds(list, like) {
  let known = uniqueLists.get(list);
  if (known === undefined) {
    known = like !== undefined && uniqueLists.get(like) === true && sameOrder(like, list)
      ? true
      : new Set(list.map((e) => e.id)).size === list.length;
    uniqueLists.set(list, known);
  }
  return known;
}

// Per parsed list, the places (ascending) of the elements that may ask for an
// update while unchanged: those whose plug-in has `shouldUpdateUnchanged` and
// whose `mayUpdateUnchanged` (when given) does not rule it out. Unchanged
// elements elsewhere are not looked at.
const askerLists = new WeakMap();

function mayAsk(element, plugin, elementPlugins) {
  if (plugin?.shouldUpdateUnchanged === undefined) return false;
  return plugin.mayUpdateUnchanged === undefined || plugin.mayUpdateUnchanged(element, elementPlugins) === true;
}

/**
 * The places of a parsed list's elements that may ask for an update while
 * unchanged. With `like` (a list whose askers are known), an element that is
 * the same object at the same place is answered from it.
 * @param {object[]} list
 * @param {object[]} elementPlugins
 * @param {object[]} [like]
 * @returns {number[]}
 */
export function askersOf(list, elementPlugins, like) {
  let known = askerLists.get(list);
  if (known !== undefined) return known;
  const old = like !== undefined && like.length === list.length ? askerLists.get(like) : undefined;
  known = [];
  let lastType;
  let plugin;
  let k = 0;
  for (let i = 0; i < list.length; i += 1) {
    const element = list[i];
    if (old !== undefined && element === like[i]) {
      while (k < old.length && old[k] < i) k += 1;
      if (old[k] === i) known.push(i);
      continue;
    }
    if (element?.type !== lastType) {
      lastType = element?.type;
      plugin = elementPlugins.find((p) => p.type === lastType);
    }
    if (mayAsk(element, plugin, elementPlugins)) known.push(i);
  }
  askerLists.set(list, known);
  return known;
}

/** Whether two lists hold the same ids in the same order (the same objects count at once). */
function sameOrder(prev, next) {
  if (prev.length !== next.length) return false;
  const places = changedPlaces(next, prev);
  if (places !== undefined) {
    for (let n = 0; n < places.length; n += 1) if (prev[places[n]].id !== next[places[n]].id) return false;
    return true;
  }
  for (let i = 0; i < next.length; i += 1) {
    const p = prev[i];
    const n = next[i];
    if (p !== n && p.id !== n.id) return false;
  }
  return true;
}

/**
 * @param {object} args  {app, parent, prevComputedTree, nextComputedTree, animations,
 *   animationBus, completionTracker, eventHandler, elementPlugins, renderContext, signal, transitions}
 */
export function renderElements(args) {
  const { parent, prevComputedTree = [], nextComputedTree = [], elementPlugins = [], transitions } = args;
  const renderContext = args.renderContext ?? createRenderContext();
  if (parent.sortableChildren !== true) parent.sortableChildren = true;
  parent.sortChildren?.();
  const pluginsByType = new Map();
  let lastType;
  let lastPlugin;
  const pluginOf = (element) => {
    if (element.type === lastType) return lastPlugin;
    let plugin = pluginsByType.get(element.type);
    if (plugin === undefined) {
      plugin = elementPlugins.find((p) => p.type === element.type);
      if (!plugin) fail(`No plugin found for element type: ${element.type}`, 'no_element_plugin');
      pluginsByType.set(element.type, plugin);
    }
    lastType = element.type;
    lastPlugin = plugin;
    return plugin;
  };
  const animations = animationsByTarget(args.animations);
  const shared = {
    app: args.app, parent, animations, animationBus: args.animationBus, completionTracker: args.completionTracker,
    eventHandler: args.eventHandler, elementPlugins, renderContext, signal: args.signal, transitions,
  };
  const animated = (element) => animations.size > 0 && subtreeIds(element).some((id) => (animations.get(id) ?? []).length > 0);
  // one argument record for every unchanged element's question
  const probe = { ...shared, prevElement: null, nextElement: null, zIndex: 0 };
  const asksForUpdate = (prev, next, zIndex) => {
    const plugin = pluginOf(next);
    if (plugin.shouldUpdateUnchanged === undefined) return false;
    probe.prevElement = prev;
    probe.nextElement = next;
    probe.zIndex = zIndex;
    return Boolean(plugin.shouldUpdateUnchanged(probe));
  };
  const changed = (prev, next) => (prev !== next && !deepEqual(prev, next)) || animated(next);

  const additions = [];
  let updates = [];
  let deletions = [];
  let aligned = prevComputedTree.length === nextComputedTree.length && hasUniqueIds(prevComputedTree);
  let nextAskers = null;
  if (aligned && animations.size === 0) {
    // the usual frame: the same ids in the same order and nothing animated. Same objects
    // are passed over without a look inside, unless they may ask for an update
    const askers = askersOf(prevComputedTree, elementPlugins);
    // the next list's askers: the same objects' answers carry over, changed places are asked after the updates
    nextAskers = [];
    let k = 0;
    // with a note, the places to look at: the noted ones and the askers, in order
    const note = changeOf(nextComputedTree, prevComputedTree);
    const visits = visitsOf(note?.places, askers);
    const count = visits === null ? nextComputedTree.length : visits.length;
    let p = 0;
    for (let n = 0; n < count; n += 1) {
      const index = visits === null ? n : visits[n];
      const prev = prevComputedTree[index];
      const next = nextComputedTree[index];
      while (k < askers.length && askers[k] < index) k += 1;
      if (prev === next) {
        if (askers[k] !== index) continue;
        nextAskers.push(index);
        if (asksForUpdate(prev, next, index)) updates.push({ prev, next, zIndex: index });
        continue;
      }
      if (prev.id !== next.id) {
        aligned = false;
        nextAskers = null;
        break;
      }
      nextAskers.push(-1 - index);
      // the keys that may differ, when the note names them
      while (note !== undefined && note.places[p] < index) p += 1;
      const noted = note?.places[p] === index ? note.keys?.[p] : undefined;
      if (noted) {
        const keys = noted.filter((key) => !deepEqual(prev[key], next[key]));
        if (keys.length > 0 || asksForUpdate(prev, next, index)) updates.push({ prev, next, zIndex: index, keys });
      } else if (!deepEqual(prev, next) || asksForUpdate(prev, next, index)) updates.push({ prev, next, zIndex: index });
    }
  } else if (aligned) {
    aligned = sameOrder(prevComputedTree, nextComputedTree);
    if (aligned) {
      for (let index = 0; index < nextComputedTree.length; index += 1) {
        const prev = prevComputedTree[index];
        const next = nextComputedTree[index];
        if (changed(prev, next) || asksForUpdate(prev, next, index)) updates.push({ prev, next, zIndex: index });
      }
    }
  }
  if (aligned) {
    // nothing comes or goes, and no order changes
    uniqueLists.set(nextComputedTree, true);
  } else {
    updates = [];
    const prevById = new Map();
    for (const element of prevComputedTree) prevById.set(element.id, element);
    const nextIndex = new Map();
    for (let i = 0; i < nextComputedTree.length; i += 1) nextIndex.set(nextComputedTree[i].id, i);
    uniqueLists.set(nextComputedTree, nextIndex.size === nextComputedTree.length);
    for (let index = 0; index < nextComputedTree.length; index += 1) {
      const next = nextComputedTree[index];
      const prev = prevById.get(next.id);
      if (prev === undefined) additions.push({ element: next, zIndex: index });
      else if (changed(prev, next) || asksForUpdate(prev, next, index)) updates.push({ prev, next, zIndex: index });
    }
    deletions = prevComputedTree.filter((e) => !nextIndex.has(e.id));
    for (const child of parent.children ?? []) {
      if (nextIndex.has(child.label)) child.zIndex = nextIndex.get(child.label);
    }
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
  for (const { prev, next, zIndex, keys } of updates) {
    if (prev.type !== next.type) {
      // one id that becomes another kind of element: no plug-in can update one
      // kind's display object into another's, so the old one goes at once
      pluginOf(prev).delete({ ...shared, animations: NO_ANIMATIONS, element: prev });
      pluginOf(next).add({ ...shared, element: next, zIndex });
      continue;
    }
    const transition = transitionOf(next.id);
    if (transition && !args.animationBus?.hasContext(transition.id)) {
      transitions.run({ ...shared, animation: transition, prevElement: prev, nextElement: next, zIndex });
      continue;
    }
    if (transition) args.animationBus.updateContinuation(transition.id, { zIndex });
    pluginOf(next).update(updateArgs(shared, prev, next, zIndex, keys));
  }
  // after the updates, so that changed containers already know their children's askers
  if (nextAskers !== null) settleAskers(nextComputedTree, nextAskers, elementPlugins);
  else askersOf(nextComputedTree, elementPlugins, prevComputedTree);
}

/**
 * One update's arguments: the shared ones, the pair and its place, and, when
 * the parse's change note named them, `changedKeys` (the keys whose values
 * differ). Written out, not spread: one is made per changed element.
 */
function updateArgs(shared, prevElement, nextElement, zIndex, changedKeys) {
  return {
    app: shared.app, parent: shared.parent, animations: shared.animations, animationBus: shared.animationBus,
    completionTracker: shared.completionTracker, eventHandler: shared.eventHandler, elementPlugins: shared.elementPlugins,
    renderContext: shared.renderContext, signal: shared.signal, transitions: shared.transitions,
    prevElement, nextElement, zIndex, changedKeys,
  };
}

/** The noted places and the askers' places merged in ascending order (null without a note). */
function visitsOf(noted, askers) {
  if (noted === undefined) return null;
  if (askers.length === 0) return noted;
  const out = [];
  let a = 0;
  for (let n = 0; n < noted.length; n += 1) {
    while (a < askers.length && askers[a] < noted[n]) out.push(askers[a++]);
    if (askers[a] === noted[n]) a += 1;
    out.push(noted[n]);
  }
  while (a < askers.length) out.push(askers[a++]);
  return out;
}

/** Records a list's askers from places already known (>= 0) and changed places still to ask (-1 - index). */
function settleAskers(list, places, elementPlugins) {
  const known = [];
  let lastType;
  let plugin;
  for (const place of places) {
    if (place >= 0) known.push(place);
    else {
      const element = list[-1 - place];
      if (element.type !== lastType) {
        lastType = element.type;
        plugin = elementPlugins.find((p) => p.type === lastType);
      }
      if (mayAsk(element, plugin, elementPlugins)) known.push(-1 - place);
    }
  }
  askerLists.set(list, known);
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

/** The keys a patched frame may write into a display object (`core/patchFrame.js`). */
export const MOVE_KEYS = Object.freeze(new Set(['x', 'y', 'alpha', 'rotation']));

/**
 * Writes the moves of a patched frame (`keys` among MOVE_KEYS)
 * into a rect, sprite or container that shows `element`, exactly as
 * `pivotPlacement` places it, without building the placement.
 */
export function writeMoves(object, element, keys) {
  let moved = false;
  for (let k = 0; k < keys.length; k += 1) {
    const key = keys[k];
    if (key === 'x' || key === 'y') moved = true;
    else if (key === 'alpha') object.alpha = element.alpha;
    else if (key === 'rotation') object.rotation = ((element.rotation ?? 0) * Math.PI) / 180;
  }
  if (moved) object.position.set(roundHalfUp(element.x + element.originX), roundHalfUp(element.y + element.originY));
}
