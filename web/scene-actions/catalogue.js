// The vocabulary of line action kinds as the editor offers them: one entry
// per kind (catalogue id, label, icon, the key it edits, its editor element),
// the two chooser lists ("presentation" for lines of a scene, "system" for
// actions bound to controls, layout interactions, confirm dialogs and
// condition branches) and the rows a chooser shows after its filters.
import { RUNTIME_ACTION_CATALOG } from './runtimeActions.js';

const freezeAll = (rows) => Object.freeze(rows.map((row) => Object.freeze(row)));

// [id, mode, label, icon, editor element]
const KIND_ROWS = [
  ['2', 'dialogue', 'Dialogue Box', 'dialogue', 'qmw-command-line-dialogue-box'],
  ['28', 'screen', 'Screen', 'screen', 'qmw-command-line-screen'],
  ['4', 'background', 'Background', 'image', 'qmw-command-line-background'],
  ['7', 'character', 'Characters', 'character', 'qmw-command-line-characters'],
  ['8', 'visual', 'Visuals', 'image', 'qmw-command-line-visual'],
  ['5', 'bgm', 'BGM', 'music', 'qmw-command-line-bgm'],
  ['6', 'sfx', 'Sound Effects', 'audio', 'qmw-command-line-sound-effects'],
  ['3', 'choice', 'Choices', 'choices', 'qmw-command-line-choices'],
  ['9', 'setNextLineConfig', 'Next Line Config', 'settings', 'qmw-command-line-set-next-line-config'],
  ['10', 'sectionTransition', 'Section Transition', 'transition', 'qmw-command-line-section-transition'],
  ['24', 'resetStoryAtSection', 'Reset Story At Section', 'settings', 'qmw-command-line-reset-story-at-section'],
  ['11', 'control', 'Control', 'control', 'qmw-command-line-control'],
  ['17', 'updateVariable', 'Update Variable', 'variable', 'qmw-command-line-update-variable'],
  ['27', 'conditional', 'Conditional', 'settings', 'qmw-command-line-conditional'],
  ['12', 'nextLine', 'Next Line', 'settings', 'qmw-command-line-next-line'],
  ['19', 'rollbackByOffset', 'Rollback', 'settings', 'qmw-command-line-rollback-by-offset'],
  ['13', 'toggleAutoMode', 'Toggle Auto Mode', 'play', 'qmw-command-line-toggle-auto-mode'],
  ['14', 'toggleSkipMode', 'Toggle Skip Mode', 'settings', 'qmw-command-line-toggle-skip-mode'],
  ['25', 'startSkipMode', 'Start Skip Mode', 'settings', 'qmw-command-line-start-skip-mode'],
  ['26', 'stopSkipMode', 'Stop Skip Mode', 'settings', 'qmw-command-line-stop-skip-mode'],
  ['18', 'toggleDialogueUI', 'Toggle Dialogue Box Visibility', 'settings', 'qmw-command-line-toggle-dialogue-ui'],
  ['15', 'pushOverlay', 'Push Overlay', 'layers', 'qmw-command-line-push-overlay'],
  ['16', 'popOverlay', 'Pop Overlay', 'layers', 'qmw-command-line-pop-overlay'],
  ['20', 'showConfirmDialog', 'Show Confirm Dialog', 'settings', 'qmw-command-line-show-confirm-dialog'],
  ['21', 'hideConfirmDialog', 'Hide Confirm Dialog', 'settings', 'qmw-command-line-hide-confirm-dialog'],
  ['22', 'saveSlot', 'Save Slot', 'settings', 'qmw-command-line-save-slot'],
  ['23', 'loadSlot', 'Load Slot', 'settings', 'qmw-command-line-load-slot'],
];

/** The one editor element of every runtime action mode. */
export const RUNTIME_ACTION_EDITOR = 'qmw-command-line-runtime-action';

/** Every chooser entry {id, label, icon, mode}: the kinds above, then the twelve runtime actions. */
export const LINE_ACTION_CATALOGUE = freezeAll([
  ...KIND_ROWS.map(([id, mode, label, icon]) => ({ id, label, icon, mode })),
  ...RUNTIME_ACTION_CATALOG.map(({ id, mode, label, icon }) => ({ id, label, icon, mode })),
]);

const ENTRY_BY_ID = new Map(LINE_ACTION_CATALOGUE.map((entry) => [entry.id, entry]));

/** Action key → editor element name, runtime modes included. */
export const LINE_ACTION_EDITORS = Object.freeze(Object.fromEntries([
  ...KIND_ROWS.map(([, mode, , , editor]) => [mode, editor]),
  ...RUNTIME_ACTION_CATALOG.map(({ mode }) => [mode, RUNTIME_ACTION_EDITOR]),
]));

/** The catalogue entry with that id, or undefined. @param {unknown} id */
export function getActionCatalogueEntry(id) {
  return ENTRY_BY_ID.get(id);
}

/** The editor element of an action key, or undefined. @param {unknown} mode */
export function getActionEditorElement(mode) {
  return typeof mode === 'string' && Object.hasOwn(LINE_ACTION_EDITORS, mode) ? LINE_ACTION_EDITORS[mode] : undefined;
}

const group = (label, ids) => Object.freeze({ label, items: Object.freeze(ids.map((id) => ENTRY_BY_ID.get(id))) });

/** Groups {label, items} offered for the lines of a scene. */
export const PRESENTATION_ACTION_GROUPS = Object.freeze([
  group('Dialogue', ['2']),
  group('Visual', ['28', '4', '7', '8']),
  group('Audio', ['5', '6']),
  group('Navigation', ['3', '9', '10', '24', '11']),
  group('Logic', ['17', '27']),
]);

/** Groups {label, items} offered for controls, layout interactions, confirm dialogs and condition branches. */
export const SYSTEM_ACTION_GROUPS = Object.freeze([
  group('Story', ['12', '10', '24', '19']),
  group('Dialogue', ['13', '14', '25', '26', '18', 'runtime-01']),
  group('Layers', ['15', '16']),
  group('Logic', ['17', '27']),
  group('Confirm Dialog', ['20', '21']),
  group('Save / Load', ['22', '23', 'runtime-08', 'runtime-09', 'runtime-10']),
  group('Sound', ['runtime-05', 'runtime-06']),
  group('Menu', ['runtime-11', 'runtime-12']),
]);

/** Modes every chooser hides; their actions are still summarised and edited. */
export const DEFAULT_HIDDEN_ACTION_MODES = Object.freeze(['conditional']);

/** The single entry of the transition-only chooser. */
export const SYSTEM_TRANSITION_CHOOSER_ENTRY = Object.freeze({ id: '10', label: 'Transition', icon: 'transition', mode: 'sectionTransition' });

const nonEmptyStrings = (list) => (Array.isArray(list) ? list.filter((entry) => typeof entry === 'string' && entry.length > 0) : []);

/**
 * The chooser's rows: per group with an entry left, its section row
 * {type "section", label} and then its entries {...entry, type "item"}.
 * `actionsType` "system" picks the system list, anything else the
 * presentation list; hidden modes (plus the default ones) are dropped; a
 * non-empty allowed list keeps only its modes.
 * @param {{actionsType?: unknown, hiddenModes?: unknown, allowedModes?: unknown}} [options]
 * @returns {Array<{type: 'section', label: string} | {type: 'item', id: string, label: string, icon: string, mode: string}>}
 */
export function buildActionChooserItems(options) {
  const { actionsType, hiddenModes, allowedModes } = options !== null && typeof options === 'object' ? options : {};
  const groups = actionsType === 'system' ? SYSTEM_ACTION_GROUPS : PRESENTATION_ACTION_GROUPS;
  const hidden = new Set([...DEFAULT_HIDDEN_ACTION_MODES, ...nonEmptyStrings(hiddenModes)]);
  const allowed = new Set(nonEmptyStrings(allowedModes));
  const rows = [];
  for (const { label, items } of groups) {
    const kept = items.filter((entry) => typeof entry.mode === 'string' && !hidden.has(entry.mode) && (allowed.size === 0 || allowed.has(entry.mode)));
    if (kept.length === 0) continue;
    rows.push({ type: 'section', label });
    for (const entry of kept) rows.push({ ...entry, type: 'item' });
  }
  return rows;
}
