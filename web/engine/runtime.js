// The fourteen runtime values: where each lives, its type and default, and
// the checks of the setters that change them.
import { hasOwn, isObject } from './util.js';

export const DEVICE_RUNTIME = Object.freeze({
  dialogueTextSpeed: { type: 'number', default: 50 },
  autoForwardDelay: { type: 'number', default: 1000 },
  skipUnseenText: { type: 'boolean', default: false },
  skipTransitionsAndAnimations: { type: 'boolean', default: false },
  soundVolume: { type: 'number', default: 50 },
  musicVolume: { type: 'number', default: 50 },
  muteAll: { type: 'boolean', default: false },
});

export const CONTEXT_RUNTIME = Object.freeze({
  saveLoadPagination: { type: 'number', default: 1 },
  menuPage: { type: 'string', default: '' },
  menuEntryPoint: { type: 'string', default: '' },
});

export const SESSION_RUNTIME = Object.freeze({
  autoMode: { type: 'boolean', default: false },
  skipMode: { type: 'boolean', default: false },
  dialogueUIHidden: { type: 'boolean', default: false },
  isLineCompleted: { type: 'boolean', default: false },
});

export const DEVICE_RUNTIME_KEYS = Object.keys(DEVICE_RUNTIME);
export const CONTEXT_RUNTIME_KEYS = Object.keys(CONTEXT_RUNTIME);
export const GLOBAL_RUNTIME_KEYS = [...DEVICE_RUNTIME_KEYS, ...Object.keys(SESSION_RUNTIME)];
export const RUNTIME_KEYS = [...DEVICE_RUNTIME_KEYS, ...CONTEXT_RUNTIME_KEYS, ...Object.keys(SESSION_RUNTIME)];

const specOf = (key) => DEVICE_RUNTIME[key] || CONTEXT_RUNTIME[key] || SESSION_RUNTIME[key];

export function checkRuntimeValue(key, value) {
  const { type } = specOf(key);
  if (type === 'number' && !(typeof value === 'number' && Number.isFinite(value))) throw new Error(`${key} requires a finite numeric value`);
  if (type === 'boolean' && typeof value !== 'boolean') throw new Error(`${key} requires a boolean value`);
  if (type === 'string' && typeof value !== 'string') throw new Error(`${key} requires a string value`);
  return value;
}

export const normalizePagination = (value) => Math.max(1, Math.trunc(value));

/** The eleven global runtime values at start-up: defaults overlaid by the persisted device values. */
export function initialGlobalRuntime(given) {
  const out = {};
  for (const key of GLOBAL_RUNTIME_KEYS) out[key] = specOf(key).default;
  if (given === undefined || given === null) return out;
  if (!isObject(given)) throw new Error('Malformed global.runtime.');
  for (const key of DEVICE_RUNTIME_KEYS) if (hasOwn(given, key)) out[key] = checkRuntimeValue(key, given[key]);
  return out;
}

export function activeContext(state) {
  const contexts = state.contexts;
  return Array.isArray(contexts) && contexts.length ? contexts[contexts.length - 1] : undefined;
}

export function selectRuntime(state) {
  const out = {};
  const ctx = activeContext(state);
  for (const key of RUNTIME_KEYS) {
    const home = CONTEXT_RUNTIME[key] ? ctx?.runtime : state.global;
    const value = home && home[key] !== undefined ? home[key] : specOf(key).default;
    out[key] = value;
  }
  return out;
}

export function deviceRuntime(state) {
  const out = {};
  for (const key of DEVICE_RUNTIME_KEYS) out[key] = state.global[key] !== undefined ? state.global[key] : DEVICE_RUNTIME[key].default;
  return out;
}

export function contextRuntimeDefaults() {
  const out = {};
  for (const key of CONTEXT_RUNTIME_KEYS) out[key] = CONTEXT_RUNTIME[key].default;
  return out;
}
