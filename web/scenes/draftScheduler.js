// When the scene editor writes its draft section, and how its writes and
// other persistence tasks are kept from interleaving.
//
// Timing. A change arms one timer: each new change restarts the debounce,
// the first unsaved change bounds the wait by maxIntervalMs, and writes start
// at least minIntervalMs apart (across page instances, through the owner).
//
// Ordering. Draft writes and other persistence tasks go through the project
// service's write queue (../project/session/writeQueue.js): at most one draft
// write runs and at most one waits, and the one that waits writes the newest
// lines.
//
// The scheduler itself holds no state: the timer id, timestamps and flags
// live in the page's store, read with getState() and written with the store
// action setDraftPersistenceState (see draftPersistenceStoreActions).
// Timers are the global ones, so tests drive them with mocked timers.
import { areSceneLinesEqual, isSceneLineEqual, normalizeSceneLines } from './lineContent.js';
import { markDraftSectionDirty, markDraftSectionSaved } from './draftSection.js';
import { runCoalescedForOwner, runSerializedForOwner } from '../project/session/writeQueue.js';
import { isPlainObject as isRecord } from '../values/values.js';

/** Delays per timing reason; an unknown reason uses "text". */
export const DRAFT_SAVE_TIMING = Object.freeze({
  text: Object.freeze({ debounceMs: 2000, minIntervalMs: 5000, maxIntervalMs: 10000 }),
  structure: Object.freeze({ debounceMs: 900, minIntervalMs: 1000, maxIntervalMs: 3000 }),
});

export const DRAFT_SAVE_FAILED_MESSAGE = 'Failed to save scene changes';

/** The page store fields this module uses, with their defaults. */
export function createDraftPersistenceState() {
  return {
    draftSection: undefined,
    draftSaveTimerId: undefined,
    lastDraftFlushStartedAt: 0,
    draftSavePendingSinceAt: 0,
    draftFlushInFlight: false,
    skipNextEditorBlurDraftFlush: false,
    repositoryRevision: 0,
  };
}

/** Store actions for the page's store module. */
export const draftPersistenceStoreActions = Object.freeze({
  setDraftPersistenceState({ state }, patch) {
    Object.assign(state, patch);
  },
});

const hasOwn = Object.hasOwn;
const isObject = (value) => value !== null && (typeof value === 'object' || typeof value === 'function');

// when each owner's last draft write started (writes of all page instances keep their distance)
const lastFlushStartedAt = new WeakMap();

// ------------------------------------------------------------ scheduler

function defaultNow() {
  const performance = globalThis.performance;
  return performance && typeof performance.now === 'function' ? performance.now() : Date.now();
}

function readDomainLines(projectService) {
  const read = typeof projectService?.getDomainState === 'function' ? projectService.getDomainState : projectService?.getState;
  if (typeof read !== 'function') return undefined;
  const lines = read.call(projectService)?.lines;
  return isRecord(lines) ? lines : undefined;
}

function defaultGetCommittedLine(deps, lineId) {
  const lines = readDomainLines(deps?.projectService);
  return lines !== undefined && hasOwn(lines, lineId) ? lines[lineId] : undefined;
}

/**
 * "structure" or "text" when the draft's last source is one of them, else
 * the fallback.
 * @param {object | undefined} draft
 * @param {string} fallback
 */
export function getDraftTimingReason(draft, fallback) {
  const source = draft?.lastSource;
  return source === 'structure' || source === 'text' ? source : fallback;
}

/**
 * The scheduler operations of the scene editor page. `deps` is the page's
 * handler dependencies {store, render, refs, projectService, appService}.
 * @param {{
 *   syncDraftSectionFromLines?: (deps: object, lines: unknown[]) => unknown,
 *   syncDraftSectionFromLiveEditor?: (deps: object) => unknown,
 *   syncStoreProjectState?: (store: object, projectService: object) => void,
 *   reconcileCurrentEditorSession?: (deps: object) => void,
 *   getCommittedLine?: (deps: object, lineId: string) => unknown,
 *   nowMs?: () => number,
 *   timing?: typeof DRAFT_SAVE_TIMING,
 * }} [options]
 */
export function createSceneEditorDraftScheduler(options = {}) {
  const {
    syncDraftSectionFromLines,
    syncDraftSectionFromLiveEditor,
    syncStoreProjectState,
    reconcileCurrentEditorSession,
    getCommittedLine = defaultGetCommittedLine,
    nowMs = defaultNow,
    timing = DRAFT_SAVE_TIMING,
  } = options;

  const rowOf = (reason) => (typeof reason === 'string' && hasOwn(timing, reason) ? timing[reason] : timing.text);
  const stateOf = (store) => store.getState();
  const patch = (store, values) => store.setDraftPersistenceState(values);

  function getDraftSaveDelayMs(store, { reason = 'text' } = {}) {
    const row = rowOf(reason);
    const now = nowMs();
    const { lastDraftFlushStartedAt: last = 0, draftSavePendingSinceAt: pending = 0 } = stateOf(store);
    const minWait = last ? Math.max(0, row.minIntervalMs - (now - last)) : 0;
    const maxWait = pending ? Math.max(0, row.maxIntervalMs - (now - pending)) : Infinity;
    return Math.max(minWait, Math.min(row.debounceMs, maxWait));
  }

  function getMinFlushIntervalWaitMs(store, owner, reason) {
    const storeLast = stateOf(store).lastDraftFlushStartedAt || 0;
    const ownerLast = isObject(owner) ? lastFlushStartedAt.get(owner) ?? 0 : 0;
    const last = Math.max(storeLast, ownerLast);
    if (!last) return 0;
    return Math.max(0, rowOf(reason).minIntervalMs - (nowMs() - last));
  }

  function cancelSceneEditorDraftFlush(deps) {
    const id = stateOf(deps.store).draftSaveTimerId;
    if (id === undefined) return;
    clearTimeout(id);
    patch(deps.store, { draftSaveTimerId: undefined });
  }

  function scheduleSceneEditorDraftFlush(deps, { reason = 'text' } = {}) {
    const { store } = deps;
    cancelSceneEditorDraftFlush(deps);
    const state = stateOf(store);
    if (state.draftSection?.dirty !== true) {
      patch(store, { draftSavePendingSinceAt: 0 });
      return;
    }
    if (!state.draftSavePendingSinceAt) patch(store, { draftSavePendingSinceAt: nowMs() });
    const delay = getDraftSaveDelayMs(store, { reason });
    const id = setTimeout(() => {
      if (stateOf(store).draftSaveTimerId === id) patch(store, { draftSaveTimerId: undefined });
      // the write has shown its alert already
      flushSceneEditorDrafts(deps, { rescheduleReason: reason }).catch(() => {});
    }, delay);
    patch(store, { draftSaveTimerId: id });
  }

  function pullLiveLines(deps, liveLines) {
    if (Array.isArray(liveLines) && liveLines.length > 0) syncDraftSectionFromLines?.(deps, liveLines);
    else syncDraftSectionFromLiveEditor?.(deps);
    return stateOf(deps.store).draftSection;
  }

  async function writeDraft(deps, { liveLines, showErrorAlert, rescheduleReason, enforceMinInterval }) {
    const { store, projectService } = deps;
    const draft = pullLiveLines(deps, liveLines);
    if (draft?.dirty !== true) return;
    const reason = getDraftTimingReason(draft, rescheduleReason);
    if (enforceMinInterval && getMinFlushIntervalWaitMs(store, projectService, reason) > 0) {
      scheduleSceneEditorDraftFlush(deps, { reason });
      return;
    }
    // the live lines are in the draft now, merged with what the page holds newer than the editor
    const given = Array.isArray(liveLines) && liveLines.length > 0 && typeof syncDraftSectionFromLines !== 'function';
    const lines = normalizeSceneLines(given ? liveLines : draft.lines);
    if (lines.length === 0) return;

    const startedAt = nowMs();
    if (isObject(projectService)) lastFlushStartedAt.set(projectService, startedAt);
    patch(store, { lastDraftFlushStartedAt: startedAt, draftSavePendingSinceAt: 0 });
    try {
      const result = await projectService.syncSectionLinesSnapshot({ sectionId: draft.sectionId, lines });
      // a refused submission is a failure, not a saved draft
      if (isRecord(result) && result.valid === false) {
        throw Object.assign(new Error(result.error?.message || DRAFT_SAVE_FAILED_MESSAGE), { code: 'draft_write_refused', result });
      }
      syncStoreProjectState?.(store, projectService);
    } catch (error) {
      if (showErrorAlert) deps.appService?.showAlert?.({ title: 'Error', message: DRAFT_SAVE_FAILED_MESSAGE });
      throw error;
    }

    const current = stateOf(store).draftSection;
    const same = isRecord(current) && current.sceneId === draft.sceneId && current.sectionId === draft.sectionId;
    // lines typed while the write ran make the draft dirty again (unchanged lines are the same list)
    if (same && current.lines !== draft.lines && !areSceneLinesEqual(current.lines, lines)) {
      patch(store, { draftSection: markDraftSectionDirty(current) });
      scheduleSceneEditorDraftFlush(deps, { reason: getDraftTimingReason(current, rescheduleReason) });
      return;
    }
    if (same) {
      patch(store, { draftSection: markDraftSectionSaved(current) });
      reconcileCurrentEditorSession?.(deps);
    }
    deps.render?.();
  }

  async function flushSceneEditorDrafts(deps, options = {}) {
    const { liveLines, showErrorAlert = true, rescheduleReason = 'text', force = false } = options;
    const deferIfInFlight = options.deferIfInFlight ?? !force;
    const enforceMinInterval = options.enforceMinInterval ?? !force;
    const { store, projectService } = deps;

    cancelSceneEditorDraftFlush(deps);
    const draft = pullLiveLines(deps, liveLines);
    if (draft?.dirty !== true) {
      patch(store, { draftSavePendingSinceAt: 0 });
      return;
    }
    const reason = getDraftTimingReason(draft, rescheduleReason);
    if (enforceMinInterval && getMinFlushIntervalWaitMs(store, projectService, reason) > 0) {
      scheduleSceneEditorDraftFlush(deps, { reason });
      return;
    }
    if (deferIfInFlight && stateOf(store).draftFlushInFlight) {
      scheduleSceneEditorDraftFlush(deps, { reason });
      return;
    }
    patch(store, { draftFlushInFlight: true });
    try {
      await runCoalescedForOwner({
        owner: projectService,
        key: 'draft-flush',
        task: () => writeDraft(deps, { liveLines, showErrorAlert, rescheduleReason, enforceMinInterval }),
      });
    } finally {
      patch(store, { draftFlushInFlight: false });
    }
  }

  // A named line the store lacks (made by a split) or whose stored copy is
  // older than the draft's must be written before a task changes it.
  function draftTouchesLines(deps, draft, lineIds) {
    if (!Array.isArray(lineIds) || !Array.isArray(draft.lines)) return false;
    for (const lineId of lineIds) {
      if (typeof lineId !== 'string') continue;
      const line = draft.lines.find((entry) => entry.id === lineId);
      if (line === undefined) continue;
      const stored = getCommittedLine(deps, lineId);
      if (!isRecord(stored)) return true;
      if (!isSceneLineEqual({ id: line.id, actions: line.actions }, { id: lineId, actions: stored.actions })) return true;
    }
    return false;
  }

  /**
   * Runs a persistence task on the owner's chain after the draft. A dirty
   * draft is written first: at once (serialised and coalesced, ignoring the
   * minimum interval) when one of `lineIds` exists only in the draft or
   * differs from its stored copy; otherwise by the usual rules, which only
   * reschedule it inside the minimum interval or while a write runs.
   * @template T
   * @param {object} deps
   * @param {() => T | Promise<T>} task
   * @param {{lineIds?: string[]}} [options]
   * @returns {Promise<T>}
   */
  async function runSceneEditorPersistence(deps, task, { lineIds } = {}) {
    const draft = stateOf(deps.store).draftSection;
    if (draft?.dirty === true) {
      const urgent = draftTouchesLines(deps, draft, lineIds);
      try {
        await flushSceneEditorDrafts(deps, urgent
          ? { force: true, deferIfInFlight: false, enforceMinInterval: false }
          : { force: true, deferIfInFlight: true, enforceMinInterval: true });
      } catch {
        // the write alerted; the task still runs
      }
    }
    return runSerializedForOwner({ owner: deps.projectService, task });
  }

  return {
    scheduleSceneEditorDraftFlush,
    flushSceneEditorDrafts,
    cancelSceneEditorDraftFlush,
    getDraftSaveDelayMs,
    runSceneEditorPersistence,
  };
}
