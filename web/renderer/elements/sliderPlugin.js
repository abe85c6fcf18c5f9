// The `slider` element on PixiJS: bar, optional inactive bar and thumb
// pictures, a value set by clicks and drags. A drag listens on the whole page
// in the capture phase, so it follows the pointer outside the canvas and
// ends wherever the button is released. The slider keeps its own value
// between renders while the user drags it.

import { Container, Graphics, Rectangle, Sprite } from 'pixi.js';
import { createElementPlugin } from '../core/plugins.js';
import { deepEqual } from '../core/deepEqual.js';
import { applyAfterUpdateAnimations, startUpdateAnimations, removeAfterExitAnimations } from '../core/updateAnimations.js';
import { playInteractionSound, raise } from './interaction.js';
import { textureOf } from './spritePlugin.js';
import { barMaskRect, parseSlider, sliderPictures, sliderRatio, thumbPosition, thumbScale, valueAt } from './sliderMath.js';
import { childByLabel } from '../core/displayChildIndex.js';

const RUNTIME = Symbol('quillGraphics.slider');

const pointerIdOf = (event) => event?.pointerId ?? event?.nativeEvent?.pointerId ?? event?.data?.pointerId ?? null;

function sizeThumb(runtime) {
  const { thumb, element } = runtime;
  const scale = thumbScale({ width: thumb.texture.orig.width, height: thumb.texture.orig.height }, element);
  thumb.scale.set(scale);
}

function childOf(container, label, make, zIndex) {
  let child = container.getChildByLabel(label);
  if (!child) {
    child = make();
    child.label = label;
    child.zIndex = zIndex;
    container.addChild(child);
  }
  return child;
}

function draw(runtime) {
  const { container, element, bar, thumb } = runtime;
  if (container.destroyed) return;
  const { id } = element;
  const hovered = runtime.hovered && element.hover !== undefined;
  const pictures = sliderPictures(element, hovered);
  bar.texture = textureOf(pictures.barSrc);
  bar.width = element.width;
  bar.height = element.height;
  thumb.texture = textureOf(pictures.thumbSrc);
  sizeThumb(runtime);
  const ratio = sliderRatio(runtime.value, element);
  if (pictures.inactiveBarSrc !== undefined) {
    const inactive = childOf(container, `${id}-inactive-bar`, () => new Sprite(), 0);
    inactive.texture = textureOf(pictures.inactiveBarSrc);
    inactive.width = element.width;
    inactive.height = element.height;
    const mask = childOf(container, `${id}-bar-mask`, () => new Graphics(), 0);
    mask.clear();
    const rect = barMaskRect(ratio, element);
    if (rect) mask.rect(rect.x, rect.y, rect.width, rect.height).fill({ color: 0xffffff });
    bar.mask = mask;
  } else {
    bar.mask = null;
    container.getChildByLabel(`${id}-inactive-bar`)?.destroy();
    container.getChildByLabel(`${id}-bar-mask`)?.destroy();
  }
  const position = thumbPosition(ratio, element, { width: thumb.width, height: thumb.height });
  thumb.position.set(position.x, position.y);
  const cursor = hovered && typeof element.hover.cursor === 'string' ? element.hover.cursor : 'auto';
  for (const object of container.children) object.cursor = cursor;
  container.cursor = cursor;
}

function setValueAt(runtime, local) {
  const { element, thumb } = runtime;
  const value = valueAt(local, element, { width: thumb.width, height: thumb.height });
  if (value === runtime.value) return;
  runtime.value = value;
  draw(runtime);
  raise(runtime.eventHandler, 'change', element.id, element.change, { value });
}

function endDrag(runtime, event) {
  const id = pointerIdOf(event);
  if (id !== null && runtime.pointerId !== null && id !== runtime.pointerId) return;
  runtime.dragging = false;
  runtime.pointerId = null;
  runtime.removePageListeners?.();
  runtime.removePageListeners = null;
}

/** Capture-phase listeners on the page for one drag; null when the page cannot offer them. */
function pageListeners(runtime) {
  const { app, container } = runtime;
  const mapper = app?.renderer?.events;
  if (typeof document === 'undefined' || typeof document.addEventListener !== 'function' || typeof mapper?.mapPositionToPoint !== 'function') return null;
  const moveTo = (clientX, clientY) => {
    const point = { x: 0, y: 0 };
    mapper.mapPositionToPoint(point, clientX, clientY);
    setValueAt(runtime, container.toLocal(point));
  };
  const onMove = (event) => {
    if (!runtime.dragging || container.destroyed) return;
    const id = event.pointerId ?? null;
    if (id !== null && runtime.pointerId !== null && id !== runtime.pointerId) return;
    const touch = event.changedTouches?.[0] ?? event.touches?.[0];
    if (touch) moveTo(touch.clientX, touch.clientY);
    else moveTo(event.clientX, event.clientY);
  };
  const onUp = (event) => endDrag(runtime, event);
  const listeners = [];
  if (typeof window.PointerEvent === 'function') {
    listeners.push([document, 'pointermove', onMove], [window, 'pointerup', onUp], [window, 'pointercancel', onUp]);
  } else {
    listeners.push([document, 'mousemove', onMove], [window, 'mouseup', onUp]);
    if ('ontouchstart' in window) listeners.push([document, 'touchmove', onMove], [window, 'touchend', onUp], [window, 'touchcancel', onUp]);
  }
  for (const [target, name, fn] of listeners) target.addEventListener(name, fn, true);
  return () => { for (const [target, name, fn] of listeners) target.removeEventListener(name, fn, true); };
}

function bindListeners(runtime) {
  const { container } = runtime;
  if (runtime.listenersBound) return;
  runtime.listenersBound = true;
  container.on('pointerdown', (event) => {
    runtime.dragging = true;
    runtime.pointerId = pointerIdOf(event);
    runtime.removePageListeners?.();
    runtime.removePageListeners = pageListeners(runtime);
    setValueAt(runtime, container.toLocal(event.global));
  });
  container.on('globalpointermove', (event) => {
    if (runtime.dragging && !runtime.removePageListeners) setValueAt(runtime, container.toLocal(event.global));
  });
  container.on('pointerup', (event) => endDrag(runtime, event));
  container.on('pointerover', () => {
    runtime.hovered = true;
    draw(runtime);
    playInteractionSound(runtime.app, 'hover', runtime.element.hover);
  });
  const leave = () => {
    if (runtime.dragging) return;
    runtime.hovered = false;
    draw(runtime);
  };
  container.on('pointerout', leave);
  container.on('pointerupoutside', (event) => {
    endDrag(runtime, event);
    leave();
  });
}

function place(container, element) {
  container.position.set(element.x, element.y);
  container.alpha = element.alpha;
  container.hitArea = new Rectangle(0, 0, element.width, element.height);
}

const targetState = (element) => ({ x: element.x, y: element.y, alpha: element.alpha });

function destroy(container) {
  const runtime = container[RUNTIME];
  runtime?.removePageListeners?.();
  delete container[RUNTIME];
  container.destroy({ children: true });
}

export const sliderPlugin = createElementPlugin({
  type: 'slider',
  parse: parseSlider,
  add({ parent, element, zIndex, eventHandler, ...rest }) {
    const container = new Container();
    container.label = element.id;
    container.zIndex = zIndex;
    container.sortableChildren = true;
    container.eventMode = 'static';
    place(container, element);
    const bar = new Sprite();
    bar.label = `${element.id}-bar`;
    bar.zIndex = 1;
    const thumb = new Sprite();
    thumb.label = `${element.id}-thumb`;
    thumb.zIndex = 2;
    container.addChild(bar, thumb);
    const runtime = {
      app: rest.app, container, element, bar, thumb, eventHandler, value: element.initialValue ?? element.min,
      dragging: false, pointerId: null, listenersBound: false, hovered: false, removePageListeners: null,
    };
    container[RUNTIME] = runtime;
    bindListeners(runtime);
    draw(runtime);
    parent.addChild(container);
    startUpdateAnimations({ ...rest, element, displayObject: container, targetState: targetState(element) });
  },
  update({ parent, prevElement, nextElement, zIndex, eventHandler, ...rest }) {
    const container = childByLabel(parent, prevElement.id);
    const runtime = container?.[RUNTIME];
    if (!runtime) return;
    container.zIndex = zIndex;
    const changed = !deepEqual(prevElement, nextElement);
    let applied = false;
    const apply = () => {
      if (applied || container.destroyed || !changed) return;
      applied = true;
      place(container, nextElement);
      container.label = nextElement.id;
      for (const [object, suffix] of [[runtime.bar, 'bar'], [runtime.thumb, 'thumb']]) object.label = `${nextElement.id}-${suffix}`;
      const inactive = container.getChildByLabel(`${prevElement.id}-inactive-bar`);
      if (inactive) inactive.label = `${nextElement.id}-inactive-bar`;
      const mask = container.getChildByLabel(`${prevElement.id}-bar-mask`);
      if (mask) mask.label = `${nextElement.id}-bar-mask`;
      runtime.element = nextElement;
      runtime.eventHandler = eventHandler;
      sizeThumb(runtime);
      if (!runtime.dragging || prevElement.initialValue !== nextElement.initialValue) runtime.value = nextElement.initialValue;
      draw(runtime);
    };
    applyAfterUpdateAnimations({ ...rest, element: nextElement, displayObject: container, targetState: targetState(nextElement) }, apply);
  },
  delete({ parent, element, ...rest }) {
    removeAfterExitAnimations({ parent, element, rest, destroy: (o) => destroy(o) });
  },
});
