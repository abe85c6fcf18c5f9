// Runs one asynchronous job at a time; payloads that arrive meanwhile replace
// each other and only the newest runs next. A failed job is reported and the
// runner carries on.

/**
 * @template T
 * @param {(payload: T) => Promise<unknown>|unknown} run
 * @param {{onError?: (error: unknown, payload: T) => void}} [o]
 * @returns {{push: (payload: T) => void, idle: () => Promise<void>, isRunning: () => boolean}}
 */
export function createLatestWinsRunner(run, { onError = () => {} } = {}) {
  let running = false;
  let hasNext = false;
  let next;
  let waiters = [];

  async function drain() {
    running = true;
    while (hasNext) {
      const payload = next;
      hasNext = false;
      next = undefined;
      try {
        await run(payload);
      } catch (error) {
        try { onError(error, payload); } catch { /* the runner outlives its reporter */ }
      }
    }
    running = false;
    const done = waiters;
    waiters = [];
    for (const resolve of done) resolve();
  }

  return {
    push(payload) {
      next = payload;
      hasNext = true;
      if (!running) drain();
    },
    idle: () => (running ? new Promise((resolve) => { waiters.push(resolve); }) : Promise.resolve()),
    isRunning: () => running,
  };
}
