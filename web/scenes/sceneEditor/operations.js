// The scene editor's pure operations: line list edits of the page (new,
// swap, delete), the actions of a new section, the State panel's deletion
// payload, the speaker shortcut, the check that an action payload can be
// cloned, the section menu and the page's forms.
import { createEmptyDialogueContent, normalizeSceneLines } from '../lineContent.js';
import { treeOrder } from './selectors.js';
import { findNonCloneablePaths } from '../preview/nonCloneable.js';
import { escapeTemplateValue } from '../../framework/mortise/index.js';
import { isPlainObject as isObject } from '../../values/values.js';

const hasOwn = Object.hasOwn;
const isText = (value) => typeof value === 'string' && value.length > 0;
const itemsOf = (collection) => (isObject(collection) && isObject(collection.items) ? collection.items : {});

/**
 * The lines with a new line next to the anchor ("before" or "after"), at the
 * end without position or anchor.
 * @param {object[]} lines
 * @param {{anchorId?: string, position?: string, newLine: object}} options
 */
export function insertLine(lines, { anchorId, position, newLine }) {
  const list = normalizeSceneLines(lines);
  const i = list.findIndex((line) => line.id === anchorId);
  if (i < 0 || (position !== 'before' && position !== 'after')) return [...list, newLine];
  const at = position === 'before' ? i : i + 1;
  return [...list.slice(0, at), newLine, ...list.slice(at)];
}

/** A new line: only an empty dialogue content. */
export function createNewLine(id, sectionId) {
  const line = { id, actions: { dialogue: { content: createEmptyDialogueContent() } } };
  if (isText(sectionId)) line.sectionId = sectionId;
  return line;
}

/** The lines with one line moved up or down; undefined when it cannot move. */
export function swapLine(lines, lineId, direction) {
  const list = normalizeSceneLines(lines);
  const i = list.findIndex((line) => line.id === lineId);
  const j = direction === 'up' ? i - 1 : direction === 'down' ? i + 1 : -1;
  if (i < 0 || j < 0 || j >= list.length) return undefined;
  const out = list.slice();
  [out[i], out[j]] = [out[j], out[i]];
  return out;
}

/** {lines, selectedLineId} without the line (next, else previous, selected); undefined for the only or an unknown line. */
export function deleteLine(lines, lineId) {
  const list = normalizeSceneLines(lines);
  const i = list.findIndex((line) => line.id === lineId);
  if (i < 0 || list.length <= 1) return undefined;
  const out = list.filter((line) => line.id !== lineId);
  return { lines: out, selectedLineId: (list[i + 1] ?? list[i - 1]).id };
}

/** The project's characters in tree order (items of type "character"). */
function characters(repository) {
  const items = itemsOf(repository?.characters);
  return treeOrder(repository?.characters).map((id) => ({ ...items[id], id })).filter((item) => item.type === 'character');
}

/**
 * The dialogue to write for "c" then a digit, or undefined when nothing changes.
 * @param {object} dialogue the line's dialogue action ({} when none)
 * @param {string} digit
 * @param {object} repository
 */
export function dialogueForCharacterShortcut(dialogue, digit, repository) {
  const current = isObject(dialogue) ? dialogue : {};
  const { content: _content, ...rest } = current;
  if (digit === '0') {
    if (!hasOwn(current, 'characterId')) return undefined;
    const { characterId: _id, ...without } = rest;
    return without;
  }
  const found = characters(repository).find((item) => item.shortcut !== undefined && item.shortcut !== null && String(item.shortcut).trim() === digit);
  if (!found || current.characterId === found.id) return undefined;
  return { ...rest, characterId: found.id };
}

const deepClone = (value) => structuredClone(value);

/**
 * The first actions of a new section: the effective presentation state when
 * inheriting (its dialogue emptied unless it clears), else the defaults.
 */
export function buildNewSectionActions({ repository, presentationState, inherit }) {
  if (inherit && isObject(presentationState)) {
    const actions = {};
    for (const [key, value] of Object.entries(presentationState)) {
      if (value === undefined) continue;
      actions[key] = deepClone(value);
    }
    if (isObject(actions.dialogue) && actions.dialogue.clear !== true) actions.dialogue.content = createEmptyDialogueContent();
    if (Object.keys(actions).length > 0) return actions;
  }
  const dialogue = { mode: 'adv', content: createEmptyDialogueContent() };
  const layouts = itemsOf(repository?.layouts);
  const layoutId = treeOrder(repository?.layouts).find((id) => layouts[id]?.layoutType === 'dialogue-adv');
  if (layoutId !== undefined) dialogue.ui = { resourceId: layoutId };
  const actions = { dialogue };
  const controls = itemsOf(repository?.controls);
  const controlId = treeOrder(repository?.controls).find((id) => controls[id]?.type === 'control');
  if (controlId !== undefined) actions.control = { resourceId: controlId, resourceType: 'control' };
  return actions;
}

const CLEARED = Object.freeze({
  dialogue: () => ({ clear: true }),
  visual: () => ({ items: [] }),
  character: () => ({ items: [] }),
  background: () => ({}),
  bgm: () => ({}),
  control: () => ({}),
});

/** The line's actions after the State panel deletes one kind (written with replace). */
export function actionsAfterDelete(actions, actionType) {
  const out = isObject(actions) ? structuredClone(actions) : {};
  if (hasOwn(CLEARED, actionType)) out[actionType] = CLEARED[actionType]();
  else delete out[actionType];
  return out;
}

/**
 * The submitted actions cloned, or the paths that stop it.
 * @returns {{ok: true, value: object} | {ok: false, paths: string[]}}
 */
export function cloneActionsPayload(detail) {
  const paths = findNonCloneablePaths(detail);
  if (paths.length > 0) return { ok: false, paths };
  try {
    return { ok: true, value: structuredClone(detail) };
  } catch {
    return { ok: false, paths: ['(path not detected)'] };
  }
}

/** The kind named in the non-cloneable log line. */
export function payloadKind(detail) {
  for (const kind of ['sectionTransition', 'pushOverlay', 'popOverlay']) if (isObject(detail) && hasOwn(detail, kind)) return kind;
  return 'general';
}

/** The tab menu's items. */
export function sectionMenuItems({ sectionCount, otherSceneCount }) {
  const items = [{ label: 'Edit', type: 'item', value: 'edit-section' }, { label: 'Duplicate', type: 'item', value: 'duplicate-section' }];
  if (otherSceneCount > 0 && sectionCount > 1) items.push({ label: 'Move Scene', type: 'item', value: 'move-section-scene' });
  if (sectionCount > 1) items.push({ label: 'Delete', type: 'item', value: 'delete-section' });
  return items;
}

export const LINE_MENU_ITEMS = Object.freeze([Object.freeze({ label: 'Delete', type: 'item', value: 'delete-line' })]);

/** The scenes a section can move to: other items of type "scene", labelled by name, else id. */
export function moveTargetOptions(repository, sceneId) {
  const items = itemsOf(repository?.scenes);
  return treeOrder(repository?.scenes)
    .filter((id) => id !== sceneId && items[id]?.type !== 'folder' && (items[id]?.type ?? 'scene') === 'scene')
    .map((id) => ({ label: isText(items[id]?.name) ? items[id].name : id, value: id }));
}

/**
 * The message that stops a move, or undefined when it may go ahead.
 * @param {{sectionId?: string, sceneId?: string, targetSceneId?: string, committedSectionCount: number}} o
 */
export function moveSectionRefusal({ sectionId, sceneId, targetSceneId, committedSectionCount }) {
  if (!isText(sectionId) || !isText(sceneId) || !isText(targetSceneId)) return 'Select a scene to move this section.';
  if (targetSceneId === sceneId) return 'Select a different scene.';
  if (committedSectionCount <= 1) return 'This scene must keep at least one section.';
  return undefined;
}

export const SECTION_CREATE_FORM = Object.freeze({
  title: 'Create Section',
  fields: [
    { name: 'name', type: 'input-text', label: 'Section Name', required: true },
    {
      name: 'inheritPresentationFromSelectedLine', type: 'segmented-control', label: 'Inherit state from selected line', required: true,
      options: [{ label: "Don't Inherit", value: false }, { label: 'Inherit', value: true }],
    },
  ],
  actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Create' }] },
});

export const SECTION_EDIT_FORM = Object.freeze({
  title: 'Edit Section',
  fields: [{ name: 'name', type: 'input-text', label: 'Section Name', required: true }],
  actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Save' }] },
});

export const sectionMoveForm = (options) => ({
  title: 'Move Section',
  fields: [{ name: 'sceneId', type: 'select', label: 'Scene', required: true, options: escapeTemplateValue(options) }],
  actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Move' }] },
});

export const SCENE_SETTINGS_FORM = Object.freeze({
  title: 'Settings',
  fields: [
    { name: 'showLineNumbers', type: 'segmented-control', label: 'Show line numbers', options: [{ label: 'Hide', value: false }, { label: 'Show', value: true }] },
    { name: 'isMuted', type: 'segmented-control', label: 'Preview audio', options: [{ label: 'On', value: false }, { label: 'Muted', value: true }] },
  ],
  actions: { buttons: [{ id: 'cancel', variant: 'se', label: 'Cancel' }, { id: 'save', variant: 'pr', label: 'Save' }] },
});

/**
 * The error a refused persistence result fails with, after its alert.
 * @param {{valid?: boolean, error?: {message?: string, code?: string, details?: unknown}, code?: string, details?: unknown}} result
 */
export function refusedResultError(result, fallback) {
  const message = result?.error?.message || fallback;
  const error = new Error(message);
  error.code = result?.error?.code ?? result?.code ?? 'validation_failed';
  error.details = result?.error?.details ?? result?.details;
  return error;
}

export const isRefused = (result) => isObject(result) && result.valid === false;
