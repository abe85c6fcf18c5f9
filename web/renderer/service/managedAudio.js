// Sound decoding managed for the whole page: installed once over the
// renderer's AudioAsset cache so that every renderer decodes on one audio
// context that is closed again when nothing decoded is left, and so that a
// clear drops decodes still in flight (the generation changes).

const LOG = '[graphicsService]';

function audioContextClass(scope) {
  return scope.AudioContext ?? scope.webkitAudioContext;
}

/**
 * Replaces the operations of `audioAsset` (the renderer's `AudioAsset`) once.
 * @param {object} audioAsset
 * @param {{scope?: object, logger?: Console}} [options]  `scope` holds the AudioContext constructors
 * @returns {object} the same object, marked `__qmwManaged`
 */
export function installManagedAudio(audioAsset, { scope = globalThis, logger = console } = {}) {
  if (!audioAsset || audioAsset.__qmwManaged === true) return audioAsset;
  const decoded = new Map();
  const decoding = new Map();
  let context = null;
  let generation = 0;

  const contextOf = () => {
    if (context && context.state !== 'closed') return context;
    const Ctor = audioContextClass(scope);
    context = typeof Ctor === 'function' ? new Ctor() : null;
    return context;
  };

  const closeContext = () => {
    const current = context;
    context = null;
    if (!current || current.state === 'closed') return;
    try {
      Promise.resolve(current.close()).catch((error) => logger.warn(`${LOG} Failed to close managed audio decode context`, error));
    } catch (error) {
      logger.warn(`${LOG} Failed to close managed audio decode context`, error);
    }
  };

  const forget = (key) => {
    decoded.delete(key);
    decoding.delete(key);
    if (decoded.size === 0 && decoding.size === 0) closeContext();
  };

  const clear = () => {
    generation += 1;
    decoded.clear();
    decoding.clear();
    closeContext();
  };

  Object.assign(audioAsset, {
    __qmwManaged: true,
    load(key, bytes) {
      if (decoded.has(key)) return Promise.resolve(decoded.get(key));
      if (decoding.has(key)) return decoding.get(key);
      const size = bytes?.byteLength ?? 0;
      if (size === 0) return Promise.resolve(undefined);
      const ctx = contextOf();
      if (!ctx) return Promise.resolve(undefined);
      const started = generation;
      const copy = bytes instanceof ArrayBuffer ? bytes.slice(0) : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength).slice().buffer;
      const pending = Promise.resolve()
        .then(() => ctx.decodeAudioData(copy))
        .then(
          (buffer) => {
            if (generation === started && decoding.get(key) === pending) decoded.set(key, buffer);
            return buffer;
          },
          (error) => {
            logger.error(`AudioAsset.load: Failed to decode ${key}:`, error);
            return undefined;
          },
        )
        .finally(() => {
          if (decoding.get(key) === pending) decoding.delete(key);
        });
      decoding.set(key, pending);
      return pending;
    },
    getAsset: (key) => decoded.get(key),
    has: (key) => decoded.has(key),
    isDecoding: (key) => decoding.has(key),
    keys: () => [...decoded.keys()],
    unload: forget,
    remove: forget,
    clear,
    reset: clear,
    getStats: () => [...decoded.entries()].map(([key, buffer]) => ({
      key,
      duration: buffer.duration,
      channels: buffer.numberOfChannels,
      sampleRate: buffer.sampleRate,
      estimatedBytes: buffer.length * buffer.numberOfChannels * 4,
    })),
  });
  return audioAsset;
}
