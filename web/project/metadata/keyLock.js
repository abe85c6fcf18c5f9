// Read-modify-writes of one application key of one store run one after
// another, so two quick updates never both start from the same old value.

const chains = new WeakMap();

/**
 * Runs `task` after every earlier task of the same store and key has settled.
 * @template T
 * @param {object} store
 * @param {string} key
 * @param {() => Promise<T>} task
 * @returns {Promise<T>}
 */
export function withKeyLock(store, key, task) {
  let byKey = chains.get(store);
  if (!byKey) {
    byKey = new Map();
    chains.set(store, byKey);
  }
  const previous = byKey.get(key) ?? Promise.resolve();
  const run = previous.then(task, task);
  const tail = run.then(
    () => {},
    () => {},
  );
  byKey.set(key, tail);
  tail.then(() => {
    if (byKey.get(key) === tail) byKey.delete(key);
  });
  return run;
}
