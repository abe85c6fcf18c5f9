// Tasks run one at a time per owner object: a new task starts once the one
// before it has settled (its failure does not stop the chain). The layout
// editor queues on projectService, so every element write of the window is
// serialised, across page instances.
const tails = new Map();

/**
 * Runs `task` after the owner's earlier tasks; resolves or rejects with it.
 * @template T
 * @param {object} owner
 * @param {() => Promise<T> | T} task
 * @returns {Promise<T>}
 */
export function runOnOwnerQueue(owner, task) {
  const before = tails.get(owner) ?? Promise.resolve();
  const run = before.catch(() => {}).then(() => task());
  const tail = run.catch(() => {});
  tails.set(owner, tail);
  tail.then(() => {
    if (tails.get(owner) === tail) tails.delete(owner);
  });
  return run;
}

/** Resolves once every task queued so far for the owner has settled. */
export async function waitForOwnerQueue(owner) {
  for (;;) {
    const tail = tails.get(owner);
    if (!tail) return;
    await tail;
    if (tails.get(owner) === tail) return;
  }
}
