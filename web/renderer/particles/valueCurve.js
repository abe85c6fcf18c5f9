// Value curves of particle behaviours: keyed numbers or colours over a
// particle's age fraction, linearly interpolated.

/** Colour text "#rrggbb", "0xrrggbb" or "rrggbb" as a number; numbers stay. */
export function colorNumber(value) {
  if (typeof value === 'number') return value;
  const text = String(value).trim().replace(/^(#|0x)/i, '');
  return Number.parseInt(text, 16) || 0;
}

function mixColor(a, b, t) {
  const channel = (shift) => Math.round(((a >> shift) & 255) + (((b >> shift) & 255) - ((a >> shift) & 255)) * t);
  return (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

/**
 * @param {{time: number, value: number | string}[]} keys
 * @param {{color?: boolean}} [options]
 * @returns {(t: number) => number}
 */
export function createCurve(keys, { color = false } = {}) {
  const sorted = [...keys].sort((a, b) => a.time - b.time)
    .map((key) => ({ time: key.time, value: color ? colorNumber(key.value) : key.value }));
  return (t) => {
    if (sorted.length === 1 || t <= sorted[0].time) return sorted[0].value;
    const index = sorted.findIndex((key) => key.time >= t);
    if (index < 0) return sorted[sorted.length - 1].value;
    const a = sorted[index - 1];
    const b = sorted[index];
    const f = b.time === a.time ? 1 : (t - a.time) / (b.time - a.time);
    return color ? mixColor(a.value, b.value, f) : a.value + (b.value - a.value) * f;
  };
}
