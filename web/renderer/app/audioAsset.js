// Decoded sounds by key, on one audio context shared by the page. A host may
// replace the operations (the graphics service installs managed ones); the
// renderer always calls them through this object.

const context = typeof AudioContext === 'function' ? new AudioContext() : null;
const decoded = new Map();
const decoding = new Map();

export const AudioAsset = {
  /** Decodes bytes under a key once; failures are logged and yield nothing. */
  load(key, bytes) {
    if (decoded.has(key)) return Promise.resolve(decoded.get(key));
    if (decoding.has(key)) return decoding.get(key);
    if (!bytes || bytes.byteLength === 0 || !context) return Promise.resolve(undefined);
    const copy = bytes instanceof ArrayBuffer ? bytes.slice(0) : new Uint8Array(bytes).buffer;
    const pending = context.decodeAudioData(copy).then(
      (buffer) => {
        decoded.set(key, buffer);
        return buffer;
      },
      (error) => {
        console.error(`AudioAsset.load: Failed to decode ${key}:`, error);
        return undefined;
      },
    ).finally(() => decoding.delete(key));
    decoding.set(key, pending);
    return pending;
  },
  getAsset(key) {
    return decoded.get(key);
  },
};
