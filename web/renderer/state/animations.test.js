import { test } from 'node:test';
import assert from 'node:assert/strict';
import { animationSignature, validateAnimations } from './animations.js';
import { EASINGS } from './easings.js';

const kf = (value = 1, duration = 100, extra = {}) => ({ keyframes: [{ value, duration, ...extra }] });
const update = (over = {}) => ({ id: 'a', targetId: 't', type: 'update', tween: { alpha: kf() }, ...over });
const transition = (over = {}) => ({ id: 'a', targetId: 't', type: 'transition', next: { tween: { alpha: kf() } }, ...over });
const compositor = (over = {}) => ({
  type: 'shader',
  source: { webgl: { fragment: 'void main(){}' }, webgpu: { source: 'fn mainVertex() {} fn mainFragment() {}' } },
  ...over,
});
const P = 'animations[0]';
const easingList = EASINGS.join(', ');

test('invalid descriptors: the first failure wins, with its message', () => {
  const cases = [
    [[5], `${P} must be an object.`],
    [[{ targetId: 't', type: 'update' }], `${P}.id must be a non-empty string.`],
    [[{ id: 'a', targetId: '', type: 'update' }], `${P}.targetId must be a non-empty string.`],
    [[{ id: 'a', targetId: 't' }], `${P}.type must be a non-empty string.`],
    [[{ id: 'a', targetId: 't', type: 'tween' }], `${P}.type must be one of: update, transition.`],
    [[update({ complete: 'done' })], `${P}.complete must be an object.`],
    [[update({ playback: 'persistent' })], `${P}.playback must be an object.`],
    [[update({ playback: {} })], `${P}.playback.continuity must be one of: render, persistent.`],
    // keys of earlier formats
    [[update({ operation: 'fade' })], `${P}.operation is no longer supported. Use \`type: update | transition\` instead.`],
    [[update({ properties: {} })], `${P}.properties is no longer supported. Use \`tween\` instead.`],
    [[transition({ subjects: [] })], `${P}.subjects is no longer supported. Use \`prev\` / \`next\` instead.`],
    [[update({ replace: true })], `${P}.replace is no longer supported. Define \`prev\`, \`next\`, or \`mask\` directly on the animation.`],
    [[transition({ replace: true })], `${P}.replace is no longer supported. Define \`prev\`, \`next\`, or \`mask\` directly on the animation.`],
    // update animations
    [[update({ tween: undefined })], `${P}.tween must be an object.`],
    [[update({ tween: { x: 5, translateX: kf() } })], `${P}.tween cannot define both x and translateX.`],
    [[update({ tween: { translateY: kf(), y: kf() } })], `${P}.tween cannot define both y and translateY.`],
    [[update({ tween: { width: kf() } })], `${P}.tween.width is not a supported animation property.`],
    [[update({ tween: JSON.parse('{"__proto__": {"keyframes": []}}') })], `${P}.tween.__proto__ is not a supported animation property.`],
    [[update({ tween: { constructor: kf() } })], `${P}.tween.constructor is not a supported animation property.`],
    [[update({ tween: {} })], `${P}.tween must define at least one property.`],
    [[update({ tween: { alpha: 1 } })], `${P}.tween.alpha must be an object.`],
    [[update({ tween: { alpha: { ...kf(), auto: { duration: 1 } } } })], `${P}.tween.alpha cannot define both keyframes and auto.`],
    [[update({ tween: { alpha: { initialValue: 0 } } })], `${P}.tween.alpha must define keyframes or auto.`],
    [[update({ tween: { x: { auto: { duration: 1 }, initialValue: 0 } } })], `${P}.tween.x.initialValue is not valid when auto is defined.`],
    [[update({ tween: { x: { auto: 300 } } })], `${P}.tween.x.auto must be an object.`],
    [[update({ tween: { x: { auto: { duration: '300' } } } })], `${P}.tween.x.auto.duration must be a number.`],
    [[update({ tween: { x: { auto: { duration: 3, easing: 1 } } } })], `${P}.tween.x.auto.easing must be a string.`],
    [[update({ tween: { x: { auto: { duration: 3, easing: 'bouncy' } } } })], `${P}.tween.x.auto.easing must be one of: ${easingList}.`],
    [[update({ prev: { tween: {} } })], `${P}.prev is only valid for transition animations.`],
    [[update({ mask: {} })], `${P}.mask is only valid for transition animations.`],
    [[update({ compositor: {} })], `${P}.compositor is only valid for transition animations.`],
    [[update({ shader: {} })], `${P}.shader is not supported.`],
    // keyframes
    [[update({ tween: { x: { initialValue: '0', keyframes: [] } } })], `${P}.tween.x.initialValue must be a number.`],
    [[update({ tween: { x: { keyframes: [] } } })], `${P}.tween.x.keyframes must be a non-empty array.`],
    [[update({ tween: { x: { keyframes: [{ value: 1, duration: 1 }, 'k'] } } })], `${P}.tween.x.keyframes[1] must be an object.`],
    [[update({ tween: { x: { keyframes: [{ duration: 1 }] } } })], `${P}.tween.x.keyframes[0].value must be a number.`],
    [[update({ tween: { x: { keyframes: [{ value: 1 }] } } })], `${P}.tween.x.keyframes[0].duration must be a number.`],
    [[update({ tween: { x: kf(1, 1, { easing: 'easeInSquare' }) } })], `${P}.tween.x.keyframes[0].easing must be one of: ${easingList}.`],
    [[update({ tween: { x: kf(1, 1, { relative: 'yes' }) } })], `${P}.tween.x.keyframes[0].relative must be a boolean.`],
    // transitions
    [[transition({ tween: { uProgress: kf() } })], `${P}.tween is not valid for transition animations.`],
    [[transition({ shader: {} })], `${P}.shader is not supported.`],
    [[transition({ next: 1 })], `${P}.next must be an object.`],
    [[transition({ prev: { mask: {}, tween: {} } })], `${P}.prev.mask is not valid. Define mask on ${P}.`],
    [[transition({ prev: {} })], `${P}.prev must define tween.`],
    [[transition({ next: { tween: { blurX: kf() } } })], `${P}.next.tween.blurX is not a supported animation property.`],
    [[transition({ next: { tween: { alpha: { auto: { duration: 1 } } } } })], `${P}.next.tween.alpha.keyframes must be a non-empty array.`],
    [[transition({ next: undefined })], `${P} must define prev, next, mask, or compositor.`],
    [[transition({ next: undefined, mask: { kind: 'single', texture: 'm' }, compositor: compositor() })], `${P}.compositor cannot be combined with ${P}.mask in v1.`],
    [[transition({ compositor: compositor() })], `${P}.tween.uProgress is required when compositor is defined.`],
    [[transition({ compositor: compositor(), tween: { alpha: kf() } })], `${P}.tween.alpha is not a supported animation property.`],
    [[transition({ compositor: compositor({ mesh: { grid: [0, 2] } }), tween: { uProgress: kf() } })], `Input Error: ${P}.compositor.mesh.grid must be [columns, rows] with positive integers`],
    [[transition({ compositor: compositor({ id: '' }), tween: { uProgress: kf() } })], `Input Error: ${P}.compositor.id must be a non-empty string`],
    // masks
    [[transition({ mask: 'wipe' })], `${P}.mask must be an object.`],
    [[transition({ mask: { kind: 'multi' } })], `${P}.mask.kind must be one of: single, sequence.`],
    [[transition({ mask: { kind: 'single', channel: 'luma' } })], `${P}.mask.channel must be one of: red, green, blue, alpha.`],
    [[transition({ mask: { kind: 'single', invert: 1 } })], `${P}.mask.invert must be a boolean.`],
    [[transition({ mask: { kind: 'single', progress: { keyframes: [] } } })], `${P}.mask.progress.keyframes must be a non-empty array.`],
    [[transition({ mask: { kind: 'single', frames: [] } })], `${P}.mask.frames is only valid for sequence masks.`],
    [[transition({ mask: { kind: 'single', sample: 'hold' } })], `${P}.mask.sample is only valid for sequence masks.`],
    [[transition({ mask: { kind: 'single', items: [] } })], `${P}.mask.items is not supported.`],
    [[transition({ mask: { kind: 'single', combine: 'max' } })], `${P}.mask.combine is not supported.`],
    [[transition({ mask: { kind: 'sequence', texture: 'm' } })], `${P}.mask.texture is not valid for sequence masks. Use ${P}.mask.frames[].texture instead.`],
    [[transition({ mask: { kind: 'sequence', textures: [] } })], `${P}.mask.textures is no longer supported. Use ${P}.mask.frames with texture and at entries instead.`],
    [[transition({ mask: { kind: 'sequence', softness: 0.1 } })], `${P}.mask.softness is not valid for sequence masks. Author feathering into ${P}.mask.frames[].texture instead.`],
    [[transition({ mask: { kind: 'sequence', frames: [{ texture: 'a', at: 0 }] } })], `${P}.mask.frames must be an array with at least two frames.`],
    [[transition({ mask: { kind: 'sequence', frames: [{ texture: 'a', at: 0 }, { texture: 'b', at: 1.5 }] } })], `${P}.mask.frames[1].at must be between 0 and 1.`],
    [[transition({ mask: { kind: 'sequence', frames: [{ texture: 'a', at: 0.1 }, { texture: 'b', at: 1 }] } })], `${P}.mask.frames[0].at must be 0.`],
    [[transition({ mask: { kind: 'sequence', frames: [{ texture: 'a', at: 0 }, { texture: 'b', at: 0.9 }] } })], `${P}.mask.frames[1].at must be 1.`],
    [[transition({ mask: { kind: 'sequence', frames: [0, 0.5, 0.5, 1].map((at) => ({ texture: 't', at })) } })], `${P}.mask.frames must be sorted by ascending unique at values.`],
    [[transition({ mask: { kind: 'sequence', frames: [{ texture: 'a', at: 0 }, { texture: 'b', at: 1 }], sample: 'nearest' } })], `${P}.mask.sample must be one of: hold, linear.`],
    // across the list
    [[update(), transition({ id: 'b' })], 'Animations targeting "t" cannot mix update and transition types in the same state.'],
    [[transition(), update({ id: 'b', targetId: 'o' }), update({ id: 'c' })], 'Animations targeting "t" cannot mix update and transition types in the same state.'],
    [[update({ tween: { uProgress: kf() } }), update({ id: 'b', tween: { alpha: kf(), uProgress: kf() } })], 'Animations targeting "t" cannot define multiple active uProgress update tweens in the same state.'],
    // an item's own failure comes before the cross-list rules
    [[update(), transition({ id: 'b' }), 7], 'animations[2] must be an object.'],
  ];
  for (const [list, message] of cases) {
    assert.throws(() => validateAnimations(list), { message }, JSON.stringify(list));
  }
});

test('update descriptors normalise to the listed keys', () => {
  const [out] = validateAnimations([{
    id: 'pulse', targetId: 'hero', type: 'update', note: 'dropped', complete: { tag: 1 }, playback: { continuity: 'persistent', loop: true },
    tween: {
      x: { initialValue: 10, keyframes: [{ value: 5, duration: 200, relative: true, extra: 1 }, { value: 0, duration: 100, easing: 'easeOutBack' }] },
      blurX: { auto: { duration: 300 } },
      rotation: { auto: { duration: 100, easing: 'easeInSine' } },
    },
  }]);
  assert.deepEqual(out, {
    id: 'pulse', targetId: 'hero', type: 'update', complete: { tag: 1 }, playback: { continuity: 'persistent' },
    tween: {
      x: { initialValue: 10, keyframes: [{ value: 5, duration: 200, easing: 'linear', relative: true }, { value: 0, duration: 100, easing: 'easeOutBack' }] },
      blurX: { auto: { duration: 300, easing: 'linear' } },
      rotation: { auto: { duration: 100, easing: 'easeInSine' } },
    },
  });
});

test('transition descriptors normalise prev/next, masks and compositors', () => {
  const list = validateAnimations([
    { id: 'a', targetId: 't', type: 'transition', prev: { tween: { alpha: kf(0) } }, next: { tween: { x: kf(5, 10, { relative: false }) }, extra: 1 }, mask: { kind: 'single', texture: 'wipe.png', softness: 0.2, extra: 1 } },
    { id: 'b', targetId: 't', type: 'transition', mask: { kind: 'sequence', invert: true, frames: [{ texture: 'a', at: 0 }, { texture: 'b', at: 1, x: 1 }], progress: { keyframes: [{ value: 1, duration: 500, easing: 'easeInQuad' }] } } },
    { id: 'c', targetId: 'u', type: 'transition', compositor: compositor({ uniforms: { strength: 0.5 } }), tween: { uProgress: kf(1, 800) } },
  ]);
  assert.deepEqual(list[0], {
    id: 'a', targetId: 't', type: 'transition',
    prev: { tween: { alpha: { keyframes: [{ value: 0, duration: 100, easing: 'linear' }] } } },
    next: { tween: { x: { keyframes: [{ value: 5, duration: 10, easing: 'linear', relative: false }] } } },
    mask: { kind: 'single', channel: 'red', softness: 0.2, progress: { initialValue: 0, keyframes: [{ duration: 0, value: 1, easing: 'linear' }] }, texture: 'wipe.png' },
  });
  assert.deepEqual(list[1].mask, {
    kind: 'sequence', channel: 'red', invert: true, sample: 'hold',
    progress: { keyframes: [{ value: 1, duration: 500, easing: 'easeInQuad' }] },
    frames: [{ texture: 'a', at: 0 }, { texture: 'b', at: 1 }],
  });
  assert.deepEqual(list[2].compositor.mesh, { grid: [1, 1] });
  assert.deepEqual(list[2].compositor.uniforms, { strength: 0.5 });
  assert.equal(Object.hasOwn(list[2].compositor, 'id'), false);
  assert.deepEqual(list[2].tween, { uProgress: { keyframes: [{ value: 1, duration: 800, easing: 'linear' }] } });
});

test('signatures: update and transition key orders, absent parts as null', () => {
  const [u, t] = validateAnimations([update(), transition({ targetId: 'o', playback: { continuity: 'render' } })]);
  assert.equal(animationSignature(u), JSON.stringify({ type: 'update', tween: u.tween, playback: null }));
  assert.equal(animationSignature(t), JSON.stringify({
    type: 'transition', prev: null, next: t.next, mask: null, compositor: null, tween: null, playback: { continuity: 'render' },
  }));
  // normalisation makes equivalent descriptors share a signature
  const [a, b] = validateAnimations([update(), update({ id: 'b', targetId: 'o', tween: { alpha: kf(1, 100, { easing: 'linear' }) } })]);
  assert.equal(animationSignature(a), animationSignature(b));
});
