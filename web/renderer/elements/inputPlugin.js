// The `input` element on PixiJS: a text field drawn on the canvas
// (background, text lines, placeholder, selection, blinking caret) whose
// editing is done by an invisible page field of the input DOM bridge. The
// bridge reports value, selection, focus and composition; the element adopts
// them, redraws and raises its events.

import { CanvasTextMetrics, Container, Graphics, Text, TextStyle } from 'pixi.js';
import { createElementPlugin } from '../core/plugins.js';
import { deepEqual } from '../core/deepEqual.js';
import { applyAfterUpdateAnimations, startUpdateAnimations, removeAfterExitAnimations } from '../core/updateAnimations.js';
import { fail } from '../state/shape.js';
import { raise } from './interaction.js';
import {
  alignOffset, caretIndexAt, contentBox, horizontalScroll, lineOfIndex, parseInput, selectionSpans, splitLines, verticalScroll,
} from './inputLayout.js';
import { childByLabel } from '../core/displayChildIndex.js';

const RUNTIME = Symbol('quillGraphics.input');
const BLINK_MS = 530;
const COLOURS = Object.freeze({
  background: '#FFFFFF', border: '#2E2E2E', focus: '#4A89FF', selection: '#4A89FF', caret: '#111111', placeholder: '#7A7A7A',
});
const BRIDGE_MESSAGE = 'Input plugin requires app.inputDomBridge to be initialized';

function bridgeOf(app, methods) {
  const bridge = app?.inputDomBridge;
  if (!bridge || methods.some((m) => typeof bridge[m] !== 'function')) fail(BRIDGE_MESSAGE, 'input_bridge_missing');
  return bridge;
}

function stylesOf(element, contentWidth) {
  const base = { ...element.textStyle, align: 'left', wordWrap: false, wordWrapWidth: contentWidth, whiteSpace: 'pre' };
  return { text: new TextStyle(base), placeholder: new TextStyle({ ...base, fill: COLOURS.placeholder }) };
}

/**
 * Global bounds of a mask. PixiJS marks a display object that serves as a
 * mask as not measurable, so its own `getBounds` comes back empty; PixiJS
 * measures it the same way when it adds mask bounds.
 */
function maskBounds(mask) {
  const measurable = mask.measurable;
  mask.measurable = true;
  try {
    return mask.getBounds();
  } finally {
    mask.measurable = measurable;
  }
}

/** The part of the element the page field must cover: its bounds cut by ancestor masks and the screen. */
export function inputGeometry(container, element, app) {
  if (container.destroyed) return null;
  let bounds;
  try {
    const b = container.getBounds();
    bounds = { x: b.x, y: b.y, width: b.width, height: b.height };
  } catch {
    bounds = null;
  }
  if (!bounds || !(bounds.width > 0) || !(bounds.height > 0)) {
    const p = container.toGlobal({ x: 0, y: 0 });
    bounds = { x: p.x, y: p.y, width: element.width, height: element.height };
  }
  if (!(bounds.width > 0) || !(bounds.height > 0)) return null;
  let visible = true;
  let left = bounds.x;
  let top = bounds.y;
  let right = bounds.x + bounds.width;
  let bottom = bounds.y + bounds.height;
  const cut = (r) => {
    left = Math.max(left, r.x);
    top = Math.max(top, r.y);
    right = Math.min(right, r.x + r.width);
    bottom = Math.min(bottom, r.y + r.height);
  };
  for (let node = container.parent; node; node = node.parent) {
    if (node.visible === false || node.renderable === false) visible = false;
    if (node.mask && typeof node.mask.getBounds === 'function') cut(maskBounds(node.mask));
  }
  if (container.visible === false || container.renderable === false) visible = false;
  const screen = app?.renderer?.screen;
  if (screen) cut({ x: 0, y: 0, width: screen.width, height: screen.height });
  const geometry = { ...bounds, visible, clipInsets: { top: 0, right: 0, bottom: 0, left: 0 } };
  if (right <= left || bottom <= top) {
    geometry.visible = false;
    geometry.clipInsets = { top: bounds.height, right: 0, bottom: 0, left: 0 };
    return geometry;
  }
  geometry.clipInsets = {
    top: top - bounds.y, right: bounds.x + bounds.width - right, bottom: bounds.y + bounds.height - bottom, left: left - bounds.x,
  };
  return geometry;
}

function draw(runtime) {
  const { element, parts } = runtime;
  if (runtime.container.destroyed) return;
  const box = contentBox(element);
  const styles = stylesOf(element, box.width);
  const measure = (text) => CanvasTextMetrics.measureText(text, styles.text).width;
  const lineHeight = element.textStyle.lineHeight;
  const lines = splitLines(runtime.value, element.multiline).map((line) => ({ ...line, width: measure(line.text) }));
  const textHeight = CanvasTextMetrics.measureText(lines[0].text || ' ', styles.text).height;
  const totalHeight = lines.length * lineHeight;

  while (runtime.textObjects.length < lines.length) {
    const text = new Text({ text: '', style: styles.text });
    parts.text.addChild(text);
    runtime.textObjects.push(text);
  }
  while (runtime.textObjects.length > lines.length) runtime.textObjects.pop().destroy();
  lines.forEach((line, n) => {
    const text = runtime.textObjects[n];
    text.label = `${element.id}-text-line-${n}`;
    text.style = styles.text;
    text.text = line.text;
  });
  parts.placeholder.style = styles.placeholder;
  parts.placeholder.text = element.placeholder;

  const active = runtime.focused;
  const caret = lineOfIndex(lines, runtime.selectionEnd);
  const caretLine = lines[caret.line];
  const caretX = measure(caretLine.text.slice(0, caret.column));
  runtime.scrollOffsetX = horizontalScroll({ caretX, lineWidth: caretLine.width, contentWidth: box.width, scroll: runtime.scrollOffsetX, active });
  runtime.scrollOffsetY = element.multiline
    ? verticalScroll({ caretLine: caret.line, lineHeight, totalHeight, contentHeight: box.height, scroll: runtime.scrollOffsetY, active })
    : 0;

  const align = element.textStyle.align;
  let lineXs;
  let lineYs;
  if (element.multiline) {
    parts.text.position.set(box.x - runtime.scrollOffsetX, box.y - runtime.scrollOffsetY);
    lines.forEach((line, n) => runtime.textObjects[n].position.set(alignOffset(line.width, box.width, align), n * lineHeight));
    lineXs = lines.map((line) => parts.text.x + alignOffset(line.width, box.width, align));
    lineYs = lines.map((_, n) => parts.text.y + n * lineHeight);
  } else {
    const x = box.x + (lines[0].width > box.width ? -runtime.scrollOffsetX : alignOffset(lines[0].width, box.width, align));
    parts.text.position.set(x, box.y + Math.max(0, (box.height - textHeight) / 2));
    runtime.textObjects[0].position.set(0, 0);
    lineXs = [x];
    lineYs = [parts.text.y];
  }
  runtime.layout = { lines, multiline: element.multiline, textX: lineXs[0], lineXs, top: box.y, scrollY: runtime.scrollOffsetY, lineHeight, measure };

  const placeholderWidth = measure(element.placeholder);
  const placeholderHeight = CanvasTextMetrics.measureText(element.placeholder || ' ', styles.placeholder).height;
  parts.placeholder.position.set(
    box.x + (placeholderWidth <= box.width ? alignOffset(placeholderWidth, box.width, align) : 0),
    element.multiline ? box.y : box.y + Math.max(0, (box.height - placeholderHeight) / 2),
  );
  parts.placeholder.visible = runtime.value === '' && !runtime.composing;

  const { background, clip, selection, caret: caretMark } = parts;
  background.clear();
  background.rect(0, 0, element.width, element.height).fill({ color: COLOURS.background, alpha: 1 })
    .stroke({ width: 1, color: COLOURS.border, alpha: 1, alignment: 1 });
  if (active && !element.disabled) background.rect(0, 0, element.width, element.height).stroke({ width: 2, color: COLOURS.focus, alpha: 1, alignment: 1 });
  clip.clear();
  clip.rect(box.x, box.y, box.width, box.height).fill({ color: 0xffffff });

  const markHeight = element.multiline ? lineHeight : Math.max(lineHeight, textHeight);
  selection.clear();
  if (active && !element.disabled && runtime.selectionStart !== runtime.selectionEnd) {
    for (const span of selectionSpans(lines, runtime.selectionStart, runtime.selectionEnd, measure)) {
      selection.rect(lineXs[span.line] + span.x, lineYs[span.line], span.width, markHeight);
    }
    selection.fill({ color: COLOURS.selection, alpha: 0.3 });
  }
  caretMark.clear();
  if (active && !element.disabled && runtime.selectionStart === runtime.selectionEnd && runtime.blinkVisible) {
    caretMark.rect(lineXs[caret.line] + caretX, lineYs[caret.line], 2, markHeight).fill({ color: COLOURS.caret, alpha: 1 });
  }
}

const eventFields = (runtime) => ({
  value: runtime.value, selectionStart: runtime.selectionStart, selectionEnd: runtime.selectionEnd, composing: runtime.composing,
});
const emit = (runtime, name, key) => raise(runtime.eventHandler, name, runtime.element.id, runtime.element[key], eventFields(runtime));

function adoptSelection(runtime, snapshot) {
  runtime.selectionStart = snapshot.selectionStart;
  runtime.selectionEnd = snapshot.selectionEnd;
}
const anchorAtCaret = (runtime) => {
  if (runtime.selectionStart === runtime.selectionEnd) runtime.selectionAnchor = runtime.selectionEnd;
};

function callbacksOf(runtime) {
  return {
    onValueChange(s) {
      runtime.value = s.value;
      adoptSelection(runtime, s);
      runtime.lastExternalValue = s.value;
      draw(runtime);
      emit(runtime, 'change', 'change');
    },
    onFocus(s) {
      const wasNative = runtime.nativeFocused;
      runtime.focused = true;
      runtime.nativeFocused = true;
      adoptSelection(runtime, s);
      anchorAtCaret(runtime);
      runtime.blinkVisible = true;
      runtime.blinkTick = 0;
      draw(runtime);
      if (!wasNative) emit(runtime, 'focus', 'focusEvent');
    },
    onBlur(s) {
      runtime.focused = false;
      runtime.nativeFocused = false;
      adoptSelection(runtime, s);
      runtime.blinkVisible = false;
      runtime.composing = false;
      draw(runtime);
      emit(runtime, 'blur', 'blurEvent');
    },
    onSelectionChange(s) {
      runtime.focused = s.focused;
      adoptSelection(runtime, s);
      anchorAtCaret(runtime);
      draw(runtime);
      emit(runtime, 'selectionChange', 'selectionChange');
    },
    onSubmit() {
      emit(runtime, 'submit', 'submit');
    },
    onCompositionStart() {
      runtime.composing = true;
      draw(runtime);
      emit(runtime, 'compositionStart', 'compositionStart');
    },
    onCompositionUpdate(s) {
      runtime.composing = true;
      adoptSelection(runtime, s);
      draw(runtime);
      emit(runtime, 'compositionUpdate', 'compositionUpdate');
    },
    onCompositionEnd(s) {
      runtime.composing = false;
      runtime.value = s.value;
      adoptSelection(runtime, s);
      draw(runtime);
      emit(runtime, 'compositionEnd', 'compositionEnd');
    },
  };
}

function bridgeOptions(runtime, element) {
  return {
    ...element, value: runtime.value, callbacks: runtime.callbacks,
    getGeometry: () => inputGeometry(runtime.container, runtime.element, runtime.app),
  };
}

const shiftHeld = (event) => Boolean(event?.shiftKey ?? event?.nativeEvent?.shiftKey);

function bindPointer(runtime) {
  const { container } = runtime;
  const bridge = () => runtime.app.inputDomBridge;
  const indexAt = (event) => caretIndexAt(container.toLocal(event.global), runtime.layout, runtime.layout.measure);
  const range = (a, b) => [Math.min(a, b), Math.max(a, b)];
  container.on('pointerdown', (event) => {
    if (runtime.element.disabled) return;
    const index = indexAt(event);
    let start = index;
    let end = index;
    if (shiftHeld(event) && runtime.focused) {
      const anchor = runtime.selectionAnchor ?? (runtime.selectionStart !== runtime.selectionEnd ? runtime.selectionStart : runtime.selectionEnd);
      runtime.selectionAnchor = anchor;
      [start, end] = range(anchor, index);
    } else {
      runtime.selectionAnchor = index;
    }
    runtime.draggingSelection = true;
    bridge().focus(runtime.element.id, { selectionStart: start, selectionEnd: end });
  });
  container.on('globalpointermove', (event) => {
    if (!runtime.draggingSelection || runtime.element.disabled) return;
    const [start, end] = range(runtime.selectionAnchor ?? 0, indexAt(event));
    bridge().setSelection(runtime.element.id, start, end);
  });
  container.on('pointerup', () => {
    runtime.draggingSelection = false;
    if (runtime.element.disabled) return;
    bridge().focus(runtime.element.id, { selectionStart: runtime.selectionStart, selectionEnd: runtime.selectionEnd });
  });
  container.on('pointerupoutside', () => { runtime.draggingSelection = false; });
}

function place(container, element) {
  container.position.set(Math.round(element.x), Math.round(element.y));
  container.alpha = element.alpha;
  container.cursor = element.disabled ? 'default' : 'text';
}

function relabel(runtime, id) {
  runtime.container.label = id;
  for (const [name, object] of Object.entries(runtime.parts)) object.label = `${id}-${name}`;
}

const targetState = (element) => ({ x: Math.round(element.x), y: Math.round(element.y), alpha: element.alpha });

function destroy(container, app) {
  const runtime = container[RUNTIME];
  if (runtime) {
    app?.ticker?.remove(runtime.blink);
    app?.inputDomBridge?.unmount(runtime.element.id);
  }
  delete container[RUNTIME];
  container.destroy({ children: true });
}

export const inputPlugin = createElementPlugin({
  type: 'input',
  parse: parseInput,
  add({ parent, element, zIndex, eventHandler, ...rest }) {
    const bridge = bridgeOf(rest.app, ['mount', 'focus', 'setSelection']);
    const container = new Container();
    container.zIndex = zIndex;
    container.sortableChildren = true;
    container.eventMode = 'static';
    place(container, element);
    const content = new Container();
    const parts = {
      background: new Graphics(), selection: new Graphics(), text: new Container(),
      placeholder: new Text({ text: '' }), caret: new Graphics(), clip: new Graphics(),
    };
    content.addChild(parts.selection, parts.text, parts.placeholder, parts.caret);
    content.mask = parts.clip;
    container.addChild(parts.background, content, parts.clip);
    const length = element.value.length;
    const runtime = {
      app: rest.app, container, parts, element, eventHandler, value: element.value, selectionStart: length, selectionEnd: length,
      focused: false, nativeFocused: false, composing: false, blinkVisible: true, blinkTick: 0, scrollOffsetX: 0, scrollOffsetY: 0,
      selectionAnchor: null, draggingSelection: false, textObjects: [], layout: null, lastExternalValue: element.value,
    };
    runtime.callbacks = callbacksOf(runtime);
    runtime.blink = (ticker) => {
      if (!runtime.focused) {
        if (runtime.blinkVisible) {
          runtime.blinkVisible = false;
          draw(runtime);
        }
        return;
      }
      runtime.blinkTick += ticker?.deltaMS || 16;
      if (runtime.blinkTick < BLINK_MS) return;
      runtime.blinkTick = 0;
      runtime.blinkVisible = !runtime.blinkVisible;
      draw(runtime);
    };
    container[RUNTIME] = runtime;
    relabel(runtime, element.id);
    rest.app?.ticker?.add(runtime.blink);
    bindPointer(runtime);
    draw(runtime);
    bridge.mount(element.id, bridgeOptions(runtime, element));
    parent.addChild(container);
    startUpdateAnimations({ ...rest, element, displayObject: container, targetState: targetState(element) });
  },
  update({ parent, prevElement, nextElement, zIndex, eventHandler, ...rest }) {
    const bridge = bridgeOf(rest.app, ['update']);
    const container = childByLabel(parent, prevElement.id);
    const runtime = container?.[RUNTIME];
    if (!runtime) return;
    container.zIndex = zIndex;
    const changed = !deepEqual(prevElement, nextElement);
    let applied = false;
    const apply = () => {
      if (applied || container.destroyed) return;
      applied = true;
      const adopt = (!runtime.focused || prevElement.value !== nextElement.value) && !runtime.composing;
      if (adopt) {
        // writing a different value puts the page field's caret at its end
        if (runtime.value !== nextElement.value) runtime.selectionStart = runtime.selectionEnd = nextElement.value.length;
        runtime.value = nextElement.value;
        runtime.lastExternalValue = nextElement.value;
      }
      if (prevElement.id !== nextElement.id) bridge.unmount?.(prevElement.id);
      runtime.element = nextElement;
      runtime.eventHandler = eventHandler;
      relabel(runtime, nextElement.id);
      place(container, nextElement);
      if (nextElement.disabled) runtime.draggingSelection = false;
      if (changed || adopt) draw(runtime);
      bridge.update(nextElement.id, bridgeOptions(runtime, nextElement));
    };
    applyAfterUpdateAnimations({ ...rest, element: nextElement, displayObject: container, targetState: targetState(nextElement) }, apply);
  },
  delete({ parent, element, ...rest }) {
    bridgeOf(rest.app, ['unmount']);
    removeAfterExitAnimations({ parent, element, rest, destroy: (o) => destroy(o, rest.app) });
  },
});
