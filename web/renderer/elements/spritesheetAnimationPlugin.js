// The `spritesheet-animation` element on PixiJS: the normalised atlas is cut
// by PixiJS's own spritesheet parser and played by an `AnimatedSprite`.
// Loading is asynchronous, tracked by the completion tracker and abandoned
// when a newer render aborts the signal. In debug mode frames are shown on
// request ("snapShotAnimatedSpriteFrame") instead of played.

import { AnimatedSprite, Spritesheet, Texture } from 'pixi.js';
import { createElementPlugin } from '../core/plugins.js';
import { deepEqual } from '../core/deepEqual.js';
import { applyAfterUpdateAnimations, startUpdateAnimations, updateAnimationsOf, removeAfterExitAnimations } from '../core/updateAnimations.js';
import { roundHalfUp } from '../state/round.js';
import { applyBlur, blurAnimated } from '../filters/applyBlur.js';
import { applyShaderFilters, progressAnimated, resetShaderProgress } from '../filters/shaderFilters.js';
import { holdsStaleProgress } from './rectPlugin.js';
import { textureOf } from './spritePlugin.js';
import { availableFrames, frameSpeed, parseSpritesheetAnimation } from './spritesheetAtlas.js';
import { childByLabel } from '../core/displayChildIndex.js';

const RUNTIME = Symbol('quillGraphics.spritesheet');
export const FRAME_EVENT = 'snapShotAnimatedSpriteFrame';

/** Parses the sheet image with the atlas; resolves to {sheet, textures} of the playback frames. */
async function buildFrames(element) {
  const { frames, meta } = structuredClone(element.atlas);
  const sheet = new Spritesheet(textureOf(element.src), { frames, meta });
  await sheet.parse();
  const textures = availableFrames(element.playback.frames, element.atlas).map((name) => sheet.textures[name]).filter(Boolean);
  return { sheet, textures: textures.length > 0 ? textures : [Texture.EMPTY] };
}

const renderStage = (app) => app?.renderer?.render(app.stage);

function place(sprite, element) {
  sprite.position.set(roundHalfUp(element.x), roundHalfUp(element.y));
  sprite.width = roundHalfUp(element.width);
  sprite.height = roundHalfUp(element.height);
  sprite.alpha = element.alpha;
}

function setSpeed(sprite, playback) {
  sprite.animationSpeed = frameSpeed(playback.fps);
  sprite.loop = playback.loop;
}

function listenForFrames(sprite, app) {
  const runtime = sprite[RUNTIME];
  runtime.listener = (event) => {
    const detail = event?.detail;
    if (sprite.destroyed || detail?.elementId !== runtime.id || typeof detail.frameIndex !== 'number') return;
    sprite.gotoAndStop(detail.frameIndex);
    renderStage(app);
  };
  window.addEventListener(FRAME_EVENT, runtime.listener);
}

function destroy(sprite) {
  const runtime = sprite[RUNTIME];
  if (runtime?.listener) window.removeEventListener(FRAME_EVENT, runtime.listener);
  sprite.stop();
  sprite.destroy();
  runtime?.sheet?.destroy(false);
}

const targetState = (element, entries) => ({
  x: roundHalfUp(element.x), y: roundHalfUp(element.y), width: roundHalfUp(element.width),
  height: roundHalfUp(element.height), alpha: element.alpha, ...entries,
});

async function add(context) {
  const { app, parent, element, zIndex, signal, completionTracker: tracker, renderContext } = context;
  if (signal?.aborted) return;
  const version = tracker?.getVersion();
  tracker?.track(version);
  try {
    const { sheet, textures } = await buildFrames(element);
    if (signal?.aborted || parent.destroyed) {
      sheet.destroy(false);
      return;
    }
    const sprite = new AnimatedSprite(textures);
    sprite.label = element.id;
    sprite.zIndex = zIndex;
    setSpeed(sprite, element.playback);
    sprite[RUNTIME] = { id: element.id, sheet, listener: null };
    if (app?.debug) listenForFrames(sprite, app);
    else if (element.playback.autoplay) {
      if (renderContext?.suppressAnimations) renderContext.deferredMountOperations.push({ kind: 'play-animated-sprite', animatedSprite: sprite });
      else sprite.play();
    }
    place(sprite, element);
    const entries = applyBlur(sprite, element.blur, blurAnimated(context.animations, element.id));
    Object.assign(entries, applyShaderFilters(sprite, element.filters, { width: element.width, height: element.height, forced: progressAnimated(context.animations, element.id) }));
    parent.addChild(sprite);
    startUpdateAnimations({ ...context, element, displayObject: sprite, targetState: targetState(element, entries) });
    renderStage(app);
  } catch (error) {
    console.error(`Failed to load spritesheet animation "${element.id}":`, error);
  } finally {
    tracker?.complete(version);
  }
}

function update(context) {
  const { app, parent, prevElement: prev, nextElement: next, zIndex, signal, completionTracker: tracker } = context;
  if (signal?.aborted) return;
  const sprite = childByLabel(parent, prev.id);
  if (!sprite) {
    // the add of an earlier render was abandoned while loading: load now
    add({ ...context, element: next });
    return;
  }
  sprite.zIndex = zIndex;
  const forced = blurAnimated(context.animations, next.id);
  if (forced && !sprite._quillGraphicsBlur) applyBlur(sprite, prev.blur, true);
  const entries = next.blur || forced ? { blurX: next.blur?.x ?? 0, blurY: next.blur?.y ?? 0 } : {};
  const progressForced = progressAnimated(context.animations, next.id);
  if (!progressForced) resetShaderProgress(sprite);
  else applyShaderFilters(sprite, prev.filters, { width: prev.width, height: prev.height, forced: true });
  if (next.filters?.length || progressForced) entries.uProgress = 0;

  const sourceChanged = prev.src !== next.src || !deepEqual(prev.atlas, next.atlas);
  const clipsChanged = !deepEqual(prev.clips, next.clips);
  const rebuild = sourceChanged || clipsChanged || !deepEqual(prev.playback.frames, next.playback.frames);
  const resync = sourceChanged || clipsChanged || !deepEqual(prev.playback, next.playback);
  const runtime = sprite[RUNTIME];
  let synced = false;
  const synchronise = async () => {
    setSpeed(sprite, next.playback);
    runtime.id = next.id;
    if (!resync || synced) return;
    synced = true;
    const version = tracker?.getVersion();
    tracker?.track(version);
    try {
      const { sheet, textures } = await buildFrames(next);
      if (signal?.aborted || sprite.destroyed) {
        sheet.destroy(false);
        return;
      }
      sprite.textures = textures;
      runtime.sheet?.destroy(false);
      runtime.sheet = sheet;
      sprite.width = roundHalfUp(next.width);
      sprite.height = roundHalfUp(next.height);
      renderStage(app);
      if (!app?.debug) {
        if (next.playback.autoplay) sprite.play();
        else sprite.stop();
      }
    } catch (error) {
      console.error(`Failed to load spritesheet animation "${next.id}":`, error);
    } finally {
      tracker?.complete(version);
    }
  };
  const changed = !deepEqual(prev, next);
  let applied = false;
  const apply = () => {
    if (applied || sprite.destroyed || !changed) return;
    applied = true;
    sprite.label = next.id;
    place(sprite, next);
    applyBlur(sprite, next.blur, false);
    applyShaderFilters(sprite, next.filters, { width: next.width, height: next.height, forced: progressForced });
    synchronise();
  };
  if (rebuild && updateAnimationsOf(context.animations, next.id).length > 0) {
    synchronise().then(() => {
      if (sprite.destroyed) return;
      sprite.width = roundHalfUp(next.width);
      sprite.height = roundHalfUp(next.height);
      renderStage(app);
    });
  }
  applyAfterUpdateAnimations({ ...context, element: next, displayObject: sprite, targetState: targetState(next, entries) }, apply);
}

export const spritesheetAnimationPlugin = createElementPlugin({
  type: 'spritesheet-animation',
  parse: parseSpritesheetAnimation,
  // also re-visits an element whose loading a newer render abandoned
  shouldUpdateUnchanged: (context) => !childByLabel(context.parent, context.nextElement.id) || holdsStaleProgress(context),
  add(context) {
    return add(context);
  },
  update,
  delete({ parent, element, ...rest }) {
    removeAfterExitAnimations({ parent, element, rest, destroy: (o) => destroy(o) });
  },
});
