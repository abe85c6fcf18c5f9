// What a waveform data file may contribute to the drawing: at most 1,000
// finite amplitudes clamped to 0..255. Anything else is refused as unloaded.
export const MAX_AMPLITUDES = 1000;

/**
 * @param {unknown} value the parsed waveform file
 * @returns {{amplitudes: number[]} | null} null when the file has no amplitude list
 */
export function sanitizeWaveformData(value) {
  if (value === null || typeof value !== 'object' || !Array.isArray(value.amplitudes)) return null;
  const amplitudes = [];
  for (const a of value.amplitudes) {
    if (amplitudes.length >= MAX_AMPLITUDES) break;
    if (typeof a === 'number' && Number.isFinite(a)) amplitudes.push(Math.min(255, Math.max(0, a)));
  }
  return { amplitudes };
}

/** A size property as text, with its default when missing or empty. */
export const sizeText = (v, fallback) => (v === undefined || v === null || v === true || String(v).trim() === '' ? fallback : String(v));
