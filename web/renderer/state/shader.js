// Validation of author shaders, used as element filters and as transition
// compositors. Sources stay strings: nothing here compiles or evaluates them.
// Uniform and texture names become shader symbols ("u" + Name, textures with a
// "Texture" suffix); a name may not produce a symbol the renderer itself binds,
// nor one another name of the same shader already produces.

import { fail, has, isFiniteNumber, isNonEmptyString, isObject, own } from './shape.js';

export const SHADER_NAME_PATTERN = /^[a-z][A-Za-z0-9]*$/;

export const RESERVED_SHADER_SYMBOLS = Object.freeze([
  'uTexture', 'uPrevTexture', 'uNextTexture', 'uNextTextureMatrix', 'uNextTextureClamp', 'uProgress',
  'uResolution', 'uSampler', 'GlobalFilterUniforms', 'ShaderUniforms', 'VSOutput', 'gfu', 'shaderUniforms',
  'mainVertex', 'mainFragment', 'uInputSize', 'uInputPixel', 'uInputClamp', 'uOutputFrame', 'uGlobalFrame',
  'uOutputTexture',
]);
const RESERVED = new Set(RESERVED_SHADER_SYMBOLS);

export const FILTER_TEXTURE_LIMIT = 7;
export const COMPOSITOR_TEXTURE_LIMIT = 6;

const BLENDS = ['normal', 'add', 'multiply', 'screen'];
const WRAPS = ['clamp', 'repeat'];

/** Shader symbol of a uniform name. */
export function uniformSymbol(name) {
  return `u${name[0].toUpperCase()}${name.slice(1)}`;
}

/** Shader symbol of a texture name. */
export function textureSymbol(name) {
  return `${uniformSymbol(name)}Texture`;
}

function checkName(p, group, name, symbol, symbols) {
  if (!SHADER_NAME_PATTERN.test(name)) fail(`Input Error: ${p}.${group}.${name} must match ^[a-z][A-Za-z0-9]*$`);
  const sym = symbol(name);
  if (RESERVED.has(sym)) fail(`Input Error: ${p}.${group}.${name} generates reserved shader symbol ${sym}`);
  if (symbols.has(sym)) fail(`Input Error: ${p}.${group}.${name} generates duplicate shader symbol ${sym}`);
  symbols.add(sym);
}

function isUniformValue(v) {
  if (isFiniteNumber(v)) return true;
  return Array.isArray(v) && (v.length === 2 || v.length === 4) && v.every(isFiniteNumber);
}

function validateUniforms(p, uniforms, symbols) {
  if (!isObject(uniforms)) fail(`Input Error: ${p}.uniforms must be an object`);
  const entries = [];
  for (const name of Object.keys(uniforms).sort()) {
    checkName(p, 'uniforms', name, uniformSymbol, symbols);
    const value = uniforms[name];
    if (!isUniformValue(value)) {
      fail(`Input Error: ${p}.uniforms.${name} must be a number, a length-2 number array, or a length-4 number array`);
    }
    entries.push([name, Array.isArray(value) ? [...value] : value]);
  }
  return Object.fromEntries(entries);
}

function validateTextures(p, textures, limit, symbols) {
  if (!isObject(textures)) fail(`Input Error: ${p}.textures must be an object`);
  const names = Object.keys(textures).sort();
  if (names.length > limit) fail(`Input Error: ${p}.textures supports at most ${limit} custom textures`);
  const entries = [];
  for (const name of names) {
    checkName(p, 'textures', name, textureSymbol, symbols);
    if (!isNonEmptyString(textures[name])) fail(`Input Error: ${p}.textures.${name} must be a non-empty string`);
    entries.push([name, textures[name]]);
  }
  return Object.fromEntries(entries);
}

function validatePipeline(p, pipeline) {
  if (pipeline === undefined) return { blend: 'normal', textureWrap: 'clamp', mipmap: false };
  // Not named by the message list, but a non-object pipeline must not pass silently.
  if (!isObject(pipeline)) fail(`Input Error: ${p}.pipeline must be an object`);
  const blend = has(pipeline, 'blend') ? pipeline.blend : 'normal';
  if (!BLENDS.includes(blend)) fail(`Input Error: ${p}.pipeline.blend must be one of: ${BLENDS.join(', ')}`);
  const textureWrap = has(pipeline, 'textureWrap') ? pipeline.textureWrap : 'clamp';
  if (!WRAPS.includes(textureWrap)) fail(`Input Error: ${p}.pipeline.textureWrap must be one of: ${WRAPS.join(', ')}`);
  const mipmap = has(pipeline, 'mipmap') ? pipeline.mipmap : false;
  if (typeof mipmap !== 'boolean') fail(`Input Error: ${p}.pipeline.mipmap must be a boolean`);
  return { blend, textureWrap, mipmap };
}

function validateSource(p, source) {
  if (!isObject(source)) fail(`Input Error: ${p}.source must be an object`);
  const webgl = own(source, 'webgl');
  const webgpu = own(source, 'webgpu');
  if (!isObject(webgl)) fail(`Input Error: ${p}.source.webgl must be an object`);
  if (!isObject(webgpu)) fail(`Input Error: ${p}.source.webgpu must be an object`);
  const vertex = own(webgl, 'vertex');
  if (vertex !== undefined && typeof vertex !== 'string') fail(`Input Error: ${p}.source.webgl.vertex must be a string`);
  const fragment = own(webgl, 'fragment');
  if (!isNonEmptyString(fragment)) fail(`Input Error: ${p}.source.webgl.fragment must be a non-empty string`);
  const gpu = own(webgpu, 'source');
  if (!isNonEmptyString(gpu)) fail(`Input Error: ${p}.source.webgpu.source must be a non-empty string`);
  if (!gpu.includes('mainVertex') || !gpu.includes('mainFragment')) {
    fail(`Input Error: ${p}.source.webgpu.source must define mainVertex and mainFragment`);
  }
  return { webgl: vertex === undefined ? { fragment } : { vertex, fragment }, webgpu: { source: gpu } };
}

function validateMesh(p, mesh) {
  const grid = isObject(mesh) ? own(mesh, 'grid') : undefined;
  const ok = Array.isArray(grid) && grid.length === 2 && grid.every((n) => Number.isInteger(n) && n > 0);
  if (!ok) fail(`Input Error: ${p}.mesh.grid must be [columns, rows] with positive integers`);
  return { grid: [grid[0], grid[1]] };
}

/**
 * Validates one shader description and returns its validated form.
 * @param {unknown} shader
 * @param {string} p  path used in messages, e.g. "filters[0]"
 * @param {{compositor?: boolean}} [options]  compositors: optional id, 6 textures, a mesh
 */
export function validateShader(shader, p, { compositor = false } = {}) {
  if (!isObject(shader)) fail(`Input Error: ${p} must be an object`);
  if (own(shader, 'type') !== 'shader') fail(`Input Error: ${p}.type must be shader`);
  const hasId = has(shader, 'id');
  if ((!compositor || hasId) && !isNonEmptyString(own(shader, 'id'))) {
    fail(`Input Error: ${p}.id must be a non-empty string`);
  }
  const symbols = new Set();
  const uniforms = has(shader, 'uniforms') ? validateUniforms(p, shader.uniforms, symbols) : {};
  const limit = compositor ? COMPOSITOR_TEXTURE_LIMIT : FILTER_TEXTURE_LIMIT;
  const textures = has(shader, 'textures') ? validateTextures(p, shader.textures, limit, symbols) : {};
  const pipeline = validatePipeline(p, own(shader, 'pipeline'));
  const source = validateSource(p, own(shader, 'source'));
  const out = { type: 'shader' };
  if (hasId) out.id = shader.id;
  Object.assign(out, { uniforms, textures, pipeline, source });
  if (has(shader, 'mesh')) {
    if (!compositor) fail(`Input Error: ${p}.mesh is only valid for compositors`);
    out.mesh = validateMesh(p, shader.mesh);
  } else if (compositor) {
    out.mesh = { grid: [1, 1] };
  }
  return out;
}

/**
 * Validates an element's `filters` list: shaders with required, unique ids.
 * @param {unknown} filters
 */
export function validateFilters(filters) {
  if (!Array.isArray(filters)) fail('Input Error: filters must be an array');
  const ids = new Set();
  return filters.map((filter, k) => {
    const valid = validateShader(filter, `filters[${k}]`);
    if (ids.has(valid.id)) fail(`Input Error: filters[${k}].id must be unique within filters`);
    ids.add(valid.id);
    return valid;
  });
}
