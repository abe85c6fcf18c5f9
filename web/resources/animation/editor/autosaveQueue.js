// The animation editor's autosave queue. Every edit raises the version and
// starts a flush without waiting for it; one pass runs at a time and keeps
// writing while edits arrived during it, so a burst during the first create
// gives one create and then updates (the persist step switches the page to
// edit mode before the next pass builds its snapshot). A failed pass stops
// the loop and leaves its version unwritten: the next edit writes the latest
// state again. The persist step is handed in and answers true on success.

/**
 * @param {{ persist: () => Promise<boolean> }} o
 */
export function createAutosaveQueue({ persist }) {
  let version = 0;
  let persisted = 0;
  let running = null;

  async function loop() {
    try {
      while (persisted < version) {
        const noted = version;
        let ok = false;
        try {
          ok = (await persist()) === true;
        } catch {
          ok = false;
        }
        if (!ok) return false;
        persisted = noted;
      }
      return true;
    } finally {
      running = null;
    }
  }

  /** Resolves true once everything edited so far is written, false when a pass failed. */
  function flush() {
    if (running) return running.then(() => flush());
    if (persisted >= version) return Promise.resolve(true);
    running = loop();
    return running;
  }

  function schedule() {
    version += 1;
    const done = flush();
    done.catch(() => {});
    return done;
  }

  return {
    schedule,
    flush,
    versions: () => ({ version, persisted, inFlight: running !== null }),
  };
}
