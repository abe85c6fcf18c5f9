// When the scene editor writes its draft section, and how its writes and
// other persistence tasks are kept from interleaving.
//
// Timing. A change arms one timer: each new change restarts the debounce,
// the first unsaved change bounds the wait by maxIntervalMs, and writes start
// at least minIntervalMs apart (across page instances, through the owner).
//
// Ordering. The owner is the projectService object, one for the whole app.
// Per owner (kept in a WeakMap, so a released service takes its state with
// it) there is one promise chain, onto which every draft write and every
// other persistence task is appended in call order, and one coalescing slot
// per key: at most one draft write runs and at most one waits, and the one
// that waits writes the newest lines.
//
// The scheduler itself holds no state: the timer id, timestamps and flags
// live in the page's store, read with getState() and written with the store
// action setDraftPersistenceState (see draftPersistenceStoreActions).
// Timers are the global ones, so tests drive them with mocked timers.
import { areSceneLinesEqual, isSceneLineEqual, normalizeSceneLines } from './lineContent.js';
import { markDraftSectionDirty, markDraftSectionSaved } from './draftSection.js';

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
const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

// ------------------------------------------------------------ per-owner state

const owners = new WeakMap();

function ownerState(owner) {
  let state = owners.get(owner);
  if (state === undefined) {
    state = { lastFlushStartedAt: 0, tail: undefined, slots: new Map(), writers: new Set() };
    owners.set(owner, state);
  }
  return state;
}

function callNow(task) {
  if (typeof task !== 'function') return Promise.resolve(undefined);
  try {
    return Promise.resolve(task());
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Runs the task after every earlier task of the owner has settled (an
 * earlier failure does not stop it); settles with this task's own outcome.
 * Without an owner object or a task the task is just called.
 * @template T
 * @param {{owner?: object, task?: () => T | Promise<T>}} options
 * @returns {Promise<T>}
 */
export function runSerializedForOwner({ owner, task } = {}) {
  if (!isObject(owner) || typeof task !== 'function') return callNow(task);
  const state = ownerState(owner);
  const previous = state.tail ?? Promise.resolve();
  const run = previous.then(() => task());
  const settled = run.then(() => undefined, () => undefined);
  state.tail = settled;
  settled.then(() => {
    if (state.tail === settled) state.tail = undefined;
  });
  return run;
}

async function drainSlot(owner, key, slot) {
  slot.running = true;
  let failed = false;
  let lastError;
  let result;
  while (slot.pending) {
    slot.pending = false;
    try {
      result = await runSerializedForOwner({ owner, task: slot.task });
    } catch (error) {
      failed = true;
      lastError = error;
    }
  }
  const waiters = slot.waiters;
  slot.waiters = [];
  slot.running = false;
  const slots = ownerState(owner).slots;
  if (slots.get(key) === slot) slots.delete(key);
  for (const waiter of waiters) {
    if (failed) waiter.reject(lastError);
    else waiter.resolve(result);
  }
}

/**
 * Runs only the newest task per owner and key: calls made while a run is
 * active replace the waiting task, and every caller gathered until the slot
 * is idle settles together (rejecting with the last error if any run failed).
 * @param {{owner?: object, key?: string, task?: () => unknown}} options
 * @returns {Promise<unknown>}
 */
export function runCoalescedForOwner({ owner, key = 'latest', task } = {}) {
  if (!isObject(owner) || typeof task !== 'function') return runSerializedForOwner({ owner, task });
  const slots = ownerState(owner).slots;
  let slot = slots.get(key);
  if (slot === undefined) {
    slot = { running: false, pending: false, task: undefined, waiters: [] };
    slots.set(key, slot);
  }
  slot.task = task;
  slot.pending = true;
  const settled = new Promise((resolve, reject) => slot.waiters.push({ resolve, reject }));
  if (!slot.running) drainSlot(owner, key, slot);
  return settled;
}

// ------------------------------------------------------------ leaving

/** How long leaving waits for the editor's writes before it gives up. */
export const SCENE_EDITOR_WRITES_TIMEOUT_MS = 10000;

/**
 * Registers a forced draft write that leaving must run first (a mounted
 * page's, while its draft may be dirty). Returns the function that removes it.
 * @param {object} owner the projectService
 * @param {() => Promise<unknown>} write
 */
export function registerSceneEditorWriter(owner, write) {
  if (!isObject(owner) || typeof write !== 'function') return () => {};
  const { writers } = ownerState(owner);
  writers.add(write);
  return () => writers.delete(write);
}

const isOwnerBusy = (state) => state.tail !== undefined || [...state.slots.values()].some((slot) => slot.running || slot.pending);

/**
 * Resolves once the owner's draft writes and persistence tasks are done:
 * registered writers are forced first (their failures are theirs to alert),
 * then the chain is awaited until idle, at most `timeoutMs`.
 * @param {object} owner the projectService
 * @param {{timeoutMs?: number}} [options]
 * @returns {Promise<boolean>} true when idle, false when the wait timed out
 */
export async function waitForSceneEditorWrites(owner, { timeoutMs = SCENE_EDITOR_WRITES_TIMEOUT_MS } = {}) {
  if (!isObject(owner)) return true;
  const state = owners.get(owner);
  if (state === undefined) return true;
  const deadline = Date.now() + timeoutMs;
  let timer;
  const timeout = new Promise((resolve) => {
    timer = setTimeout(() => resolve('timeout'), timeoutMs);
  });
  try {
    const forced = [...state.writers].map((write) => callNow(write).catch(() => undefined));
    if ((await Promise.race([Promise.all(forced), timeout])) === 'timeout') return false;
    while (isOwnerBusy(state)) {
      if (Date.now() >= deadline) return false;
      const settled = (state.tail ?? Promise.resolve()).then(() => new Promise((resolve) => setTimeout(resolve, 0)));
      if ((await Promise.race([settled, timeout])) === 'timeout') return false;
    }
    return true;
  } finally {
    clearTimeout(timer);
  }
}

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
    const ownerLast = isObject(owner) ? ownerState(owner).lastFlushStartedAt : 0;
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
    const lines = normalizeSceneLines(Array.isArray(liveLines) && liveLines.length > 0 ? liveLines : draft.lines);
    if (lines.length === 0) return;

    const startedAt = nowMs();
    if (isObject(projectService)) ownerState(projectService).lastFlushStartedAt = startedAt;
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
