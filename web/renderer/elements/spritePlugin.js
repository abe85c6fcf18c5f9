// The `sprite` element on PixiJS: a loaded image that can show other images
// while hovered, pressed or right-pressed (inherited states included).

import { Assets, Sprite, Texture } from 'pixi.js';
import { createElementPlugin } from '../core/plugins.js';
import { changedKeys } from '../core/deepEqual.js';
import { MOVE_KEYS, isPrimaryButton, isSecondaryButton, pivotPlacement, writeMoves } from '../core/renderElements.js';
import { startUpdateAnimations, removeAfterExitAnimations, updateAnimationsOf } from '../core/updateAnimations.js';
import { roundHalfUp } from '../state/round.js';
import { parseSprite, spriteLook } from './leafParsers.js';
import { installStateReceivers, installWheelScrolling, playInteractionSound, raise, teardownInteraction } from './interaction.js';
import { applyBlur, blurAnimated } from '../filters/applyBlur.js';
import { applyShaderFilters, progressAnimated, resetShaderProgress } from '../filters/shaderFilters.js';
import { prepareFilterUpdate } from '../filters/filterUpdate.js';
import { holdsStaleProgress, mayHoldStaleProgress } from './rectPlugin.js';
import { childByLabel } from '../core/displayChildIndex.js';

/** The texture registered under a key, or an empty one. */
export function textureOf(key) {
  return key && Assets.cache.has(key) ? Assets.cache.get(key) : Texture.EMPTY;
}

function place(sprite, element) {
  sprite.width = roundHalfUp(element.width);
  sprite.height = roundHalfUp(element.height);
  sprite.alpha = element.alpha;
  const { pivot, position, rotation } = pivotPlacement(element, sprite.scale);
  sprite.pivot.set(pivot.x, pivot.y);
  sprite.position.set(position.x, position.y);
  sprite.rotation = rotation;
}

const WIRING = Symbol('quillGraphics.spriteWiring');
const interactive = (element) => Boolean(element.hover || element.click || element.rightClick || element.scrollUp || element.scrollDown);

function configure(sprite, element, eventHandler, app) {
  const wiring = sprite[WIRING];
  // a sprite without interactions has no listeners or pointer state to renew:
  // its look only has to follow the current element
  if (wiring && !wiring.interactive && !interactive(element)) {
    wiring.element = element;
    return;
  }
  teardownInteraction(sprite);
  const current = { element, interactive: interactive(element) };
  Object.defineProperty(sprite, WIRING, { value: current, configurable: true, writable: true });
  // without interactions its look is its own picture whatever a parent's
  // pointer states: nothing to listen to, and nothing kept per sprite (in a
  // scene of thousands, what each one holds slows every frame's pass over them)
  if (!current.interactive) return;
  installWheelScrolling(sprite, element, eventHandler, app?.canvas);
  const { id, hover, click, rightClick } = element;
  const direct = { hover: false, press: false, rightPress: false };
  let inherited = () => false;
  const look = () => {
    if (sprite.destroyed) return;
    const { element } = current;
    const key = spriteLook(element, {
      hovered: direct.hover || inherited('hover'),
      pressed: direct.press || inherited('press'),
      rightPressed: direct.rightPress || inherited('rightPress'),
    });
    const texture = textureOf(key);
    if (sprite.texture !== texture) {
      sprite.texture = texture;
      sprite.width = roundHalfUp(element.width);
      sprite.height = roundHalfUp(element.height);
    }
  };
  inherited = installStateReceivers(sprite, look);
  if (!hover && !click && !rightClick) return;
  sprite.eventMode = 'static';
  if (hover) {
    sprite.on('pointerover', () => {
      direct.hover = true;
      sprite.cursor = hover.cursor ?? 'pointer';
      raise(eventHandler, 'hover', id, hover);
      playInteractionSound(app, 'hover', hover);
      look();
    });
    sprite.on('pointerout', () => {
      direct.hover = false;
      sprite.cursor = 'auto';
      look();
    });
  }
  if (click) {
    sprite.on('pointerdown', (event) => { if (isPrimaryButton(event)) { direct.press = true; look(); } });
    sprite.on('pointerup', (event) => {
      if (!isPrimaryButton(event)) return;
      direct.press = false;
      look();
      raise(eventHandler, 'click', id, click);
      playInteractionSound(app, 'click', click);
    });
    sprite.on('pointerupoutside', () => { direct.press = false; look(); });
  }
  if (rightClick) {
    sprite.on('rightdown', () => { direct.rightPress = true; look(); });
    sprite.on('rightup', () => { direct.rightPress = false; look(); });
    sprite.on('rightclick', (event) => {
      if (!isSecondaryButton(event) && event?.button !== undefined) return;
      direct.rightPress = false;
      look();
      raise(eventHandler, 'rightClick', id, rightClick);
      playInteractionSound(app, 'rightClick', rightClick);
    });
    sprite.on('rightupoutside', () => { direct.rightPress = false; look(); });
  }
}

const targetState = (element, blurEntries = {}) => {
  const { position } = pivotPlacement(element);
  return {
    x: position.x, y: position.y, rotation: element.rotation, width: roundHalfUp(element.width),
    height: roundHalfUp(element.height), alpha: element.alpha, ...blurEntries,
  };
};

/** An update's arguments without the ones the update itself takes. */
const restOf = ({ parent, prevElement, nextElement, zIndex, eventHandler, changedKeys: known, ...rest }) => rest;

// the parsed element the sprite shows in full (placement, picture, filters, wiring)
const APPLIED = Symbol('quillGraphics.spriteApplied');
// what a quiet sprite may change without being applied afresh
const PLACEMENT = new Set(['x', 'y', 'width', 'height', 'originX', 'originY', 'alpha', 'rotation', 'src', 'blur', 'filters']);

/**
 * Writes only what differs between the element the sprite shows and the next
 * one; false (nothing written) when that is not enough: the sprite may not show
 * `prev` in full, takes pointer input, or a field beyond its placement,
 * picture and filters differs.
 */
function applyDifference(sprite, prev, next, keys, progressForced) {
  const wiring = sprite[WIRING];
  if (sprite[APPLIED] !== prev || sprite.destroyed || !wiring || wiring.interactive || interactive(next)) return false;
  if (!keys.every((key) => PLACEMENT.has(key))) return false;
  const has = (key) => keys.includes(key);
  // a picture that was not loaded yet is looked up again
  const picture = has('src') || sprite.texture === Texture.EMPTY;
  const sized = has('width') || has('height') || picture;
  if (picture) sprite.texture = textureOf(next.src);
  if (sized) {
    sprite.width = roundHalfUp(next.width);
    sprite.height = roundHalfUp(next.height);
  }
  if (has('alpha')) sprite.alpha = next.alpha;
  const origin = sized || has('originX') || has('originY');
  if (origin || has('x') || has('y') || has('rotation')) {
    const { pivot, position, rotation } = pivotPlacement(next, sprite.scale);
    if (origin) sprite.pivot.set(pivot.x, pivot.y);
    if (origin || has('x') || has('y')) sprite.position.set(position.x, position.y);
    if (has('rotation')) sprite.rotation = rotation;
  }
  if (has('blur')) applyBlur(sprite, next.blur, false);
  if (has('filters') || (next.filters !== undefined && sized)) {
    applyShaderFilters(sprite, next.filters, { width: next.width, height: next.height, forced: progressForced });
  }
  wiring.element = next;
  sprite[APPLIED] = next;
  return true;
}

/** Brings a sprite to a changed element (not while it is destroyed). */
function applySprite(sprite, element, eventHandler, app, progressForced) {
  if (sprite.destroyed) return;
  sprite[APPLIED] = element;
  sprite.label = element.id;
  sprite.texture = textureOf(element.src);
  place(sprite, element);
  applyBlur(sprite, element.blur, false);
  applyShaderFilters(sprite, element.filters, { width: element.width, height: element.height, forced: progressForced });
  configure(sprite, element, eventHandler, app);
}

function destroy(sprite) {
  teardownInteraction(sprite);
  sprite.destroy();
}

export const spritePlugin = createElementPlugin({
  type: 'sprite',
  parse: parseSprite,
  // a quiet sprite that shows its element in full, and whose picture is loaded, only moves
  patch: {
    keys: MOVE_KEYS,
    accepts(sprite, element) {
      const wiring = sprite[WIRING];
      return sprite[APPLIED] === element && wiring !== undefined && !wiring.interactive && element.filters === undefined && sprite.texture !== Texture.EMPTY;
    },
    write: writeMoves,
  },
  shouldUpdateUnchanged: holdsStaleProgress,
  mayUpdateUnchanged: mayHoldStaleProgress,
  add({ parent, element, zIndex, eventHandler, ...rest }) {
    const sprite = new Sprite(textureOf(element.src));
    sprite.label = element.id;
    sprite.zIndex = zIndex;
    place(sprite, element);
    const blurEntries = applyBlur(sprite, element.blur, blurAnimated(rest.animations, element.id));
    Object.assign(blurEntries, applyShaderFilters(sprite, element.filters, { width: element.width, height: element.height, forced: progressAnimated(rest.animations, element.id) }));
    configure(sprite, element, eventHandler, rest.app);
    sprite[APPLIED] = element;
    parent.addChild(sprite);
    startUpdateAnimations({ ...rest, element, displayObject: sprite, targetState: targetState(element, blurEntries) });
  },
  update(args) {
    const { parent, prevElement, nextElement, zIndex, eventHandler } = args;
    const sprite = childByLabel(parent, prevElement.id);
    if (!sprite) return;
    sprite.zIndex = zIndex;
    const keys = args.changedKeys ?? changedKeys(prevElement, nextElement);
    const changed = keys.length > 0;
    if (args.animations instanceof Map && args.animations.size === 0) {
      // the usual frame: nothing animates, so no filter is forced and no animation waits
      resetShaderProgress(sprite);
      if (changed && !applyDifference(sprite, prevElement, nextElement, keys, false)) applySprite(sprite, nextElement, eventHandler, args.app, false);
      return;
    }
    const { entries: blurEntries, progressForced } = prepareFilterUpdate(sprite, prevElement, nextElement, args.animations);
    // most updates have no animations: no target state or completion hook to build for them
    if (updateAnimationsOf(args.animations, nextElement.id).length === 0) {
      if (changed && !applyDifference(sprite, prevElement, nextElement, keys, progressForced)) {
        applySprite(sprite, nextElement, eventHandler, args.app, progressForced);
      }
      return;
    }
    const rest = restOf(args);
    let applied = false;
    const apply = () => {
      if (applied || !changed) return;
      applied = true;
      applySprite(sprite, nextElement, eventHandler, rest.app, progressForced);
    };
    const started = startUpdateAnimations({
      ...rest, element: nextElement, displayObject: sprite, targetState: targetState(nextElement, blurEntries),
      onComplete: rest.renderContext?.suppressAnimations ? undefined : apply,
    });
    if (started !== 'none' && started !== 'held' && prevElement.src !== nextElement.src) {
      // a new picture shows at once, even while the element animates
      sprite.texture = textureOf(nextElement.src);
      sprite.width = roundHalfUp(nextElement.width);
      sprite.height = roundHalfUp(nextElement.height);
      configure(sprite, nextElement, eventHandler, rest.app);
    }
    if (started === 'none' || started === 'deferred') apply();
  },
  delete({ parent, element, ...rest }) {
    removeAfterExitAnimations({ parent, element, rest, destroy: (o) => destroy(o) });
  },
});
