// Validation of a render state's `audio` nodes and `audioEffects`. Returns the
// validated form the audio stage works from (volumes clamped to 0..100,
// defaults filled in, each sound knowing its channel); the render state itself
// keeps the lists as given. Ids of nodes, nested sounds and effects share one
// namespace.

import { fail, has, isFiniteNumber, isNonEmptyString, isObject, own } from './shape.js';

const CHANNEL = 'audio-channel';
const SOUND = 'sound';
const PHASE_FIELDS = { enter: ['from', 'duration', 'easing'], exit: ['to', 'duration', 'easing'], update: ['duration', 'easing'] };

const clampVolume = (v) => Math.min(100, Math.max(0, v));

function checkId(node, path, ids) {
  const id = own(node, 'id');
  if (!isNonEmptyString(id)) fail(`Input error: ${path}.id must be a non-empty string.`);
  if (ids.has(id)) fail(`Input error: duplicate audio render-state id "${id}" at ${path}.id.`);
  ids.add(id);
  return id;
}

function number(node, path, key, fallback) {
  if (!has(node, key)) return fallback;
  if (!isFiniteNumber(node[key])) fail(`Input error: ${path}.${key} must be a number.`);
  return node[key];
}

function boolean(node, path, key, fallback) {
  if (!has(node, key)) return fallback;
  if (typeof node[key] !== 'boolean') fail(`Input error: ${path}.${key} must be a boolean.`);
  return node[key];
}

/** volume, muted and pan, shared by channels and sounds. */
function levels(node, path) {
  const volume = clampVolume(number(node, path, 'volume', 100));
  const muted = boolean(node, path, 'muted', false);
  const pan = number(node, path, 'pan', 0);
  if (pan < -1) fail(`Input error: ${path}.pan must be greater than or equal to -1.`);
  if (pan > 1) fail(`Input error: ${path}.pan must be less than or equal to 1.`);
  return { volume, muted, pan };
}

function nonNegative(node, path, key, fallback) {
  const value = number(node, path, key, fallback);
  if (value < 0) fail(`Input error: ${path}.${key} must be greater than or equal to 0.`);
  return value;
}

function validateSound(node, path, ids, channelId) {
  const id = checkId(node, path, ids);
  if (!isNonEmptyString(own(node, 'src'))) fail(`Input error: ${path}.src must be a non-empty string.`);
  if (has(node, 'delay')) fail(`Input error: ${path}.delay is not supported. Use ${path}.startDelayMs instead.`);
  const out = { id, type: SOUND, src: node.src, ...levels(node, path), loop: boolean(node, path, 'loop', false) };
  // The story engine writes null for a sound it starts at once.
  out.startDelayMs = node.startDelayMs === null ? 0 : nonNegative(node, path, 'startDelayMs', 0);
  out.playbackRate = nonNegative(node, path, 'playbackRate', 1);
  out.startAt = nonNegative(node, path, 'startAt', 0);
  // null means "play to the end".
  out.endAt = own(node, 'endAt') === null ? null : nonNegative(node, path, 'endAt', null);
  if (out.endAt !== null && out.endAt < out.startAt) fail(`Input error: ${path}.endAt must be greater than or equal to startAt.`);
  if (channelId !== undefined) out.channelId = channelId;
  return out;
}

function validateChannel(node, path, ids) {
  const id = checkId(node, path, ids);
  const out = { id, type: CHANNEL, ...levels(node, path), children: [] };
  if (!has(node, 'children')) return out;
  if (!Array.isArray(node.children)) fail(`Input error: ${path}.children must be an array.`);
  out.children = node.children.map((child, j) => {
    const childPath = `${path}.children[${j}]`;
    if (!isObject(child)) fail(`Input error: ${childPath} must be an object.`);
    if (own(child, 'type') === CHANNEL) fail(`Input error: nested audio-channel nodes are not supported at ${childPath}.`);
    if (own(child, 'type') !== SOUND) fail(`Input error: ${childPath}.type must be "sound".`);
    return validateSound(child, childPath, ids, id);
  });
  return out;
}

function validatePhase(phase, name, phasePath) {
  if (!isObject(phase)) fail(`Input error: ${phasePath} must be an object.`);
  const fields = PHASE_FIELDS[name];
  for (const field of Object.keys(phase)) {
    if (!fields.includes(field)) fail(`Input error: unsupported audio transition field "${field}" at ${phasePath}.`);
  }
  if (!has(phase, 'duration')) fail(`Input error: ${phasePath}.duration is required.`);
  const duration = nonNegative(phase, phasePath, 'duration');
  if (!has(phase, 'easing')) fail(`Input error: ${phasePath}.easing is required.`);
  if (phase.easing !== 'linear') fail(`Input error: ${phasePath}.easing "${phase.easing}" is not supported.`);
  const out = { duration, easing: 'linear' };
  const level = name === 'enter' ? 'from' : name === 'exit' ? 'to' : null;
  if (level) {
    if (!has(phase, level)) fail(`Input error: ${phasePath}.${level} is required.`);
    const value = nonNegative(phase, phasePath, level);
    if (value > 100) fail(`Input error: ${phasePath}.${level} must be less than or equal to 100.`);
    out[level] = value;
  }
  return out;
}

function validateEffect(effect, path, ids, targets) {
  if (!isObject(effect)) fail(`Input error: ${path} must be an object.`);
  const id = checkId(effect, path, ids);
  const type = own(effect, 'type');
  if (type !== 'audioTransition') fail(`Input error: unsupported audio effect type "${type}" at ${path}.`);
  const targetId = own(effect, 'targetId');
  if (!targets.has(targetId)) fail(`Input error: ${path}.targetId "${targetId}" does not resolve to an audio node.`);
  const properties = own(effect, 'properties');
  if (!isObject(properties)) fail(`Input error: ${path}.properties must be an object.`);
  for (const name of Object.keys(properties)) {
    if (name !== 'volume') fail(`Input error: unsupported audio transition property "${name}" at ${path}.properties.`);
  }
  const out = { id, type, targetId, properties: {} };
  if (!has(properties, 'volume')) return out;
  const volumePath = `${path}.properties.volume`;
  if (!isObject(properties.volume)) fail(`Input error: ${volumePath} must be an object.`);
  const phases = [];
  for (const phase of Object.keys(properties.volume)) {
    if (!Object.hasOwn(PHASE_FIELDS, phase)) fail(`Input error: unsupported audio transition phase "${phase}" at ${volumePath}.`);
    phases.push([phase, validatePhase(properties.volume[phase], phase, `${volumePath}.${phase}`)]);
  }
  out.properties.volume = Object.fromEntries(phases);
  return out;
}

/**
 * Validates `audio` and `audioEffects` together.
 * @param {unknown} audio
 * @param {unknown} audioEffects
 * @returns {{audio: object[], audioEffects: object[]}}
 */
export function validateAudioState(audio, audioEffects) {
  if (!Array.isArray(audio)) fail('Input error: `audio` must be an array.');
  const ids = new Set();
  const targets = new Set();
  const nodes = audio.map((node, i) => {
    const path = `audio[${i}]`;
    if (!isObject(node)) fail(`Input error: ${path} must be an object.`);
    const type = own(node, 'type');
    if (type === CHANNEL) {
      const channel = validateChannel(node, path, ids);
      targets.add(channel.id);
      channel.children.forEach((sound) => targets.add(sound.id));
      return channel;
    }
    if (type === SOUND) {
      const sound = validateSound(node, path, ids);
      targets.add(sound.id);
      return sound;
    }
    checkId(node, path, ids);
    return node;
  });
  if (!Array.isArray(audioEffects)) fail('Input error: `audioEffects` must be an array.');
  const effects = audioEffects.map((effect, i) => validateEffect(effect, `audioEffects[${i}]`, ids, targets));
  return { audio: nodes, audioEffects: effects };
}
