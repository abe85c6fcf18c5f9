// Snapshots and effects of transitions on PixiJS. A snapshot is a wrapper
// placed like the object, holding a picture of it; an effect blends the
// previous and next snapshots over time: plainly (both wrappers stacked),
// through a mask filter, or through a compositor shader.

import { Assets, Container, Filter, GlProgram, GpuProgram, Matrix, Rectangle, RenderTexture, Sprite, Texture, UniformGroup } from 'pixi.js';
import { FILTER_VERTEX, buildShaderFilter } from '../filters/shaderFilters.js';
import { sampleTimeline } from '../state/timeline.js';
import { fail } from '../state/shape.js';
import { channelWeights, createLookTween, maskFramePair, maskSoftness, progressTimeline, sampleTimes } from './transitionMath.js';
import { MASK_CHANNEL_FILTER_NAME, MASK_CHANNEL_FRAGMENT, MASK_CHANNEL_WGSL, MASK_FILTER_NAME, MASK_FRAGMENT, MASK_WGSL } from './maskShaders.js';

const clamp01 = (v) => Math.min(1, Math.max(0, v));

/** Snapshot of a display object: {wrapper, texture, ownsTexture, width, height}. */
export function snapshot(object, app) {
  const bounds = object.getLocalBounds();
  const frame = new Rectangle(bounds.x, bounds.y, Math.max(1, Math.ceil(bounds.width)), Math.max(1, Math.ceil(bounds.height)));
  const plainSprite = object instanceof Sprite && !(object.filters?.length > 0);
  let texture;
  let ownsTexture = false;
  if (plainSprite) texture = object.texture;
  else {
    const saved = {
      x: object.x, y: object.y, sx: object.scale.x, sy: object.scale.y, rotation: object.rotation, alpha: object.alpha,
      kx: object.skew.x, ky: object.skew.y, px: object.pivot.x, py: object.pivot.y, visible: object.visible,
    };
    object.position.set(0, 0);
    object.scale.set(1, 1);
    object.rotation = 0;
    object.alpha = 1;
    object.skew.set(0, 0);
    object.pivot.set(0, 0);
    object.visible = true;
    try {
      texture = app.renderer.generateTexture({ target: object, frame, resolution: 1 });
      ownsTexture = true;
    } finally {
      object.position.set(saved.x, saved.y);
      object.scale.set(saved.sx, saved.sy);
      object.rotation = saved.rotation;
      object.alpha = saved.alpha;
      object.skew.set(saved.kx, saved.ky);
      object.pivot.set(saved.px, saved.py);
      object.visible = saved.visible;
    }
  }
  const picture = new Sprite(texture);
  if (plainSprite) {
    picture.anchor.copyFrom(object.anchor);
    picture.tint = object.tint;
    picture.blendMode = object.blendMode;
    picture.position.set(-object.pivot.x, -object.pivot.y);
  } else picture.position.set(frame.x - object.pivot.x, frame.y - object.pivot.y);
  const wrapper = new Container();
  wrapper.addChild(picture);
  wrapper.position.set(object.x, object.y);
  wrapper.scale.set(object.scale.x, object.scale.y);
  wrapper.rotation = object.rotation;
  wrapper.skew.set(object.skew.x, object.skew.y);
  wrapper.alpha = object.alpha;
  return { wrapper, texture, ownsTexture, width: frame.width * Math.abs(object.scale.x), height: frame.height * Math.abs(object.scale.y) };
}

export function destroySnapshot(snap) {
  if (!snap || snap.destroyed) return;
  snap.destroyed = true;
  if (!snap.wrapper.destroyed) snap.wrapper.destroy({ children: true });
  if (snap.ownsTexture) snap.texture.destroy(true);
}

function uniformsOf(entries) {
  return new UniformGroup(Object.fromEntries(Object.entries(entries).map(([k, [value, type]]) => [k, { value, type }])));
}

function maskChannelFilter(channel, invert) {
  return new Filter({
    glProgram: GlProgram.from({ vertex: FILTER_VERTEX, fragment: MASK_CHANNEL_FRAGMENT, name: MASK_CHANNEL_FILTER_NAME }),
    gpuProgram: GpuProgram.from({
      vertex: { source: MASK_CHANNEL_WGSL, entryPoint: 'mainVertex' }, fragment: { source: MASK_CHANNEL_WGSL, entryPoint: 'mainFragment' }, name: MASK_CHANNEL_FILTER_NAME,
    }),
    resources: { maskChannelUniforms: uniformsOf({ uMaskInvert: [invert ? 1 : 0, 'f32'], uMaskChannelWeights: [channelWeights(channel), 'vec4<f32>'] }) },
  });
}

function maskFilter(nextTexture) {
  return new Filter({
    glProgram: GlProgram.from({ vertex: FILTER_VERTEX, fragment: MASK_FRAGMENT, name: MASK_FILTER_NAME }),
    gpuProgram: GpuProgram.from({
      vertex: { source: MASK_WGSL, entryPoint: 'mainVertex' }, fragment: { source: MASK_WGSL, entryPoint: 'mainFragment' }, name: MASK_FILTER_NAME,
    }),
    resources: {
      maskUniforms: uniformsOf({
        uProgress: [0, 'f32'], uSoftness: [0.001, 'f32'], uMaskMix: [0, 'f32'], uMaskInvert: [0, 'f32'], uMaskDirectReveal: [0, 'f32'],
        uMaskChannelWeights: [[1, 0, 0, 0], 'vec4<f32>'], uSecondaryMatrix: [new Matrix(), 'mat3x3<f32>'], uSecondaryClamp: [[0, 0, 1, 1], 'vec4<f32>'],
      }),
      uNextTexture: nextTexture.source,
      uMaskTextureA: Texture.WHITE.source,
      uMaskTextureB: Texture.WHITE.source,
    },
  });
}

/** Before the pass runs: map the filter's coordinates onto the sprite's picture. */
function beforeApply(filter, onInput) {
  const inner = filter.apply.bind(filter);
  filter.apply = (filterManager, input, output, clear) => {
    onInput(input);
    inner(filterManager, input, output, clear);
  };
}

function secondaryMapping(matrix, input) {
  matrix.set(input.source.width / input.frame.width, 0, 0, input.source.height / input.frame.height, 0, 0);
}

const clampOf = (w, h) => [0.5 / w, 0.5 / h, 1 - 0.5 / w, 1 - 0.5 / h];

function areaOf(wrappers, tweens) {
  const holder = new Container();
  const parents = wrappers.map((w) => w.parent);
  wrappers.forEach((w) => holder.addChild(w));
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const t of sampleTimes(tweens)) {
    tweens.forEach((tween) => tween.apply(t));
    const b = holder.getLocalBounds();
    if (b.width === 0 && b.height === 0 && wrappers.length === 0) continue;
    minX = Math.min(minX, b.x);
    minY = Math.min(minY, b.y);
    maxX = Math.max(maxX, b.x + b.width);
    maxY = Math.max(maxY, b.y + b.height);
  }
  tweens.forEach((tween) => tween.apply(0));
  wrappers.forEach((w, i) => { holder.removeChild(w); parents[i]?.addChild(w); });
  holder.destroy();
  if (!Number.isFinite(minX)) return { x: 0, y: 0, width: 1, height: 1 };
  return { x: minX, y: minY, width: Math.max(1, Math.ceil(maxX - minX)), height: Math.max(1, Math.ceil(maxY - minY)) };
}

function renderLook(app, wrapper, target, area) {
  const holder = new Container();
  if (wrapper) holder.addChild(wrapper);
  app.renderer.render({ container: holder, target, clear: true, clearColor: [0, 0, 0, 0], transform: new Matrix().translate(-area.x, -area.y) });
  if (wrapper) holder.removeChild(wrapper);
  holder.destroy();
}

function maskPictures(app, mask, area) {
  if (mask.kind !== 'single' && mask.kind !== 'sequence') fail(`Unsupported replace mask kind: ${mask.kind}.`, 'transition_failed');
  const keys = mask.kind === 'single' ? [mask.texture] : mask.frames.map((f) => f.texture);
  const filter = maskChannelFilter(mask.channel, mask.invert === true);
  const pictures = keys.map((key) => {
    const sprite = new Sprite(Assets.cache.has(key) ? Assets.cache.get(key) : Texture.EMPTY);
    sprite.width = area.width;
    sprite.height = area.height;
    sprite.filters = [filter];
    const target = RenderTexture.create({ width: area.width, height: area.height, resolution: 1 });
    app.renderer.render({ container: sprite, target, clear: true, clearColor: [0, 0, 0, 0] });
    sprite.destroy();
    return target;
  });
  filter.destroy();
  return pictures;
}

/**
 * Builds the effect of a transition from its snapshots.
 * @returns {{overlay: Container, duration: number, apply: (t: number) => void, destroy: () => void}}
 */
export function buildEffect({ app, animation, prevSnap, nextSnap }) {
  const prevTween = createLookTween(animation.prev?.tween, prevSnap?.wrapper ?? null, prevSnap ?? { width: 0, height: 0 });
  const nextTween = createLookTween(animation.next?.tween, nextSnap?.wrapper ?? null, nextSnap ?? { width: 0, height: 0 });
  const overlay = new Container();
  const owned = [];
  const destroyAll = () => {
    if (!overlay.destroyed) {
      overlay.removeFromParent();
      overlay.destroy({ children: true });
    }
    owned.forEach((o) => o.destroy(true));
    destroySnapshot(prevSnap);
    destroySnapshot(nextSnap);
  };

  if (!animation.mask && !animation.compositor) {
    if (prevSnap) overlay.addChild(prevSnap.wrapper);
    if (nextSnap) overlay.addChild(nextSnap.wrapper);
    return {
      overlay,
      duration: Math.max(prevTween.duration, nextTween.duration),
      apply(t) {
        prevTween.apply(t);
        nextTween.apply(t);
      },
      destroy: destroyAll,
    };
  }

  const wrappers = [prevSnap?.wrapper, nextSnap?.wrapper].filter(Boolean);
  const area = areaOf(wrappers, [prevTween, nextTween]);
  const prevPicture = RenderTexture.create({ width: area.width, height: area.height, resolution: 1 });
  const nextPicture = RenderTexture.create({ width: area.width, height: area.height, resolution: 1 });
  owned.push(prevPicture, nextPicture);
  for (const [snap, picture] of [[prevSnap, prevPicture], [nextSnap, nextPicture]]) if (!snap) renderLook(app, null, picture, area);
  const sprite = new Sprite(prevPicture);
  sprite.position.set(area.x, area.y);
  sprite.filterArea = new Rectangle(0, 0, area.width, area.height);
  overlay.addChild(sprite);
  let firstFrame = true;
  const refresh = () => {
    for (const [snap, tween, picture] of [[prevSnap, prevTween, prevPicture], [nextSnap, nextTween, nextPicture]]) {
      if (snap && (firstFrame || tween.duration > 0)) renderLook(app, snap.wrapper, picture, area);
    }
    firstFrame = false;
  };
  const attach = (filter, onInput) => {
    beforeApply(filter, onInput);
    sprite.filters = [filter];
    owned.push(filter);
  };
  // Tweens and pictures advance before `step` sets the filter for time t.
  const playback = (progress, step) => ({
    overlay,
    duration: Math.max(prevTween.duration, nextTween.duration, progress[progress.length - 1].time),
    apply(t) {
      prevTween.apply(t);
      nextTween.apply(t);
      refresh();
      step(t);
    },
    destroy: destroyAll,
  });

  if (animation.mask) {
    const mask = animation.mask;
    const pictures = maskPictures(app, mask, area);
    owned.push(...pictures);
    const filter = maskFilter(nextPicture);
    const uniforms = filter.resources.maskUniforms.uniforms;
    attach(filter, (input) => {
      secondaryMapping(uniforms.uSecondaryMatrix, input);
      uniforms.uSecondaryClamp = clampOf(area.width, area.height);
    });
    const progress = progressTimeline(mask.progress);
    let bound = { a: -1, b: -1 };
    return playback(progress, (t) => {
      const p = clamp01(sampleTimeline(progress, t));
      const pair = maskFramePair(mask, p);
      uniforms.uProgress = p;
      uniforms.uSoftness = maskSoftness(mask);
      uniforms.uMaskMix = pair.mix;
      uniforms.uMaskInvert = 0;
      uniforms.uMaskDirectReveal = mask.kind === 'sequence' ? 1 : 0;
      if (pair.a !== bound.a) filter.resources.uMaskTextureA = pictures[pair.a].source;
      if (pair.b !== bound.b) filter.resources.uMaskTextureB = pictures[pair.b].source;
      bound = pair;
    });
  }

  const progress = progressTimeline(animation.tween.uProgress);
  const filter = buildShaderFilter(animation.compositor, {
    width: area.width, height: area.height, progress: sampleTimeline(progress, 0),
    name: `quill-graphics-transition-compositor-${animation.id}`, nextTexture: nextPicture,
  });
  const uniforms = filter.resources.shaderUniforms.uniforms;
  attach(filter, (input) => {
    if (uniforms.uNextTextureMatrix) secondaryMapping(uniforms.uNextTextureMatrix, input);
    uniforms.uNextTextureClamp = clampOf(area.width, area.height);
  });
  return playback(progress, (t) => {
    uniforms.uResolution = [area.width, area.height];
    uniforms.uProgress = sampleTimeline(progress, t);
  });
}
