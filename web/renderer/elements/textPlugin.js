// The `text` element on PixiJS: a plain string drawn by one canvas Text, or a
// rich text of laid-out parts (with furigana) in one container per line.
// Text reaches only the canvas, never the DOM. While hovered, pressed or
// right-pressed (inherited states included) it takes the configured style
// and keeps its anchor point where it was.

import { Container, Rectangle, Text, TextStyle } from 'pixi.js';
import { createElementPlugin } from '../core/plugins.js';
import { deepEqual } from '../core/deepEqual.js';
import { isPrimaryButton, isSecondaryButton } from '../core/renderElements.js';
import { applyAfterUpdateAnimations, startUpdateAnimations, removeAfterExitAnimations } from '../core/updateAnimations.js';
import { roundHalfUp } from '../state/round.js';
import { applyShaderFilters, progressAnimated, resetShaderProgress } from '../filters/shaderFilters.js';
import { installStateReceivers, installWheelScrolling, playInteractionSound, raise, teardownInteraction } from './interaction.js';
import { holdsStaleProgress, mayHoldStaleProgress } from './rectPlugin.js';
import { TEXT_LAYOUT, measureText, parseText } from './textParsers.js';
import { mergeTextStyle, pixiTextStyleOptions } from './textStyle.js';
import { childByLabel } from '../core/displayChildIndex.js';

const LAYOUT = Symbol('quillGraphics.textDrawnLayout');

/** A canvas Text of one string in a (merged, pixel) style. */
export function canvasText(text, style) {
  return new Text({ text, style: new TextStyle(pixiTextStyleOptions(style)) });
}

const isRich = (element) => Array.isArray(element.content);

function alignOffset(align, boxWidth, contentWidth) {
  const free = Math.max(0, boxWidth - contentWidth);
  if (align === 'center') return free / 2;
  if (align === 'right') return free;
  return 0;
}

function anchorRatios(element) {
  const hidden = element[TEXT_LAYOUT];
  if (hidden) return { anchorX: hidden.anchorX, anchorY: hidden.anchorY };
  return {
    anchorX: element.width ? element.originX / element.width : 0,
    anchorY: element.height ? element.originY / element.height : 0,
  };
}

// ---- plain text -------------------------------------------------------------

function applyPlain(text, element) {
  text.text = element.content;
  text.style = new TextStyle(pixiTextStyleOptions(element.textStyle));
  text.alpha = element.alpha;
  const fixedWidth = element[TEXT_LAYOUT]?.fixedWidth ?? false;
  const layoutWidth = fixedWidth ? element.width : element.measuredWidth;
  const offset = alignOffset(element.textStyle.align, element.width, element.measuredWidth);
  text[LAYOUT] = { fixedWidth, layoutWidth, width: element.measuredWidth, height: element.height, offset, ...anchorRatios(element) };
  text.position.set(roundHalfUp(element.x + offset), roundHalfUp(element.y));
}

/** The plain text in another style, placed so that its anchor point stays. */
function restylePlain(text, element, override) {
  const base = element.textStyle;
  let style = base;
  if (override) {
    style = mergeTextStyle(base, override);
    if (Object.hasOwn(override, 'fontSize') || Object.hasOwn(override, 'lineHeight')) {
      const multiple = override.lineHeight ?? (base.fontSize ? base.lineHeight / base.fontSize : undefined) ?? 1.2;
      style.lineHeight = roundHalfUp(style.fontSize * multiple);
    }
  }
  const layout = text[LAYOUT];
  const pointX = text.x - layout.offset + layout.anchorX * layout.layoutWidth;
  const pointY = text.y + layout.anchorY * layout.height;
  text.style = new TextStyle(pixiTextStyleOptions(style));
  const m = measureText(element.content, style);
  const width = roundHalfUp(m.width);
  const height = roundHalfUp(m.height);
  const layoutWidth = layout.fixedWidth ? layout.layoutWidth : width;
  const offset = alignOffset(style.align, layoutWidth, width);
  text[LAYOUT] = { ...layout, layoutWidth, width, height, offset };
  text.position.set(pointX - layout.anchorX * layoutWidth + offset, pointY - layout.anchorY * height);
}

// ---- rich text --------------------------------------------------------------

function buildLines(root, element, override) {
  for (const child of root.removeChildren()) child.destroy({ children: true });
  const styleOf = (style) => (override ? mergeTextStyle(style, override) : style);
  element.content.forEach((line, n) => {
    const holder = new Container();
    holder.label = `${element.id}-line-${n}`;
    let left = Infinity;
    let right = 0;
    for (const part of line.lineParts) {
      if (part.furigana) {
        const ruby = canvasText(part.furigana.text, part.furigana.textStyle);
        ruby.position.set(roundHalfUp(part.furigana.x), roundHalfUp(part.furigana.y));
        holder.addChild(ruby);
      }
      const style = styleOf(part.textStyle);
      const text = canvasText(part.text, style);
      text.position.set(roundHalfUp(part.x), roundHalfUp(part.y));
      holder.addChild(text);
      left = Math.min(left, part.x);
      right = Math.max(right, part.x + roundHalfUp(measureText(part.text, style, false).width));
    }
    if (left === Infinity) left = 0;
    holder.x = alignOffset(element.textStyle.align, element.width, right - left) - left;
    root.addChild(holder);
  });
}

function applyRich(root, element) {
  root.position.set(roundHalfUp(element.x), roundHalfUp(element.y));
  root.alpha = element.alpha;
  root.hitArea = new Rectangle(0, 0, element.width, element.height);
  buildLines(root, element, null);
}

// ---- shared -----------------------------------------------------------------

function create(element) {
  if (isRich(element)) {
    const root = new Container();
    applyRich(root, element);
    root.label = element.id;
    return root;
  }
  const text = new Text({ text: '' });
  applyPlain(text, element);
  text.label = element.id;
  return text;
}

function apply(object, element) {
  if (isRich(element)) applyRich(object, element);
  else applyPlain(object, element);
}

function configure(object, element, eventHandler, app) {
  teardownInteraction(object);
  const rich = isRich(element);
  installWheelScrolling(object, element, eventHandler, app?.canvas, rich ? { width: element.width, height: element.height } : {});
  if (rich) object.hitArea = new Rectangle(0, 0, element.width, element.height);
  const { id, hover, click, rightClick } = element;
  const direct = { hover: false, press: false, rightPress: false };
  let inherited = () => false;
  let shown = null;
  const look = () => {
    if (object.destroyed) return;
    const active = (kind) => direct[kind] || inherited(kind);
    let override = null;
    if (active('rightPress') && rightClick?.textStyle) override = rightClick.textStyle;
    else if (active('press') && click?.textStyle) override = click.textStyle;
    else if (active('hover') && hover?.textStyle) override = hover.textStyle;
    if (override === shown) return;
    shown = override;
    if (rich) buildLines(object, element, override);
    else restylePlain(object, element, override);
  };
  inherited = installStateReceivers(object, look);
  if (!hover && !click && !rightClick) return;
  object.eventMode = 'static';
  if (hover) {
    object.on('pointerover', () => {
      direct.hover = true;
      if (hover.cursor !== undefined) object.cursor = hover.cursor;
      raise(eventHandler, 'hover', id, hover);
      playInteractionSound(app, 'hover', hover);
      look();
    });
    object.on('pointerout', () => {
      direct.hover = false;
      object.cursor = 'auto';
      look();
    });
  }
  if (click) {
    object.on('pointerdown', (event) => { if (isPrimaryButton(event)) { direct.press = true; look(); } });
    object.on('pointerup', (event) => {
      if (!isPrimaryButton(event)) return;
      direct.press = false;
      look();
      raise(eventHandler, 'click', id, click);
      playInteractionSound(app, 'click', click);
    });
    object.on('pointerupoutside', () => { direct.press = false; look(); });
  }
  if (rightClick) {
    object.on('rightdown', () => { direct.rightPress = true; look(); });
    object.on('rightup', () => { direct.rightPress = false; look(); });
    object.on('rightupoutside', () => { direct.rightPress = false; look(); });
    object.on('rightclick', (event) => {
      if (!isSecondaryButton(event) && event?.button !== undefined) return;
      direct.rightPress = false;
      look();
      raise(eventHandler, 'rightClick', id, rightClick);
      playInteractionSound(app, 'rightClick', rightClick);
    });
  }
}

function targetState(object, element, progress) {
  return { x: object.x, y: object.y, alpha: element.alpha, ...progress };
}

function destroy(object) {
  teardownInteraction(object);
  object.removeFromParent();
  object.destroy({ children: true });
}

export const textPlugin = createElementPlugin({
  type: 'text',
  parse: parseText,
  shouldUpdateUnchanged: holdsStaleProgress,
  mayUpdateUnchanged: mayHoldStaleProgress,
  add({ parent, element, zIndex, eventHandler, ...rest }) {
    const object = create(element);
    object.zIndex = zIndex;
    const progress = applyShaderFilters(object, element.filters, { width: element.width, height: element.height, forced: progressAnimated(rest.animations, element.id) });
    configure(object, element, eventHandler, rest.app);
    parent.addChild(object);
    startUpdateAnimations({ ...rest, element, displayObject: object, targetState: targetState(object, element, progress) });
  },
  update({ parent, prevElement, nextElement, zIndex, eventHandler, ...rest }) {
    let object = childByLabel(parent, prevElement.id);
    if (!object) return;
    object.zIndex = zIndex;
    const changed = !deepEqual(prevElement, nextElement);
    const forced = progressAnimated(rest.animations, nextElement.id);
    if (!forced) resetShaderProgress(object);
    else applyShaderFilters(object, prevElement.filters, { width: prevElement.width, height: prevElement.height, forced });
    const progress = nextElement.filters?.length || forced ? { uProgress: 0 } : {};
    let applied = false;
    const applyChange = () => {
      if (applied || object.destroyed || !changed) return;
      applied = true;
      if (isRich(prevElement) !== isRich(nextElement)) {
        const replacement = create(nextElement);
        replacement.zIndex = object.zIndex;
        teardownInteraction(object);
        parent.addChild(replacement);
        object.destroy({ children: true });
        object = replacement;
      } else {
        object.label = nextElement.id;
        apply(object, nextElement);
      }
      configure(object, nextElement, eventHandler, rest.app);
      applyShaderFilters(object, nextElement.filters, { width: nextElement.width, height: nextElement.height, forced });
    };
    // the drawn position of the new element, without touching the object yet
    const probe = isRich(nextElement)
      ? { x: roundHalfUp(nextElement.x), y: roundHalfUp(nextElement.y) }
      : { x: roundHalfUp(nextElement.x + alignOffset(nextElement.textStyle.align, nextElement.width, nextElement.measuredWidth)), y: roundHalfUp(nextElement.y) };
    applyAfterUpdateAnimations({ ...rest, element: nextElement, displayObject: object, targetState: targetState(probe, nextElement, progress) }, applyChange);
  },
  delete({ parent, element, ...rest }) {
    removeAfterExitAnimations({ parent, element, rest, destroy: (o) => destroy(o) });
  },
});
