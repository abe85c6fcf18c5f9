// Counts the outstanding work of the current render (animations, reveals,
// videos, loads) and sends "renderComplete" once per render. Work carries the
// version it started under, so late completions of an older render are ignored.

/**
 * @param {(name: string, detail: object) => void} eventHandler
 */
export function createCompletionTracker(eventHandler) {
  let version = 0;
  let count = 0;
  let currentId = null;
  let layingOut = false;
  let sent = false;

  function send(aborted) {
    sent = true;
    try {
      eventHandler?.('renderComplete', { id: currentId, aborted });
    } catch {
      // a failing handler must not break the render that finished
    }
  }

  return {
    /** Starts a new render; an unfinished earlier one is reported as aborted. */
    reset(id) {
      if (count > 0 && currentId !== null && !sent) send(true);
      version += 1;
      count = 0;
      currentId = id ?? null;
      layingOut = true;
      sent = false;
    },
    getVersion: () => version,
    track(v) {
      if (v === version) count += 1;
    },
    complete(v) {
      if (v !== version || count <= 0) return;
      count -= 1;
      if (count === 0 && !layingOut && !sent) send(false);
    },
    /** The render has been laid out: with nothing outstanding it is complete now. */
    completeIfEmpty() {
      layingOut = false;
      if (count === 0 && !sent) send(false);
    },
    /** Diagnostics for tests and tools. */
    inspect: () => ({ version, count, currentId, layingOut, sent }),
  };
}
