// The `container` element on PixiJS: a group of child elements (laid out by
// the parser), optionally a clipped scrolling viewport with a vertical
// scrollbar, and the one element that passes its hover and press states down
// to its whole subtree (`inheritToChildren`).
//
// Display tree: container "{id}" > [clip "{id}-clip", content "{id}-content"
// > children, scrollbar "{id}-scrollbar-vertical"] while a viewport exists,
// else container "{id}" > children. The scroll controller hangs on the
// container under "__quillGraphicsScrollController".

import { Container, Graphics, Rectangle, Sprite } from 'pixi.js';
import { createElementPlugin } from '../core/plugins.js';
import { changedKeys, deepEqual } from '../core/deepEqual.js';
import {
  MOVE_KEYS, askersOf, hasUniqueIds, isPrimaryButton, isSecondaryButton, pivotPlacement, renderElements, writeMoves,
} from '../core/renderElements.js';
import { startUpdateAnimations, removeAfterExitAnimations } from '../core/updateAnimations.js';
import { fail } from '../state/shape.js';
import { applyBlur, blurAnimated } from '../filters/applyBlur.js';
import { applyShaderFilters, progressAnimated } from '../filters/shaderFilters.js';
import { prepareFilterUpdate } from '../filters/filterUpdate.js';
import {
  buttonStep, captureOffsets, clampOffsets, contentSize, contentSizeOf, offsetForThumb, parseContainer, scrollbarLayout, setContentSize,
  viewportGeometry, wheelOffsets,
} from './containerLayout.js';
import {
  INHERITED_KEYS, TREE_FLAGS, installWheelScrolling, playInteractionSound, raise, teardownInteraction,
} from './interaction.js';
import { holdsStaleProgress } from './rectPlugin.js';
import { stopParticlesInSubtree } from './particlesPlugin.js';
import { textureOf } from './spritePlugin.js';
import { childByLabel } from '../core/displayChildIndex.js';

export const SCROLL_CONTROLLER = '__quillGraphicsScrollController';
const KINDS = ['hover', 'press', 'rightPress'];
const CONFIG_OF_KIND = { hover: 'hover', press: 'click', rightPress: 'rightClick' };

const hasDuplicateIds = (children, like) => !hasUniqueIds(children, like);
// the parsed element whose own fields (all but its children) the container shows
const APPLIED = Symbol('quillGraphics.containerApplied');
const controllerOf = (container) => container[SCROLL_CONTROLLER] ?? null;
/** Where the children live: the viewport's content holder, else the container. */
const holderOf = (container) => controllerOf(container)?.contentContainer ?? container;

function descendants(object, out = []) {
  for (const child of object.children ?? []) {
    out.push(child);
    descendants(child, out);
  }
  return out;
}

/** Sets the container's tree flag and tells every descendant's receiver. */
function broadcast(container, kind, active) {
  container[TREE_FLAGS[kind]] = active;
  for (const child of descendants(container)) child[INHERITED_KEYS[kind]]?.(container, active);
}

function isInside(object, target) {
  for (let node = target; node; node = node.parent) if (node === object) return true;
  return false;
}

// ---- scrollbar ------------------------------------------------------------

function buildScrollbar(container, element, controller) {
  const config = element.scrollbar?.vertical;
  if (!config) return null;
  const root = new Container();
  root.label = `${element.id}-scrollbar-vertical`;
  root.eventMode = 'static';
  root.cursor = 'pointer';
  const parts = {};
  const makePart = (name, partConfig, suffix) => {
    if (!partConfig) return;
    const sprite = new Sprite(textureOf(partConfig.src));
    sprite.label = `${element.id}-scrollbar-vertical-${suffix}`;
    sprite.eventMode = 'static';
    sprite.cursor = 'pointer';
    const state = { hovered: false, pressed: false };
    parts[name] = { sprite, config: partConfig, state };
    sprite.on('pointerover', () => { state.hovered = true; refresh(); });
    sprite.on('pointerout', () => { state.hovered = false; refresh(); });
    root.addChild(sprite);
  };
  makePart('track', config.track ?? {}, 'track');
  makePart('thumb', config.thumb ?? {}, 'thumb');
  makePart('startButton', config.startButton, 'start-button');
  makePart('endButton', config.endButton, 'end-button');
  let layout = null;
  let drag = null;

  function refresh() {
    if (root.destroyed) return;
    layout = scrollbarLayout(config, controller, element.scroll);
    root.visible = layout.visible;
    root.position.set(layout.root.x, layout.root.y);
    for (const [name, part] of Object.entries(parts)) {
      const { sprite, config: look, state } = part;
      const src = (state.pressed && look.pressSrc) || (state.hovered && look.hoverSrc) || look.src;
      const texture = textureOf(src);
      if (sprite.texture !== texture) sprite.texture = texture;
      const place = layout[name];
      sprite.position.set(place.x, place.y);
      sprite.width = place.width;
      sprite.height = place.height;
      sprite.visible = place.shown;
      sprite.eventMode = place.shown ? 'static' : 'none';
    }
  }
  const localY = (event) => root.toLocal(event.global).y;
  const release = () => {
    drag = null;
    for (const part of Object.values(parts)) part.state.pressed = false;
    refresh();
  };
  const press = (name, handler) => parts[name]?.sprite.on('pointerdown', (event) => {
    if (!isPrimaryButton(event)) return;
    parts[name].state.pressed = true;
    handler(event);
    refresh();
  });
  press('track', (event) => {
    const y = localY(event);
    const { scrollYOffset } = controller;
    if (y < layout.thumb.y) controller.setScrollOffsets({ y: scrollYOffset + controller.viewportHeight });
    else if (y > layout.thumb.y + layout.thumb.height) controller.setScrollOffsets({ y: scrollYOffset - controller.viewportHeight });
  });
  press('thumb', (event) => { drag = { grab: localY(event) - layout.thumb.y }; });
  press('startButton', () => controller.setScrollOffsets({ y: controller.scrollYOffset + buttonStep(config.startButton) }));
  press('endButton', () => controller.setScrollOffsets({ y: controller.scrollYOffset - buttonStep(config.endButton) }));
  parts.thumb?.sprite.on('globalpointermove', (event) => {
    if (!drag) return;
    controller.setScrollOffsets({ y: offsetForThumb(layout, controller, localY(event) - drag.grab) });
  });
  for (const target of [root, ...Object.values(parts).map((p) => p.sprite)]) {
    target.on('pointerup', release);
    target.on('pointerupoutside', release);
  }
  // no pointer event of the bar reaches the container or the stage
  const stop = (event) => event.stopPropagation();
  for (const name of ['pointerdown', 'pointerup', 'pointerupoutside', 'pointerover', 'pointerout', 'pointermove', 'rightdown', 'rightup', 'rightclick', 'rightupoutside', 'wheel']) {
    root.on(name, stop);
  }
  refresh();
  return { root, refresh };
}

// ---- viewport ---------------------------------------------------------------

function attachViewportWheel(container, controller) {
  if (!controller.element.scroll) return;
  container.eventMode = 'static';
  container.hitArea = new Rectangle(0, 0, controller.viewportWidth, controller.viewportHeight);
  container.on('wheel', controller.onWheel);
}

function buildViewport(container, element, captured) {
  const geometry = viewportGeometry(element, contentSize(element.children), captured);
  if (!geometry.hasHorizontalOverflow && !geometry.hasVerticalOverflow) return null;
  const content = new Container();
  content.label = `${element.id}-content`;
  const clip = new Graphics();
  clip.label = `${element.id}-clip`;
  clip.rect(0, 0, geometry.viewportWidth, geometry.viewportHeight).fill({ color: 0xffffff, alpha: 0 });
  for (const child of [...container.children]) content.addChild(child);
  content.sortableChildren = true;
  container.addChild(clip);
  container.addChild(content);
  content.mask = clip;
  const controller = {
    container, contentContainer: content, clip, element, ...geometry, verticalScrollbar: null,
    setScrollOffsets({ x = controller.scrollXOffset, y = controller.scrollYOffset } = {}) {
      const next = clampOffsets(controller, { x, y });
      controller.scrollXOffset = next.x;
      controller.scrollYOffset = next.y;
      if (!content.destroyed) content.position.set(next.x, next.y);
      controller.verticalScrollbar?.refresh();
    },
    onWheel(event) {
      event.preventDefault?.();
      const native = event.nativeEvent ?? event;
      controller.setScrollOffsets(wheelOffsets(controller, { x: controller.scrollXOffset, y: controller.scrollYOffset }, {
        deltaX: event.deltaX ?? native.deltaX, deltaY: event.deltaY ?? native.deltaY, shiftKey: native.shiftKey ?? event.shiftKey,
      }));
    },
  };
  content.position.set(controller.scrollXOffset, controller.scrollYOffset);
  container[SCROLL_CONTROLLER] = controller;
  const bar = buildScrollbar(container, element, controller);
  if (bar) {
    controller.verticalScrollbar = bar;
    container.addChild(bar.root);
  }
  attachViewportWheel(container, controller);
  return controller;
}

function removeViewport(container) {
  const controller = controllerOf(container);
  if (!controller) return;
  const { contentContainer: content, clip, verticalScrollbar } = controller;
  content.mask = null;
  for (const child of [...content.children]) {
    child.mask = null;
    container.addChild(child);
  }
  container.off('wheel', controller.onWheel);
  container.hitArea = null;
  verticalScrollbar?.root.destroy({ children: true });
  clip.destroy();
  content.destroy();
  delete container[SCROLL_CONTROLLER];
}

// ---- interactions -----------------------------------------------------------

function configure(container, element, eventHandler, app) {
  const wasActive = Object.fromEntries(KINDS.map((kind) => [kind, container[TREE_FLAGS[kind]] === true]));
  teardownInteraction(container);
  // descendants hold a state of this container only while it was on
  for (const kind of KINDS) if (wasActive[kind]) broadcast(container, kind, false);
  const controller = controllerOf(container);
  container.hitArea = null;
  if (controller) attachViewportWheel(container, controller);
  const { id, hover, click, rightClick, scrollUp, scrollDown } = element;
  if (hover || click || rightClick || scrollUp || scrollDown) {
    container.eventMode = 'static';
    if (!controller?.element.scroll) {
      const sized = Number.isFinite(element.width) && element.width > 0 && Number.isFinite(element.height) && element.height > 0;
      container.hitArea = sized ? new Rectangle(0, 0, element.width, element.height) : null;
    }
  }
  installWheelScrolling(container, element, eventHandler, app?.canvas);
  const onBar = (event) => Boolean(controller?.verticalScrollbar) && isInside(controller.verticalScrollbar.root, event.target);
  const inherits = (config) => config?.inheritToChildren === true;
  let hovering = false;
  if (hover) {
    container.on('pointerover', () => {
      if (hovering) return;
      hovering = true;
      raise(eventHandler, 'hover', id, hover);
      if (hover.cursor !== undefined) container.cursor = hover.cursor;
      playInteractionSound(app, 'hover', hover);
      if (inherits(hover)) broadcast(container, 'hover', true);
    });
    container.on('pointerout', (event) => {
      if (!hovering) return;
      const boundary = app?.renderer?.events?.rootBoundary;
      const under = boundary?.hitTest?.(event.global.x, event.global.y);
      if (under && isInside(container, under)) return;
      const local = container.toLocal(event.global);
      if (container.hitArea?.contains(local.x, local.y)) return;
      hovering = false;
      container.cursor = 'auto';
      if (inherits(hover)) broadcast(container, 'hover', false);
    });
  }
  if (click) {
    container.on('pointerdown', (event) => {
      if (!isPrimaryButton(event) || onBar(event)) return;
      if (inherits(click)) broadcast(container, 'press', true);
    });
    container.on('pointerup', (event) => {
      if (!isPrimaryButton(event) || onBar(event)) return;
      if (inherits(click)) broadcast(container, 'press', false);
      raise(eventHandler, 'click', id, click);
      playInteractionSound(app, 'click', click);
    });
    container.on('pointerupoutside', () => { if (inherits(click)) broadcast(container, 'press', false); });
  }
  if (rightClick) {
    const off = () => { if (inherits(rightClick)) broadcast(container, 'rightPress', false); };
    container.on('rightdown', (event) => {
      if (onBar(event)) return;
      if (inherits(rightClick)) broadcast(container, 'rightPress', true);
    });
    container.on('rightup', off);
    container.on('rightupoutside', off);
    container.on('pointerup', (event) => { if (isSecondaryButton(event)) off(); });
    container.on('pointerupoutside', (event) => { if (isSecondaryButton(event)) off(); });
    container.on('rightclick', (event) => {
      if (onBar(event)) return;
      off();
      raise(eventHandler, 'rightClick', id, rightClick);
      playInteractionSound(app, 'rightClick', rightClick);
    });
  }
  for (const kind of KINDS) if (wasActive[kind] && inherits(element[CONFIG_OF_KIND[kind]])) broadcast(container, kind, true);
}

/** States active on the container reach children added since. */
function rebroadcast(container) {
  for (const kind of KINDS) if (container[TREE_FLAGS[kind]] === true) broadcast(container, kind, true);
}

// ---- children -------------------------------------------------------------

function addChildrenDirectly(holder, children, shared) {
  for (const [zIndex, child] of children.entries()) {
    const plugin = shared.elementPlugins.find((p) => p.type === child.type);
    if (!plugin) fail(`No plugin found for child element type: ${child.type}`, 'no_element_plugin');
    plugin.add({ ...shared, parent: holder, element: child, zIndex, animations: new Map() });
  }
}

function drawChildren(holder, prevChildren, nextChildren, shared) {
  if (hasDuplicateIds(prevChildren) || hasDuplicateIds(nextChildren, prevChildren)) {
    // ids do not tell duplicates apart, so they are drawn afresh, in order
    for (const child of [...holder.children]) {
      if (!prevChildren.some((c) => c.id === child.label)) continue;
      teardownSubtree(child, shared.app);
      child.destroy({ children: true });
    }
    addChildrenDirectly(holder, nextChildren, shared);
    return;
  }
  renderElements({ ...shared, parent: holder, prevComputedTree: prevChildren, nextComputedTree: nextChildren });
}

// Nested particle emitters hang on the ticker; they stop before their subtree goes.
function teardownSubtree(object, app) {
  for (const node of [object, ...descendants(object)]) if (node.eventMode !== undefined) teardownInteraction(node);
  stopParticlesInSubtree(object, app);
}

function place(container, element) {
  container.alpha = element.alpha;
  container.scale.set(1, 1);
  const { pivot, position, rotation } = pivotPlacement(element, container.scale);
  container.pivot.set(pivot.x, pivot.y);
  container.position.set(position.x, position.y);
  container.rotation = rotation;
}

function targetState(element, entries) {
  const { position } = pivotPlacement(element);
  return { x: position.x, y: position.y, alpha: element.alpha, rotation: element.rotation, ...entries };
}

/** Whether an update of a descendant is asked for although nothing of it changed. */
function childWantsUpdate(holder, prevChildren, nextChildren, shared) {
  if (prevChildren === nextChildren) {
    // the same list: only the children that may ask are asked
    const probe = { ...shared, parent: holder, prevElement: null, nextElement: null };
    return askersOf(prevChildren, shared.elementPlugins).some((i) => {
      const child = prevChildren[i];
      probe.prevElement = child;
      probe.nextElement = child;
      return shared.elementPlugins.find((p) => p.type === child.type)?.shouldUpdateUnchanged?.(probe) === true;
    });
  }
  const aligned = prevChildren.length === nextChildren.length;
  let byId = null;
  let probe = null;
  let lastType;
  let plugin;
  for (let i = 0; i < nextChildren.length; i += 1) {
    const next = nextChildren[i];
    let prev = aligned && prevChildren[i].id === next.id ? prevChildren[i] : undefined;
    if (prev === undefined) {
      byId ??= new Map(prevChildren.map((c) => [c.id, c]));
      prev = byId.get(next.id);
      if (prev === undefined) continue;
    }
    if (next.type !== lastType) {
      lastType = next.type;
      plugin = shared.elementPlugins.find((p) => p.type === next.type);
    }
    if (!plugin?.shouldUpdateUnchanged) continue;
    // one argument record for every child's question
    probe ??= { ...shared, parent: holder, prevElement: null, nextElement: null };
    probe.prevElement = prev;
    probe.nextElement = next;
    if (plugin.shouldUpdateUnchanged(probe) === true) return true;
  }
  return false;
}

function destroyContainer(container, app) {
  teardownSubtree(container, app);
  removeViewport(container);
  container.removeFromParent();
  container.destroy({ children: true });
}

const subtreeIds = (element, out = []) => {
  for (const child of element.children ?? []) {
    out.push(child.id);
    subtreeIds(child, out);
  }
  return out;
};

const QUIET = ['hover', 'click', 'rightClick', 'scrollUp', 'scrollDown', 'filters', 'blur', 'anchorToBottom'];
// what a container's size and its children's places depend on besides the children
const LAID_OUT = ['scaleX', 'scaleY', 'anchorX', 'anchorY'];
const derivedSize = (value) => value === undefined || value === 0;

export const containerPlugin = createElementPlugin({
  type: 'container',
  parse: parseContainer,
  // a patched frame (`core/patchFrame.js`) moves a plain group, or its children in place:
  // no pointer input, filters or viewport; children placed as given, unscaled
  patch: {
    keys: MOVE_KEYS,
    children: true,
    accepts(container, element, input) {
      if (container[APPLIED] !== element || controllerOf(container) !== null || element.scroll || element.direction !== 'absolute') return false;
      for (let k = 0; k < QUIET.length; k += 1) if (element[QUIET[k]] !== undefined) return false;
      for (let k = 0; k < LAID_OUT.length; k += 1) if (Object.hasOwn(input, LAID_OUT[k])) return false;
      return true;
    },
    write: writeMoves,
    followsContent: (input, key) => derivedSize(Object.hasOwn(input, key) ? input[key] : undefined),
    contentSize: contentSizeOf,
    setContentSize,
  },
  // only with filters of its own or a child that may ask
  mayUpdateUnchanged: (element, elementPlugins) => (element.filters?.length ?? 0) > 0 || askersOf(element.children ?? [], elementPlugins).length > 0,
  shouldUpdateUnchanged(args) {
    if (holdsStaleProgress(args)) return true;
    // a child that asks to be updated (an unfinished typewriter) is reached through its container
    const container = childByLabel(args.parent, args.prevElement.id);
    return Boolean(container) && childWantsUpdate(holderOf(container), args.prevElement.children, args.nextElement.children, args);
  },
  add({ parent, element, zIndex, eventHandler, ...rest }) {
    const container = new Container();
    container.label = element.id;
    container.zIndex = zIndex;
    container.sortableChildren = true;
    place(container, element);
    const entries = applyBlur(container, element.blur, blurAnimated(rest.animations, element.id));
    Object.assign(entries, applyShaderFilters(container, element.filters, { width: element.width, height: element.height, forced: progressAnimated(rest.animations, element.id) }));
    parent.addChild(container);
    const shared = { ...rest, eventHandler };
    if (hasDuplicateIds(element.children)) addChildrenDirectly(container, element.children, shared);
    else renderElements({ ...shared, parent: container, prevComputedTree: [], nextComputedTree: element.children });
    if (element.scroll || element.anchorToBottom) buildViewport(container, element, null);
    configure(container, element, eventHandler, rest.app);
    container[APPLIED] = element;
    startUpdateAnimations({ ...rest, element, displayObject: container, targetState: targetState(element, entries) });
  },
  update({ parent, prevElement, nextElement, zIndex, eventHandler, changedKeys: known, ...rest }) {
    const container = childByLabel(parent, prevElement.id);
    if (!container) return;
    container.zIndex = zIndex;
    const differing = known ?? changedKeys(prevElement, nextElement);
    const changed = differing.length > 0;
    const childrenChanged = differing.includes('children');
    const { entries, progressForced } = prepareFilterUpdate(container, prevElement, nextElement, rest.animations);
    const shared = { ...rest, eventHandler };
    let applied = false;
    const apply = () => {
      if (applied || container.destroyed) return;
      applied = true;
      // own fields are applied when they differ, or when the container may not show the last ones
      // (an animation that ended early never ran its apply)
      const ownChanged = changed && (differing.length > (childrenChanged ? 1 : 0) || container[APPLIED] !== prevElement);
      if (ownChanged) {
        container.label = nextElement.id;
        place(container, nextElement);
        applyBlur(container, nextElement.blur, false);
        applyShaderFilters(container, nextElement.filters, { width: nextElement.width, height: nextElement.height, forced: progressForced });
      }
      // the viewport is rebuilt around the new children, so that its content size is theirs
      const captured = nextElement.scroll || nextElement.anchorToBottom ? captureOffsets(controllerOf(container)) : null;
      const rebuild = changed && (controllerOf(container) || nextElement.scroll || nextElement.anchorToBottom);
      if (rebuild) removeViewport(container);
      const animatedBelow = shared.animations?.size !== 0 && subtreeIds(nextElement).some((id) => (shared.animations?.get?.(id) ?? []).length > 0);
      if (childrenChanged || animatedBelow || childWantsUpdate(holderOf(container), prevElement.children, nextElement.children, shared)) {
        drawChildren(holderOf(container), prevElement.children, nextElement.children, shared);
      }
      if (rebuild && (nextElement.scroll || nextElement.anchorToBottom)) buildViewport(container, nextElement, captured);
      if (ownChanged || rebuild) configure(container, nextElement, eventHandler, rest.app);
      if (changed || container[APPLIED] === prevElement) container[APPLIED] = nextElement;
      rebroadcast(container);
    };
    const started = startUpdateAnimations({
      ...rest, element: nextElement, displayObject: container, targetState: targetState(nextElement, entries),
      onComplete: rest.renderContext?.suppressAnimations ? undefined : apply,
    });
    if (started === 'none' || started === 'deferred' || started === 'held') apply();
  },
  delete({ parent, element, ...rest }) {
    removeAfterExitAnimations({ parent, element, rest, destroy: (o) => destroyContainer(o, rest.app) });
  },
});
