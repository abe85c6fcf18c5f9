// Each project service's write queue: one promise chain per owner onto
// which the scene editor's draft writes and every other persistence task are
// appended in call order, a coalescing slot per key (at most one run and one
// waiting, the waiting one being the newest), and the wait that leaving a
// project or quitting runs first.
//
// The owner is the projectService object, one for the whole app. Its state
// is kept in a WeakMap, so a released service takes its state with it.

const isObject = (value) => value !== null && (typeof value === 'object' || typeof value === 'function');

// ------------------------------------------------------------ per-owner state

const owners = new WeakMap();

function ownerState(owner) {
  let state = owners.get(owner);
  if (state === undefined) {
    state = { tail: undefined, slots: new Map(), writers: new Set() };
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
