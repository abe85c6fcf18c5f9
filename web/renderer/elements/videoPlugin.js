// The `video` element on PixiJS: a loaded video shown by a sprite at its
// top-left corner. A non-looping video holds back the render's completion
// notice until it has ended; playback starts through a "play-video" operation
// so that a render context that suppresses animations can hold it.

import { Sprite } from 'pixi.js';
import { createElementPlugin } from '../core/plugins.js';
import { deepEqual } from '../core/deepEqual.js';
import { startUpdateAnimations } from '../core/updateAnimations.js';
import { roundHalfUp } from '../state/round.js';
import { parseVideo } from './leafParsers.js';
import { textureOf } from './spritePlugin.js';
import { applyBlur, blurAnimated } from '../filters/applyBlur.js';
import { applyShaderFilters, progressAnimated } from '../filters/shaderFilters.js';
import { prepareFilterUpdate } from '../filters/filterUpdate.js';
import { holdsStaleProgress, mayHoldStaleProgress } from './rectPlugin.js';
import { childByLabel } from '../core/displayChildIndex.js';

const RUNTIME = Symbol('quillGraphics.videoRuntime');

const videoOf = (texture) => {
  const resource = texture?.source?.resource;
  return typeof HTMLVideoElement !== 'undefined' && resource instanceof HTMLVideoElement ? resource : null;
};

function hasEnded(video) {
  return video.ended || (Number.isFinite(video.duration) && video.duration > 0 && video.currentTime >= video.duration);
}

function play(video) {
  video?.play()?.catch?.(() => {});
}

/** Runs the "play-video" operation now, or queues it while animations are held back. */
function startPlayback(video, renderContext) {
  if (!video) return;
  if (renderContext?.suppressAnimations) renderContext.deferredMountOperations.push({ kind: 'play-video', video });
  else play(video);
}

function disarm(sprite) {
  const runtime = sprite[RUNTIME];
  if (!runtime?.listener) return;
  runtime.video?.removeEventListener('ended', runtime.listener);
  runtime.listener = null;
}

/** Tracks completion of a non-looping video until "ended". */
function arm(sprite, video, element, tracker) {
  disarm(sprite);
  const runtime = sprite[RUNTIME];
  runtime.video = video;
  runtime.version = null;
  if (!video || !tracker || element.loop || hasEnded(video)) return;
  const version = tracker.getVersion();
  tracker.track(version);
  runtime.version = version;
  runtime.listener = () => {
    disarm(sprite);
    runtime.version = null;
    tracker.complete(version);
  };
  video.addEventListener('ended', runtime.listener);
}

/**
 * A playing video's frames arrive in its texture source, which the scene
 * graph does not watch: each one asks the frame scheduler for a draw.
 */
function followFrames(sprite, app) {
  const runtime = sprite[RUNTIME];
  runtime.source?.off('update', runtime.onFrame);
  runtime.source = videoOf(sprite.texture) ? sprite.texture.source : null;
  runtime.onFrame ??= () => {
    if (sprite.destroyed) unfollowFrames(sprite);
    else app?.frameScheduler?.requestDraw();
  };
  runtime.source?.on('update', runtime.onFrame);
}

function unfollowFrames(sprite) {
  const runtime = sprite[RUNTIME];
  runtime?.source?.off('update', runtime.onFrame);
  if (runtime) runtime.source = null;
}

function prepare(video, element) {
  if (!video) return;
  video.pause();
  video.currentTime = 0;
  video.loop = element.loop;
  video.volume = Math.min(100, Math.max(0, element.volume)) / 100;
  video.muted = false;
}

function place(sprite, element) {
  sprite.position.set(roundHalfUp(element.x), roundHalfUp(element.y));
  sprite.width = roundHalfUp(element.width);
  sprite.height = roundHalfUp(element.height);
  sprite.alpha = element.alpha;
}

const targetState = (element) => ({
  x: roundHalfUp(element.x), y: roundHalfUp(element.y), width: roundHalfUp(element.width),
  height: roundHalfUp(element.height), alpha: element.alpha,
});

export const videoPlugin = createElementPlugin({
  type: 'video',
  parse: parseVideo,
  shouldUpdateUnchanged: holdsStaleProgress,
  mayUpdateUnchanged: mayHoldStaleProgress,
  add({ parent, element, zIndex, completionTracker, renderContext, ...rest }) {
    const texture = textureOf(element.src);
    const video = videoOf(texture);
    prepare(video, element);
    const sprite = new Sprite(texture);
    sprite.label = element.id;
    sprite.zIndex = zIndex;
    sprite[RUNTIME] = { video: null, listener: null, version: null, tracker: completionTracker, source: null, onFrame: null };
    followFrames(sprite, rest.app);
    place(sprite, element);
    const blurEntries = applyBlur(sprite, element.blur, blurAnimated(rest.animations, element.id));
    Object.assign(blurEntries, applyShaderFilters(sprite, element.filters, { width: element.width, height: element.height, forced: progressAnimated(rest.animations, element.id) }));
    parent.addChild(sprite);
    arm(sprite, video, element, completionTracker);
    startPlayback(video, renderContext);
    startUpdateAnimations({ ...rest, completionTracker, renderContext, element, displayObject: sprite, targetState: { ...targetState(element), ...blurEntries } });
  },
  update({ parent, prevElement, nextElement, zIndex, completionTracker, renderContext, ...rest }) {
    const sprite = childByLabel(parent, prevElement.id);
    if (!sprite) return;
    sprite.zIndex = zIndex;
    const changed = !deepEqual(prevElement, nextElement);
    const { entries: blurEntries, progressForced } = prepareFilterUpdate(sprite, prevElement, nextElement, rest.animations);
    let synced = false;
    const sync = () => {
      if (synced || sprite.destroyed) return;
      synced = true;
      const srcChanged = prevElement.src !== nextElement.src;
      const runtime = sprite[RUNTIME];
      let video = runtime.video;
      if (srcChanged) {
        disarm(sprite);
        video?.pause();
        sprite.texture = textureOf(nextElement.src);
        followFrames(sprite, rest.app);
        video = videoOf(sprite.texture);
        prepare(video, nextElement);
      }
      if (video) {
        video.loop = nextElement.loop;
        video.volume = Math.min(100, Math.max(0, nextElement.volume)) / 100;
      }
      arm(sprite, video, nextElement, completionTracker);
      if (srcChanged) startPlayback(video, renderContext);
    };
    let applied = false;
    const apply = () => {
      if (applied || sprite.destroyed || !changed) return;
      applied = true;
      sprite.label = nextElement.id;
      place(sprite, nextElement);
      applyBlur(sprite, nextElement.blur, false);
      applyShaderFilters(sprite, nextElement.filters, { width: nextElement.width, height: nextElement.height, forced: progressForced });
      sync();
    };
    const started = startUpdateAnimations({
      ...rest, completionTracker, renderContext, element: nextElement, displayObject: sprite, targetState: { ...targetState(nextElement), ...blurEntries },
      onComplete: renderContext?.suppressAnimations ? undefined : apply,
    });
    if (started !== 'none' && prevElement.src !== nextElement.src) {
      sync();
      sprite.width = roundHalfUp(nextElement.width);
      sprite.height = roundHalfUp(nextElement.height);
    }
    if (started === 'none' || started === 'deferred') apply();
  },
  delete({ parent, element, ...rest }) {
    const sprite = childByLabel(parent, element.id);
    if (!sprite) return;
    const finish = () => {
      if (sprite.destroyed) return;
      const runtime = sprite[RUNTIME];
      if (runtime?.version !== null && runtime?.version !== undefined) runtime.tracker?.complete(runtime.version);
      disarm(sprite);
      unfollowFrames(sprite);
      runtime?.video?.pause();
      sprite.removeFromParent();
      sprite.destroy();
    };
    const started = startUpdateAnimations({ ...rest, renderContext: undefined, element, displayObject: sprite, targetState: null, onComplete: finish });
    if (started === 'none') finish();
  },
});
