// Decoded sounds by key, on one audio context shared by the page. A host may
// replace the operations (the graphics service installs managed ones); the
// renderer always calls them through this object.

import { sharedAudioContext } from '../audio/audioStage.js';

// The page's one context, asked for only when a sound is decoded: making one
// opens the audio device, a cost a release without sounds never pays.
function decodingContext() {
  if (typeof AudioContext !== 'function') return null;
  return sharedAudioContext();
}
const decoded = new Map();
const decoding = new Map();

export const AudioAsset = {
  /** Decodes bytes under a key once; failures are logged and yield nothing. */
  load(key, bytes) {
    if (decoded.has(key)) return Promise.resolve(decoded.get(key));
    if (decoding.has(key)) return decoding.get(key);
    const context = bytes && bytes.byteLength > 0 ? decodingContext() : null;
    if (!context) return Promise.resolve(undefined);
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
