// The system store: one immutable system state, changed by named actions
// that run on Immer drafts (all or nothing), and read by selectors. The
// actions of line progression, modes, runtime values, variables, saves,
// rollback, the viewed registry, overlays, forms and the confirm dialog live
// here because they all change the same draft; the pure folds and views they
// use live in their own modules.
import { produce } from 'immer';
import { copy, copyUnlessFrozen, has, hasOwn, isObject, isNonEmptyString, warn } from './util.js';
import {
  activeContext, checkRuntimeValue, contextRuntimeDefaults, deviceRuntime, initialGlobalRuntime,
  normalizePagination, selectRuntime, CONTEXT_RUNTIME, CONTEXT_RUNTIME_KEYS, DEVICE_RUNTIME,
} from './runtime.js';
import {
  applyVariableOperations, checkUpdateVariableId, createVariableReader, declarationsOf, isComputed,
  pickConditionalBranch, selectAllVariables, variableDefaults, withoutComputed, checkVariableTarget,
  computeOperation,
} from './variables.js';
import {
  actionsOf, dialogueHistory, findSection, lineAt, linePosition, linesOf, presentationChanges, presentationThrough, sectionLineChanges,
} from './presentation.js';
import { isLineViewed, isResourceViewed, markLineViewed, markResourceViewed, normalizeViewedRegistry } from './viewed.js';
import { appendLine, createTimeline, ensureTimeline, isRestoring, openBatch, recordAction, timelineForSave, REPLAY_REGISTRY } from './rollback.js';
import { fieldError, hasActiveInteraction, matchForm, publicForm, readPointer, selectActiveForm, selectActiveInteraction, visibleChoiceId } from './interaction.js';

// ------------------------------------------------------------ defaults

export const defaultNextLineConfig = () => ({
  manual: { enabled: true, requireLineCompleted: false },
  auto: { enabled: false },
  applyMode: 'persistent',
});

export function checkUniqueSections(projectData) {
  const seen = new Map();
  for (const [sceneId, scene] of Object.entries(projectData?.story?.scenes || {})) {
    for (const sectionId of Object.keys(scene?.sections || {})) {
      if (seen.has(sectionId)) {
        throw new Error(`Duplicate sectionId "${sectionId}" found in scenes "${seen.get(sectionId)}" and "${sceneId}". Section IDs must be globally unique.`);
      }
      seen.set(sectionId, sceneId);
    }
  }
}

export function createContext(projectData, pointer, timeline) {
  return {
    currentPointerMode: 'read',
    pointers: { read: copy(pointer) },
    configuration: {},
    views: [],
    bgm: { resourceId: undefined },
    variables: variableDefaults(projectData, 'context'),
    rollback: timeline ?? createTimeline(pointer),
  };
}

// ------------------------------------------------------------ save slots

export function numericSlotId(id) {
  if (typeof id === 'number') return id;
  if (typeof id === 'string' && id.trim() !== '' && Number.isFinite(Number(id))) return Number(id);
  return id;
}

function checkFormatVersion(v) {
  if (!Number.isInteger(v) || v < 1) throw new Error('Malformed save slot formatVersion.');
  if (v !== 1) throw new Error(`Unsupported save slot formatVersion "${v}".`);
}

export function hydrateSaveSlots(slots) {
  const out = {};
  if (!isObject(slots)) return out;
  for (const [k, raw] of Object.entries(slots)) {
    try {
      if (!isObject(raw)) throw new Error('Malformed save slot.');
      checkFormatVersion(raw.formatVersion);
    } catch (error) {
      throw new Error(`Hydrated save slot "${k}" failed validation: ${error.message}`);
    }
    const slot = copy(raw);
    slot.slotId = numericSlotId(raw.slotId ?? raw.slotKey ?? k);
    if (typeof raw.savedAt !== 'number' && raw.date !== undefined) slot.savedAt = raw.date;
    delete slot.slotKey;
    delete slot.date;
    out[k] = slot;
  }
  return out;
}

function validatePointer(projectData, pointer, label) {
  if (!isObject(pointer)) throw new Error(`Malformed save slot ${label}.`);
  if (!isNonEmptyString(pointer.sectionId)) throw new Error(`Malformed save slot ${label}: missing sectionId.`);
  if (!isNonEmptyString(pointer.lineId)) throw new Error(`Malformed save slot ${label}: missing lineId.`);
  const found = findSection(projectData, pointer.sectionId);
  if (!found) throw new Error(`Malformed save slot ${label}: section "${pointer.sectionId}" does not exist in projectData.`);
  if (!linesOf(found.section).some((l) => l.id === pointer.lineId)) {
    throw new Error(`Malformed save slot ${label}: line "${pointer.lineId}" does not exist in section "${pointer.sectionId}".`);
  }
  return found.sceneId;
}

function rebuildTimeline(projectData, saved, pointer) {
  const fresh = () => createTimeline(pointer, { anchored: true });
  if (!isObject(saved) || !Array.isArray(saved.timeline)) return fresh();
  const timeline = [];
  saved.timeline.forEach((entry, k) => {
    if (!isObject(entry)) return;
    try { validatePointer(projectData, entry, `rollback.timeline[${k}]`); } catch { return; }
    const kept = { sectionId: entry.sectionId, lineId: entry.lineId, rollbackPolicy: entry.rollbackPolicy ?? 'free' };
    const actions = Array.isArray(entry.executedActions) ? entry.executedActions.filter((a) => REPLAY_REGISTRY[a?.type]?.keep) : [];
    if (actions.length) kept.executedActions = copy(actions);
    timeline.push(kept);
  });
  if (!timeline.length) return fresh();
  const last = timeline.length - 1;
  let currentIndex = typeof saved.currentIndex === 'number' ? Math.trunc(saved.currentIndex) : last;
  if (currentIndex < 0 || currentIndex > last) currentIndex = last;
  const isPointer = (e) => e.sectionId === pointer.sectionId && e.lineId === pointer.lineId;
  if (!isPointer(timeline[currentIndex])) {
    let found = -1;
    for (let i = last; i >= 0; i -= 1) if (isPointer(timeline[i])) { found = i; break; }
    if (found === -1) {
      timeline.push({ sectionId: pointer.sectionId, lineId: pointer.lineId, rollbackPolicy: 'free' });
      found = timeline.length - 1;
    }
    currentIndex = found;
  }
  const replayStartIndex = typeof saved.replayStartIndex === 'number'
    ? Math.min(Math.max(0, Math.trunc(saved.replayStartIndex)), currentIndex) : 0;
  return { currentIndex, isRestoring: false, replayStartIndex, timeline };
}

function rebuildContexts(projectData, slot) {
  if (!isObject(slot)) throw new Error('Malformed save slot.');
  checkFormatVersion(slot.formatVersion);
  if (!isObject(slot.state)) throw new Error('Malformed save slot state.');
  const { contexts } = slot.state;
  if (!Array.isArray(contexts) || contexts.length === 0) throw new Error('Malformed save slot state: contexts must be a non-empty array.');
  return contexts.map((ctx, i) => {
    if (!isObject(ctx)) throw new Error(`Malformed save slot contexts[${i}] entry.`);
    if (ctx.variables !== undefined && !isObject(ctx.variables)) throw new Error(`Malformed save slot contexts[${i}].variables entry.`);
    if (ctx.runtime !== undefined && !isObject(ctx.runtime)) throw new Error(`Malformed save slot contexts[${i}].runtime entry.`);
    const read = ctx.pointers?.read;
    const sceneId = validatePointer(projectData, read, `contexts[${i}].pointers.read`);
    const pointer = { sceneId, sectionId: read.sectionId, lineId: read.lineId };
    const out = {
      currentPointerMode: 'read',
      pointers: { read: pointer },
      configuration: isObject(ctx.configuration) ? copy(ctx.configuration) : {},
      views: Array.isArray(ctx.views) ? copy(ctx.views) : [],
      bgm: isObject(ctx.bgm) ? copy(ctx.bgm) : { resourceId: undefined },
      variables: { ...variableDefaults(projectData, 'context'), ...withoutComputed(ctx.variables, projectData) },
      rollback: rebuildTimeline(projectData, ctx.rollback, pointer),
    };
    if (isObject(ctx.runtime) && CONTEXT_RUNTIME_KEYS.some((k) => hasOwn(ctx.runtime, k))) {
      const runtime = contextRuntimeDefaults();
      for (const k of CONTEXT_RUNTIME_KEYS) {
        if (!hasOwn(ctx.runtime, k)) continue;
        runtime[k] = checkRuntimeValue(k, ctx.runtime[k]);
        if (k === 'saveLoadPagination') runtime[k] = normalizePagination(runtime[k]);
      }
      out.runtime = runtime;
    }
    return out;
  });
}

export function saveSlotPage(state, { slotsPerPage = 6 } = {}) {
  const page = selectRuntime(state).saveLoadPagination;
  const first = (page - 1) * slotsPerPage + 1;
  const saveSlots = [];
  for (let n = first; n < first + slotsPerPage; n += 1) {
    const stored = state.global.saveSlots?.[String(n)];
    saveSlots.push(stored ? { ...stored, slotId: n } : { slotId: n });
  }
  return { saveSlots };
}

// ------------------------------------------------------------ initial state

export function buildInitialState({ global = {}, projectData } = {}) {
  checkUniqueSections(projectData);
  const story = projectData?.story;
  const sceneId = story?.initialSceneId;
  const scene = story?.scenes?.[sceneId];
  if (!scene) throw new Error('Project data has no initial scene.');
  const sectionId = scene.initialSectionId;
  const section = scene.sections?.[sectionId];
  if (!section) throw new Error('Project data has no initial section.');
  const lineId = section.initialLineId ?? linesOf(section)[0]?.id;
  if (!lineId) throw new Error('Project data has no first line.');
  const pointer = { sceneId, sectionId, lineId };
  const g = isObject(global) ? global : {};
  return {
    projectData,
    global: {
      pendingEffects: [],
      confirmDialog: null,
      formDrafts: {},
      accountViewedRegistry: normalizeViewedRegistry(g.accountViewedRegistry),
      nextLineConfig: defaultNextLineConfig(),
      saveSlots: hydrateSaveSlots(g.saveSlots),
      overlayStack: [],
      variables: { ...variableDefaults(projectData, 'global'), ...withoutComputed(g.variables, projectData) },
      ...initialGlobalRuntime(g.runtime),
    },
    contexts: [createContext(projectData, pointer)],
  };
}

// ------------------------------------------------------------ selectors

const currentLine = (state) => {
  const pointer = readPointer(state);
  return lineAt(state.projectData, pointer);
};

function lineIdByOffset(state, { offset } = {}) {
  if (typeof offset !== 'number') {
    warn('selectLineIdByOffset requires a numeric offset');
    return null;
  }
  const r = activeContext(state)?.rollback;
  if (!isObject(r) || !Array.isArray(r.timeline)) return null;
  const entry = r.timeline[r.currentIndex + offset];
  return entry ? { sectionId: entry.sectionId, lineId: entry.lineId } : null;
}

export const selectors = {
  selectPendingEffects: (s) => s.global.pendingEffects,
  selectSkipMode: (s) => selectRuntime(s).skipMode,
  selectAutoMode: (s) => selectRuntime(s).autoMode,
  selectIsChoiceVisible: (s) => visibleChoiceId(s) !== null,
  selectIsFormVisible: (s) => selectActiveForm(s) !== null,
  selectActiveInteraction: (s) => selectActiveInteraction(s),
  selectActiveForm: (s) => publicForm(selectActiveForm(s)),
  selectDialogueUIHidden: (s) => selectRuntime(s).dialogueUIHidden,
  selectDialogueHistory: (s) => dialogueHistory(s.projectData, readPointer(s)),
  selectConfirmDialog: (s) => s.global.confirmDialog,
  selectIsLineAccountViewed: (s, p) => isLineViewed(s, p),
  selectIsResourceAccountViewed: (s, p) => isResourceViewed(s, p),
  selectNextLineConfig: (s) => s.global.nextLineConfig,
  selectSystemState: (s) => copy(s),
  selectSaveSlotMap: (s) => s.global.saveSlots,
  selectSaveSlots: (s) => s.global.saveSlots,
  selectSaveSlot: (s, p) => s.global.saveSlots?.[String(p?.slotId)],
  selectRuntime: (s) => selectRuntime(s),
  selectRuntimeValue: (s, p) => selectRuntime(s)[p?.runtimeId],
  selectAllVariables: (s) => selectAllVariables(s),
  selectCurrentPointer: (s) => ({ currentPointerMode: 'read', pointer: readPointer(s) }),
  selectSection: (s, p) => findSection(s.projectData, p?.sectionId)?.section,
  selectCurrentLine: (s) => currentLine(s),
  selectPresentationState: (s) => presentationThrough(s.projectData, readPointer(s)),
  selectPresentationChanges: (s) => presentationChanges(s.projectData, readPointer(s)),
  selectSectionLineChanges: (s, p) => sectionLineChanges(s.projectData, p),
  selectSaveSlotPage: (s, p) => saveSlotPage(s, p),
  selectCurrentPageSlots: (s, p) => saveSlotPage(s, p),
  selectOverlayStack: (s) => s.global.overlayStack,
  selectLineIdByOffset: (s, p) => lineIdByOffset(s, p),
  selectCanRollback: (s) => lineIdByOffset(s, { offset: -1 }) !== null,
};

// ------------------------------------------------------------ action helpers

function setReadPointer(ctx, pointer) {
  ctx.pointers ??= {};
  delete ctx.pointers.history;
  ctx.pointers.read = pointer;
}

function stopAuto(d, q, { render = false } = {}) {
  if (!d.global.autoMode) return;
  d.global.autoMode = false;
  q('clearAutoNextTimer');
  if (render) q('render');
}

function stopSkip(d, q, { render = false } = {}) {
  if (!d.global.skipMode) return;
  d.global.skipMode = false;
  q('clearSkipNextTimer');
  if (render) q('render');
}

const config = (d) => d.global.nextLineConfig ?? defaultNextLineConfig();

function enterLine(d, q, screen) {
  d.global.isLineCompleted = false;
  if (isObject(screen) && screen.animations) d.global.pendingScreenTransition = { animations: copy(screen.animations) };
  else delete d.global.pendingScreenTransition;
  d.global.formDrafts = {};
  if (hasActiveInteraction(d)) {
    stopAuto(d, q);
    stopSkip(d, q);
    if (config(d).auto?.enabled) q('clearNextLineConfigTimer');
  }
  q('handleLineActions');
}

function singleLineReset(d, q) {
  const cfg = config(d);
  if (cfg.applyMode !== 'singleLine') return;
  const wasAuto = !!cfg.auto?.enabled;
  d.global.nextLineConfig = defaultNextLineConfig();
  if (wasAuto) q('clearNextLineConfigTimer');
}

function nextLineOf(d) {
  const pointer = readPointer(d);
  const index = linePosition(d.projectData, pointer?.sectionId, pointer?.lineId);
  return index === -1 ? undefined : linesOf(findSection(d.projectData, pointer?.sectionId)?.section)[index + 1];
}

function moveForward(d, q, next) {
  const ctx = activeContext(d);
  const pointer = readPointer(d);
  const sectionId = pointer.sectionId;
  const g = d.global;
  if (g.skipMode && !g.skipUnseenText && !isLineViewed(d, { sectionId, lineId: next.id })) {
    stopSkip(d, q, { render: true });
    return;
  }
  ensureTimeline(ctx);
  markLineViewed(d, q, sectionId, pointer.lineId);
  setReadPointer(ctx, { sectionId, lineId: next.id });
  appendLine(ctx, sectionId, next.id);
  singleLineReset(d, q);
  enterLine(d, q);
  const auto = config(d).auto;
  if (auto?.enabled && !hasActiveInteraction(d) && auto.trigger === 'fromStart') q('nextLineConfigTimer', { delay: auto.delay });
}

function completeLine(d, q) {
  const g = d.global;
  g.isLineCompleted = true;
  delete g.pendingScreenTransition;
  const pointer = readPointer(d);
  markLineViewed(d, q, pointer?.sectionId, pointer?.lineId);
  q('clearNextLineConfigTimer');
  if (g.autoMode) q('startAutoNextTimer', { delay: selectRuntime(d).autoForwardDelay });
  const auto = config(d).auto;
  if (auto?.enabled && auto.trigger !== 'fromStart') q('nextLineConfigTimer', { delay: auto.delay });
  q('render');
}

function resetSession(d, q) {
  const g = d.global;
  g.autoMode = false;
  g.skipMode = false;
  g.dialogueUIHidden = false;
  g.nextLineConfig = defaultNextLineConfig();
  g.overlayStack = [];
  g.isLineCompleted = true;
  g.confirmDialog = null;
  g.formDrafts = {};
}

function normalizeManual(manual) {
  if (!isObject(manual)) return manual;
  const out = { ...copy(manual) };
  if (hasOwn(out, 'requireComplete')) {
    if (!hasOwn(out, 'requireLineCompleted')) out.requireLineCompleted = out.requireComplete;
    delete out.requireComplete;
  }
  return out;
}

function applyNextLineConfig(d, q, payload = {}) {
  const manual = payload.manual !== undefined ? normalizeManual(payload.manual) : undefined;
  const auto = payload.auto !== undefined ? copy(payload.auto) : undefined;
  const before = config(d);
  const wasAuto = !!before.auto?.enabled;
  let next;
  if (manual !== undefined && auto !== undefined) {
    next = { manual, auto, applyMode: payload.applyMode !== undefined ? payload.applyMode : before.applyMode };
  } else {
    next = copy(before);
    if (manual !== undefined) next.manual = manual;
    if (auto !== undefined) next.auto = auto;
    if (payload.applyMode !== undefined) next.applyMode = payload.applyMode;
  }
  d.global.nextLineConfig = next;
  const restoring = isRestoring(activeContext(d));
  const nowAuto = !!next.auto?.enabled;
  if (!restoring && !hasActiveInteraction(d) && nowAuto && !wasAuto) {
    if (next.auto.trigger === 'fromStart' || d.global.isLineCompleted) q('nextLineConfigTimer', { delay: next.auto.delay });
  }
  if (!restoring && !nowAuto && wasAuto) q('clearNextLineConfigTimer');
  q('render');
}

function replayActions(d, q, actions) {
  if (!isObject(actions)) return;
  for (const [type, payload] of Object.entries(actions)) {
    if (!REPLAY_REGISTRY[type]?.replay) continue;
    if (type === 'updateVariable') {
      checkUpdateVariableId(payload);
      applyVariableOperations(d, payload.operations, { contextOnly: true });
    } else if (type === 'setNextLineConfig') {
      applyNextLineConfig(d, q, payload);
    } else if (type === 'conditional') {
      const reader = createVariableReader(d);
      const taken = pickConditionalBranch(payload, { variables: reader.getView(), runtime: reader.runtime });
      if (taken) replayActions(d, q, taken);
    }
  }
}

function restoreTo(d, q, t) {
  const ctx = activeContext(d);
  const r = ctx?.rollback;
  const entry = r?.timeline?.[t];
  if (!entry) return;
  stopAuto(d, q);
  stopSkip(d, q);
  q('clearNextLineConfigTimer');
  r.isRestoring = true;
  r.currentIndex = t;
  try {
    ctx.variables = variableDefaults(d.projectData, 'context');
    delete ctx.runtime;
    const g = d.global;
    g.dialogueUIHidden = false;
    g.nextLineConfig = defaultNextLineConfig();
    g.overlayStack = [];
    g.confirmDialog = null;
    g.formDrafts = {};
    g.isLineCompleted = true;
    const start = typeof r.replayStartIndex === 'number' ? r.replayStartIndex : 0;
    for (let k = start; k <= t; k += 1) {
      const e = r.timeline[k];
      if (!e) continue;
      if (k > start) singleLineReset(d, q);
      const line = linesOf(findSection(d.projectData, e.sectionId)?.section).find((l) => l.id === e.lineId);
      replayActions(d, q, actionsOf(line));
      for (const recorded of Array.isArray(e.executedActions) ? e.executedActions : []) {
        if (recorded?.type === 'updateVariable') applyVariableOperations(d, recorded.payload?.operations, { contextOnly: true });
      }
    }
    setReadPointer(ctx, { sectionId: entry.sectionId, lineId: entry.lineId });
    d.global.pendingEffects = d.global.pendingEffects.filter((e) => e.name !== 'render');
    q('render');
  } finally {
    r.isRestoring = false;
  }
}

function sectionChange(d, q, payload, reset) {
  const sectionId = payload?.sectionId;
  const found = findSection(d.projectData, sectionId);
  if (!found) { warn(`Section not found: ${sectionId}`); return; }
  const lines = linesOf(found.section);
  if (!lines.length) { warn(`Section ${sectionId} has no lines`); return; }
  let ctx = activeContext(d);
  if (reset) {
    const pointer = readPointer(d);
    if (!ctx || !pointer) return;
    const fresh = createContext(d.projectData, pointer);
    d.contexts[d.contexts.length - 1] = fresh;
    ctx = fresh;
    const wasAuto = d.global.autoMode;
    const wasSkip = d.global.skipMode;
    resetSession(d, q);
    d.global.autoMode = wasAuto;
    d.global.skipMode = wasSkip;
    q('clearAutoNextTimer');
    q('clearSkipNextTimer');
    q('clearNextLineConfigTimer');
    if (!(isObject(payload.screen) && payload.screen.animations)) q('render');
  }
  stopAuto(d, q);
  if (reset) stopSkip(d, q);
  if (!ctx) return;
  const first = lines[0].id;
  if (!reset) {
    const pointer = readPointer(d);
    markLineViewed(d, q, pointer?.sectionId, pointer?.lineId);
    ensureTimeline(ctx);
  }
  setReadPointer(ctx, { sectionId, lineId: first });
  if (reset) ctx.rollback = createTimeline({ sectionId, lineId: first });
  else appendLine(ctx, sectionId, first);
  enterLine(d, q, payload.screen);
}

function setContextRuntime(d, q, key, value) {
  checkRuntimeValue(key, value);
  const ctx = activeContext(d);
  if (ctx) {
    const runtime = { ...contextRuntimeDefaults(), ...(isObject(ctx.runtime) ? ctx.runtime : {}) };
    runtime[key] = key === 'saveLoadPagination' ? normalizePagination(value) : value;
    ctx.runtime = runtime;
  }
  q('render');
}

const deviceSetter = (key) => (d, p, env) => {
  const value = checkRuntimeValue(key, p?.value);
  d.global[key] = value;
  env.q('saveGlobalRuntime', { globalRuntime: deviceRuntime(d) });
  env.q('render');
};

function writeFormValues(d, form, submittedValues, batch) {
  const noted = [];
  const scoped = [];
  const ctx = activeContext(d);
  for (const field of form.fieldList) {
    const variableId = field.variableId;
    if (variableId === undefined || variableId === null || variableId === '') throw new Error(`form field "${field.id}" requires variableId`);
    const decl = checkVariableTarget(d.projectData, variableId, 'set');
    const value = submittedValues[field.id];
    if (decl.scope === 'context') {
      if (!ctx) continue;
      ctx.variables ??= {};
      ctx.variables[variableId] = computeOperation({ ...decl, type: 'string' }, variableId, { op: 'set', value }, undefined);
      noted.push({ variableId, op: 'set', value });
    } else {
      d.global.variables ??= {};
      d.global.variables[variableId] = value;
      scoped.push({ scope: decl.scope, path: `variables.${variableId}`, op: 'set', value });
    }
  }
  if (noted.length) recordAction(ctx, batch, 'updateVariable', { id: 'submitForm', operations: noted });
  return scoped;
}

// ------------------------------------------------------------ actions

const showHide = (value) => (d, p, env) => {
  d.global.dialogueUIHidden = value === 'toggle' ? !d.global.dialogueUIHidden : value;
  env.q('render');
};

export const actions = {
  nextLine(d, p, { q }) {
    const g = d.global;
    if (config(d).manual?.enabled === false) return;
    if (g.dialogueUIHidden) { g.dialogueUIHidden = false; q('render'); return; }
    if (visibleChoiceId(d) !== null && p?.bypassChoice !== true) return;
    if (selectActiveForm(d) && p?._interactionSource !== 'form') return;
    if (!g.isLineCompleted) { completeLine(d, q); return; }
    const next = nextLineOf(d);
    if (next) moveForward(d, q, next);
    else { stopAuto(d, q, { render: true }); stopSkip(d, q, { render: true }); }
  },
  nextLineFromSystem(d, p, { q }) {
    const g = d.global;
    if (g.dialogueUIHidden) { g.dialogueUIHidden = false; q('render'); return; }
    if (hasActiveInteraction(d)) return;
    const next = nextLineOf(d);
    if (next) moveForward(d, q, next);
    else if (config(d).auto?.enabled) {
      d.global.nextLineConfig = { ...copy(config(d)), auto: { ...copy(config(d).auto), enabled: false } };
      q('clearNextLineConfigTimer');
    }
  },
  markLineCompleted(d, p, { q }) {
    const g = d.global;
    if (g.isLineCompleted) return;
    g.isLineCompleted = true;
    delete g.pendingScreenTransition;
    const interaction = hasActiveInteraction(d);
    if (!interaction && g.autoMode) q('startAutoNextTimer', { delay: selectRuntime(d).autoForwardDelay });
    const pointer = readPointer(d);
    markLineViewed(d, q, pointer?.sectionId, pointer?.lineId);
    const auto = config(d).auto;
    if (!interaction && auto?.enabled && auto.trigger !== 'fromStart') q('nextLineConfigTimer', { delay: auto.delay });
    q('render');
  },
  jumpToLine(d, p, { q }) {
    if (!p?.lineId) { warn('jumpToLine requires lineId parameter'); return; }
    const ctx = activeContext(d);
    if (!ctx) { warn('No context available for jumpToLine'); return; }
    const sectionId = p.sectionId ?? readPointer(d)?.sectionId;
    const found = findSection(d.projectData, sectionId);
    if (!found) { warn(`Section not found: ${sectionId}`); return; }
    const lines = linesOf(found.section);
    if (!lines.length) { warn(`Section ${sectionId} has no lines`); return; }
    if (!lines.some((l) => l.id === p.lineId)) { warn(`Line not found: ${p.lineId} in section ${sectionId}`); return; }
    setReadPointer(ctx, { sectionId, lineId: p.lineId });
    enterLine(d, q);
  },
  sectionTransition(d, p, { q }) { sectionChange(d, q, p, false); },
  resetStoryAtSection(d, p, { q }) { sectionChange(d, q, p, true); },
  setNextLineConfig(d, p, { q }) { applyNextLineConfig(d, q, isObject(p) ? p : {}); },
  startAutoMode(d, p, { q }) {
    if (hasActiveInteraction(d)) return;
    stopSkip(d, q);
    d.global.autoMode = true;
    q('clearAutoNextTimer');
    if (d.global.isLineCompleted) q('startAutoNextTimer', { delay: selectRuntime(d).autoForwardDelay });
    q('render');
  },
  stopAutoMode(d, p, { q }) { d.global.autoMode = false; q('clearAutoNextTimer'); q('render'); },
  toggleAutoMode(d, p, env) {
    if (d.global.autoMode) actions.stopAutoMode(d, p, env);
    else if (!hasActiveInteraction(d)) actions.startAutoMode(d, p, env);
  },
  startSkipMode(d, p, { q }) {
    if (hasActiveInteraction(d)) return;
    stopAuto(d, q);
    d.global.skipMode = true;
    q('clearSkipNextTimer');
    q('startSkipNextTimer');
    q('render');
  },
  stopSkipMode(d, p, { q }) { d.global.skipMode = false; q('clearSkipNextTimer'); q('render'); },
  toggleSkipMode(d, p, env) {
    if (d.global.skipMode) actions.stopSkipMode(d, p, env);
    else if (!hasActiveInteraction(d)) actions.startSkipMode(d, p, env);
  },
  showDialogueUI: showHide(false),
  hideDialogueUI: showHide(true),
  toggleDialogueUI: showHide('toggle'),
  ...Object.fromEntries(Object.keys(DEVICE_RUNTIME).map((key) => ['set' + key[0].toUpperCase() + key.slice(1), deviceSetter(key)])),
  setSaveLoadPagination(d, p, { q }) { setContextRuntime(d, q, 'saveLoadPagination', p?.value); },
  incrementSaveLoadPagination(d, p, { q }) { setContextRuntime(d, q, 'saveLoadPagination', selectRuntime(d).saveLoadPagination + 1); },
  decrementSaveLoadPagination(d, p, { q }) { setContextRuntime(d, q, 'saveLoadPagination', selectRuntime(d).saveLoadPagination - 1); },
  setMenuPage(d, p, { q }) { setContextRuntime(d, q, 'menuPage', p?.value); },
  setMenuEntryPoint(d, p, { q }) { setContextRuntime(d, q, 'menuEntryPoint', p?.value); },
  showConfirmDialog(d, p, { q }) {
    if (!p?.resourceId) throw new Error('showConfirmDialog requires resourceId');
    if (p.confirmActions === undefined || p.confirmActions === null) throw new Error('showConfirmDialog requires confirmActions');
    if (!isObject(p.confirmActions)) throw new Error('showConfirmDialog confirmActions must be an action object');
    if (p.cancelActions !== undefined && !isObject(p.cancelActions)) throw new Error('showConfirmDialog cancelActions must be an action object');
    const withHide = (a) => ({ ...copy(a), ...(hasOwn(a, 'hideConfirmDialog') ? {} : { hideConfirmDialog: {} }) });
    d.global.confirmDialog = {
      resourceId: p.resourceId,
      confirmActions: withHide(p.confirmActions),
      cancelActions: withHide(p.cancelActions ?? {}),
    };
    q('render');
  },
  hideConfirmDialog(d, p, { q }) {
    if (!d.global.confirmDialog) return;
    d.global.confirmDialog = null;
    q('render');
  },
  pushOverlay(d, p, { q }) { d.global.overlayStack.push(copy(p)); q('render'); },
  popOverlay(d, p, { q }) { d.global.overlayStack.pop(); q('render'); },
  replaceLastOverlay(d, p, { q }) {
    const stack = d.global.overlayStack;
    if (stack.length) stack[stack.length - 1] = copy(p);
    q('render');
  },
  clearOverlays(d, p, { q }) {
    d.global.overlayStack = [];
    d.global.confirmDialog = null;
    d.global.formDrafts = {};
    q('render');
  },
  updateFormField(d, p, { q }) {
    const form = matchForm(d, p);
    if (!form || !form.fields[p?.field]) return;
    const drafts = d.global.formDrafts;
    if (!isObject(drafts[form.key])) drafts[form.key] = {};
    const draft = drafts[form.key];
    for (const k of ['values', 'touched', 'errors']) if (!isObject(draft[k])) draft[k] = {};
    if (typeof draft.submitted !== 'boolean') draft.submitted = false;
    const value = p.value === undefined || p.value === null ? '' : String(p.value);
    draft.values[p.field] = value;
    draft.touched[p.field] = true;
    const error = fieldError(form.fields[p.field], value);
    if (error) draft.errors[p.field] = error;
    else delete draft.errors[p.field];
    q('render');
  },
  submitForm(d, p, { q, batch }) {
    const form = matchForm(d, p);
    if (!form) return { submitted: false, valid: false, reason: 'inactive' };
    const drafts = d.global.formDrafts;
    if (!isObject(drafts[form.key])) drafts[form.key] = {};
    const draft = drafts[form.key];
    for (const k of ['values', 'touched', 'errors']) if (!isObject(draft[k])) draft[k] = {};
    draft.submitted = true;
    const errors = {};
    const values = {};
    for (const field of form.fieldList) {
      const value = hasOwn(draft.values, field.id) ? String(draft.values[field.id]) : field.value;
      const error = fieldError(field, value);
      if (error) errors[field.id] = error;
      draft.touched[field.id] = true;
      values[field.id] = field.trim ? value.trim() : value;
    }
    draft.errors = errors;
    if (Object.keys(errors).length) {
      q('render');
      return { submitted: true, valid: false, errors: copy(errors), form: { id: form.id, key: form.key, values } };
    }
    if (isRestoring(activeContext(d))) return { submitted: false, valid: false, reason: 'restoring' };
    const scoped = writeFormValues(d, form, values, batch());
    if (scoped.length) q('applyScopedDataUpdates', { updates: scoped });
    delete drafts[form.key];
    q('render');
    const done = publicForm(form);
    return { submitted: true, valid: true, form: { id: form.id, key: form.key, valid: true, values, fields: done.fields, fieldList: done.fieldList } };
  },
  cancelForm(d, p, { q }) {
    const form = matchForm(d, p);
    if (!form) return { cancelled: false, reason: 'inactive' };
    delete d.global.formDrafts[form.key];
    q('render');
    const view = publicForm(form);
    return { cancelled: true, form: { id: form.id, key: form.key, values: view.values, fields: view.fields, fieldList: view.fieldList } };
  },
  updateVariable(d, p, { q, batch }) {
    checkUpdateVariableId(p);
    const ctx = activeContext(d);
    if (isRestoring(ctx)) return;
    const { noted, scoped } = applyVariableOperations(d, p.operations);
    if (noted.length) recordAction(ctx, batch(), 'updateVariable', { id: p.id, operations: noted });
    if (scoped.length) q('applyScopedDataUpdates', { updates: scoped });
    q('render');
  },
  saveSlot(d, p, { q, now }) {
    if (p?.slotId === undefined || p.slotId === null || p.slotId === '') throw new Error('saveSlot requires slotId');
    const contexts = d.contexts.map((c) => {
      const ctx = copy(c);
      ctx.currentPointerMode = 'read';
      if (ctx.pointers) delete ctx.pointers.history;
      ctx.rollback = timelineForSave(ctx.rollback);
      return ctx;
    });
    const slot = {
      formatVersion: 1,
      slotId: numericSlotId(p.slotId),
      savedAt: typeof p.savedAt === 'number' ? p.savedAt : now(),
      image: p.thumbnailImage,
      state: { contexts },
    };
    if (slot.image === undefined) delete slot.image;
    d.global.saveSlots[String(p.slotId)] = slot;
    q('saveSlots', { saveSlots: copy(d.global.saveSlots) });
    q('render');
  },
  loadSlot(d, p, { q }) {
    if (p?.slotId === undefined || p.slotId === null || p.slotId === '') throw new Error('loadSlot requires slotId');
    const slot = d.global.saveSlots[String(p.slotId)];
    if (slot === undefined) return;
    d.contexts = rebuildContexts(d.projectData, copy(slot));
    resetSession(d, q);
    q('clearAutoNextTimer');
    q('clearSkipNextTimer');
    q('clearNextLineConfigTimer');
    q('render');
  },
  rollbackByOffset(d, p, { q }) {
    const offset = p?.offset === undefined ? -1 : p.offset;
    if (!(typeof offset === 'number' && offset < 0)) throw new Error('rollbackByOffset requires a negative offset');
    const ctx = activeContext(d);
    if (!ctx) return;
    const r = ensureTimeline(ctx);
    const target = r.currentIndex + offset;
    if (target < 0 || target >= r.timeline.length) return;
    restoreTo(d, q, target);
  },
  rollbackToLine(d, p, { q }) {
    const ctx = activeContext(d);
    if (!ctx) throw new Error('No context available for rollbackToLine');
    const r = ensureTimeline(ctx);
    let target = -1;
    for (let i = Math.min(r.currentIndex, r.timeline.length - 1); i >= 0; i -= 1) {
      const e = r.timeline[i];
      if (e.sectionId === p?.sectionId && e.lineId === p?.lineId) { target = i; break; }
    }
    if (target === -1) throw new Error(`Line ${p?.lineId} not found in section ${p?.sectionId} rollback timeline`);
    if (target === r.currentIndex) return;
    restoreTo(d, q, target);
  },
  addViewedLine(d, p, { q }) { markLineViewed(d, q, p?.sectionId, p?.lineId); q('render'); },
  addViewedResource(d, p, { q }) { markResourceViewed(d, q, p?.resourceId); q('render'); },
  updateProjectData(d, p, { q }) {
    if (!isObject(p?.projectData)) throw new Error('updateProjectData requires a projectData object');
    checkUniqueSections(p.projectData);
    // a copy: the store freezes what it holds, and the host keeps editing its own (frozen parts cannot be)
    const projectData = copyUnlessFrozen(p.projectData);
    d.projectData = projectData;
    const decls = declarationsOf(projectData);
    const drop = (vars) => { if (isObject(vars)) for (const id of Object.keys(vars)) if (isObject(decls[id]) && isComputed(decls[id])) delete vars[id]; };
    drop(d.global.variables);
    for (const ctx of d.contexts) drop(ctx.variables);
    d.global.confirmDialog = null;
    d.global.formDrafts = {};
    q('render');
  },
};

export const DISPATCHABLE = new Set(Object.keys(actions));

const internal = {
  clearPendingEffects(d) { d.global.pendingEffects = []; },
  appendPendingEffect(d, effect) { d.global.pendingEffects.push(copy(effect)); },
};

/**
 * The store over a deep copy of the initial state. `run` applies an action
 * to a draft and returns its result (never the draft); `select` reads.
 */
export function createSystemStore(initialState, { now = () => Date.now() } = {}) {
  // what the host froze is shared, so a restart on mostly the same lines copies only the changed ones
  let snapshot = copyUnlessFrozen(initialState);
  const batches = [];
  const apply = (fn, payload) => {
    let result;
    snapshot = produce(snapshot, (draft) => {
      const q = (effectName, effectPayload) => {
        const effect = { name: effectName };
        if (effectPayload !== undefined) effect.payload = copy(effectPayload);
        draft.global.pendingEffects.push(effect);
      };
      const value = fn(draft, payload, { q, now, batch: () => batches[batches.length - 1] });
      result = value;
    });
    return result !== null && typeof result === 'object' ? copy(result) : result;
  };
  const run = (name, payload) => {
    if (!Object.prototype.hasOwnProperty.call(actions, name)) throw new Error(`Unknown system action "${name}"`);
    return apply(actions[name], payload);
  };
  return {
    get state() { return snapshot; },
    run,
    select: (name, payload) => selectors[name](snapshot, payload),
    beginRollbackActionBatch({ source } = {}) {
      let batch;
      snapshot = produce(snapshot, (draft) => { batch = openBatch(activeContext(draft), source); });
      batches.push(batch);
    },
    endRollbackActionBatch() { batches.pop(); },
    clearPendingEffects() { apply(internal.clearPendingEffects); },
    appendPendingEffect(effect) { apply(internal.appendPendingEffect, effect); },
    setPendingEffects(list) { snapshot = produce(snapshot, (draft) => { draft.global.pendingEffects = copy(list); }); },
    /** Holds `state` instead, copied as at creation: what the host froze stays shared. */
    replace(state) {
      snapshot = copyUnlessFrozen(state);
      batches.length = 0;
    },
  };
}
