// The scene editor page's handlers: mount and tear-down, the document
// editor's reports turned into the draft and its writes, line and section
// operations and action edits turned into projectService calls (each through
// the draft scheduler, so they reach the project one at a time and after the
// draft), the dialogs, and leaving.
//
// Leaving never drops typing: Back, tab clicks, duplicate, delete, create and
// move force the draft write first and stay where they are when it fails; the
// tear-down forces it too and registers with the owner, so the route handler
// and the quit confirmation can wait for it (waitForSceneEditorWrites).
import { generateId } from '../../project/model/ids.js';
import { normalizeLineActions } from '../../project/model/lineActions.js';
import { createSceneEditorDraftScheduler } from '../draftScheduler.js';
import { registerSceneEditorWriter } from '../../project/session/writeQueue.js';
import { reconcileDraftSection, refreshDraftFromCommitted, updateDraftSectionLines } from '../draftSection.js';
import { cloneSceneLine, isSceneLineEqual, normalizeSceneLines } from '../lineContent.js';
import {
  LINE_MENU_ITEMS, actionsAfterDelete, buildNewSectionActions, cloneActionsPayload, createNewLine, deleteLine,
  dialogueForCharacterShortcut, insertLine, isRefused, moveSectionRefusal, payloadKind, refusedResultError, sectionMenuItems, swapLine,
} from './operations.js';
import { createPagePreview } from './previewPort.js';
import {
  selectCommittedScene, selectEffectivePresentationState, selectScene, selectSelectedLine, selectSelectedSection,
} from './selectors.js';
import { isPlainObject as isObject } from '../../values/values.js';
import { noteListChange } from '../../framework/component/listChanges.js';

export const RESOLUTION_MISSING_MESSAGE = 'Project is missing required resolution settings.';
export const UNKNOWN_SCENE_MESSAGE = 'This scene does not exist. It may have been deleted.';
const SETTING_LINE_NUMBERS = 'sceneEditor.showLineNumbers';
const SETTING_MUTED = 'sceneEditor.isMuted';
const RENDER = 'sceneEditor.renderCanvas';
const EDITOR_SYNC = Object.freeze({ skipRender: true, syncPresentationState: true, skipAnimations: true });

const isText = (value) => typeof value === 'string' && value.length > 0;
const alertError = (deps, message) => deps.appService?.showAlert?.({ title: 'Error', message });
const dispatchRender = (deps, payload = {}) => deps.subject?.dispatch?.(RENDER, payload);

const nextFrame = (fn) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(fn) : setTimeout(fn, 16));
const twoFrames = (fn) => nextFrame(() => nextFrame(fn));

// Per mounted page: its subscriptions and whether it is still mounted.
const runtimes = new WeakMap();
function runtimeOf(store) {
  let runtime = runtimes.get(store);
  if (!runtime) {
    runtime = { mounted: true, unsubscribeProject: undefined, unsubscribePreview: undefined, unregisterWriter: undefined, preview: undefined };
    runtimes.set(store, runtime);
  }
  return runtime;
}

const INERT_PREVIEW = Object.freeze({ renderSceneState: async () => {}, storeLineChanges: () => {} });
const previewOf = (deps) => runtimes.get(deps.store)?.preview ?? INERT_PREVIEW;

// 10 ms after a structural change the preview state is painted again.
function renderSceneStateSoon(deps) {
  setTimeout(() => {
    if (!runtimes.get(deps.store)?.mounted) return;
    previewOf(deps).renderSceneState({ skipAnimations: true }).catch((error) => console.error('[sceneEditor] Failed to render the scene state:', error));
  }, 10);
}

function recomputeLineChanges(deps) {
  try {
    previewOf(deps).storeLineChanges();
  } catch (error) {
    console.error('[sceneEditor] Failed to read the line changes:', error);
  }
}

// ------------------------------------------------------------ draft wiring

function committedSection(state, sectionId = state.selectedSectionId) {
  return selectCommittedScene({ state })?.sections.find((section) => section.id === sectionId);
}

function syncStoreProjectState(store, projectService) {
  store.setProjectState({
    repositoryState: projectService.getRepositoryState(),
    domainState: projectService.getDomainState(),
    revision: projectService.getRepositoryRevision(),
  });
}

function reconcileCurrentEditorSession(deps) {
  const state = deps.store.getState();
  const section = committedSection(state);
  if (!isText(state.sceneId) || !section) {
    deps.store.setDraftPersistenceState({ draftSection: undefined });
    return;
  }
  deps.store.setDraftPersistenceState({
    draftSection: reconcileDraftSection({ draftSection: state.draftSection, sceneId: state.sceneId, sectionId: section.id, section }),
  });
}

// Lines the editor reported earlier are known by identity; only the others are compared by value, and
// one found equal to a frozen draft line is known from then on, so the next sync compares only what changed.
function sameAsDraftLines(lines, draftLines) {
  if (!Array.isArray(draftLines) || lines.length !== draftLines.length) return false;
  return lines.every((line, i) => {
    const drafted = draftLines[i];
    if (adopted.get(line) === drafted) return true;
    if (!isSceneLineEqual(line, drafted)) return false;
    if (isObject(line) && Object.isFrozen(drafted)) adopted.set(line, drafted);
    return true;
  });
}

// The lines read from the editor before a write: only their contents are taken. The order and the set
// of lines are the draft's, which the page changes first (a move, a new or deleted line) and the
// editor shows a render later; the editor's own structure changes come as reports.
function syncDraftSectionFromLines(deps, lines) {
  const draft = deps.store.getState().draftSection;
  if (!draft || !Array.isArray(lines) || lines.length === 0) return draft;
  const inDraftOrder = inOrderOf(draft.lines, lines);
  if (!sameAsDraftLines(inDraftOrder, draft.lines)) {
    deps.store.setDraftPersistenceState({ draftSection: mergeReportedLines(draft, inDraftOrder, 'live-editor') });
  }
  return deps.store.getState().draftSection;
}

// The given lines in the order of the draft's, when both hold the same line ids; else as given.
function inOrderOf(draftLines, lines) {
  if (!Array.isArray(draftLines) || draftLines.length !== lines.length) return lines;
  // a keystroke's report: the draft's order already, seen without indexing the section
  if (lines.every((line, i) => isObject(line) && isText(line.id) && line.id === draftLines[i]?.id)) return lines;
  const byId = new Map();
  for (const line of lines) if (isObject(line) && isText(line.id)) byId.set(line.id, line);
  if (byId.size !== lines.length) return lines;
  const out = [];
  for (const line of draftLines) {
    const given = byId.get(line?.id);
    if (given === undefined) return lines;
    out.push(given);
  }
  return out;
}

// The editor shows the selected section: its lines are the draft's only while that is the draft's section.
function liveEditorLines(deps) {
  const state = deps.store.getState();
  const draft = state.draftSection;
  if (!draft || draft.sceneId !== state.sceneId || draft.sectionId !== state.selectedSectionId) return undefined;
  const editor = deps.refs?.linesEditor;
  if (!editor || typeof editor.getLines !== 'function') return undefined;
  try {
    const lines = editor.getLines({});
    return Array.isArray(lines) ? inOrderOf(draft.lines, lines) : undefined;
  } catch {
    return undefined;
  }
}

const scheduler = createSceneEditorDraftScheduler({
  syncDraftSectionFromLines,
  syncDraftSectionFromLiveEditor: (deps) => syncDraftSectionFromLines(deps, liveEditorLines(deps)),
  syncStoreProjectState,
  reconcileCurrentEditorSession,
});

export const { flushSceneEditorDrafts, scheduleSceneEditorDraftFlush, cancelSceneEditorDraftFlush, runSceneEditorPersistence } = scheduler;

const forceDraftWrite = (deps, options = {}) => flushSceneEditorDrafts(deps, { force: true, ...options });

/** After a task: copy the project state, let the draft take what the task committed, recompute the line changes. */
function refresh(deps) {
  const { store, projectService } = deps;
  syncStoreProjectState(store, projectService);
  const state = store.getState();
  const section = committedSection(state);
  if (state.draftSection && section) {
    store.setDraftPersistenceState({
      draftSection: refreshDraftFromCommitted(state.draftSection, { sceneId: state.sceneId, sectionId: section.id, section }),
    });
  }
  reconcileCurrentEditorSession(deps);
  clampSelection(deps);
  recomputeLineChanges(deps);
}

/** A persistence task with its line ids; a refused result checked with the fallback alerts and fails. */
function persist(deps, task, lineIds) {
  return runSceneEditorPersistence(deps, task, { lineIds: lineIds.filter(isText) });
}

function check(deps, result, fallback) {
  if (!isRefused(result)) return result;
  const error = refusedResultError(result, fallback);
  alertError(deps, error.message);
  throw error;
}

// ------------------------------------------------------------ selection

function clampSelection(deps) {
  const { store } = deps;
  const state = store.getState();
  const scene = selectScene({ state });
  const sections = scene?.sections ?? [];
  if (sections.length === 0) {
    store.patchState({ selectedSectionId: undefined, selectedLineId: undefined });
    return;
  }
  const section = sections.find((entry) => entry.id === state.selectedSectionId) ?? sections[0];
  const line = section.lines.find((entry) => entry.id === state.selectedLineId) ?? section.lines[0];
  store.patchState({ selectedSectionId: section.id, selectedLineId: line?.id });
}

function selectSection(deps, sectionId) {
  const { store, appService } = deps;
  const state = store.getState();
  const section = selectScene({ state })?.sections.find((entry) => entry.id === sectionId);
  if (!section) return;
  const lineId = section.lines[0]?.id;
  store.patchState({ selectedSectionId: sectionId, selectedLineId: lineId });
  const payload = { ...(appService.getPayload?.() ?? {}), sectionId };
  if (lineId) payload.lineId = lineId;
  else delete payload.lineId;
  appService.setPayload?.(payload);
  reconcileCurrentEditorSession(deps);
  recomputeLineChanges(deps);
  deps.render();
  nextFrame(() => scrollTabIntoView(deps, sectionId));
  dispatchRender(deps, {});
}

function scrollTabIntoView(deps, sectionId) {
  const strip = deps.refs?.sectionsTabsScroll;
  const tab = strip?.querySelector?.(`[data-section-id="${CSS.escape(sectionId)}"]`);
  tab?.scrollIntoView?.({ behavior: 'smooth', block: 'nearest', inline: 'nearest' });
}

function focusLineSoon(deps, lineId, cursorPosition) {
  twoFrames(() => deps.refs?.linesEditor?.focusLine?.({ lineId, cursorPosition }));
}

// ------------------------------------------------------------ mount

export function handleBeforeMount(deps) {
  const { store, appService } = deps;
  const runtime = runtimeOf(store);
  runtime.mounted = true;
  store.patchState({ isScenePageLoading: true });
  const showLineNumbers = appService.getUserConfig?.(SETTING_LINE_NUMBERS);
  const isMuted = appService.getUserConfig?.(SETTING_MUTED);
  store.patchState({ sceneSettings: { showLineNumbers: showLineNumbers !== false }, isMuted: isMuted === true });
  runtime.preview = createPagePreview(deps);
  runtime.unsubscribePreview = runtime.preview.subscribe();
  runtime.unregisterWriter = registerSceneEditorWriter(deps.projectService, () => forceDraftWrite(deps));
  return () => {
    runtime.mounted = false;
    runtime.unsubscribePreview?.();
    runtime.unsubscribeProject?.();
    runtime.unregisterWriter?.();
    runtimes.delete(store);
    // the route handler waits for this write before it releases the runtime
    forceDraftWrite(deps).catch(() => {});
    Promise.resolve().then(() => deps.projectService.clearActiveSceneId?.()).catch(() => {});
    Promise.resolve(runtime.preview?.release()).catch(() => {});
  };
}

function onProjectState(deps, { repositoryState, domainState, revision }) {
  const { store } = deps;
  const wasDirty = store.getState().draftSection?.dirty === true;
  store.setProjectState({ repositoryState, domainState: domainState ?? deps.projectService.getDomainState?.(), revision });
  if (isText(store.getState().sceneId)) reconcileCurrentEditorSession(deps);
  clampSelection(deps);
  recomputeLineChanges(deps);
  if (wasDirty) dispatchRender(deps, EDITOR_SYNC);
  else {
    deps.render();
    dispatchRender(deps, { skipAnimations: true });
  }
}

function isResolutionError(error) {
  const text = String(error?.message ?? '').toLowerCase();
  return text.includes('project resolution is required') && text.includes('width') && text.includes('height');
}

export async function handleAfterMount(deps) {
  try {
    await mount(deps);
  } catch (error) {
    const runtime = runtimes.get(deps.store);
    deps.store.patchState({ isScenePageLoading: false });
    if (isResolutionError(error)) {
      alertError(deps, RESOLUTION_MISSING_MESSAGE);
      deps.appService.navigate('/projects');
      return;
    }
    if (runtime?.mounted !== false) deps.render();
    throw error;
  }
}

async function mount(deps) {
  const { store, projectService, appService } = deps;
  const runtime = runtimeOf(store);
  const payload = appService.getPayload?.() ?? {};
  await projectService.ensureRepository();
  if (!runtime.mounted) return;
  const sceneId = payload.s;
  const scenes = projectService.getDomainState()?.scenes ?? {};
  // an unknown scene has nothing to edit: back to the map, and say why
  if (!isText(sceneId) || !Object.hasOwn(scenes, sceneId) || scenes[sceneId]?.type === 'folder') {
    store.patchState({ isScenePageLoading: false });
    alertError(deps, UNKNOWN_SCENE_MESSAGE);
    appService.navigate('/project/scenes', { p: payload.p });
    return;
  }
  await projectService.setActiveSceneId(sceneId);
  if (!runtime.mounted) return;
  store.patchState({ sceneId });
  syncStoreProjectState(store, projectService);
  // the preview needs the resolution: check it before anything is shown
  selectProjectDataOrThrow(store);
  runtime.unsubscribeProject = projectService.subscribeProjectState((event) => {
    if (runtime.mounted) onProjectState(deps, event);
  }, { emitCurrent: false });

  const scene = selectScene({ state: store.getState() });
  const section = scene?.sections.find((entry) => entry.id === payload.sectionId) ?? scene?.sections[0];
  const line = section?.lines.find((entry) => entry.id === payload.lineId) ?? section?.lines[0];
  store.patchState({ selectedSectionId: section?.id, selectedLineId: line?.id });
  reconcileCurrentEditorSession(deps);
  // a preview that cannot start has logged and alerted; the editor stays usable
  await runtime.preview?.start();
  if (!runtime.mounted) return;
  store.patchState({ isScenePageLoading: false });
  deps.render();
  reconcileCurrentEditorSession(deps);
}

function selectProjectDataOrThrow(store) {
  const resolution = store.selectRepositoryState().project?.resolution;
  const ok = (n) => Number.isInteger(Number(n)) && Number(n) > 0;
  if (!ok(resolution?.width) || !ok(resolution?.height)) {
    throw Object.assign(new Error('Repository project resolution is required and must include positive integer width and height values.'), { code: 'invalid_resolution' });
  }
}

// ------------------------------------------------------------ editor reports

const overviewOpen = (deps) => deps.store.getState().sectionsOverviewPanel.isOpen === true;

const textOf = (value) => {
  try {
    return JSON.stringify(value);
  } catch {
    return undefined;
  }
};

// A line the editor reported (its copies stay the same while a line does not change) -> the draft's
// frozen line found equal to it.
const adopted = new WeakMap();

// The editor owns the text of the lines and which lines there are. The other actions of a line it
// holds only as the page gave them, a render behind the draft: a speaker or layout a task has just
// stored would be put back to the old one by them. So a line the draft has takes only its text.
function copyReported(line, drafted) {
  const [copy] = normalizeSceneLines([line]);
  const out = isObject(drafted) && isObject(copy) ? withTextOf(drafted, copy) : copy;
  adopted.set(line, out);
  return out;
}

// The drafted line with the reported copy's dialogue content (present or not as there).
function withTextOf(drafted, reported) {
  const line = cloneSceneLine(drafted);
  const given = reported.actions?.dialogue;
  if (!isObject(line.actions)) line.actions = {};
  const dialogue = isObject(line.actions.dialogue) ? line.actions.dialogue : undefined;
  if (isObject(given) && Object.hasOwn(given, 'content')) line.actions.dialogue = { ...dialogue, content: given.content };
  else if (dialogue && Object.hasOwn(dialogue, 'content')) delete dialogue.content;
  return line;
}

// A keystroke changes a line or two: when the editor names them and its lines are the draft's in the
// same order, only those are copied into the draft; every other line stays the draft's frozen object.
function patchChangedLines(draft, { lines, changedLineIds }, source) {
  if (!Array.isArray(changedLineIds) || !Array.isArray(draft.lines) || draft.lines.length !== lines.length) return undefined;
  const changed = new Set(changedLineIds);
  const out = draft.lines.slice();
  const at = [];
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    if (!isObject(line) || !isText(line.id) || line.id !== out[i]?.id) return undefined;
    if (changed.has(line.id)) {
      out[i] = copyReported(line, out[i]);
      at.push(i);
    }
  }
  // the editor's props then compare only the copied lines
  return { ...draft, lines: noteListChange(out, draft.lines, at), dirty: true, lastSource: source };
}

// Any other report: every line is taken, but a line equal to the draft's (known by identity, else by
// text) stays the draft's frozen object, so the store does not walk and freeze the whole section again.
function mergeReportedLines(draft, lines, source) {
  const before = new Map();
  for (const line of Array.isArray(draft.lines) ? draft.lines : []) if (isObject(line) && isText(line.id)) before.set(line.id, line);
  const out = [];
  for (const line of lines) {
    if (!isObject(line) || !isText(line.id)) continue;
    const old = before.get(line.id);
    if (old !== undefined && adopted.get(line) === old) {
      out.push(old);
      continue;
    }
    const copy = copyReported(line, old);
    const text = old !== undefined && Object.isFrozen(old) ? textOf(copy) : undefined;
    if (text !== undefined && text === textOf(old)) {
      adopted.set(line, old);
      out.push(old);
    } else out.push(copy);
  }
  // the draft's lines again (a report of what it holds already, a late copy of an older action): nothing to write
  if (Array.isArray(draft.lines) && out.length === draft.lines.length && out.every((line, i) => line === draft.lines[i])) return draft;
  return { ...draft, lines: out, dirty: true, lastSource: source };
}

export function handleEditorDataChanged(deps, { _event }) {
  if (overviewOpen(deps)) return;
  const detail = _event?.detail ?? {};
  if (!Array.isArray(detail.lines)) return;
  const reason = isText(detail.reason) ? detail.reason : 'text';
  const { store } = deps;
  if (!store.getState().draftSection) reconcileCurrentEditorSession(deps);
  const draft = store.getState().draftSection;
  if (!draft) return;
  // a text report keeps the draft's order: a move the editor has not drawn yet is not undone by it
  // (a keystroke's patch checks the order itself, so the section is walked once)
  const next = patchChangedLines(draft, detail, reason)
    ?? mergeReportedLines(draft, reason === 'structure' ? detail.lines : inOrderOf(draft.lines, detail.lines), reason);
  store.setDraftPersistenceState({ draftSection: next });
  const has = (id) => isText(id) && next.lines.some((line) => line.id === id);
  const selected = [detail.selectedLineId, store.getState().selectedLineId].find(has) ?? next.lines[0]?.id;
  store.patchState({ selectedLineId: selected });
  deps.render();
  const target = detail.focusTarget;
  if (reason === 'structure' && isObject(target) && isText(target.lineId) && target.skipPageRestore !== true) {
    // the restore is for focus a render took away: a caret already in that line has moved on with the typing,
    // and a key or a click that came before the frame (a busy machine) must not be undone by it
    const split = detail.lines.find((line) => line?.id === target.lineId);
    twoFrames(() => {
      const editor = deps.refs?.linesEditor;
      if (editor?.matches?.(':focus-within') && isText(editor.getSelectedLineId?.({}))) return;
      const now = editor?.getLines?.({})?.find((line) => line?.id === target.lineId);
      if (split && now && !isSceneLineEqual(split, now)) return;
      editor?.focusLine?.({ lineId: target.lineId, cursorPosition: target.cursorPosition });
    });
  }
  scheduleSceneEditorDraftFlush(deps, { reason });
  dispatchRender(deps, EDITOR_SYNC);
}

export function handleSelectedLineChanged(deps, { _event }) {
  const lineId = _event?.detail?.lineId;
  const { store } = deps;
  const previous = store.getState().selectedLineId;
  if (!isText(lineId) || lineId === previous) return;
  const lines = selectSelectedSection({ state: store.getState() })?.lines ?? [];
  const from = lines.findIndex((line) => line.id === previous);
  const to = lines.findIndex((line) => line.id === lineId);
  store.patchState({ selectedLineId: lineId });
  deps.render();
  dispatchRender(deps, { skipRender: true, syncPresentationState: true, skipAnimations: !(from >= 0 && to === from + 1) });
}

export function handleEditorBlur(deps) {
  const { store } = deps;
  if (store.getState().skipNextEditorBlurDraftFlush) {
    store.setDraftPersistenceState({ skipNextEditorBlurDraftFlush: false });
    return;
  }
  setTimeout(() => scheduleSceneEditorDraftFlush(deps, { reason: 'text' }), 0);
}

// ------------------------------------------------------------ line operations

function lineOperation(deps, change) {
  if (overviewOpen(deps)) return;
  cancelSceneEditorDraftFlush(deps);
  const { store } = deps;
  if (!store.getState().draftSection) reconcileCurrentEditorSession(deps);
  const draft = store.getState().draftSection;
  if (!draft) return;
  const outcome = change(normalizeSceneLines(draft.lines), draft);
  if (!outcome) return;
  store.setDraftPersistenceState({ draftSection: updateDraftSectionLines(draft, { lines: outcome.lines, source: 'structure' }) });
  store.patchState({ selectedLineId: outcome.selectedLineId });
  deps.render();
  dispatchRender(deps, EDITOR_SYNC);
  scheduleSceneEditorDraftFlush(deps, { reason: 'structure' });
  outcome.after?.();
}

export function handleNewLine(deps, { _event }) {
  const detail = _event?.detail ?? {};
  lineOperation(deps, (lines, draft) => {
    const anchorId = isText(detail.lineId) ? detail.lineId : deps.store.getState().selectedLineId;
    const anchor = lines.find((line) => line.id === anchorId);
    const newLine = createNewLine(generateId(), draft.sectionId ?? anchor?.sectionId);
    return {
      lines: insertLine(lines, { anchorId: anchor?.id, position: detail.position, newLine }),
      selectedLineId: newLine.id,
      after: () => focusLineSoon(deps, newLine.id, 0),
    };
  });
}

export function handleSwapLine(deps, { _event }) {
  const detail = _event?.detail ?? {};
  lineOperation(deps, (lines) => {
    const lineId = isText(detail.lineId) ? detail.lineId : deps.store.getState().selectedLineId;
    const swapped = swapLine(lines, lineId, detail.direction);
    if (!swapped) return undefined;
    return {
      lines: swapped,
      selectedLineId: lineId,
      after: () => nextFrame(() => {
        const editor = deps.refs?.linesEditor;
        // another line taken before this frame (a click, a busy machine) keeps the caret
        if (isText(editor?.getSelectedLineId?.({})) && editor.getSelectedLineId({}) !== lineId) return;
        editor?.scrollLineIntoView?.({ lineId });
        editor?.focusContainer?.({});
      }),
    };
  });
}

function removeLine(deps, lineId) {
  lineOperation(deps, (lines) => {
    const id = isText(lineId) ? lineId : deps.store.getState().selectedLineId;
    const outcome = deleteLine(lines, id);
    if (!outcome) return undefined;
    return {
      ...outcome,
      after: () => nextFrame(() => {
        deps.refs?.linesEditor?.focusContainer?.({});
        deps.refs?.linesEditor?.scrollLineIntoView?.({ lineId: outcome.selectedLineId });
      }),
    };
  });
}

export function handleDeleteLineShortcut(deps, { _event }) {
  removeLine(deps, _event?.detail?.lineId);
}

export async function handleDialogueCharacterShortcut(deps, { _event }) {
  if (overviewOpen(deps)) return;
  const detail = _event?.detail ?? {};
  const { store, projectService } = deps;
  const state = store.getState();
  const lineId = isText(detail.lineId) ? detail.lineId : state.selectedLineId;
  if (!selectSelectedSection({ state })?.lines.some((entry) => entry.id === lineId)) return;
  const shortcut = String(detail.shortcut ?? '');
  // Read the line when the task runs, after the writes queued before it: a
  // second shortcut pressed while the first is still saving must see its speaker.
  const changed = await persist(deps, async () => {
    const stored = projectService.getDomainState()?.lines?.[lineId];
    if (!stored) return false;
    const dialogue = dialogueForCharacterShortcut(stored.actions?.dialogue ?? {}, shortcut, store.selectRepositoryState());
    if (!dialogue) return false;
    await projectService.updateLineDialogueAction({ lineId, dialogue, preserve: ['dialogue.content'] });
    return true;
  }, [lineId]);
  if (!changed) return;
  refresh(deps);
  deps.render();
  dispatchRender(deps, {});
}

// ------------------------------------------------------------ State panel

// The line a submit from the State panel is for: the one its dialog was opened on while that is still
// in the section (the selection can move while a form is open), else the selected one.
function submittedLineId(deps, panel) {
  const state = deps.store.getState();
  const editing = typeof panel?.getEditingLineId === 'function' ? panel.getEditingLineId({}) : undefined;
  const lines = selectSelectedSection({ state })?.lines ?? [];
  return isText(editing) && lines.some((line) => line.id === editing) ? editing : state.selectedLineId;
}

export async function handleCommandLineSubmit(deps, { _event }) {
  const { store, projectService } = deps;
  const detail = _event?.detail;
  const lineId = submittedLineId(deps, _event?.currentTarget ?? deps.refs?.systemActions);
  if (!isObject(detail) || !isText(lineId)) return;
  const cloned = cloneActionsPayload(detail);
  if (!cloned.ok) {
    console.error(`[sceneEditor] Non-cloneable data in command line submit detail (${payloadKind(detail)}). Possible paths:`, cloned.paths.length > 0 ? cloned.paths : ['(path not detected)']);
    alertError(deps, 'Invalid action payload (non-serializable data)');
    return;
  }
  const submitted = cloned.value;
  if (Object.hasOwn(submitted, 'sectionTransition') || Object.hasOwn(submitted, 'pushOverlay') || Object.hasOwn(submitted, 'popOverlay')) {
    const result = await persist(deps, () => projectService.updateLineActions({ lineId, data: submitted, replace: false }), [lineId]);
    if (Object.hasOwn(submitted, 'sectionTransition')) check(deps, result, 'Failed to save section transition');
    refresh(deps);
    store.patchState({ selectedLineId: lineId });
    deps.render();
    renderSceneStateSoon(deps);
    return;
  }
  const { dialogue, ...others } = submitted;
  const preserve = isObject(dialogue) && !Object.hasOwn(dialogue, 'content') ? ['dialogue.content'] : undefined;
  try {
    await persist(deps, async () => {
      if (dialogue !== undefined) {
        check(deps, await projectService.updateLineDialogueAction({ lineId, dialogue, preserve }), 'Failed to save dialogue action');
      }
      if (Object.keys(others).length > 0) {
        check(deps, await projectService.updateLineActions({ lineId, data: others, replace: false }), 'Failed to save line actions');
      }
    }, [lineId]);
  } catch (error) {
    store.patchState({ temporaryPresentationState: {} });
    dispatchRender(deps, { skipRender: true, skipAnimations: true });
    throw error;
  }
  store.patchState({ temporaryPresentationState: {} });
  refresh(deps);
  store.patchState({ selectedLineId: lineId });
  deps.render();
  dispatchRender(deps, {});
}

export async function handleSystemActionsActionDelete(deps, { _event }) {
  const { store, projectService } = deps;
  const actionType = _event?.detail?.actionType;
  const line = selectSelectedLine({ state: store.getState() });
  if (!line || !isText(actionType)) return;
  const data = actionsAfterDelete(normalizeLineActions(line.actions ?? {}), actionType);
  await persist(deps, () => projectService.updateLineActions({ lineId: line.id, data, replace: true }), [line.id]);
  refresh(deps);
  deps.render();
  dispatchRender(deps, {});
}

export function handleTemporaryPresentationStateChange(deps, { _event }) {
  _event?.stopPropagation?.();
  const next = _event?.detail?.presentationState;
  deps.store.patchState({ temporaryPresentationState: isObject(next) ? next : {} });
  dispatchRender(deps, { skipRender: true, skipAnimations: true });
}

export function handleActionsDialogClose(deps) {
  deps.store.patchState({ temporaryPresentationState: {} });
  dispatchRender(deps, { skipRender: true, skipAnimations: true });
  deps.render();
}

// ------------------------------------------------------------ sections

const sectionIdOf = (event) => event?.currentTarget?.dataset?.sectionId ?? event?.target?.closest?.('[data-section-id]')?.dataset?.sectionId;

async function switchSection(deps, sectionId) {
  try {
    await forceDraftWrite(deps);
  } catch {
    return; // the write alerted; the author stays on the section that holds the typing
  }
  if (!runtimes.get(deps.store)?.mounted) return;
  selectSection(deps, sectionId);
  reconcileCurrentEditorSession(deps);
  deps.render();
}

export async function handleSectionTabClick(deps, { _event }) {
  if (overviewOpen(deps)) return;
  const sectionId = sectionIdOf(_event);
  if (!isText(sectionId) || sectionId === deps.store.getState().selectedSectionId) return;
  await switchSection(deps, sectionId);
}

export function handleSectionTabRightClick(deps, { _event }) {
  _event?.preventDefault?.();
  if (overviewOpen(deps)) return;
  const sectionId = sectionIdOf(_event);
  if (!isText(sectionId)) return;
  const state = deps.store.getState();
  const sectionCount = selectScene({ state })?.sections.length ?? 0;
  const scenes = deps.store.selectRepositoryState().scenes?.items ?? {};
  const otherSceneCount = Object.entries(scenes).filter(([id, scene]) => id !== state.sceneId && scene?.type !== 'folder').length;
  deps.store.openDropdownMenu({
    position: { x: _event?.clientX ?? 0, y: _event?.clientY ?? 0 }, items: sectionMenuItems({ sectionCount, otherSceneCount }), sectionId,
  });
  deps.render();
}

export function handleSectionsTabsWheel(deps, { _event }) {
  const strip = _event?.currentTarget ?? deps.refs?.sectionsTabsScroll;
  if (!strip || strip.scrollWidth <= strip.clientWidth) return;
  if (Math.abs(_event.deltaY) <= Math.abs(_event.deltaX)) return;
  _event.preventDefault();
  const max = strip.scrollWidth - strip.clientWidth;
  strip.scrollLeft = Math.max(0, Math.min(max, strip.scrollLeft + _event.deltaY));
}

export function handleSectionAddClick(deps) {
  if (overviewOpen(deps)) return;
  const count = selectScene({ state: deps.store.getState() })?.sections.length ?? 0;
  deps.store.openSectionCreateDialog({ mode: 'create', name: `Section ${count + 1}` });
  deps.render();
}

export function handleSectionsOverviewClick(deps) {
  deps.appService.blurActiveElement?.();
  deps.store.patchState({ deadEndTooltip: { open: false, x: 0, y: 0, content: '' }, sectionsOverviewPanel: { isOpen: true } });
  deps.render();
}

export async function handleSectionsOverviewRowClick(deps, { _event }) {
  const sectionId = sectionIdOf(_event);
  deps.store.patchState({ sectionsOverviewPanel: { isOpen: false }, deadEndTooltip: { open: false, x: 0, y: 0, content: '' } });
  deps.render();
  if (isText(sectionId) && sectionId !== deps.store.getState().selectedSectionId) await switchSection(deps, sectionId);
}

export function handleSectionsOverviewWarningMouseEnter(deps, { _event }) {
  const rect = _event?.currentTarget?.getBoundingClientRect?.();
  if (!rect) return;
  deps.store.patchState({
    // the tooltip keeps its own 8 px above the point it is given: the icon's top
    deadEndTooltip: { open: true, x: rect.left + rect.width / 2, y: rect.top, content: 'This section has no transition to another section.' },
  });
  deps.render();
}

export function handleSectionsOverviewWarningMouseLeave(deps) {
  deps.store.patchState({ deadEndTooltip: { open: false, x: 0, y: 0, content: '' } });
  deps.render();
}

export function handleSectionsOverviewClose(deps) {
  deps.store.patchState({ sectionsOverviewPanel: { isOpen: false }, deadEndTooltip: { open: false, x: 0, y: 0, content: '' } });
  deps.render();
}

export async function handleDropdownMenuClickItem(deps, { _event }) {
  const value = _event?.detail?.item?.value;
  const { sectionId, lineId } = deps.store.getState().dropdownMenu;
  deps.store.closeDropdownMenu();
  deps.render();
  if (value === 'delete-line') return removeLine(deps, lineId);
  if (!isText(sectionId)) return undefined;
  if (value === 'edit-section') {
    const section = selectScene({ state: deps.store.getState() })?.sections.find((entry) => entry.id === sectionId);
    deps.store.openSectionCreateDialog({ mode: 'edit', sectionId, name: section?.name ?? '' });
    deps.render();
    return undefined;
  }
  if (value === 'duplicate-section') return duplicateSection(deps, sectionId);
  if (value === 'delete-section') return deleteSection(deps, sectionId);
  if (value === 'move-section-scene') {
    deps.store.openSectionMoveSceneDialog({ sectionId });
    deps.render();
  }
  return undefined;
}

export function handleDropdownMenuClickOverlay(deps) {
  deps.store.closeDropdownMenu();
  deps.render();
}

async function duplicateSection(deps, sectionId) {
  try {
    await forceDraftWrite(deps);
  } catch {
    return;
  }
  const result = await persist(deps, () => deps.projectService.duplicateSectionItem({ sectionId }), []);
  check(deps, result, 'Failed to duplicate section');
  refresh(deps);
  const newId = isText(result) ? result : result?.sectionId ?? result?.newSectionId;
  if (isText(newId) && selectScene({ state: deps.store.getState() })?.sections.some((s) => s.id === newId)) selectSection(deps, newId);
  else dispatchRender(deps, {});
  deps.render();
}

async function deleteSection(deps, sectionId) {
  try {
    await forceDraftWrite(deps);
  } catch {
    return;
  }
  const { sceneId } = deps.store.getState();
  await persist(deps, () => deps.projectService.deleteSectionItem({ sceneId, sectionIds: [sectionId] }), []);
  syncStoreProjectState(deps.store, deps.projectService);
  reconcileCurrentEditorSession(deps);
  const first = selectScene({ state: deps.store.getState() })?.sections[0];
  if (first) selectSection(deps, first.id);
  else clampSelection(deps);
  reconcileCurrentEditorSession(deps);
  deps.render();
}

async function createSection(deps, { name, inherit }) {
  const { store, projectService } = deps;
  // what was typed is written first: creating moves the selection away from it
  try {
    await forceDraftWrite(deps);
  } catch {
    return;
  }
  const state = store.getState();
  const sectionId = generateId();
  const lineId = generateId();
  const actions = buildNewSectionActions({
    repository: store.selectRepositoryState(), presentationState: selectEffectivePresentationState({ state }), inherit,
  });
  const created = await projectService.createSectionItem({ sceneId: state.sceneId, sectionId, position: 'last', data: { name } });
  if (isRefused(created)) {
    alertError(deps, created.error?.message || 'Failed to create section');
    return;
  }
  await projectService.createLineItem({ sectionId, lineId, data: { actions }, position: 'last' });
  syncStoreProjectState(store, projectService);
  store.patchState({ selectedSectionId: sectionId, selectedLineId: lineId });
  reconcileCurrentEditorSession(deps);
  recomputeLineChanges(deps);
  deps.render();
  nextFrame(() => scrollTabIntoView(deps, sectionId));
  renderSceneStateSoon(deps);
}

export async function handleSectionCreateFormActionClick(deps, { _event }) {
  const { actionId, values = {} } = _event?.detail ?? {};
  if (actionId !== 'submit') return;
  const dialog = deps.store.getState().sectionCreateDialog;
  const name = typeof values.name === 'string' ? values.name.trim() : '';
  if (!name) return;
  deps.store.closeSectionCreateDialog();
  deps.render();
  if (dialog.mode === 'edit') {
    const { sceneId } = deps.store.getState();
    await persist(deps, () => deps.projectService.renameSectionItem({ sceneId, sectionId: dialog.sectionId, name }), []);
    syncStoreProjectState(deps.store, deps.projectService);
    reconcileCurrentEditorSession(deps);
    deps.render();
    return;
  }
  await createSection(deps, { name, inherit: values.inheritPresentationFromSelectedLine !== false });
}

export async function handleSectionMoveSceneFormActionClick(deps, { _event }) {
  const { actionId, values = {} } = _event?.detail ?? {};
  if (actionId !== 'submit') return;
  const { store, projectService } = deps;
  const state = store.getState();
  const { sectionId } = state.sectionMoveSceneDialog;
  const committedSectionCount = selectCommittedScene({ state })?.sections.length ?? 0;
  const refusal = moveSectionRefusal({ sectionId, sceneId: state.sceneId, targetSceneId: values.sceneId, committedSectionCount });
  if (refusal) {
    alertError(deps, refusal);
    return;
  }
  store.closeSectionMoveSceneDialog();
  deps.render();
  // the moved section may hold what was just typed
  try {
    await forceDraftWrite(deps);
  } catch {
    return;
  }
  const result = await persist(deps, () => projectService.moveSectionItem({ sectionId, sceneId: values.sceneId, position: 'last' }), []);
  check(deps, result, 'Failed to move section');
  refresh(deps);
  dispatchRender(deps, {});
  deps.render();
}

export function handleSectionCreateDialogClose(deps) {
  deps.store.closeSectionCreateDialog();
  deps.render();
}

export function handleSectionMoveSceneDialogClose(deps) {
  deps.store.closeSectionMoveSceneDialog();
  deps.render();
}

// ------------------------------------------------------------ line menu

export function handleLineContextMenuRequest(deps, { _event }) {
  if (overviewOpen(deps)) return;
  const { lineId, position } = _event?.detail ?? {};
  if (!isText(lineId)) return;
  deps.store.patchState({ selectedLineId: lineId });
  deps.store.openDropdownMenu({ position, items: LINE_MENU_ITEMS.map((item) => ({ ...item })), lineId });
  deps.render();
}

export function handleLineContextMenuDismiss(deps) {
  if (overviewOpen(deps)) return;
  if (!isText(deps.store.getState().dropdownMenu.lineId)) return;
  deps.store.closeDropdownMenu();
  deps.render();
}

// ------------------------------------------------------------ settings

export function handleSceneSettingsClick(deps) {
  deps.store.openSceneSettingsDialog();
  deps.render();
}

export function handleSceneSettingsDialogClose(deps) {
  deps.store.closeSceneSettingsDialog();
  deps.render();
}

export function handleSceneSettingsFormAction(deps, { _event }) {
  const { actionId, values = {} } = _event?.detail ?? {};
  const { store, appService } = deps;
  if (actionId === 'cancel') {
    store.closeSceneSettingsDialog();
    deps.render();
    return;
  }
  if (actionId !== 'save') return;
  const showLineNumbers = values.showLineNumbers !== false;
  const isMuted = values.isMuted === true;
  const muteChanged = isMuted !== store.getState().isMuted;
  store.patchState({ sceneSettings: { showLineNumbers }, isMuted });
  appService.setUserConfig?.(SETTING_LINE_NUMBERS, showLineNumbers);
  appService.setUserConfig?.(SETTING_MUTED, isMuted);
  store.closeSceneSettingsDialog();
  deps.render();
  nextFrame(() => deps.refs?.linesEditor?.hardRefresh?.({}));
  if (muteChanged) dispatchRender(deps, {});
}

// ------------------------------------------------------------ leaving and previewing

export async function handleBackClick(deps) {
  try {
    await forceDraftWrite(deps);
  } catch {
    return; // the typing is not saved yet: stay
  }
  deps.appService.navigate('/project/scenes', { p: deps.appService.getPayload?.()?.p });
}

export function handlePreviewButtonMouseDown(deps, { _event }) {
  _event?.preventDefault?.();
  deps.store.setDraftPersistenceState({ skipNextEditorBlurDraftFlush: true });
}

async function openFullPreview(deps) {
  const { store } = deps;
  const liveLines = liveEditorLines(deps);
  let stage = 'write';
  try {
    await forceDraftWrite(deps, { liveLines, showErrorAlert: false });
    stage = 'open';
    syncStoreProjectState(store, deps.projectService);
    store.setDraftPersistenceState({ skipNextEditorBlurDraftFlush: true });
    deps.appService.blurActiveElement?.();
    const state = store.getState();
    store.patchState({ previewVisible: true, previewSceneId: state.sceneId, previewSectionId: state.selectedSectionId, previewLineId: state.selectedLineId });
    store.setDraftPersistenceState({ skipNextEditorBlurDraftFlush: false });
    deps.render();
  } catch (error) {
    store.setDraftPersistenceState({ skipNextEditorBlurDraftFlush: false });
    console.error('[sceneEditor] Failed to open the preview:', error);
    alertError(deps, stage === 'write' ? 'Failed to save scene changes before preview' : 'Failed to open preview');
  }
}

export const handlePreviewClick = (deps) => openFullPreview(deps);
export const handlePreviewShortcut = (deps) => openFullPreview(deps);

export async function handleHidePreviewScene(deps) {
  deps.store.patchState({ previewVisible: false });
  deps.render();
  await runtimes.get(deps.store)?.preview?.restoreAfterFullPreview();
}

export function handlePreviewCurrentLineChanged(deps, { _event }) {
  const { sectionId, lineId } = _event?.detail ?? {};
  deps.subject?.dispatch?.('sceneEditor.runtimeCurrentLineChanged', { sectionId, lineId });
}
