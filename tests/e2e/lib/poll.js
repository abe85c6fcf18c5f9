// Reading a page's state again until it is what a test waits for: key,
// pointer and audio handling land a frame or more later on a loaded machine.
// The caller still asserts on the value returned, so a state that never
// comes fails with the last one read.

/**
 * @template T
 * @param {() => Promise<T>} read
 * @param {(value: T) => boolean} ready
 * @param {number} [waitMs]
 * @returns {Promise<T>}
 */
export async function readUntil(read, ready, waitMs = 3000) {
  const until = Date.now() + waitMs;
  for (;;) {
    const value = await read();
    if (ready(value) || Date.now() > until) return value;
    await new Promise((resolve) => { setTimeout(resolve, 25); });
  }
}
