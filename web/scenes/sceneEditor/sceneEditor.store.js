// The scene editor page's store: the open scene and selection, copies of the
// project state (held by reference), the draft and its timing fields, the
// dialogs and menus, and the view data of the page.
import { isPlainObject as isObject, deepFreeze } from '../../values/values.js';
import { createDraftPersistenceState, draftPersistenceStoreActions } from '../draftScheduler.js';
import { buildLineDecorations, updateLineDecorations } from '../lineDecorations.js';
import {
  Held, selectCommittedScene, selectDeadEndSectionIds, selectEffectivePresentationState, selectNextLineId, selectPreviousLineId,
  selectProjectData, selectScene, selectSectionTransitionsDAG, selectSelectedLine, selectSelectedSection,
} from './selectors.js';
import { treeOrder } from '../treeOrder.js';
import { refIdPart } from '../../framework/component/refs.js';
import { noteListChange } from '../../framework/component/listChanges.js';
import { SCENE_SETTINGS_FORM, SECTION_CREATE_FORM, SECTION_EDIT_FORM, moveTargetOptions, sectionMoveForm } from './operations.js';

export {
  selectCommittedScene, selectScene, selectSelectedLine, selectSelectedSection, selectPreviousLineId, selectNextLineId,
  selectEffectivePresentationState, selectProjectData, selectSectionTransitionsDAG,
};

const closedMenu = () => ({ isOpen: false, position: { x: 0, y: 0 }, items: [], sectionId: null, actionsType: null, lineId: undefined });

export function createInitialState() {
  return {
    ...createDraftPersistenceState(),
    sceneId: undefined,
    selectedSectionId: '1',
    selectedLineId: undefined,
    repositoryState: new Held({}),
    domainState: new Held({}),
    presentationState: {},
    temporaryPresentationState: {},
    sectionLineChanges: {},
    sceneSettings: { showLineNumbers: true },
    isMuted: false,
    sceneSettingsDialog: { isOpen: false, formKey: 0, defaultValues: { showLineNumbers: true, isMuted: false } },
    sectionsOverviewPanel: { isOpen: false },
    dropdownMenu: closedMenu(),
    sectionCreateDialog: { isOpen: false, formKey: 0, mode: 'create', sectionId: undefined, defaultValues: { name: '', inheritPresentationFromSelectedLine: true } },
    sectionMoveSceneDialog: { isOpen: false, formKey: 0, sectionId: undefined, defaultValues: { sceneId: undefined } },
    previewVisible: false,
    previewSceneId: undefined,
    previewSectionId: undefined,
    previewLineId: undefined,
    isScenePageLoading: true,
    isSceneAssetLoading: false,
    deadEndTooltip: { open: false, x: 0, y: 0, content: '' },
  };
}

export const setDraftPersistenceState = draftPersistenceStoreActions.setDraftPersistenceState;

/** Any plain fields of the page; the handlers name what they set. */
export function patchState({ state }, patch) {
  Object.assign(state, patch);
}

export function setProjectState({ state }, { repositoryState, domainState, revision }) {
  if (repositoryState !== undefined) state.repositoryState = new Held(repositoryState);
  if (domainState !== undefined) state.domainState = new Held(domainState);
  if (typeof revision === 'number') state.repositoryRevision = revision;
}

export function openDropdownMenu({ state }, { position, items, sectionId = null, lineId, actionsType = null }) {
  state.dropdownMenu = { isOpen: true, position: { x: position?.x ?? 0, y: position?.y ?? 0 }, items, sectionId, lineId, actionsType };
}

export function closeDropdownMenu({ state }) {
  state.dropdownMenu = closedMenu();
}

export function openSectionCreateDialog({ state }, { mode = 'create', sectionId, name }) {
  const d = state.sectionCreateDialog;
  state.sectionCreateDialog = {
    isOpen: true, formKey: d.formKey + 1, mode, sectionId,
    defaultValues: mode === 'edit' ? { name } : { name, inheritPresentationFromSelectedLine: true },
  };
}

export function closeSectionCreateDialog({ state }) {
  state.sectionCreateDialog.isOpen = false;
}

export function openSectionMoveSceneDialog({ state }, { sectionId }) {
  state.sectionMoveSceneDialog = { isOpen: true, formKey: state.sectionMoveSceneDialog.formKey + 1, sectionId, defaultValues: { sceneId: undefined } };
}

export function closeSectionMoveSceneDialog({ state }) {
  state.sectionMoveSceneDialog.isOpen = false;
}

export function openSceneSettingsDialog({ state }) {
  state.sceneSettingsDialog = {
    isOpen: true, formKey: state.sceneSettingsDialog.formKey + 1,
    defaultValues: { showLineNumbers: state.sceneSettings.showLineNumbers !== false, isMuted: state.isMuted === true },
  };
}

export function closeSceneSettingsDialog({ state }) {
  state.sceneSettingsDialog.isOpen = false;
}

const read = (value) => (value instanceof Held ? value.value : value);

export function selectRepositoryState({ state }) {
  return read(state.repositoryState) ?? {};
}


let lastDecorations = { lines: undefined, changes: undefined, repository: undefined, value: undefined };

// The same frozen list while its inputs are the same, so the editor's props compare cheaply; after a
// keystroke (same summary and project, the same lines but the edited ones) only those are decorated.
function decorationsOf(lines, changes, repository) {
  const last = lastDecorations;
  if (last.value && last.lines === lines && last.changes === changes && last.repository === repository) return last.value;
  const patched = last.value && last.changes === changes && last.repository === repository
    ? updateLineDecorations(last.value, last.lines, lines, changes, repository)
    : undefined;
  // no patch (first call, new summary or project): built afresh; a patch that changed nothing is the old list
  let value;
  if (patched === undefined) value = deepFreeze(noteKeptEntries(buildLineDecorations(lines, changes, repository), last.value));
  else value = patched === last.value ? patched : freezeList(patched);
  lastDecorations = { lines, changes, repository, value };
  return value;
}

/** The editor's line decorations of the selected section (the same entries while their inputs read the same). */
export function selectLineDecorations({ state }) {
  return decorationsOf(selectSelectedSection({ state })?.lines ?? [], state.sectionLineChanges, read(state.repositoryState) ?? {});
}

// A new preview's summary keeps most entries as they were: the new list notes the others, so the
// editor's props compare only those.
function noteKeptEntries(list, previous) {
  if (!Array.isArray(previous) || previous.length !== list.length) return list;
  const at = [];
  for (let i = 0; i < list.length; i += 1) if (list[i] !== previous[i]) at.push(i);
  return noteListChange(list, previous, at);
}

// A list whose entries are frozen but the new ones: only those are walked.
function freezeList(list) {
  for (const entry of list) if (!Object.isFrozen(entry)) deepFreeze(entry);
  return Object.freeze(list);
}

const itemsOf = (collection) => (isObject(collection?.items) ? collection.items : {});

let lastMentionTargets = { variables: undefined, value: [] };

// The string, number and integer variables in tree order, for the editor's references; the same list
// while the project's variables are the same object.
function mentionTargetsOf(variables) {
  if (lastMentionTargets.variables === variables) return lastMentionTargets.value;
  const items = itemsOf(variables);
  const value = [];
  for (const id of treeOrder(variables)) {
    const item = items[id];
    const variableType = typeof item?.variableType === 'string' ? item.variableType.toLowerCase() : '';
    if (item?.type === 'folder' || !REFERENCE_TYPES.has(variableType)) continue;
    value.push({ id, label: item.name || id, variableType });
  }
  lastMentionTargets = { variables, value: Object.freeze(value) };
  return lastMentionTargets.value;
}

const REFERENCE_TYPES = new Set(['string', 'number', 'integer']);

export function selectViewData({ state }) {
  const scene = selectScene({ state });
  const sections = scene?.sections ?? [];
  const section = sections.find((entry) => entry.id === state.selectedSectionId);
  const repository = read(state.repositoryState) ?? {};
  const deadEnds = selectDeadEndSectionIds({ state });
  const selectedLine = section?.lines.find((line) => line.id === state.selectedLineId);
  const lines = section?.lines ?? [];
  let resolution = repository.project?.resolution;
  if (!isObject(resolution)) resolution = {};
  const canvasAspectRatio = resolution.width > 0 && resolution.height > 0 ? `${resolution.width} / ${resolution.height}` : '1920 / 1080';
  const styleItems = itemsOf(repository.textStyles);
  const textStyles = treeOrder(repository.textStyles)
    .filter((id) => styleItems[id]?.type !== 'folder').map((id) => ({ id, name: styleItems[id]?.name || id }));
  const sectionTabs = sections.map((entry, index) => ({
    index, id: entry.id, name: entry.name || entry.id, isSelected: entry.id === state.selectedSectionId, isDeadEnd: deadEnds.has(entry.id),
  }));
  const createDialog = state.sectionCreateDialog;
  const linesEditorKey = `document-line-numbers-${state.sceneSettings.showLineNumbers !== false ? 'show' : 'hide'}`;
  const viewData = {
    ...state,
    sceneName: scene?.name ?? '',
    showSelectedActions: true,
    sectionTabs,
    lines,
    lineDecorations: decorationsOf(lines, state.sectionLineChanges, repository),
    textStyles,
    mentionTargets: mentionTargetsOf(repository.variables),
    selectedLine: selectedLine ?? {},
    selectedLineActions: selectedLine?.actions ?? {},
    effectivePresentationState: selectEffectivePresentationState({ state }),
    showLineNumbers: state.sceneSettings.showLineNumbers !== false,
    // a fresh editor when the line-number setting changes
    linesEditorKey,
    linesEditorRefId: refIdPart(linesEditorKey),
    canvasAspectRatio,
    sectionCreateForm: createDialog.mode === 'edit' ? SECTION_EDIT_FORM : SECTION_CREATE_FORM,
    sectionMoveSceneForm: sectionMoveForm(moveTargetOptions(repository, state.sceneId)),
    sceneSettingsForm: SCENE_SETTINGS_FORM,
    previewSceneIdText: state.previewSceneId ?? '',
    previewSectionIdText: state.previewSectionId ?? '',
    previewLineIdText: state.previewLineId ?? '',
  };
  // for a graph view that no control opens yet: built only when read
  Object.defineProperty(viewData, 'sectionTransitionsDAGText', {
    enumerable: true, get: () => JSON.stringify(selectSectionTransitionsDAG({ state }), null, 2),
  });
  return viewData;
}
