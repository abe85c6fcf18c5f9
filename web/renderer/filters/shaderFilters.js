// Author shader filters on a display object. Each validated shader becomes a
// PixiJS filter with one uniform group `shaderUniforms` (uProgress,
// uResolution, the declared uniforms under their symbols) and its declared
// textures; both WebGL and WebGPU programs are built, the renderer uses the one
// its backend runs. Filters are rebuilt only when the list's JSON text changes;
// otherwise resolution and progress are refreshed. The object's `uProgress`
// property drives every installed filter (update animations write it).
//
// Shader text goes to the GPU compiler only; nothing here evaluates it.

import { Assets, Filter, GlProgram, GpuProgram, ImageSource, Matrix, UniformGroup } from 'pixi.js';
import { attachMeshGrid } from './meshFilter.js';
import { textureSymbol, uniformSymbol } from '../state/shader.js';
import { setManagedFilters } from './filterSlots.js';

const STATE = Symbol('quillGraphics.shaderFilters');

export const FILTER_VERTEX = `in vec2 aPosition;
out vec2 vTextureCoord;
uniform vec4 uInputSize;
uniform vec4 uOutputFrame;
uniform vec4 uOutputTexture;
void main(void) {
  vec2 position = aPosition * uOutputFrame.zw + uOutputFrame.xy;
  position.x = position.x * (2.0 / uOutputTexture.x) - 1.0;
  position.y = position.y * (2.0 * uOutputTexture.z / uOutputTexture.y) - uOutputTexture.z;
  gl_Position = vec4(position, 0.0, 1.0);
  vTextureCoord = aPosition * (uOutputFrame.zw * uInputSize.zw);
}
`;

const uniformType = (value) => (Array.isArray(value) ? (value.length === 2 ? 'vec2<f32>' : 'vec4<f32>') : 'f32');
const finiteOr0 = (v) => (Number.isFinite(v) ? v : 0);

/** Whether update animations of the element move its `uProgress`. */
export function progressAnimated(animations, id) {
  const list = animations instanceof Map ? animations.get(id) : (animations ?? []).filter((a) => a.targetId === id);
  return list != null && list.some((a) => a.type === 'update' && Object.hasOwn(a.tween, 'uProgress'));
}

function ownedSource(key, pipeline, owned) {
  const texture = Assets.cache.has(key) ? Assets.cache.get(key) : null;
  const source = texture?.source;
  if (!source) return null;
  if (typeof HTMLVideoElement !== 'undefined' && source.resource instanceof HTMLVideoElement) return source;
  const copy = new ImageSource({
    resource: source.resource,
    addressMode: pipeline.textureWrap === 'repeat' ? 'repeat' : 'clamp-to-edge',
    mipmapFilter: pipeline.mipmap ? 'linear' : 'nearest',
    autoGenerateMipmaps: pipeline.mipmap === true,
  });
  owned.push(copy);
  return copy;
}

/**
 * Builds one filter from a validated shader description.
 * @param {object} shader
 * @param {{width: number, height: number, progress: number, name: string, nextTexture?: import('pixi.js').Texture}} options
 */
export function buildShaderFilter(shader, { width, height, progress, name, nextTexture }) {
  const uniforms = {
    uProgress: { value: finiteOr0(progress), type: 'f32' },
    uResolution: { value: [Math.max(1, width), Math.max(1, height)], type: 'vec2<f32>' },
  };
  if (nextTexture) {
    // a compositor reads the next look through these
    uniforms.uNextTextureMatrix = { value: new Matrix(), type: 'mat3x3<f32>' };
    uniforms.uNextTextureClamp = { value: [0, 0, 1, 1], type: 'vec4<f32>' };
  }
  for (const [key, value] of Object.entries(shader.uniforms)) {
    uniforms[uniformSymbol(key)] = { value: Array.isArray(value) ? [...value] : value, type: uniformType(value) };
  }
  const owned = [];
  const resources = { shaderUniforms: new UniformGroup(uniforms) };
  for (const [key, asset] of Object.entries(shader.textures)) {
    const source = ownedSource(asset, shader.pipeline, owned);
    if (source) resources[textureSymbol(key)] = source;
  }
  if (nextTexture) resources.uNextTexture = nextTexture.source;
  const filter = new Filter({
    glProgram: GlProgram.from({ vertex: shader.source.webgl.vertex ?? FILTER_VERTEX, fragment: shader.source.webgl.fragment, name }),
    gpuProgram: GpuProgram.from({
      vertex: { source: shader.source.webgpu.source, entryPoint: 'mainVertex' },
      fragment: { source: shader.source.webgpu.source, entryPoint: 'mainFragment' },
      name,
    }),
    resources,
    blendMode: shader.pipeline.blend,
  });
  const destroy = filter.destroy.bind(filter);
  filter.destroy = () => {
    destroy();
    owned.forEach((s) => s.destroy());
  };
  return attachMeshGrid(filter, shader.mesh?.grid);
}

function stateOf(object) {
  if (!object[STATE]) {
    const state = { progress: 0, json: null, filters: [] };
    Object.defineProperty(object, STATE, { value: state, enumerable: false });
    Object.defineProperty(object, 'uProgress', {
      configurable: true,
      get: () => state.progress,
      set: (value) => {
        state.progress = finiteOr0(value);
        for (const f of state.filters) f.resources.shaderUniforms.uniforms.uProgress = state.progress;
      },
    });
    const destroy = object.destroy?.bind(object);
    object.destroy = (...args) => {
      clearShaderFilters(object);
      destroy?.(...args);
    };
  }
  return object[STATE];
}

function clearShaderFilters(object) {
  const state = object[STATE];
  if (!state) return;
  state.filters.forEach((f) => f.destroy());
  state.filters = [];
  state.json = null;
  setManagedFilters(object, 'shader', null);
}

/**
 * @param {object} object  display object
 * @param {object[] | undefined} filters  validated filter list of the parsed element
 * @param {{width?: number, height?: number, forced?: boolean}} options
 * @returns {{uProgress?: number}}  target-state entry
 */
export function applyShaderFilters(object, filters, { width, height, forced = false } = {}) {
  const hasFilters = Array.isArray(filters) && filters.length > 0;
  if (!hasFilters && !forced) {
    if (object[STATE]) clearShaderFilters(object);
    return {};
  }
  const state = stateOf(object);
  if (!hasFilters) {
    clearShaderFilters(object);
    return { uProgress: 0 };
  }
  const w = Math.max(1, Math.round(width ?? object.width));
  const h = Math.max(1, Math.round(height ?? object.height));
  const json = JSON.stringify(filters);
  if (json === state.json) {
    for (const f of state.filters) {
      f.resources.shaderUniforms.uniforms.uResolution = [w, h];
      f.resources.shaderUniforms.uniforms.uProgress = state.progress;
    }
  } else {
    const old = state.filters;
    state.filters = filters.map((shader) => buildShaderFilter(shader, { width: w, height: h, progress: state.progress, name: `quill-graphics-shader-filter-${shader.id}` }));
    state.json = json;
    old.forEach((f) => f.destroy());
  }
  setManagedFilters(object, 'shader', state.filters);
  return { uProgress: 0 };
}

/** Resets the stored progress of an object whose progress is not animated now. */
export function resetShaderProgress(object) {
  if (object[STATE]) object.uProgress = 0;
}

/** The stored progress (0 without shader filters). */
export const shaderProgress = (object) => object[STATE]?.progress ?? 0;
