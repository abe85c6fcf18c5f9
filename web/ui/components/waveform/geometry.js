// Bars of a waveform drawing: one slot per amplitude across the canvas, each
// bar centred on the middle line.

export const BACKGROUND = '#1a1a1a';
export const BAR_EDGE = '#404040';
export const BAR_MIDDLE = '#A1A1A1';
export const MIDDLE_LINE = 'rgba(255, 255, 255, 0.1)';

/**
 * @param {ArrayLike<number>} amplitudes values 0 to 255
 * @param {number} width canvas width W
 * @param {number} height canvas height H
 * @returns {{x: number, y: number, w: number, h: number}[]}
 */
export function waveformBars(amplitudes, width, height) {
  const count = amplitudes?.length ?? 0;
  if (!count) return [];
  const slot = Math.max(1, width / count);
  const barWidth = Math.max(1, slot * 0.8);
  const bars = [];
  for (let i = 0; i < count; i++) {
    const a = Number(amplitudes[i]);
    const h = ((Number.isFinite(a) ? a : 0) / 255) * (height * 0.85);
    bars.push({ x: i * slot, y: height / 2 - h / 2, w: barWidth, h });
  }
  return bars;
}
