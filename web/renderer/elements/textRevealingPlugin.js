// The `text-revealing` element on PixiJS: dialogue text shown at once, by a
// typewriter (character by character, with pauses, resumable from its
// snapshot after a new render aborted it) or by a soft wipe (a bus animation
// "{id}-soft-wipe" that draws one canvas mask per line), with an indicator
// picture that follows the reveal. A reveal is tracked work of its render, so
// the render's completion notice waits for the text to be fully shown.
//
// Display tree: container "{id}" > content "{id}-content" > lines
// "{id}-line-{n}" > [furigana, part] texts; the indicator sprite sits beside
// the content. The snapshot {mode, revealedCharacters, completed} hangs on
// the container.

import { Container, Sprite, Texture } from 'pixi.js';
import { createElementPlugin } from '../core/plugins.js';
import { deepEqual } from '../core/deepEqual.js';
import { startUpdateAnimations, removeAfterExitAnimations } from '../core/updateAnimations.js';
import { roundHalfUp } from '../state/round.js';
import { characterCount } from './lineBreaker.js';
import { charactersPerSecond, furiganaShown, isInstantReveal, revealMode, softWipeSchedule, typewriterDelays, wipeFrame } from './revealTiming.js';
import { measureText, parseTextRevealing } from './textParsers.js';
import { canvasText } from './textPlugin.js';
import { textureOf } from './spritePlugin.js';
import { childByLabel } from '../core/displayChildIndex.js';

export const REVEAL_SNAPSHOT = '__quillGraphicsRevealSnapshot';
export const SOFT_WIPE = '__quillGraphicsSoftWipe';
const INDICATOR = Symbol('quillGraphics.revealIndicator');
const CONTENT = Symbol('quillGraphics.revealContent');

const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });
const widthOf = (text, style) => roundHalfUp(measureText(text, style, false).width);
const initialOf = (element) => element.initialRevealedCharacters ?? 0;

// ---- indicator --------------------------------------------------------------

function indicatorSize(sprite, part) {
  const texture = sprite.texture;
  sprite.width = part?.width ?? texture.width;
  sprite.height = part?.height ?? texture.height;
}

function atLineStart(container, element, line) {
  const sprite = container[INDICATOR];
  const offset = element.indicator?.offset ?? 12;
  sprite.x = offset;
  sprite.y = line ? line.y + line.lineMaxHeight - sprite.height : 0;
}

function afterCharacter(container, element, part, shown) {
  if (shown <= 0) return;
  const sprite = container[INDICATOR];
  sprite.x = part.x + widthOf(part.text.slice(0, shown - 1), part.textStyle) + (element.indicator?.offset ?? 12);
}

function toEnd(container, element) {
  const lines = element.content.filter((l) => l.lineParts.length > 0);
  const line = lines[lines.length - 1];
  atLineStart(container, element, line);
  const part = line?.lineParts[line.lineParts.length - 1];
  if (part) afterCharacter(container, element, part, part.text.length);
}

function showCompletePicture(container, element) {
  const complete = element.indicator?.complete;
  if (!complete?.src) return;
  const sprite = container[INDICATOR];
  sprite.texture = textureOf(complete.src);
  indicatorSize(sprite, complete);
}

// ---- drawing ---------------------------------------------------------------

function lineHolder(container, element, n) {
  const holder = new Container();
  holder.label = `${element.id}-line-${n}`;
  container[CONTENT].addChild(holder);
  return holder;
}

/** Every line at once, in line containers; returns them with their counts and bounds. */
function buildAll(container, element) {
  return element.content.map((line, n) => {
    const holder = lineHolder(container, element, n);
    let left = Infinity;
    let right = -Infinity;
    for (const part of line.lineParts) {
      if (part.furigana) {
        const ruby = canvasText(part.furigana.text, part.furigana.textStyle);
        ruby.position.set(roundHalfUp(part.furigana.x), roundHalfUp(part.furigana.y));
        holder.addChild(ruby);
      }
      const text = canvasText(part.text, part.textStyle);
      text.position.set(roundHalfUp(part.x), roundHalfUp(part.y));
      holder.addChild(text);
      left = Math.min(left, part.x);
      right = Math.max(right, part.x + widthOf(part.text, part.textStyle));
    }
    const characters = line.lineParts.reduce((c, p) => c + p.text.length, 0);
    const x = left === Infinity ? 0 : left;
    return { holder, line, characters, x, y: line.y, width: Math.max(0, right - x), height: line.lineMaxHeight };
  });
}

function showComplete(container, element) {
  if (container[CONTENT].children.length === 0) buildAll(container, element);
  toEnd(container, element);
  showCompletePicture(container, element);
}

/**
 * Typewriter from `start` characters. Resolves true when the text finished,
 * false when the render's signal or the container's destruction stopped it.
 * With `animate` false only the first `start` characters are drawn.
 */
async function typewriter(container, element, start, { signal, animate }) {
  const { perCharacter, perLine } = typewriterDelays(element.speed);
  const stopped = () => signal?.aborted || container.destroyed;
  const snapshot = container[REVEAL_SNAPSHOT];
  let count = start;
  const lines = element.content;
  for (const [n, line] of lines.entries()) {
    if (stopped()) return false;
    const holder = lineHolder(container, element, n);
    if (count > 0 || n === 0 || animate) atLineStart(container, element, line);
    let newly = false;
    for (const part of line.lineParts) {
      if (stopped()) return false;
      const ruby = part.furigana ? canvasText('', part.furigana.textStyle) : null;
      if (ruby) {
        ruby.position.set(roundHalfUp(part.furigana.x), roundHalfUp(part.furigana.y));
        holder.addChild(ruby);
      }
      const text = canvasText('', part.textStyle);
      text.position.set(roundHalfUp(part.x), roundHalfUp(part.y));
      holder.addChild(text);
      const length = part.text.length;
      const furiganaLength = part.furigana?.text.length ?? 0;
      const show = (k) => {
        text.text = part.text.slice(0, k);
        if (ruby) ruby.text = part.furigana.text.slice(0, furiganaShown(k, length, furiganaLength));
        afterCharacter(container, element, part, k);
      };
      const atOnce = Math.min(length, count);
      count -= atOnce;
      if (atOnce > 0) show(atOnce);
      if (!animate) continue;
      for (let i = atOnce; i < length; i += 1) {
        if (stopped()) return false;
        show(i + 1);
        snapshot.revealedCharacters += 1;
        newly = true;
        if (i < length - 1) {
          await sleep(perCharacter);
          if (stopped()) return false;
        }
      }
    }
    if (animate && newly && n < lines.length - 1) {
      await sleep(perLine);
      if (stopped()) return false;
    }
  }
  if (!animate) return false;
  showCompletePicture(container, element);
  snapshot.completed = true;
  return true;
}

function removeMasks(lines) {
  for (const entry of lines) {
    if (entry.holder.destroyed) continue;
    const mask = entry.holder.mask;
    entry.holder.mask = null;
    if (mask && !mask.destroyed) mask.destroy({ texture: true, textureSource: true });
  }
}

/**
 * The soft wipe. With `animate` false the masks are drawn at time 0 and kept
 * (the static state). Returns whether a bus animation took over the tracking.
 */
function softWipe(container, element, { animationBus, tracker, version, animate }) {
  const lines = buildAll(container, element).filter((l) => l.line.lineParts.length > 0);
  const characters = lines.reduce((n, l) => n + l.characters, 0);
  const initial = initialOf(element);
  if (lines.length === 0 || characters === 0 || !lines.some((l) => l.width > 0 && l.height > 0) || typeof document === 'undefined'
    || (animate && !animationBus) || initial >= characters) {
    showComplete(container, element);
    return false;
  }
  const settings = element.softWipe ?? { softness: 1.25, easing: 'linear', lineOverlap: 0, lineDelay: 0 };
  const schedule = softWipeSchedule(lines, { ...settings, cps: charactersPerSecond(element.speed), initial });
  const { edge } = schedule;
  const masks = [];
  for (const entry of lines) {
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.ceil(entry.width + edge));
    canvas.height = Math.max(1, Math.ceil(entry.height));
    const context = canvas.getContext('2d');
    if (!context) {
      removeMasks(lines);
      showComplete(container, element);
      return false;
    }
    const sprite = new Sprite(Texture.from(canvas));
    sprite.position.set(Math.floor(entry.x - edge), Math.floor(entry.y));
    container[CONTENT].addChild(sprite);
    entry.holder.mask = sprite;
    masks.push({ entry, canvas, context, sprite });
  }
  const indicator = container[INDICATOR];
  const frame = (t) => {
    let last = null;
    masks.forEach(({ entry, canvas, context, sprite }, i) => {
      const f = wipeFrame(entry, schedule.lines[i], edge, Math.min(t, schedule.duration), settings.easing);
      context.clearRect(0, 0, canvas.width, canvas.height);
      if (f.u > 0) {
        context.fillStyle = '#ffffff';
        if (f.solid) context.fillRect(f.solid[0], 0, f.solid[1] - f.solid[0], canvas.height);
        if (f.fade) {
          const gradient = context.createLinearGradient(f.fade[0], 0, f.fade[1], 0);
          gradient.addColorStop(0, 'rgba(255,255,255,1)');
          gradient.addColorStop(1, 'rgba(255,255,255,0)');
          context.fillStyle = gradient;
          context.fillRect(f.fade[0], 0, f.fade[1] - f.fade[0], canvas.height);
        }
        last = { entry, front: f.front };
      }
      sprite.texture.source.update();
    });
    if (last && !indicator.destroyed) {
      indicator.x = last.entry.x + Math.min(last.entry.width, Math.max(0, last.front - edge)) + (element.indicator?.offset ?? 12);
      indicator.y = last.entry.y + last.entry.height - indicator.height;
    }
  };
  frame(0);
  if (!animate) return false;
  let finished = false;
  const end = (complete) => {
    if (finished) return;
    finished = true;
    delete container[SOFT_WIPE];
    if (container.destroyed) return;
    removeMasks(lines);
    if (complete) {
      toEnd(container, element);
      showCompletePicture(container, element);
      const snapshot = container[REVEAL_SNAPSHOT];
      if (snapshot) snapshot.completed = true;
    }
    tracker?.complete(version);
  };
  const id = `${element.id}-soft-wipe`;
  container[SOFT_WIPE] = { duration: schedule.duration, cancel: () => animationBus.dispatch({ type: 'CANCEL', id }) };
  tracker?.track(version);
  animationBus.dispatch({
    type: 'START',
    payload: {
      id, driver: 'custom', animationType: 'text-reveal', targetId: element.id, duration: schedule.duration,
      applyFrame: frame,
      isValid: () => !container.destroyed && !indicator.destroyed && lines.every((l) => !l.holder.destroyed),
      onComplete: () => end(true),
      onCancel: () => end(false),
    },
  });
  return true;
}

// ---- playback ---------------------------------------------------------------

function clear(container) {
  const wipe = container[SOFT_WIPE];
  if (wipe) {
    delete container[SOFT_WIPE];
    wipe.cancel();
  }
  delete container[REVEAL_SNAPSHOT];
  for (const child of container.removeChildren()) child.destroy({ children: true });
}

function prepare(container, element, zIndex) {
  clear(container);
  if (zIndex !== undefined) container.zIndex = zIndex;
  const content = new Container();
  content.label = `${element.id}-content`;
  container.addChild(content);
  container[CONTENT] = content;
  const indicator = new Sprite(textureOf(element.indicator?.revealing.src ?? ''));
  indicatorSize(indicator, element.indicator?.revealing ?? { width: 0, height: 0 });
  container.addChild(indicator);
  container[INDICATOR] = indicator;
  atLineStart(container, element, element.content[0]);
}

/**
 * Shows the element's reveal on its container in one of three modes:
 * "autoplay" (from the initial characters), "resume" (an unfinished typewriter
 * from its snapshot, else nothing) and "paused-initial" (the static state,
 * untracked).
 * @param {object} container
 * @param {object} element  parsed
 * @param {'autoplay'|'resume'|'paused-initial'} mode
 * @param {{completionTracker?: object, animationBus?: object, zIndex?: number, signal?: AbortSignal}} context
 */
export function playReveal(container, element, mode, { completionTracker, animationBus, zIndex, signal }) {
  if (signal?.aborted || !container || container.destroyed) return;
  const effect = revealMode(element);
  const total = characterCount(element.content);
  let start = initialOf(element);
  if (mode === 'resume') {
    const snapshot = container[REVEAL_SNAPSHOT];
    if (!snapshot || snapshot.mode !== 'typewriter' || snapshot.completed) return;
    start = snapshot.revealedCharacters;
  }
  prepare(container, element, zIndex);
  if (mode === 'paused-initial') {
    if (effect === 'none') {
      container[REVEAL_SNAPSHOT] = { mode: 'none', revealedCharacters: total, completed: true };
      showComplete(container, element);
      return;
    }
    container[REVEAL_SNAPSHOT] = { mode: effect, revealedCharacters: start, completed: false };
    if (start === 0) return;
    if (effect === 'typewriter') {
      typewriter(container, element, start, { signal, animate: false });
      if (start >= total) showComplete(container, element);
    } else {
      softWipe(container, element, { animate: false });
    }
    return;
  }
  const tracker = completionTracker;
  const version = tracker?.getVersion();
  const done = () => {
    if (signal?.aborted || container.destroyed) return;
    tracker?.complete(version);
  };
  if (effect === 'none') {
    tracker?.track(version);
    container[REVEAL_SNAPSHOT] = { mode: 'none', revealedCharacters: total, completed: true };
    showComplete(container, element);
    done();
    return;
  }
  if (effect === 'softWipe') {
    container[REVEAL_SNAPSHOT] = { mode: 'softWipe', revealedCharacters: start, completed: false };
    if (!softWipe(container, element, { animationBus, tracker, version, animate: true })) {
      tracker?.track(version);
      container[REVEAL_SNAPSHOT].completed = true;
      done();
    }
    return;
  }
  tracker?.track(version);
  container[REVEAL_SNAPSHOT] = { mode: 'typewriter', revealedCharacters: start, completed: false };
  typewriter(container, element, start, { signal, animate: true }).then((finished) => { if (finished) done(); });
}

/** Runner of the queued "autoplay-text-reveal" operation. */
export function runAutoplayTextReveal(op) {
  playReveal(op.container, op.element, 'autoplay', op);
}

function startOrQueue(container, element, { renderContext, completionTracker, animationBus, zIndex, signal }, mode) {
  const context = { completionTracker, animationBus, zIndex, signal };
  if (renderContext?.suppressAnimations && !isInstantReveal(element)) {
    playReveal(container, element, 'paused-initial', context);
    renderContext.deferredMountOperations.push({ kind: 'autoplay-text-reveal', container, element, ...context });
  } else {
    playReveal(container, element, mode, context);
  }
}

const REVEAL_KEYS = ['content', 'revealEffect', 'speed', 'initialRevealedCharacters', 'width', 'indicator', 'x', 'y', 'alpha'];
function revealUnchanged(prev, next) {
  if (REVEAL_KEYS.some((key) => !deepEqual(prev[key], next[key]))) return false;
  return next.revealEffect !== 'softWipe' || deepEqual(prev.softWipe, next.softWipe);
}

function place(container, element) {
  container.position.set(roundHalfUp(element.x), roundHalfUp(element.y));
  container.alpha = element.alpha;
}

function destroy(container) {
  clear(container);
  container.removeFromParent();
  container.destroy({ children: true });
}

export const textRevealingPlugin = createElementPlugin({
  type: 'text-revealing',
  parse: parseTextRevealing,
  shouldUpdateUnchanged({ parent, prevElement }) {
    const snapshot = childByLabel(parent, prevElement.id)?.[REVEAL_SNAPSHOT];
    return snapshot?.mode === 'typewriter' && !snapshot.completed;
  },
  add({ parent, element, zIndex, ...rest }) {
    const container = new Container();
    container.label = element.id;
    container.zIndex = zIndex;
    place(container, element);
    parent.addChild(container);
    startUpdateAnimations({ ...rest, element, displayObject: container, targetState: { x: container.x, y: container.y, alpha: element.alpha } });
    startOrQueue(container, element, { ...rest, zIndex }, 'autoplay');
  },
  update({ parent, prevElement, nextElement, zIndex, ...rest }) {
    const container = childByLabel(parent, prevElement.id);
    if (!container) return;
    container.zIndex = zIndex;
    let applied = false;
    const apply = () => {
      if (applied || container.destroyed) return;
      applied = true;
      container.label = nextElement.id;
      place(container, nextElement);
      if (revealUnchanged(prevElement, nextElement)) {
        if (!rest.renderContext?.suppressAnimations && !isInstantReveal(nextElement)) {
          playReveal(container, nextElement, 'resume', { ...rest, zIndex });
        }
      } else {
        startOrQueue(container, nextElement, { ...rest, zIndex }, 'autoplay');
      }
    };
    const target = { x: roundHalfUp(nextElement.x), y: roundHalfUp(nextElement.y), alpha: nextElement.alpha };
    const started = startUpdateAnimations({
      ...rest, element: nextElement, displayObject: container, targetState: target,
      onComplete: rest.renderContext?.suppressAnimations ? undefined : apply,
    });
    if (started === 'none' || started === 'deferred' || started === 'held') apply();
  },
  delete({ parent, element, ...rest }) {
    removeAfterExitAnimations({ parent, element, rest, destroy: (o) => destroy(o) });
  },
});
