// Which persistent animations keep running into a new render. An animation
// continues only when the bus still runs the same descriptor (type, target,
// signature) and its element is untouched: same place in the tree (chain of
// ancestor ids) and deeply equal in both states. Everything else is cancelled
// before the trees are compared.

import { deepEqual } from './deepEqual.js';

/** First element with the id (depth first) and the ids of its ancestors. */
function locate(elements, id, ancestors = []) {
  for (const element of elements ?? []) {
    if (element?.id === id) return { element, ancestors };
    if (Array.isArray(element?.children)) {
      const found = locate(element.children, id, [...ancestors, element.id]);
      if (found) return found;
    }
  }
  return null;
}

function descendantIds(element, out = new Set()) {
  for (const child of element?.children ?? []) {
    out.add(child?.id);
    descendantIds(child, out);
  }
  return out;
}

function unchanged(prev, next) {
  return prev !== null && next !== null && deepEqual(prev.ancestors, next.ancestors) && deepEqual(prev.element, next.element);
}

/**
 * @param {{elements: object[]}} prevState  the last drawn parsed state
 * @param {{elements: object[], animations: object[]}} nextState  the parsed state about to be drawn
 * @param {Map<string, {type: string, targetId: string, signature: string}>} continuable  from the bus
 * @param {(descriptor: object) => string} signatureOf
 * @returns {Set<string>} ids of the animations that continue
 */
export function continuedAnimationIds(prevState, nextState, continuable, signatureOf) {
  const continued = new Set();
  for (const animation of nextState.animations ?? []) {
    if (animation.playback?.continuity !== 'persistent') continue;
    const record = continuable.get(animation.id);
    if (!record || record.type !== animation.type || record.targetId !== animation.targetId) continue;
    if (record.signature !== signatureOf(animation)) continue;
    const prev = locate(prevState.elements, animation.targetId);
    const next = locate(nextState.elements, animation.targetId);
    if (animation.type === 'update') {
      if (unchanged(prev, next)) continued.add(animation.id);
      continue;
    }
    if (prev === null && next === null) {
      continued.add(animation.id);
      continue;
    }
    if (!unchanged(prev, next)) continue;
    const covered = descendantIds(next.element).add(animation.targetId);
    const others = nextState.animations.some((other) => other !== animation && covered.has(other.targetId));
    if (!others) continued.add(animation.id);
  }
  return continued;
}
