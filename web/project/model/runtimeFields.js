// The engine's runtime fields, the one table behind the runtime condition
// targets and the engine runtime settings of the action editors. The defaults
// are what the editor shows and pre-fills; the engine keeps its own.

const field = (id, name, type, scope, value, description) => Object.freeze({ id, name, type, scope, default: value, description });

/** The fourteen fields in display order, each {id, name, type, scope, default, description}. */
export const RUNTIME_FIELD_DEFINITIONS = Object.freeze([
  field('dialogueTextSpeed', 'Dialogue Text Speed', 'number', 'device', 50, 'Controls the default dialogue text reveal speed.'),
  field('autoForwardDelay', 'Auto Forward Delay', 'number', 'device', 1000, 'Controls the default auto mode delay in milliseconds.'),
  field('skipUnseenText', 'Skip Unseen Text', 'boolean', 'device', false, 'When enabled, skip mode can continue through lines the player has not viewed yet.'),
  field('skipTransitionsAndAnimations', 'Skip Transitions And Animations', 'boolean', 'device', false, 'When enabled, transitions and animations are skipped during presentation.'),
  field('soundVolume', 'Sound Volume', 'number', 'device', 500, 'Controls the effective sound effects volume.'),
  field('musicVolume', 'Music Volume', 'number', 'device', 500, 'Controls the effective music volume.'),
  field('muteAll', 'Mute All', 'boolean', 'device', false, 'Controls whether all audio output is muted.'),
  field('saveLoadPagination', 'Save/Load Pagination', 'number', 'context', 1, 'Tracks the current save/load pagination page for the active context.'),
  field('menuPage', 'Menu Page', 'string', 'context', '', 'Tracks the current menu page id for the active UI flow.'),
  field('menuEntryPoint', 'Menu Entry Point', 'string', 'context', '', 'Tracks how the current menu flow was opened for the active context.'),
  field('autoMode', 'Auto Mode', 'boolean', 'session', false, 'Reflects whether auto mode is currently active.'),
  field('skipMode', 'Skip Mode', 'boolean', 'session', false, 'Reflects whether skip mode is currently active.'),
  field('dialogueUIHidden', 'Dialogue UI Hidden', 'boolean', 'session', false, 'Reflects whether the dialogue UI is currently hidden.'),
  field('isLineCompleted', 'Is Line Completed', 'boolean', 'session', false, 'Reflects whether the current line has completed its presentation.'),
]);

/** "runtime." + id, the condition target of a runtime value. @param {string} id */
export const runtimeTargetOf = (id) => 'runtime.' + id;

/**
 * A runtime field descriptor: the definition's keys plus `value` (= default),
 * `source` "runtime" and `readOnly` true.
 * @param {{id: string, name: string, type: string, scope: string, default: unknown, description: string}} definition
 */
export function createRuntimeField(definition) {
  const { id, name, scope, type, description } = definition;
  return { id, name, scope, type, default: definition.default, value: definition.default, description, source: 'runtime', readOnly: true };
}
