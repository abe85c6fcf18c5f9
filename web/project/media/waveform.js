// The waveform of a sound: channel 0 decoded by the web platform, reduced to
// at most `bucketCount` mean absolute amplitudes scaled so the loudest is 1.
// The reduction is plain arithmetic over a sample array (node tests it); the
// decoding needs an audio context, which is closed on every path.
//
// Decoding runs in an offline context where the engine has one: it needs no
// audio device (a live context costs seconds to open where there is none)
// and decodes at a fixed rate, the usual 44.1 kHz of game audio.

export const WAVEFORM_BUCKETS = 1000;
export const DECODE_SAMPLE_RATE = 44100;

function newAudioContext() {
  const Offline = globalThis.OfflineAudioContext ?? globalThis.webkitOfflineAudioContext;
  if (typeof Offline === 'function') return new Offline(1, 1, DECODE_SAMPLE_RATE);
  const Live = globalThis.AudioContext ?? globalThis.webkitAudioContext;
  if (typeof Live === 'function') return new Live();
  throw new Error('Audio decoding is not available here');
}

/**
 * Mean absolute amplitude per bucket, divided by the largest (all zeros when
 * silent). Samples after the last full bucket are not used.
 * @param {ArrayLike<number>} samples
 * @param {number} [bucketCount]
 * @returns {number[]}
 */
export function waveformBuckets(samples, bucketCount = WAVEFORM_BUCKETS) {
  const n = samples.length;
  const wanted = Number.isFinite(bucketCount) && bucketCount >= 1 ? Math.floor(bucketCount) : WAVEFORM_BUCKETS;
  const buckets = Math.max(1, Math.min(wanted, n));
  const size = Math.max(1, Math.floor(n / buckets));
  const values = new Array(buckets);
  let largest = 0;
  for (let b = 0; b < buckets; b++) {
    const end = Math.min((b + 1) * size, n);
    let sum = 0;
    for (let i = b * size; i < end; i++) sum += Math.abs(samples[i]);
    values[b] = sum / size;
    if (values[b] > largest) largest = values[b];
  }
  return largest === 0 ? values.fill(0) : values.map((v) => v / largest);
}

function copyOf(bytes) {
  if (bytes instanceof ArrayBuffer) return bytes.slice(0);
  if (ArrayBuffer.isView(bytes)) return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  throw new Error('no audio bytes');
}

/**
 * @param {ArrayBuffer | Uint8Array} bytes  left untouched (a copy is decoded)
 * @param {number} [bucketCount]
 * @returns {Promise<{ amplitudes: number[], duration: number, sampleRate: number, channels: number }>}
 *   rejects with "Failed to decode audio file: " and the reason
 */
export async function decodeAudioWaveform(bytes, bucketCount = WAVEFORM_BUCKETS) {
  let context;
  try {
    const data = copyOf(bytes);
    // WebKitGTK never settles a decode of zero bytes.
    if (data.byteLength === 0) throw new Error('No audio data');
    context = newAudioContext();
    const buffer = await context.decodeAudioData(data);
    return {
      amplitudes: waveformBuckets(buffer.getChannelData(0), bucketCount),
      duration: Math.round(buffer.duration * 100) / 100,
      sampleRate: buffer.sampleRate,
      channels: buffer.numberOfChannels,
    };
  } catch (err) {
    const reason = typeof err?.message === 'string' && err.message !== '' ? err.message : 'Unsupported format';
    throw Object.assign(new Error(`Failed to decode audio file: ${reason}`), { code: 'audio_decode_failed' });
  } finally {
    if (typeof context?.close === 'function') {
      try {
        await context.close();
      } catch {
        // a context that will not close changes nothing for the caller
      }
    }
  }
}
