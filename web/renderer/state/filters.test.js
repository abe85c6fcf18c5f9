import { test } from 'node:test';
import assert from 'node:assert/strict';
import { validateBlur } from './blur.js';
import { validateFilters, validateShader } from './shader.js';

const source = () => ({ webgl: { fragment: 'void main(){}' }, webgpu: { source: 'fn mainVertex() {} fn mainFragment() {}' } });
const filter = (over = {}) => ({ type: 'shader', id: 'f', source: source(), ...over });
const textures = (n) => Object.fromEntries(Array.from({ length: n }, (_, i) => [`t${i}`, `img${i}.png`]));

test('blur: messages in order and the validated form', () => {
  const cases = [
    [null, 'Input Error: blur must be an object'],
    [[1, 2], 'Input Error: blur must be an object'],
    [{ x: 1 }, 'Input Error: blur.x and blur.y are required'],
    [{ x: -1, y: 'a' }, 'Input Error: blur.x must be a finite number >= 0'],
    [{ x: 1, y: Infinity }, 'Input Error: blur.y must be a finite number >= 0'],
    [{ x: 1, y: 1, quality: 0.5 }, 'Input Error: blur.quality must be a finite number >= 1'],
    [{ x: 1, y: 1, kernelSize: 6 }, 'Input Error: blur.kernelSize must be one of 5, 7, 9, 11, 13, 15'],
    [{ x: 1, y: 1, kernelSize: '5' }, 'Input Error: blur.kernelSize must be one of 5, 7, 9, 11, 13, 15'],
    [{ x: 1, y: 1, repeatEdgePixels: 'yes' }, 'Input Error: blur.repeatEdgePixels must be a boolean'],
  ];
  for (const [blur, message] of cases) assert.throws(() => validateBlur(blur), { message }, JSON.stringify(blur));
  assert.deepEqual(validateBlur({ x: 4, y: 0, extra: 1 }), { x: 4, y: 0, quality: 4, kernelSize: 5, repeatEdgePixels: false });
  assert.deepEqual(validateBlur({ x: 0, y: 2.5, quality: 2, kernelSize: 15, repeatEdgePixels: true }), { x: 0, y: 2.5, quality: 2, kernelSize: 15, repeatEdgePixels: true });
});

test('shaders: messages in order', () => {
  const p = 'filters[0]';
  const cases = [
    ['x', `Input Error: ${p} must be an object`],
    [filter({ type: 'blur' }), `Input Error: ${p}.type must be shader`],
    [filter({ id: '' }), `Input Error: ${p}.id must be a non-empty string`],
    [filter({ id: undefined }), `Input Error: ${p}.id must be a non-empty string`],
    [filter({ uniforms: [] }), `Input Error: ${p}.uniforms must be an object`],
    // names are taken in sorted order: "Tint" sorts before "tint"
    [filter({ uniforms: { tint: 1, Tint: 1 } }), `Input Error: ${p}.uniforms.Tint must match ^[a-z][A-Za-z0-9]*$`],
    [filter({ uniforms: JSON.parse('{"__proto__": 1}') }), `Input Error: ${p}.uniforms.__proto__ must match ^[a-z][A-Za-z0-9]*$`],
    [filter({ uniforms: { progress: 1 } }), `Input Error: ${p}.uniforms.progress generates reserved shader symbol uProgress`],
    [filter({ uniforms: { resolution: 1 } }), `Input Error: ${p}.uniforms.resolution generates reserved shader symbol uResolution`],
    [filter({ uniforms: { strength: [1, 2, 3] } }), `Input Error: ${p}.uniforms.strength must be a number, a length-2 number array, or a length-4 number array`],
    [filter({ uniforms: { strength: [1, NaN] } }), `Input Error: ${p}.uniforms.strength must be a number, a length-2 number array, or a length-4 number array`],
    [filter({ uniforms: { noiseTexture: 1 }, textures: { noise: 'n.png' } }), `Input Error: ${p}.textures.noise generates duplicate shader symbol uNoiseTexture`],
    [filter({ textures: 'n.png' }), `Input Error: ${p}.textures must be an object`],
    [filter({ textures: textures(8) }), `Input Error: ${p}.textures supports at most 7 custom textures`],
    [filter({ textures: { prev: 'a.png' } }), `Input Error: ${p}.textures.prev generates reserved shader symbol uPrevTexture`],
    [filter({ textures: { noise: '' } }), `Input Error: ${p}.textures.noise must be a non-empty string`],
    [filter({ pipeline: { blend: 'overlay' } }), `Input Error: ${p}.pipeline.blend must be one of: normal, add, multiply, screen`],
    [filter({ pipeline: { textureWrap: 'mirror' } }), `Input Error: ${p}.pipeline.textureWrap must be one of: clamp, repeat`],
    [filter({ pipeline: { mipmap: 1 } }), `Input Error: ${p}.pipeline.mipmap must be a boolean`],
    [filter({ pipeline: 'add' }), `Input Error: ${p}.pipeline must be an object`],
    [filter({ source: undefined }), `Input Error: ${p}.source must be an object`],
    [filter({ source: { webgpu: {} } }), `Input Error: ${p}.source.webgl must be an object`],
    [filter({ source: { webgl: {} } }), `Input Error: ${p}.source.webgpu must be an object`],
    [filter({ source: { ...source(), webgl: { vertex: 1, fragment: 'f' } } }), `Input Error: ${p}.source.webgl.vertex must be a string`],
    [filter({ source: { ...source(), webgl: { fragment: '' } } }), `Input Error: ${p}.source.webgl.fragment must be a non-empty string`],
    [filter({ source: { ...source(), webgpu: { source: 7 } } }), `Input Error: ${p}.source.webgpu.source must be a non-empty string`],
    [filter({ source: { ...source(), webgpu: { source: 'fn mainFragment() {}' } } }), `Input Error: ${p}.source.webgpu.source must define mainVertex and mainFragment`],
    [filter({ mesh: { grid: [2, 2] } }), `Input Error: ${p}.mesh is only valid for compositors`],
  ];
  for (const [shader, message] of cases) assert.throws(() => validateFilters([shader]), { message }, JSON.stringify(shader));
});

test('compositors: optional id, six textures, a mesh grid', () => {
  const p = 'animations[0].compositor';
  const compositor = (over) => validateShader({ type: 'shader', source: source(), ...over }, p, { compositor: true });
  assert.throws(() => compositor({ textures: textures(7) }), { message: `Input Error: ${p}.textures supports at most 6 custom textures` });
  for (const mesh of [{ grid: [1] }, { grid: [1.5, 2] }, { grid: [2, -1] }, { grid: '2x2' }, 5]) {
    assert.throws(() => compositor({ mesh }), { message: `Input Error: ${p}.mesh.grid must be [columns, rows] with positive integers` });
  }
  assert.throws(() => compositor({ textures: { next: 'n.png' } }), { message: `Input Error: ${p}.textures.next generates reserved shader symbol uNextTexture` });
  const valid = compositor({ mesh: { grid: [4, 3] }, textures: textures(6), uniforms: { constructor: [0, 0, 1, 1] } });
  assert.deepEqual(valid.mesh, { grid: [4, 3] });
  assert.deepEqual(Object.keys(valid.textures), ['t0', 't1', 't2', 't3', 't4', 't5']);
  assert.deepEqual(valid.uniforms, { constructor: [0, 0, 1, 1] });
  assert.deepEqual(compositor({ id: 'wipe' }).mesh, { grid: [1, 1] });
});

test('filter lists: unique ids, validated forms in order', () => {
  assert.throws(() => validateFilters({}), { message: 'Input Error: filters must be an array' });
  assert.throws(() => validateFilters([filter({ id: 'a' }), filter({ id: 'b' }), filter({ id: 'a' })]), { message: 'Input Error: filters[2].id must be unique within filters' });
  assert.throws(() => validateFilters([filter(), { type: 'shader', id: 'g' }]), { message: 'Input Error: filters[1].source must be an object' });
  const list = validateFilters([
    filter({ id: 'glow', uniforms: { strength: 0.5, offset: [1, 2] }, textures: textures(7), pipeline: { blend: 'add', mipmap: true }, extra: 1 }),
    filter({ id: 'tint', source: { ...source(), webgl: { vertex: 'v', fragment: 'f' } } }),
  ]);
  assert.deepEqual(list[0], {
    type: 'shader', id: 'glow', uniforms: { offset: [1, 2], strength: 0.5 }, textures: textures(7),
    pipeline: { blend: 'add', textureWrap: 'clamp', mipmap: true }, source: source(),
  });
  assert.deepEqual(list[1].source.webgl, { vertex: 'v', fragment: 'f' });
  assert.deepEqual(list[1].uniforms, {});
});
