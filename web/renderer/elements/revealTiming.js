// Reveal timing of `text-revealing` without the display library: speed to
// characters per second and typewriter pauses, the soft-wipe settings, the
// per-line soft-wipe schedule (weights, overlap, delay, initial characters)
// and the wipe's mask geometry for one frame.

import { isFiniteNumber, isObject } from '../state/shape.js';

const clamp = (value, min, max) => Math.min(max, Math.max(min, value));

/** Characters per second: 10 at speed 0 up to 120 at speed 99 (non-numbers count as 50). */
export function charactersPerSecond(speed) {
  const clamped = clamp(isFiniteNumber(speed) ? speed : 50, 0, 100);
  const s = Math.min(clamped, 99);
  return 10 * 12 ** ((s / 99) ** 0.9);
}

/** Typewriter pauses in ms: per character and between lines. */
export function typewriterDelays(speed) {
  const cps = charactersPerSecond(speed);
  return { perCharacter: Math.max(1, Math.floor(1000 / cps)), perLine: Math.max(1, Math.floor(4000 / cps)) };
}

/** Whether a reveal shows everything at once. */
export function isInstantReveal(element) {
  const speed = isFiniteNumber(element.speed) ? element.speed : 50;
  return element.revealEffect === 'none' || speed >= 100;
}

/** The reveal mode of an element: "none", "softWipe" or "typewriter". */
export function revealMode(element) {
  if (isInstantReveal(element)) return 'none';
  return element.revealEffect === 'softWipe' ? 'softWipe' : 'typewriter';
}

export function normalizeSoftWipe(value) {
  const v = isObject(value) ? value : {};
  return {
    softness: Math.max(0, isFiniteNumber(v.softness) ? v.softness : 1.25),
    easing: v.easing === 'easeOutCubic' ? 'easeOutCubic' : 'linear',
    lineOverlap: isFiniteNumber(v.lineOverlap) ? clamp(v.lineOverlap, 0, 0.95) : 0,
    lineDelay: Math.max(0, isFiniteNumber(v.lineDelay) ? v.lineDelay : 0),
  };
}

export const WIPE_EASINGS = Object.freeze({
  linear: { at: (u) => u, inverse: (p) => p },
  easeOutCubic: { at: (u) => 1 - (1 - u) ** 3, inverse: (p) => 1 - Math.cbrt(1 - p) },
});

/** Furigana characters shown with `shown` of `length` base characters (halves round up). */
export function furiganaShown(shown, length, furiganaLength) {
  if (length <= 0) return furiganaLength;
  return Math.min(furiganaLength, Math.floor((shown / length) * furiganaLength + 0.5));
}

/**
 * The soft-wipe schedule.
 * @param {{characters: number, width: number, height: number}[]} lines  lines with parts
 * @param {{cps: number, softness: number, easing: string, lineOverlap: number, lineDelay: number, initial: number}} o
 * @returns {{edge: number, duration: number, lines: {start: number, end: number, duration: number}[]}}
 */
export function softWipeSchedule(lines, { cps, softness, easing, lineOverlap, lineDelay, initial = 0 }) {
  const characters = lines.reduce((n, l) => n + l.characters, 0);
  const tallest = lines.reduce((h, l) => Math.max(h, l.height), 0);
  const edge = clamp(Math.round(tallest * softness), 18, 64);
  const base = Math.max(1, Math.round((characters / cps) * 1000));
  const weights = lines.map((l) => Math.max(1, l.characters) * (1 + edge / Math.max(1, l.width)));
  const sum = weights.reduce((a, b) => a + b, 0);
  const inverse = (WIPE_EASINGS[easing] ?? WIPE_EASINGS.linear).inverse;
  let cursor = 0;
  let remaining = Math.max(0, initial);
  let startedFromInitial = remaining > 0;
  const timed = lines.map((line, i) => {
    const duration = Math.max(1, (base * weights[i]) / sum);
    if (startedFromInitial) {
      if (remaining >= line.characters) {
        remaining -= line.characters;
        cursor = 0;
        return { start: -duration, end: 0, duration };
      }
      startedFromInitial = false;
      const fraction = line.characters > 0 ? remaining / line.characters : 0;
      const start = 0 - inverse(fraction) * duration;
      remaining = 0;
      const end = start + duration;
      cursor = end - duration * lineOverlap + lineDelay;
      return { start, end, duration };
    }
    const start = Math.max(0, cursor);
    const end = start + duration;
    cursor = end - duration * lineOverlap + lineDelay;
    return { start, end, duration };
  });
  const latest = timed.reduce((m, l) => Math.max(m, l.end), 0);
  return { edge, duration: Math.max(1, Math.ceil(latest)), lines: timed };
}

/**
 * What one line's mask shows at time t: the opaque run and the gradient run,
 * in mask-canvas x (the canvas starts one edge left of the line).
 * @returns {{u: number, front: number, solid: [number, number] | null, fade: [number, number] | null}}
 */
export function wipeFrame(line, timing, edge, t, easing) {
  const at = (WIPE_EASINGS[easing] ?? WIPE_EASINGS.linear).at;
  const u = at(clamp((t - timing.start) / timing.duration, 0, 1));
  if (u <= 0) return { u, front: edge, solid: null, fade: null };
  const front = edge + u * (line.width + edge);
  const solidEnd = Math.min(Math.max(edge, front - edge), edge + line.width);
  const fadeEnd = Math.min(edge + line.width, front);
  return {
    u,
    front,
    solid: solidEnd > edge ? [edge, solidEnd] : null,
    fade: fadeEnd > Math.max(edge, front - edge) ? [Math.max(edge, front - edge), fadeEnd] : null,
  };
}
