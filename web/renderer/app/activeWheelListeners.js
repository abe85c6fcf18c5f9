// PixiJS listens for the wheel with a capturing passive listener and still
// calls preventDefault in it (the browser then logs "Unable to preventDefault
// inside passive event listener invocation."). While the renderer starts, such
// listeners are made non-passive, so that an element can stop the page from
// scrolling; every other listener is added as asked.

const isPlainObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

/**
 * Runs `run` with the wheel listeners it adds made active.
 * @template T
 * @param {() => Promise<T> | T} run
 * @returns {Promise<T>}
 */
export async function withActiveWheelListeners(run) {
  const proto = globalThis.EventTarget?.prototype;
  const original = proto?.addEventListener;
  if (!original) return run();
  proto.addEventListener = function addEventListener(type, listener, options) {
    if (type === 'wheel' && isPlainObject(options) && options.passive === true && options.capture === true) {
      return original.call(this, type, listener, { ...options, passive: false });
    }
    return original.call(this, type, listener, options);
  };
  try {
    return await run();
  } finally {
    if (proto.addEventListener !== original) proto.addEventListener = original;
  }
}
