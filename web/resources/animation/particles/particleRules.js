// The particles page's own rules as plain functions: the presets for the
// project's screen, the form values of an effect (every number as text),
// the effect built back from form values over its base, the texture checks
// and the preview's render state.
import { isBuiltInParticleTexture } from '../../../project/model/particleTextures.js';
import { isPlainObject as isRecord } from '../../../values/values.js';

export const PARTICLE_TAG_SCOPE_KEY = 'particles';
export const DEFAULT_PRESET_ID = 'snow';

export const MESSAGES = Object.freeze({
  presetRequired: 'Particle preset is required.',
  textureRequired: 'Particle texture image is required.',
  textureInvalid: 'Select a valid particle texture image.',
  nameRequired: 'Particle name is required.',
  create: 'Failed to create particle.',
  update: 'Failed to update particle.',
  updateTags: 'Failed to update particle tags.',
});

const hasText = (v) => typeof v === 'string' && v !== '';
const clone = (v) => (v === undefined ? undefined : structuredClone(v));
/** A typed number, or undefined when it is not finite (empty text included). */
const num = (v) => {
  if (v === '' || v === null || v === undefined || typeof v === 'boolean') return undefined;
  const n = typeof v === 'string' ? Number(v.trim() === '' ? NaN : v) : Number(v);
  return Number.isFinite(n) ? n : undefined;
};
const text = (v) => (v === undefined || v === null ? '' : String(v));
const round = Math.round;

/** The screen presets are made for: the project resolution, 1280 × 720 when it has no positive size. */
export function presetScreen(resolution) {
  const width = num(resolution?.width);
  const height = num(resolution?.height);
  return width > 0 && height > 0 ? { width, height } : { width: 1280, height: 720 };
}

const range = (min, max) => ({ min, max });
const curve = (...pairs) => ({ mode: 'curve', keys: pairs.map(([time, value]) => ({ time, value })) });
const spin = (start, speed) => ({ mode: 'spin', start: range(...start), speed: range(...speed) });

function preset(W, H, p) {
  return {
    name: p.name,
    description: p.description,
    width: W,
    height: H,
    seed: p.seed,
    modules: {
      emission: {
        mode: 'continuous', rate: p.rate, maxActive: p.maxActive, duration: 'infinite', particleLifetime: range(...p.lifetime),
        source: { kind: 'rect', data: { x: p.rect[0], y: p.rect[1], width: p.rect[2], height: p.rect[3] } },
      },
      movement: {
        velocity: { kind: 'directional', direction: p.direction, speed: p.speed }, acceleration: { x: p.acceleration[0], y: p.acceleration[1] },
        maxSpeed: p.maxSpeed, faceVelocity: false,
      },
      appearance: { scale: p.scale, alpha: p.alpha, rotation: p.rotation },
      bounds: { mode: 'recycle', source: 'area', padding: p.padding },
    },
  };
}

/** The three presets for the project resolution, by id. */
export function PARTICLE_PRESETS(resolution) {
  const { width: W, height: H } = presetScreen(resolution);
  return {
    snow: preset(W, H, {
      name: 'Snow', description: 'Soft full-screen snowfall.', seed: 20260408, rate: 64, maxActive: 240, lifetime: [8.5, 12],
      rect: [-40, -36, W + 80, 24], direction: range(86, 100), speed: range(52, 92), acceleration: [4, 8], maxSpeed: 120,
      scale: { mode: 'range', min: 0.18, max: 0.42 }, alpha: curve([0, 0], [0.08, 0.92], [0.9, 0.78], [1, 0]), rotation: spin([0, 360], [-18, 18]), padding: 90,
    }),
    rain: preset(W, H, {
      name: 'Rain', description: 'Fast diagonal rainfall.', seed: 20260409, rate: 220, maxActive: 180, lifetime: [1.05, 1.35],
      rect: [-120, -80, W + 240, 48], direction: range(100, 106), speed: range(720, 980), acceleration: [24, 60], maxSpeed: 1100,
      scale: { mode: 'range', min: 0.24, max: 0.48 }, alpha: { mode: 'single', value: 0.72 }, rotation: { mode: 'fixed', value: 0 }, padding: 80,
    }),
    sparkle: preset(W, H, {
      name: 'Sparkle', description: 'Short twinkling sparkles across the frame.', seed: 12345, rate: 18, maxActive: 24, lifetime: [0.35, 0.8],
      rect: [round(0.08 * W), 0, round(0.84 * W), H], direction: 0, speed: 0, acceleration: [0, 0], maxSpeed: 0,
      scale: curve([0, 0], [0.28, 1.4], [0.72, 1.4], [1, 0]), alpha: curve([0, 0], [0.2, 1], [0.78, 1], [1, 0]), rotation: spin([0, 360], [48, 92]), padding: 32,
    }),
  };
}

export const PRESET_OPTIONS = Object.freeze([
  Object.freeze({ label: 'Snow', value: 'snow' }), Object.freeze({ label: 'Rain', value: 'rain' }), Object.freeze({ label: 'Sparkle', value: 'sparkle' }),
]);
export const isPresetId = (id) => PRESET_OPTIONS.some((o) => o.value === id);

/** {min, max} of a number or a range; the fallbacks where absent. */
function minMax(value, fallbackMin, fallbackMax) {
  if (num(value) !== undefined) return [num(value), num(value)];
  if (isRecord(value)) return [num(value.min) ?? fallbackMin, num(value.max) ?? num(value.min) ?? fallbackMax];
  return [fallbackMin, fallbackMax];
}

/** The texture choice a stored texture gives: an image id, or "" (built-ins and other forms). */
export function textureChoiceOf(texture) {
  const src = typeof texture === 'string' ? texture : isRecord(texture) && Array.isArray(texture.items) ? texture.items[0]?.src : undefined;
  return typeof src === 'string' && !isBuiltInParticleTexture(src) ? src : '';
}

function scaleRange(scale) {
  if (isRecord(scale) && scale.mode === 'curve' && Array.isArray(scale.keys)) {
    const values = scale.keys.map((k) => num(k?.value)).filter((v) => v !== undefined);
    if (values.length > 0) return [Math.min(...values), Math.max(...values)];
  }
  if (isRecord(scale) && scale.mode === 'single' && num(scale.value) !== undefined) return [num(scale.value), num(scale.value)];
  if (isRecord(scale) && scale.mode === 'range') return [num(scale.min) ?? 0.4, num(scale.max) ?? num(scale.min) ?? 1];
  return [0.4, 1];
}

/** The form values of an effect or a preset (every number as text). */
export function toParticleFormValues(item, { presetId = '' } = {}) {
  const p = isRecord(item) ? item : {};
  const m = isRecord(p.modules) ? p.modules : {};
  const emission = isRecord(m.emission) ? m.emission : {};
  const movement = isRecord(m.movement) ? m.movement : {};
  const appearance = isRecord(m.appearance) ? m.appearance : {};
  const width = num(p.width) ?? 1280;
  const height = num(p.height) ?? 720;
  const source = isRecord(emission.source) ? emission.source : {};
  const data = isRecord(source.data) ? source.data : {};
  const duration = emission.duration;
  const [lifetimeMin, lifetimeMax] = minMax(emission.particleLifetime, 1, 2);
  const velocity = isRecord(movement.velocity) ? movement.velocity : {};
  const radial = velocity.kind === 'radial';
  const [speedMin, speedMax] = minMax(velocity.speed, 0, 0);
  const [directionMin, directionMax] = minMax(radial ? velocity.angle : velocity.direction, radial ? 0 : 90, radial ? 360 : 90);
  const acceleration = isRecord(movement.acceleration) ? movement.acceleration : {};
  const [scaleMin, scaleMax] = scaleRange(appearance.scale);
  return {
    presetId,
    name: hasText(p.name) ? p.name : '',
    description: hasText(p.description) ? p.description : '',
    tagIds: Array.isArray(p.tagIds) ? p.tagIds.filter(hasText) : [],
    width: text(width),
    height: text(height),
    seed: num(p.seed) === undefined ? '' : text(p.seed),
    emissionMode: emission.mode === 'burst' ? 'burst' : 'continuous',
    emissionRate: text(num(emission.rate) ?? 20),
    burstCount: text(num(emission.burstCount) ?? 8),
    maxActive: text(num(emission.maxActive) ?? 60),
    durationMode: duration === undefined || duration === 'infinite' ? 'infinite' : 'timed',
    durationSeconds: duration === undefined || duration === 'infinite' ? '' : text(num(duration) ?? ''),
    lifetimeMin: text(lifetimeMin),
    lifetimeMax: text(lifetimeMax),
    sourceKind: ['point', 'rect', 'circle', 'line'].includes(source.kind) ? source.kind : 'rect',
    sourceX: text(num(data.x) ?? num(data.x1) ?? round(width / 2)),
    sourceY: text(num(data.y) ?? num(data.y1) ?? round(height / 2)),
    sourceWidth: text(num(data.width) ?? round(width / 5)),
    sourceHeight: text(num(data.height) ?? 24),
    sourceRadius: text(num(data.radius) ?? 24),
    sourceInnerRadius: text(num(data.innerRadius) ?? 0),
    sourceX2: text(num(data.x2) ?? round(width / 2)),
    sourceY2: text(num(data.y2) ?? 0),
    velocityKind: radial ? 'radial' : 'directional',
    speedMin: text(speedMin),
    speedMax: text(speedMax),
    directionMin: text(directionMin),
    directionMax: text(directionMax),
    accelerationX: text(num(acceleration.x) ?? 0),
    accelerationY: text(num(acceleration.y) ?? 0),
    maxSpeed: text(num(movement.maxSpeed) ?? 0),
    faceVelocity: movement.faceVelocity === true,
    textureImageId: textureChoiceOf(appearance.texture),
    scaleMin: text(scaleMin),
    scaleMax: text(scaleMax),
  };
}

const positive = (v) => (num(v) > 0 ? num(v) : undefined);
const nonNegative = (v) => (num(v) >= 0 ? num(v) : undefined);
const oneOrRange = (min, max) => (min === max ? min : { min, max });

function buildSource(v, width, height) {
  const kind = ['point', 'rect', 'circle', 'line'].includes(v.sourceKind) ? v.sourceKind : 'rect';
  if (kind === 'point') return { kind, data: { x: num(v.sourceX) ?? round(width / 2), y: num(v.sourceY) ?? round(height / 2) } };
  if (kind === 'circle') {
    const radius = positive(v.sourceRadius) ?? 24;
    return { kind, data: { x: num(v.sourceX) ?? 0, y: num(v.sourceY) ?? 0, radius, innerRadius: Math.min(nonNegative(v.sourceInnerRadius) ?? 0, radius) } };
  }
  if (kind === 'line') return { kind, data: { x1: num(v.sourceX) ?? 0, y1: num(v.sourceY) ?? 0, x2: num(v.sourceX2) ?? width, y2: num(v.sourceY2) ?? 0 } };
  const fifth = round(width / 5);
  return {
    kind,
    data: {
      x: num(v.sourceX) ?? round((width - fifth) / 2), y: num(v.sourceY) ?? 0,
      width: Math.max(1, positive(v.sourceWidth) ?? fifth), height: positive(v.sourceHeight) ?? 24,
    },
  };
}

const TRUE_WORDS = new Set([true, 'true', '1', 'yes']);

/**
 * The effect from form values over its base (the edited item, or for a new
 * effect the chosen preset). What is typed and not a finite number (or not
 * in range) takes the stated fallback.
 */
export function buildParticleData(values, base) {
  const v = isRecord(values) ? values : {};
  const b = isRecord(base) ? base : {};
  const width = Math.max(1, round(positive(v.width) ?? positive(b.width) ?? 1280));
  const height = Math.max(1, round(positive(v.height) ?? positive(b.height) ?? 720));
  const modules = isRecord(b.modules) ? clone(b.modules) : {};
  const emission = isRecord(modules.emission) ? modules.emission : {};
  const mode = v.emissionMode === 'burst' ? 'burst' : 'continuous';
  const lifeMin = nonNegative(v.lifetimeMin) ?? 1;
  emission.mode = mode;
  emission.particleLifetime = { min: lifeMin, max: nonNegative(v.lifetimeMax) ?? lifeMin };
  emission.source = buildSource(v, width, height);
  if (mode === 'burst') {
    emission.burstCount = Math.max(1, round(positive(v.burstCount) ?? 1));
    delete emission.rate;
    delete emission.maxActive;
    delete emission.duration;
  } else {
    emission.maxActive = Math.max(1, round(positive(v.maxActive) ?? 60));
    const baseDuration = num(b.modules?.emission?.duration);
    emission.duration = v.durationMode === 'timed' ? nonNegative(v.durationSeconds) ?? baseDuration ?? 1 : 'infinite';
    emission.rate = num(v.emissionRate) === undefined ? 20 : Math.max(1, num(v.emissionRate));
    delete emission.burstCount;
  }
  modules.emission = emission;

  const movement = isRecord(modules.movement) ? modules.movement : {};
  const radial = v.velocityKind === 'radial';
  const speedMin = nonNegative(v.speedMin) ?? 0;
  const directionMin = num(v.directionMin) ?? (radial ? 0 : 90);
  const directionMax = num(v.directionMax) ?? (radial ? 360 : directionMin);
  movement.velocity = {
    kind: radial ? 'radial' : 'directional',
    [radial ? 'angle' : 'direction']: oneOrRange(directionMin, directionMax),
    speed: oneOrRange(speedMin, nonNegative(v.speedMax) ?? speedMin),
  };
  movement.acceleration = { x: num(v.accelerationX) ?? 0, y: num(v.accelerationY) ?? 0 };
  movement.maxSpeed = num(v.maxSpeed) ?? 0;
  movement.faceVelocity = TRUE_WORDS.has(v.faceVelocity);
  modules.movement = movement;

  const baseAppearance = isRecord(b.modules?.appearance) ? b.modules.appearance : {};
  const appearance = isRecord(modules.appearance) ? modules.appearance : {};
  const choice = typeof v.textureImageId === 'string' ? v.textureImageId.trim() : '';
  const keepTexture = Object.hasOwn(baseAppearance, 'texture') && choice === textureChoiceOf(baseAppearance.texture);
  if (!keepTexture) {
    if (choice === '') delete appearance.texture;
    else appearance.texture = choice;
  }
  const [baseMin, baseMax] = scaleRange(baseAppearance.scale);
  const sameScale = Object.hasOwn(baseAppearance, 'scale') && num(v.scaleMin) === baseMin && num(v.scaleMax) === baseMax;
  if (!sameScale) {
    const scaleMin = num(v.scaleMin) ?? 0.4;
    const scaleMax = num(v.scaleMax) ?? scaleMin;
    appearance.scale = scaleMin === scaleMax ? { mode: 'single', value: scaleMin } : { mode: 'range', min: scaleMin, max: scaleMax };
  }
  modules.appearance = appearance;

  const seedText = typeof v.seed === 'string' ? v.seed.trim() : v.seed;
  const tagIds = Array.isArray(v.tagIds) ? v.tagIds.filter(hasText) : [];
  return {
    name: typeof v.name === 'string' ? v.name.trim() : '',
    description: typeof v.description === 'string' ? v.description : '',
    width,
    height,
    seed: seedText === '' || seedText === undefined || seedText === null ? null : num(seedText) ?? null,
    modules,
    ...(tagIds.length > 0 ? { tagIds } : {}),
  };
}

/** The image item of an id with a file (own keys only), or undefined. */
export function imageWithFile(images, imageId) {
  const items = isRecord(images?.items) ? images.items : undefined;
  if (!items || !hasText(imageId) || !Object.hasOwn(items, imageId)) return undefined;
  const item = items[imageId];
  return isRecord(item) && item.type === 'image' && hasText(item.fileId) ? { ...item, id: imageId } : undefined;
}

/** The warning a texture choice gets, or undefined when it is a valid image. */
export function textureProblem(textureImageId, images) {
  if (!hasText(typeof textureImageId === 'string' ? textureImageId.trim() : '')) return MESSAGES.textureRequired;
  return imageWithFile(images, textureImageId.trim()) ? undefined : MESSAGES.textureInvalid;
}

/** Whether a (resolved) effect has a texture the renderer can draw. */
export function hasParticleTexture(particle) {
  const texture = particle?.modules?.appearance?.texture;
  return hasText(texture) || (isRecord(texture) && (hasText(texture.shape) || (Array.isArray(texture.items) && texture.items.length > 0)));
}

/**
 * The preview's render elements: the background (the image stretched to the
 * canvas, else black) and, when the effect has a texture, the effect.
 * @param {object} particle  with textures resolved to file ids
 * @param {{ background?: {fileId: string} }} [o]
 */
export function buildParticlePreviewElements(particle, { background } = {}) {
  const width = Math.max(1, round(num(particle?.width) ?? 1));
  const height = Math.max(1, round(num(particle?.height) ?? 1));
  const bg = background
    ? { id: 'particle-preview-bg', type: 'sprite', src: background.fileId, x: width / 2, y: height / 2, width, height, anchorX: 0.5, anchorY: 0.5 }
    : { id: 'particle-preview-bg', type: 'rect', x: 0, y: 0, width, height, fill: '#000000' };
  if (!hasParticleTexture(particle)) return [bg];
  const seed = num(particle.seed);
  return [bg, {
    id: 'particle-preview', type: 'particles', x: 0, y: 0, width, height, modules: particle.modules, ...(seed === undefined ? {} : { seed }),
  }];
}

/**
 * The dialog's values after a form change: the changed values over the
 * current ones; in the setup step of a new effect another preset replaces
 * every value by that preset's, keeping the texture choice.
 */
export function applyFormChange({ values, changed, setupOfNew, presetId, resolution }) {
  const merged = { ...(isRecord(values) ? values : {}), ...(isRecord(changed) ? changed : {}) };
  const next = merged.presetId;
  if (!setupOfNew || !isPresetId(next) || next === presetId) return { values: merged, presetId: isPresetId(next) ? next : presetId };
  const fresh = toParticleFormValues(PARTICLE_PRESETS(resolution)[next], { presetId: next });
  return { values: { ...fresh, textureImageId: merged.textureImageId ?? '' }, presetId: next };
}
