// A debounced write queue by key: holds the latest pending value of each key
// and hands it to the writer `debounceMs` after its last change. Writes of one
// key never overlap; a failed write keeps its value pending, unless a newer
// value arrived meanwhile.

/**
 * @param {{ debounceMs?: number, setTimer?: typeof setTimeout, clearTimer?: typeof clearTimeout, logger?: Console }} [options]
 */
export function createDialogueQueueService({
  debounceMs = 2000,
  setTimer = (fn, ms) => setTimeout(fn, ms),
  clearTimer = (t) => clearTimeout(t),
  logger = console,
} = {}) {
  const pending = new Map();
  const timers = new Map();
  const running = new Map();
  let writer = null;
  let waiters = [];

  const changed = () => {
    const list = waiters;
    waiters = [];
    for (const w of list) w();
  };

  // Runs one write of the key's current value after any write of it still running.
  function write(key, run) {
    const before = running.get(key) ?? Promise.resolve();
    const job = before.then(async () => {
      if (!pending.has(key)) return true;
      const value = pending.get(key);
      try {
        await run(key, value);
        if (pending.get(key) === value) pending.delete(key);
        return true;
      } catch (err) {
        logger.error(`Failed to write queued value for ${key}:`, err);
        return false;
      }
    });
    running.set(key, job);
    job.finally(() => {
      if (running.get(key) === job) running.delete(key);
      changed();
    });
    return job;
  }

  const busy = (key) => (key === undefined ? timers.size > 0 || running.size > 0 : timers.has(key) || running.has(key));

  return {
    onWrite(fn) {
      writer = typeof fn === 'function' ? fn : null;
    },
    setAndSchedule(key, value) {
      pending.set(key, value);
      if (timers.has(key)) clearTimer(timers.get(key));
      timers.set(
        key,
        setTimer(() => {
          timers.delete(key);
          if (writer) write(key, writer);
          changed();
        }, debounceMs),
      );
    },
    get: (key) => pending.get(key),
    has: (key) => pending.has(key),
    size: () => pending.size,
    entries: () => [...pending.entries()],
    /** Cancels the timers, waits for running writes and writes every pending value; failed keys stay. */
    async flush(fn = writer) {
      for (const t of timers.values()) clearTimer(t);
      timers.clear();
      changed();
      await Promise.all([...running.values()]);
      if (typeof fn !== 'function') return;
      await Promise.all([...pending.keys()].map((key) => write(key, fn)));
    },
    /** Resolves once no write of the key (or of any key) is scheduled or running. */
    async waitForIdle(key) {
      while (busy(key)) await new Promise((resolve) => waiters.push(resolve));
    },
  };
}
