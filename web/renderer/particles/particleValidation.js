// Checks and parsed form of the `particles` element: the legacy form (an
// emitter configuration with behaviours) and the structured form (modules),
// which is validated here and converted to the legacy form. Pure: no display
// library, so node runs it.

import { ELEMENT_TYPES } from '../state/elementTypes.js';
import { fail, has, isFiniteNumber, isNonEmptyString, isObject, own } from '../state/shape.js';
import { convertStructured } from './particleConversion.js';

const TYPE_MESSAGE = `Input Error: Type must be one of ${ELEMENT_TYPES.join(', ')}`;
const SHAPES = ['circle', 'ellipse', 'rect'];
const bad = (message) => fail(`Input Error: ${message}`);
const isNum = (value) => isFiniteNumber(value);

function checkCommon(element) {
  if (!isNonEmptyString(own(element, 'id'))) bad('Id is missing');
  if (!ELEMENT_TYPES.includes(own(element, 'type'))) fail(TYPE_MESSAGE);
  if (!isNum(own(element, 'width')) || !isNum(own(element, 'height'))) bad('Width and height must be numbers');
  if (element.width <= 0 || element.height <= 0) bad('Width and height must be positive');
}

function checkPlacement(element) {
  if (has(element, 'alpha')) {
    if (!isNum(element.alpha)) bad('alpha must be a number');
    if (element.alpha < 0 || element.alpha > 1) bad('alpha must be between 0 and 1');
  }
  for (const key of ['x', 'y']) if (has(element, key) && !isNum(element[key])) bad(`${key} must be a number`);
}

function checkLegacyNumber(value, path, { integer = false, positive = false, nonNegative = false } = {}) {
  if (!isNum(value)) bad(`${path} must be a number`);
  if (nonNegative && value < 0) bad(`${path} must be non-negative`);
  if (positive && value <= 0) bad(`${path} must be positive`);
  if (integer && !Number.isInteger(value)) bad(`${path} must be an integer`);
}

function validateLegacy(element) {
  if (!has(element, 'texture')) bad("Particles require 'texture'");
  const texture = element.texture;
  if (typeof texture !== 'string' && !isObject(texture)) bad('texture must be a string or shape object');
  if (isObject(texture)) {
    if (!has(texture, 'shape')) bad("texture object must have 'shape' property");
    if (!SHAPES.includes(texture.shape)) bad(`texture.shape must be 'circle', 'ellipse', or 'rect', got '${texture.shape}'`);
  }
  if (!has(element, 'behaviors')) bad("Particles require 'behaviors'");
  if (!Array.isArray(element.behaviors)) bad("'behaviors' must be an array");
  if (element.behaviors.length === 0) bad("'behaviors' array cannot be empty");
  element.behaviors.forEach((behavior, i) => {
    if (!isObject(behavior)) bad(`behaviors[${i}] must be an object`);
    if (typeof own(behavior, 'type') !== 'string') bad(`behaviors[${i}] must have a 'type' string property`);
  });
  if (!has(element, 'emitter')) bad("Particles require 'emitter'");
  const emitter = element.emitter;
  if (!isObject(emitter)) bad("'emitter' must be an object");
  if (!has(emitter, 'lifetime')) bad('emitter.lifetime is required');
  if (!isObject(emitter.lifetime)) bad('emitter.lifetime must be an object');
  const { min, max } = emitter.lifetime;
  if (!isNum(min) || !isNum(max)) bad('emitter.lifetime.min and max must be numbers');
  if (min < 0 || max < 0) bad('emitter.lifetime.min and max must be non-negative');
  if (min > max) bad('emitter.lifetime.min cannot be greater than max');
  if (has(emitter, 'frequency')) checkLegacyNumber(emitter.frequency, 'emitter.frequency', { nonNegative: true });
  if (has(emitter, 'particlesPerWave')) checkLegacyNumber(emitter.particlesPerWave, 'emitter.particlesPerWave', { positive: true, integer: true });
  if (has(emitter, 'maxParticles')) checkLegacyNumber(emitter.maxParticles, 'emitter.maxParticles', { positive: true, integer: true });
  if (has(element, 'count')) checkLegacyNumber(element.count, 'count', { positive: true, integer: true });
  checkPlacement(element);
}

function parseLegacy(element) {
  validateLegacy(element);
  const emitter = { ...element.emitter };
  const count = has(emitter, 'maxParticles') ? emitter.maxParticles : has(element, 'count') ? element.count : 100;
  if (!has(emitter, 'maxParticles') && has(element, 'count')) emitter.maxParticles = element.count;
  return {
    id: element.id, type: element.type, count, texture: element.texture, behaviors: element.behaviors, emitter,
    x: has(element, 'x') ? element.x : 0, y: has(element, 'y') ? element.y : 0,
    width: element.width, height: element.height, alpha: has(element, 'alpha') ? element.alpha : 1,
  };
}

// ---- structured form -------------------------------------------------------

function number(value, path, { integer = false, nonNegative = false, positive = false, min, max } = {}) {
  if (!isNum(value)) bad(`${path} must be a number`);
  if (integer && !Number.isInteger(value)) bad(`${path} must be an integer`);
  if (nonNegative && value < 0) bad(`${path} must be non-negative`);
  if (positive && value <= 0) bad(`${path} must be positive`);
  if (min !== undefined && value < min) bad(`${path} must be at least ${min}`);
  if (max !== undefined && value > max) bad(`${path} must be at most ${max}`);
}

function distribution(value, path) {
  if (!isObject(value)) bad(`${path}.distribution must be an object`);
  if (!['uniform', 'normal', 'bias'].includes(value.kind)) bad(`${path}.distribution.kind must be one of uniform, normal, bias`);
  if (has(value, 'toward') && !['min', 'max', 'center'].includes(value.toward)) bad(`${path}.distribution.toward must be one of min, max, center`);
  for (const key of ['strength', 'mean', 'deviation']) if (has(value, key)) number(value[key], `${path}.distribution.${key}`);
}

/** A number or {min, max?, distribution?}; `nonNegative` bounds both ends. */
export function checkRange(value, path, { nonNegative = false } = {}) {
  if (isNum(value)) {
    if (nonNegative && value < 0) bad(`${path} must be non-negative`);
    return;
  }
  if (!isObject(value)) bad(`${path} must be a number or range object`);
  number(value.min, `${path}.min`, { nonNegative });
  if (has(value, 'max')) number(value.max, `${path}.max`, { nonNegative });
  if (has(value, 'max') && value.min > value.max) bad(`${path}.min cannot be greater than max`);
  if (has(value, 'distribution')) distribution(value.distribution, path);
}

const SOURCE_FIELDS = {
  point: ['x', 'y'], rect: ['x', 'y', 'width', 'height'], circle: ['x', 'y', 'radius'], line: ['x1', 'y1', 'x2', 'y2'],
};

function checkEmission(emission) {
  const p = 'modules.emission';
  if (!['continuous', 'burst'].includes(emission.mode)) bad(`${p}.mode must be 'continuous' or 'burst'`);
  if (emission.mode === 'continuous' && !(isNum(emission.rate) && emission.rate > 0)) bad(`${p}.rate must be positive`);
  if (emission.mode === 'burst') {
    if (!(isNum(emission.burstCount) && emission.burstCount > 0)) bad(`${p}.burstCount must be positive`);
    if (!Number.isInteger(emission.burstCount)) bad(`${p}.burstCount must be an integer`);
  }
  if (has(emission, 'maxActive')) {
    if (!(isNum(emission.maxActive) && emission.maxActive > 0)) bad(`${p}.maxActive must be positive`);
    if (!Number.isInteger(emission.maxActive)) bad(`${p}.maxActive must be an integer`);
  }
  if (has(emission, 'duration') && emission.duration !== 'infinite') {
    if (!(isNum(emission.duration) && emission.duration >= 0)) bad(`${p}.duration must be non-negative`);
  }
  if (has(emission, 'particleLifetime')) checkRange(emission.particleLifetime, `${p}.particleLifetime`, { nonNegative: true });
  if (has(emission, 'source')) {
    const source = emission.source;
    if (!isObject(source)) bad(`${p}.source must be an object`);
    if (!Object.hasOwn(SOURCE_FIELDS, source.kind)) bad(`${p}.source.kind must be one of point, rect, circle, line`);
    if (!isObject(source.data)) bad(`${p}.source.data must be an object`);
    const data = source.data;
    for (const key of SOURCE_FIELDS[source.kind]) number(data[key], `${p}.source.data.${key}`);
    if (source.kind === 'rect' && (data.width <= 0 || data.height <= 0)) bad(`${p}.source.data.width and height must be positive`);
    if (source.kind === 'circle') {
      if (data.radius <= 0) bad(`${p}.source.data.radius must be positive`);
      if (has(data, 'innerRadius') && !(isNum(data.innerRadius) && data.innerRadius >= 0 && data.innerRadius <= data.radius)) {
        bad(`${p}.source.data.innerRadius must be between 0 and radius`);
      }
      if (has(data, 'affectRotation') && typeof data.affectRotation !== 'boolean') bad(`${p}.source.data.affectRotation must be a boolean`);
    }
  }
}

function checkMovement(movement) {
  const p = 'modules.movement';
  if (!isObject(movement)) bad(`${p} must be an object`);
  if (has(movement, 'velocity')) {
    const velocity = movement.velocity;
    if (!isObject(velocity)) bad(`${p}.velocity must be an object`);
    if (!['directional', 'radial'].includes(velocity.kind)) bad(`${p}.velocity.kind must be 'directional' or 'radial'`);
    checkRange(velocity.speed, `${p}.velocity.speed`, { nonNegative: true });
    if (velocity.kind === 'directional') checkRange(velocity.direction, `${p}.velocity.direction`);
    else if (has(velocity, 'angle')) checkRange(velocity.angle, `${p}.velocity.angle`);
  }
  if (has(movement, 'acceleration')) {
    if (!isObject(movement.acceleration)) bad(`${p}.acceleration must be an object`);
    number(movement.acceleration.x, `${p}.acceleration.x`);
    number(movement.acceleration.y, `${p}.acceleration.y`);
  }
  if (has(movement, 'maxSpeed') && !(isNum(movement.maxSpeed) && movement.maxSpeed >= 0)) bad(`${p}.maxSpeed must be non-negative`);
  if (has(movement, 'faceVelocity') && typeof movement.faceVelocity !== 'boolean') bad(`${p}.faceVelocity must be a boolean`);
  if (!has(movement, 'velocity') && !has(movement, 'acceleration')) bad(`${p} must define velocity, acceleration, or both`);
}

function checkShape(shape, p) {
  if (!SHAPES.includes(shape.shape)) bad(`${p}.shape must be 'circle', 'ellipse', or 'rect'`);
  for (const key of ['radius', 'width', 'height']) if (has(shape, key)) number(shape[key], `${p}.${key}`);
  if (has(shape, 'color') && typeof shape.color !== 'string' && !isNum(shape.color)) bad(`${p}.color must be a string or number`);
}

function checkTexture(texture) {
  const p = 'modules.appearance.texture';
  if (texture === undefined) bad(`${p} is required`);
  if (typeof texture === 'string') return;
  if (!isObject(texture)) bad(`${p} must be a string or object`);
  if (has(texture, 'shape')) return checkShape(texture, p);
  if (!['single', 'random', 'cycle'].includes(texture.mode)) bad(`${p}.mode must be 'single', 'random', or 'cycle'`);
  if (has(texture, 'pick') && !['perParticle', 'perWave'].includes(texture.pick)) bad(`${p}.pick must be 'perParticle' or 'perWave'`);
  if (!Array.isArray(texture.items) || texture.items.length === 0) bad(`${p}.items must be a non-empty array`);
  if (texture.mode === 'single' && texture.items.length !== 1) bad(`${p}.mode 'single' requires exactly one item`);
  texture.items.forEach((item, i) => {
    const path = `${p}.items[${i}]`;
    if (!isObject(item)) bad(`${path} must be an object`);
    if (has(item, 'src')) {
      if (!isNonEmptyString(item.src)) bad(`${path}.src must be a non-empty string`);
    } else if (has(item, 'shape')) checkShape(item, path);
    else bad(`${path} must define either 'src' or shape fields`);
    if (has(item, 'weight') && !(isNum(item.weight) && item.weight > 0)) bad(`${path}.weight must be positive`);
  });
}

function checkColor(value, p) {
  if (typeof value !== 'string' && !isNum(value)) bad(`${p} must be a string or number`);
}

function checkKeys(keys, p, checkValue) {
  if (!Array.isArray(keys) || keys.length === 0) bad(`${p}.keys must be a non-empty array`);
  keys.forEach((key, i) => {
    if (!isObject(key)) bad(`${p}.keys[${i}] must be an object`);
    if (!(isNum(key.time) && key.time >= 0 && key.time <= 1)) bad(`${p}.keys[${i}].time must be between 0 and 1`);
    checkValue(key.value, `${p}.keys[${i}].value`);
    if (i > 0 && key.time < keys[i - 1].time) bad(`${p}.keys must be sorted by time`);
  });
}

function checkValue(value, p, modes, checkOne) {
  if (!isObject(value)) bad(`${p} must be an object`);
  if (!modes.includes(value.mode)) bad(`${p}.mode must be one of ${modes.join(', ')}`);
  if (value.mode === 'single') checkOne(value.value, `${p}.value`);
  if (value.mode === 'range') {
    checkOne(value.min, `${p}.min`);
    checkOne(value.max, `${p}.max`);
    if (value.min > value.max) bad(`${p}.min cannot be greater than max`);
    if (has(value, 'distribution')) distribution(value.distribution, p);
  }
  if (value.mode === 'curve' || value.mode === 'gradient') checkKeys(value.keys, p, checkOne);
}

function checkRotation(rotation) {
  const p = 'modules.appearance.rotation';
  if (!isObject(rotation)) bad(`${p} must be an object`);
  if (!['none', 'fixed', 'random', 'spin'].includes(rotation.mode)) bad(`${p}.mode must be 'none', 'fixed', 'random', or 'spin'`);
  if (rotation.mode === 'fixed') number(rotation.value, `${p}.value`);
  if (rotation.mode === 'random') checkRange(rotation, p);
  if (rotation.mode === 'spin') {
    checkRange(rotation.start, `${p}.start`);
    checkRange(rotation.speed, `${p}.speed`);
    if (has(rotation, 'accel')) number(rotation.accel, `${p}.accel`);
  }
}

function checkAppearance(appearance, movement) {
  checkTexture(appearance.texture);
  const p = 'modules.appearance';
  if (has(appearance, 'scale')) checkValue(appearance.scale, `${p}.scale`, ['single', 'range', 'curve'], (v, path) => number(v, path, { nonNegative: true }));
  if (has(appearance, 'alpha')) checkValue(appearance.alpha, `${p}.alpha`, ['single', 'curve'], (v, path) => number(v, path, { min: 0, max: 1 }));
  if (has(appearance, 'color')) {
    const color = appearance.color;
    if (!isObject(color)) bad(`${p}.color must be an object`);
    if (!['single', 'gradient'].includes(color.mode)) bad(`${p}.color.mode must be 'single' or 'gradient'`);
    checkValue(color, `${p}.color`, ['single', 'gradient'], checkColor);
  }
  if (has(appearance, 'rotation')) {
    checkRotation(appearance.rotation);
    if (movement?.faceVelocity === true && appearance.rotation.mode !== 'none') {
      bad('modules.appearance.rotation cannot be combined with modules.movement.faceVelocity');
    }
  }
}

function checkBounds(bounds) {
  const p = 'modules.bounds';
  if (!isObject(bounds)) bad(`${p} must be an object`);
  if (!['none', 'recycle'].includes(bounds.mode)) bad(`${p}.mode must be 'none' or 'recycle'`);
  if (bounds.mode !== 'recycle') return;
  if (!['area', 'custom'].includes(bounds.source)) bad(`${p}.source must be 'area' or 'custom'`);
  if (has(bounds, 'padding')) {
    const padding = bounds.padding;
    if (!isNum(padding) && !isObject(padding)) bad(`${p}.padding must be a number or object`);
    if (isObject(padding)) for (const side of ['top', 'right', 'bottom', 'left']) number(padding[side], `${p}.padding.${side}`);
  }
  if (bounds.source === 'custom') {
    if (!isObject(bounds.custom)) bad(`${p}.custom must be an object`);
    for (const key of ['x', 'y', 'width', 'height']) number(bounds.custom[key], `${p}.custom.${key}`);
  }
}

function validateStructured(element) {
  if (['texture', 'behaviors', 'emitter'].some((key) => has(element, key))) {
    bad("Structured particles cannot mix 'modules' with legacy texture/behaviors/emitter fields");
  }
  if (has(element, 'count')) bad("Structured particles do not support legacy 'count'");
  checkPlacement(element);
  if (has(element, 'seed') && !isNum(element.seed)) bad('seed must be a number');
  const modules = own(element, 'modules');
  if (!isObject(modules)) bad("Particles require 'modules'");
  if (!isObject(modules.emission)) bad('modules.emission must be an object');
  if (!isObject(modules.appearance)) bad('modules.appearance must be an object');
  checkEmission(modules.emission);
  if (has(modules, 'movement')) checkMovement(modules.movement);
  checkAppearance(modules.appearance, modules.movement);
  if (has(modules, 'bounds')) checkBounds(modules.bounds);
}

/**
 * Parser of the `particles` element: both forms end as the legacy form
 * {id, type, count, texture, behaviors, emitter, x, y, width, height, alpha}.
 * @param {{state: object}} args
 */
export function parseParticles({ state }) {
  const element = isObject(state) ? state : {};
  checkCommon(element);
  if (!has(element, 'modules')) return parseLegacy(element);
  validateStructured(element);
  return convertStructured(element);
}
