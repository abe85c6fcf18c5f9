import { test } from 'node:test';
import assert from 'node:assert/strict';
import { validateMask } from '../state/mask.js';
import { channelWeights, createLookTween, maskFramePair, maskSoftness, sampleTimes } from './transitionMath.js';
import { MASK_CHANNEL_FRAGMENT, MASK_CHANNEL_WGSL, MASK_FRAGMENT, MASK_WGSL } from './maskShaders.js';

const wrapper = () => ({ x: 10, y: 20, alpha: 0.5, rotation: 0, scale: { x: 2, y: 1 } });
const kf = (value, duration, extra = {}) => ({ keyframes: [{ value, duration }], ...extra });

test('look tweens start from base values and write relative to them', () => {
  const w = wrapper();
  const tween = createLookTween({
    x: kf(110, 100), translateY: kf(1, 200), alpha: kf(0, 100), scaleX: kf(2, 100), rotation: kf(90, 100, { initialValue: 0 }),
  }, w, { width: 40, height: 30 });
  assert.equal(tween.duration, 200);
  tween.apply(0);
  assert.deepEqual([w.x, w.y, w.alpha, w.scale.x, w.rotation], [10, 20, 0.5, 2, 0]);
  tween.apply(50);
  assert.deepEqual([w.x, w.y, w.alpha, w.scale.x], [60, 27.5, 0.25, 3]);
  assert.ok(Math.abs(w.rotation - Math.PI / 4) < 1e-12);
  tween.apply(200);
  assert.deepEqual([w.x, w.y, w.alpha, w.scale.x], [110, 50, 0, 4]);
  const none = createLookTween(undefined, w, { width: 1, height: 1 });
  none.apply(100);
  assert.equal(none.duration, 0);
  assert.equal(w.x, 110);
});

test('sample times: ends, points and quarter points of every segment', () => {
  const w = wrapper();
  const a = createLookTween({ x: { keyframes: [{ value: 0, duration: 100 }, { value: 5, duration: 0 }] } }, w, { width: 1, height: 1 });
  const b = createLookTween({ alpha: kf(1, 40) }, wrapper(), { width: 1, height: 1 });
  assert.deepEqual(sampleTimes([a, b]), [0, 10, 20, 25, 30, 40, 50, 75, 100]);
  assert.deepEqual(sampleTimes([createLookTween(undefined, null, {})]), [0]);
});

test('mask frame pairs for hold and linear sequences; single masks use frame 0', () => {
  const frames = [{ texture: 'a', at: 0 }, { texture: 'b', at: 0.5 }, { texture: 'c', at: 1 }];
  const hold = validateMask({ kind: 'sequence', frames }, 'm');
  const linear = validateMask({ kind: 'sequence', frames, sample: 'linear' }, 'm');
  const cases = [
    [hold, 0, { a: 0, b: 0, mix: 0 }], [hold, 0.49, { a: 0, b: 0, mix: 0 }], [hold, 0.5, { a: 1, b: 1, mix: 0 }], [hold, 1, { a: 2, b: 2, mix: 0 }],
    [linear, 0, { a: 0, b: 0, mix: 0 }], [linear, 0.25, { a: 0, b: 1, mix: 0.5 }], [linear, 0.5, { a: 0, b: 1, mix: 1 }],
    [linear, 0.75, { a: 1, b: 2, mix: 0.5 }], [linear, 1, { a: 2, b: 2, mix: 0 }],
    [validateMask({ kind: 'single', texture: 't' }, 'm'), 0.7, { a: 0, b: 0, mix: 0 }],
  ];
  for (const [mask, p, pair] of cases) assert.deepEqual(maskFramePair(mask, p), pair, `${mask.sample} at ${p}`);
  assert.deepEqual([maskSoftness({ softness: 0 }), maskSoftness({}), maskSoftness({ softness: 0.2 })], [0.0001, 0.001, 0.2]);
  assert.deepEqual([channelWeights('green'), channelWeights(undefined)], [[0, 1, 0, 0], [1, 0, 0, 0]]);
});

// No WebGPU adapter runs here: the WGSL programs are checked as text against the GLSL ones.
test('WGSL programs have both entry points and the GLSL uniforms and textures', () => {
  const glslNames = (source, kind) => [...source.matchAll(new RegExp(`uniform ${kind} (\\w+);`, 'g'))].map((m) => m[1]);
  for (const [glsl, wgsl, struct] of [[MASK_FRAGMENT, MASK_WGSL, 'MaskUniforms'], [MASK_CHANNEL_FRAGMENT, MASK_CHANNEL_WGSL, 'MaskChannelUniforms']]) {
    assert.match(wgsl, /@vertex\s+fn mainVertex\(/);
    assert.match(wgsl, /@fragment\s+fn mainFragment\(/);
    const body = wgsl.match(new RegExp(`struct ${struct} \\{([^}]*)\\}`))[1];
    const fields = [...body.matchAll(/(\w+):/g)].map((m) => m[1]);
    const uniforms = glslNames(glsl, '(?:float|vec4|mat3)');
    assert.deepEqual(fields, uniforms);
    const types = { float: 'f32', vec4: 'vec4<f32>', mat3: 'mat3x3<f32>' };
    for (const [, type, name] of glsl.matchAll(/uniform (float|vec4|mat3) (\w+);/g)) assert.match(body, new RegExp(`${name}: ${types[type].replace(/[<>]/g, '\\$&')},`));
    for (const texture of glslNames(glsl, 'sampler2D')) assert.match(wgsl, new RegExp(`var ${texture}: texture_2d<f32>;`));
    // the braces and parentheses of the text balance
    for (const [open, close] of [['{', '}'], ['(', ')']]) assert.equal(wgsl.split(open).length, wgsl.split(close).length);
  }
});
