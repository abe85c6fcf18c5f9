// The `rect` element on PixiJS: a filled, optionally bordered rectangle, and
// the only element that reports dragging.

import { Graphics } from 'pixi.js';
import { createElementPlugin } from '../core/plugins.js';
import { changedKeys, deepEqual } from '../core/deepEqual.js';
import { MOVE_KEYS, isPrimaryButton, pivotPlacement, writeMoves } from '../core/renderElements.js';
import { applyAfterUpdateAnimations, startUpdateAnimations, removeAfterExitAnimations, updateAnimationsOf } from '../core/updateAnimations.js';
import { roundHalfUp } from '../state/round.js';
import { parseRect } from './leafParsers.js';
import { rectFill } from './fills.js';
import { installWheelScrolling, playInteractionSound, raise, raiseAlways, teardownInteraction } from './interaction.js';
import { applyShaderFilters, progressAnimated, resetShaderProgress, shaderProgress } from '../filters/shaderFilters.js';
import { childByLabel } from '../core/displayChildIndex.js';

const hasFilters = (e) => (e.filters?.length ?? 0) > 0 || (e.children !== undefined && e.children !== null && e.children.some(hasFilters));

/** Whether `holdsStaleProgress` can ever hold for a leaf element: only with shader filters. */
export const mayHoldStaleProgress = (element) => hasFilters(element);

/** Elements with shader filters whose object still holds a progress need an update to reset it. */
export function holdsStaleProgress({ parent, prevElement, nextElement, animations }) {
  if (!hasFilters(nextElement)) return false;
  const object = childByLabel(parent, prevElement.id);
  return Boolean(object) && !progressAnimated(animations, nextElement.id) && shaderProgress(object) !== 0;
}

const GRADIENT = Symbol('quillGraphics.rectGradient');

function draw(g, element) {
  g.clear();
  g[GRADIENT]?.destroy();
  const { style, gradient } = rectFill(element);
  g[GRADIENT] = gradient;
  g.rect(0, 0, roundHalfUp(element.width), roundHalfUp(element.height)).fill(style);
  if (element.border) {
    g.stroke({ width: roundHalfUp(element.border.width), color: element.border.color, alpha: element.border.alpha, alignment: 1 });
  }
  g.alpha = element.alpha;
  g.scale.set(1, 1);
  const { pivot, position, rotation } = pivotPlacement(element, g.scale);
  g.pivot.set(pivot.x, pivot.y);
  g.position.set(position.x, position.y);
  g.rotation = rotation;
}

// the parsed element the rectangle shows in full, and what it may change by moving alone
const APPLIED = Symbol('quillGraphics.rectApplied');
const MOVES = new Set(['x', 'y', 'originX', 'originY', 'rotation', 'alpha']);

/**
 * A rectangle that only moves, turns or fades is not drawn again: only what
 * differs is written. False (nothing written) when more than that differs or
 * the rectangle may not show `prev` in full.
 */
function moveOnly(g, prev, next, known) {
  if (g[APPLIED] !== prev || g.destroyed) return false;
  const keys = known ?? changedKeys(prev, next);
  if (!keys.every((key) => MOVES.has(key))) return false;
  const has = (key) => keys.includes(key);
  if (has('alpha')) g.alpha = next.alpha;
  const { pivot, position, rotation } = pivotPlacement(next, g.scale);
  if (has('originX') || has('originY')) g.pivot.set(pivot.x, pivot.y);
  if (has('x') || has('y') || has('originX') || has('originY')) g.position.set(position.x, position.y);
  if (has('rotation')) g.rotation = rotation;
  g[APPLIED] = next;
  return true;
}

function configure(g, element, eventHandler, app) {
  const canvas = app?.canvas;
  teardownInteraction(g);
  installWheelScrolling(g, element, eventHandler, canvas, { width: element.width, height: element.height });
  const { id, hover, click, rightClick, drag } = element;
  if (!hover && !click && !rightClick && !drag) return;
  g.eventMode = 'static';
  if (hover) {
    g.on('pointerover', () => {
      g.cursor = hover.cursor ?? 'pointer';
      raise(eventHandler, 'hover', id, hover);
      playInteractionSound(app, 'hover', hover);
    });
    g.on('pointerout', () => { g.cursor = 'auto'; });
  }
  if (click) {
    g.on('pointerup', (event) => {
      if (!isPrimaryButton(event)) return;
      raise(eventHandler, 'click', id, click);
      playInteractionSound(app, 'click', click);
    });
  }
  if (rightClick) {
    g.on('rightclick', () => {
      raise(eventHandler, 'rightClick', id, rightClick);
      playInteractionSound(app, 'rightClick', rightClick);
    });
  }
  if (drag) {
    let dragging = false;
    g.on('pointerdown', () => {
      dragging = true;
      raiseAlways(eventHandler, 'dragStart', id, drag.start);
    });
    const end = () => {
      if (!dragging) return;
      dragging = false;
      raiseAlways(eventHandler, 'dragEnd', id, drag.end);
    };
    g.on('pointerup', end);
    g.on('pointerupoutside', end);
    g.on('globalpointermove', (event) => {
      if (dragging) raiseAlways(eventHandler, 'dragMove', id, drag.move, { x: event.global.x, y: event.global.y });
    });
  }
}

function targetState(element, g) {
  const target = { x: g.position.x, y: g.position.y, rotation: element.rotation, alpha: element.alpha };
  if (element.scaleX !== undefined) target.scaleX = element.scaleX;
  if (element.scaleY !== undefined) target.scaleY = element.scaleY;
  return target;
}

function destroy(g) {
  teardownInteraction(g);
  g[GRADIENT]?.destroy();
  g[GRADIENT] = null;
  g.destroy();
}

export const rectPlugin = createElementPlugin({
  type: 'rect',
  parse: parseRect,
  // a patched frame moves a rectangle as `moveOnly` does (`core/patchFrame.js`)
  patch: {
    keys: MOVE_KEYS,
    accepts: (g, element) => g[APPLIED] === element && element.filters === undefined,
    write: writeMoves,
  },
  shouldUpdateUnchanged: holdsStaleProgress,
  mayUpdateUnchanged: mayHoldStaleProgress,
  add({ parent, element, zIndex, eventHandler, ...rest }) {
    const g = new Graphics();
    g.label = element.id;
    g.zIndex = zIndex;
    draw(g, element);
    const progress = applyShaderFilters(g, element.filters, { width: element.width, height: element.height, forced: progressAnimated(rest.animations, element.id) });
    configure(g, element, eventHandler, rest.app);
    g[APPLIED] = element;
    parent.addChild(g);
    startUpdateAnimations({ ...rest, element, displayObject: g, targetState: { ...targetState(element, g), ...progress } });
  },
  update({ parent, prevElement, nextElement, zIndex, eventHandler, ...rest }) {
    const g = childByLabel(parent, prevElement.id);
    if (!g) return;
    g.zIndex = zIndex;
    const changed = rest.changedKeys ? rest.changedKeys.length > 0 : !deepEqual(prevElement, nextElement);
    const forced = progressAnimated(rest.animations, nextElement.id);
    if (!forced) resetShaderProgress(g);
    if (changed && !forced && updateAnimationsOf(rest.animations, nextElement.id).length === 0 && moveOnly(g, prevElement, nextElement, rest.changedKeys)) return;
    else if (!changed) applyShaderFilters(g, nextElement.filters, { width: nextElement.width, height: nextElement.height, forced });
    let applied = false;
    const apply = () => {
      if (applied || g.destroyed || !changed) return;
      applied = true;
      g.label = nextElement.id;
      draw(g, nextElement);
      applyShaderFilters(g, nextElement.filters, { width: nextElement.width, height: nextElement.height, forced });
      configure(g, nextElement, eventHandler, rest.app);
      g[APPLIED] = nextElement;
    };
    if (forced && changed) applyShaderFilters(g, prevElement.filters, { width: prevElement.width, height: prevElement.height, forced });
    const progress = nextElement.filters?.length || forced ? { uProgress: 0 } : {};
    const target = { ...targetState(nextElement, { position: pivotPlacement(nextElement).position }), ...progress };
    applyAfterUpdateAnimations({ ...rest, element: nextElement, displayObject: g, targetState: target }, apply);
  },
  delete({ parent, element, ...rest }) {
    removeAfterExitAnimations({ parent, element, rest, destroy: (o) => destroy(o) });
  },
});
