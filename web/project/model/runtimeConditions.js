// The engine's runtime fields as condition targets ("runtime." + id) for the
// layout editor's visibility rules and conditional overrides. The defaults
// are what the editor shows and pre-fills; the engine keeps its own.
import { RUNTIME_CONDITION_IDS } from './document.js';

const RUNTIME_FIELDS = Object.freeze([
  ['dialogueTextSpeed', 'Dialogue Text Speed', 'number', 'device', 50, 'Controls the default dialogue text reveal speed.'],
  ['autoForwardDelay', 'Auto Forward Delay', 'number', 'device', 1000, 'Controls the default auto mode delay in milliseconds.'],
  ['skipUnseenText', 'Skip Unseen Text', 'boolean', 'device', false, 'When enabled, skip mode can continue through lines the player has not viewed yet.'],
  ['skipTransitionsAndAnimations', 'Skip Transitions And Animations', 'boolean', 'device', false, 'When enabled, transitions and animations are skipped during presentation.'],
  ['soundVolume', 'Sound Volume', 'number', 'device', 500, 'Controls the effective sound effects volume.'],
  ['musicVolume', 'Music Volume', 'number', 'device', 500, 'Controls the effective music volume.'],
  ['muteAll', 'Mute All', 'boolean', 'device', false, 'Controls whether all audio output is muted.'],
  ['saveLoadPagination', 'Save/Load Pagination', 'number', 'context', 1, 'Tracks the current save/load pagination page for the active context.'],
  ['menuPage', 'Menu Page', 'string', 'context', '', 'Tracks the current menu page id for the active UI flow.'],
  ['menuEntryPoint', 'Menu Entry Point', 'string', 'context', '', 'Tracks how the current menu flow was opened for the active context.'],
  ['autoMode', 'Auto Mode', 'boolean', 'session', false, 'Reflects whether auto mode is currently active.'],
  ['skipMode', 'Skip Mode', 'boolean', 'session', false, 'Reflects whether skip mode is currently active.'],
  ['dialogueUIHidden', 'Dialogue UI Hidden', 'boolean', 'session', false, 'Reflects whether the dialogue UI is currently hidden.'],
  ['isLineCompleted', 'Is Line Completed', 'boolean', 'session', false, 'Reflects whether the current line has completed its presentation.'],
]);

const RUNTIME_TARGET_SET = new Set(RUNTIME_CONDITION_IDS.map((id) => 'runtime.' + id));

/** @param {unknown} target @returns {boolean} */
export function isRuntimeConditionTarget(target) {
  return RUNTIME_TARGET_SET.has(target);
}

/**
 * "runtime." + id → {id, name, scope, type, default, value, description,
 * source "runtime", readOnly true, target}; a fresh object on every call.
 */
export function getRuntimeConditionTargets() {
  const out = {};
  for (const [id, name, type, scope, value, description] of RUNTIME_FIELDS) {
    const target = 'runtime.' + id;
    out[target] = { id, name, scope, type, default: value, value, description, source: 'runtime', readOnly: true, target };
  }
  return out;
}
