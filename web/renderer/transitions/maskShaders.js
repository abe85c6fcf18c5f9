// Programs of the two transition mask filters, for WebGL (GLSL ES 3) and
// WebGPU (WGSL), with the same uniforms. "replace-mask-filter" blends the
// previous picture (the filtered sprite) toward the next one by a mask value
// and a progress; "replace-mask-channel-filter" turns a mask picture into
// grey from one weighted channel.

export const MASK_FILTER_NAME = 'replace-mask-filter';
export const MASK_CHANNEL_FILTER_NAME = 'replace-mask-channel-filter';

export const MASK_FRAGMENT = `in vec2 vTextureCoord;
out vec4 finalColor;
uniform sampler2D uTexture;
uniform sampler2D uNextTexture;
uniform sampler2D uMaskTextureA;
uniform sampler2D uMaskTextureB;
uniform float uProgress;
uniform float uSoftness;
uniform float uMaskMix;
uniform float uMaskInvert;
uniform float uMaskDirectReveal;
uniform vec4 uMaskChannelWeights;
uniform mat3 uSecondaryMatrix;
uniform vec4 uSecondaryClamp;
void main(void) {
  vec4 previous = texture(uTexture, vTextureCoord);
  vec2 uv = clamp((uSecondaryMatrix * vec3(vTextureCoord, 1.0)).xy, uSecondaryClamp.xy, uSecondaryClamp.zw);
  vec4 next = texture(uNextTexture, uv);
  float a = dot(texture(uMaskTextureA, uv), uMaskChannelWeights);
  float b = dot(texture(uMaskTextureB, uv), uMaskChannelWeights);
  float m = mix(a, b, uMaskMix);
  if (uMaskInvert > 0.5) m = 1.0 - m;
  float threshold = 1.0 - clamp(m, 0.0, 1.0);
  float lower = clamp(threshold - uSoftness, 0.0, 1.0);
  float upper = clamp(threshold + uSoftness, 0.0, 1.0);
  float reveal;
  if (lower == upper) {
    reveal = uProgress < lower ? 0.0 : 1.0;
  } else {
    float s = clamp((uProgress - lower) / (upper - lower), 0.0, 1.0);
    reveal = s * s * (3.0 - 2.0 * s);
  }
  if (uMaskDirectReveal > 0.5) reveal = clamp(m, 0.0, 1.0);
  finalColor = mix(previous, next, reveal);
}
`;

export const MASK_CHANNEL_FRAGMENT = `in vec2 vTextureCoord;
out vec4 finalColor;
uniform sampler2D uTexture;
uniform float uMaskInvert;
uniform vec4 uMaskChannelWeights;
void main(void) {
  float v = dot(texture(uTexture, vTextureCoord), uMaskChannelWeights);
  if (uMaskInvert > 0.5) v = 1.0 - v;
  finalColor = vec4(v, v, v, 1.0);
}
`;

// The filter pass's own globals and vertex stage, shared by both WGSL programs.
const WGSL_COMMON = `struct GlobalFilterUniforms {
  uInputSize: vec4<f32>,
  uInputPixel: vec4<f32>,
  uInputClamp: vec4<f32>,
  uOutputFrame: vec4<f32>,
  uGlobalFrame: vec4<f32>,
  uOutputTexture: vec4<f32>,
};
@group(0) @binding(0) var<uniform> gfu: GlobalFilterUniforms;
@group(0) @binding(1) var uTexture: texture_2d<f32>;
@group(0) @binding(2) var uSampler: sampler;
struct VSOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
};
fn filterVertexPosition(aPosition: vec2<f32>) -> vec4<f32> {
  var position = aPosition * gfu.uOutputFrame.zw + gfu.uOutputFrame.xy;
  position.x = position.x * (2.0 / gfu.uOutputTexture.x) - 1.0;
  position.y = position.y * (2.0 * gfu.uOutputTexture.z / gfu.uOutputTexture.y) - gfu.uOutputTexture.z;
  return vec4(position, 0.0, 1.0);
}
@vertex
fn mainVertex(@location(0) aPosition: vec2<f32>) -> VSOutput {
  return VSOutput(filterVertexPosition(aPosition), aPosition * (gfu.uOutputFrame.zw * gfu.uInputSize.zw));
}
`;

export const MASK_WGSL = `${WGSL_COMMON}
struct MaskUniforms {
  uProgress: f32,
  uSoftness: f32,
  uMaskMix: f32,
  uMaskInvert: f32,
  uMaskDirectReveal: f32,
  uMaskChannelWeights: vec4<f32>,
  uSecondaryMatrix: mat3x3<f32>,
  uSecondaryClamp: vec4<f32>,
};
@group(1) @binding(0) var<uniform> maskUniforms: MaskUniforms;
@group(1) @binding(1) var uNextTexture: texture_2d<f32>;
@group(1) @binding(2) var uMaskTextureA: texture_2d<f32>;
@group(1) @binding(3) var uMaskTextureB: texture_2d<f32>;
@fragment
fn mainFragment(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  let u = maskUniforms;
  let previous = textureSample(uTexture, uSampler, uv);
  let mapped = clamp((u.uSecondaryMatrix * vec3(uv, 1.0)).xy, u.uSecondaryClamp.xy, u.uSecondaryClamp.zw);
  let next = textureSample(uNextTexture, uSampler, mapped);
  let a = dot(textureSample(uMaskTextureA, uSampler, mapped), u.uMaskChannelWeights);
  let b = dot(textureSample(uMaskTextureB, uSampler, mapped), u.uMaskChannelWeights);
  var m = mix(a, b, u.uMaskMix);
  if (u.uMaskInvert > 0.5) { m = 1.0 - m; }
  let threshold = 1.0 - clamp(m, 0.0, 1.0);
  let lower = clamp(threshold - u.uSoftness, 0.0, 1.0);
  let upper = clamp(threshold + u.uSoftness, 0.0, 1.0);
  var reveal: f32;
  if (lower == upper) {
    reveal = select(1.0, 0.0, u.uProgress < lower);
  } else {
    let s = clamp((u.uProgress - lower) / (upper - lower), 0.0, 1.0);
    reveal = s * s * (3.0 - 2.0 * s);
  }
  if (u.uMaskDirectReveal > 0.5) { reveal = clamp(m, 0.0, 1.0); }
  return mix(previous, next, reveal);
}
`;

export const MASK_CHANNEL_WGSL = `${WGSL_COMMON}
struct MaskChannelUniforms {
  uMaskInvert: f32,
  uMaskChannelWeights: vec4<f32>,
};
@group(1) @binding(0) var<uniform> maskChannelUniforms: MaskChannelUniforms;
@fragment
fn mainFragment(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  var v = dot(textureSample(uTexture, uSampler, uv), maskChannelUniforms.uMaskChannelWeights);
  if (maskChannelUniforms.uMaskInvert > 0.5) { v = 1.0 - v; }
  return vec4(v, v, v, 1.0);
}
`;
