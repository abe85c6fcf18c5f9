// What the keyframe timeline draws, as pure functions: property lengths and
// the shared duration, the ruler's ticks, the duration text ("1.5s"), the
// easing label ("Ease In Out Quad"), the playhead and hover indicators, the
// track rows and the insertion target under the pointer. The element only
// measures, stores and emits.
//
// A keyframe whose duration is 0 or not a number lasts 1000 ms, so a fresh
// keyframe always has a visible width; an auto tween's length is its own
// duration (0 when not a number).
import { isPlainObject as isRecord } from '../../../values/values.js';

export const LEFT_ZONE = 18;
export const RIGHT_ZONE = LEFT_ZONE * 2;
export const BETWEEN_HALF_MARGIN = 12;
export const CHIP_MARGIN = 10;
export const MAJOR_INTERVALS = 6;
export const MINOR_PER_MAJOR = 5;
const DEFAULT_KEYFRAME_MS = 1000;
const NICE_STEPS = [1, 2, 2.5, 5, 10];

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const num = (v) => (typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN);

/** The length of one keyframe in ms. */
export function keyframeLength(keyframe) {
  const d = num(keyframe?.duration);
  return Number.isFinite(d) && d !== 0 ? d : DEFAULT_KEYFRAME_MS;
}

const isAuto = (spec) => isRecord(spec) && isRecord(spec.auto);
const keyframesOf = (spec) => (isRecord(spec) && Array.isArray(spec.keyframes) ? spec.keyframes : []);

/** The length of a property's tween in ms. */
export function propertyLength(spec) {
  if (isAuto(spec)) {
    const d = num(spec.auto.duration);
    return Number.isFinite(d) ? d : 0;
  }
  return keyframesOf(spec).reduce((sum, k) => sum + keyframeLength(k), 0);
}

/** The property entries of a tween, in the object's order (own keys only). */
export const propertyEntries = (properties) => (isRecord(properties) ? Object.keys(properties).map((name) => [name, properties[name]]) : []);

/** The timeline duration D: the given one when positive, else the longest property. */
export function timelineDuration(properties, given) {
  const d = num(given);
  if (Number.isFinite(d) && d > 0) return d;
  return propertyEntries(properties).reduce((max, [, spec]) => Math.max(max, propertyLength(spec)), 0);
}

const trimZeros = (text) => (text.includes('.') ? text.replace(/\.?0+$/, '') : text);

/** A duration as text: "850ms", "1.5s", "2s", "12.25s". */
export function formatDuration(ms) {
  const n = num(ms);
  if (!Number.isFinite(n)) return '';
  if (n < 1000) return `${n}ms`;
  const s = n / 1000;
  return `${trimZeros(s.toFixed(s < 10 ? 1 : 2))}s`;
}

/** An easing's label: "linear" → "Linear", "easeInOutQuad" → "Ease In Out Quad". */
export function easingLabel(easing) {
  if (typeof easing !== 'string' || easing === '') return '';
  if (easing === 'linear') return 'Linear';
  const words = easing.split(/(?=[A-Z])/).filter((w) => w !== '');
  return words.map((w, i) => (i === 0 ? w[0].toUpperCase() + w.slice(1) : w)).join(' ');
}

/** The major step of the ruler for a duration D > 0. */
export function majorStep(duration) {
  const raw = duration / MAJOR_INTERVALS;
  let p = 10 ** Math.floor(Math.log10(raw));
  if (raw / p >= 10) p *= 10;
  if (raw / p < 1) p /= 10;
  const q = raw / p;
  const nice = NICE_STEPS.find((s) => s >= q - 1e-9) ?? 10;
  return Math.max(1, Math.round(nice * p));
}

const percentOf = (time, duration) => clamp((time / duration) * 100, 0, 100);

/**
 * The ruler's ticks: every minor step from 0 to D, every fifth one major and
 * labelled, and a labelled major tick at D; ticks at one rounded time merge.
 * @returns {Array<{ key: string, time: number, major: boolean, label: string, leftPercent: number }>}
 */
export function rulerTicks(duration) {
  const d = num(duration);
  if (!(d > 0)) return [{ key: 'tick-0', time: 0, major: true, label: formatDuration(0), leftPercent: 0 }];
  const minor = Math.max(1, Math.round(majorStep(d) / MINOR_PER_MAJOR));
  const byTime = new Map();
  const add = (time, major) => {
    const t = Math.round(time);
    const had = byTime.get(t);
    byTime.set(t, { time: t, major: major || Boolean(had?.major) });
  };
  for (let i = 0; i * minor <= d; i++) add(i * minor, i % MINOR_PER_MAJOR === 0);
  add(d, true);
  return [...byTime.values()].sort((a, b) => a.time - b.time).map(({ time, major }) => ({
    key: `tick-${time}`, time, major, label: major ? formatDuration(time) : '', leftPercent: percentOf(time, d),
  }));
}

/** The ruler position under the pointer, or undefined when the ruler has no width. */
export function rulerHover({ pointerX, left, width, duration }) {
  if (!(width > 0)) return undefined;
  const leftPercent = (clamp(pointerX - left, 0, width) / width) * 100;
  return { leftPercent, timeMs: Math.round((leftPercent / 100) * (duration > 0 ? duration : 0)) };
}

/**
 * The indicator line every track shows: the local ruler hover wins over the
 * external playhead.
 * @returns {{ leftPercent: number, label: string, anchor: 'left' | 'right' | 'center' } | undefined}
 */
export function indicatorOf({ hoverLeftPercent, indicatorVisible, indicatorTimeMs, duration }) {
  let leftPercent;
  let time;
  if (typeof hoverLeftPercent === 'number' && Number.isFinite(hoverLeftPercent)) {
    leftPercent = hoverLeftPercent;
    time = Math.round((hoverLeftPercent / 100) * (duration > 0 ? duration : 0));
  } else if (indicatorVisible === true && Number.isFinite(num(indicatorTimeMs)) && duration > 0) {
    leftPercent = percentOf(num(indicatorTimeMs), duration);
    time = Math.round(num(indicatorTimeMs));
  } else return undefined;
  const anchor = leftPercent <= 0 ? 'left' : leftPercent >= 100 ? 'right' : 'center';
  return { leftPercent, label: `${time} ms`, anchor };
}

/** A keyframe's value text: relative numbers show "Δ+3" or "Δ-5". */
export function keyframeValueText(keyframe) {
  const value = keyframe?.value;
  const text = value === undefined || value === null ? '' : String(value);
  if (keyframe?.relative !== true || !Number.isFinite(num(value))) return text;
  return num(value) >= 0 ? `Δ+${text}` : `Δ${text}`;
}

/** The label of an auto tween's bar. */
export const autoLabel = (spec) => `Auto ${propertyLength(spec)}ms ${easingLabel(spec?.auto?.easing)}`;

const pct = (v) => v.toFixed(2);

/**
 * The rows of the tracks.
 * @param {{ properties: object, duration: number, editable: boolean, hoverTarget?: object }} o
 */
export function trackRows({ properties, duration, editable, hoverTarget }) {
  return propertyEntries(properties).map(([property, spec], index) => {
    const mine = hoverTarget?.property === property ? hoverTarget : undefined;
    const initial = isRecord(spec) && spec.initialValue !== undefined && spec.initialValue !== null && spec.initialValue !== '' ? String(spec.initialValue) : 'D';
    const base = { index: String(index), property, hoverTarget: mine };
    if (isAuto(spec)) {
      const width = duration > 0 ? (propertyLength(spec) / duration) * 100 : 100;
      return {
        ...base, mode: 'auto', initialValue: '', initialInteractive: false, cursor: editable ? 'pointer' : 'default',
        autoWidth: pct(width), fillerWidth: pct(Math.max(0, 100 - width)), autoLabel: autoLabel(spec), keyframes: [], empty: false,
      };
    }
    const keyframes = keyframesOf(spec).map((k, i) => ({
      index: String(i), width: duration > 0 ? pct((keyframeLength(k) / duration) * 100) : '0.00', value: keyframeValueText(k),
    }));
    const used = keyframes.reduce((s, k) => s + Number(k.width), 0);
    return {
      ...base, mode: 'keyframes', initialValue: initial, initialInteractive: true, cursor: mine ? 'pointer' : 'default',
      keyframes, fillerWidth: pct(Math.max(0, 100 - used)), empty: keyframes.length === 0 && mine?.mode !== 'empty',
    };
  });
}

/**
 * The insertion target under the pointer on a keyframe track.
 * @param {{ property: string, x: number, width: number, boxes: Array<{ left: number, right: number }> }} o
 *   x relative to the track's left; the keyframe boxes relative to the track
 */
export function hoverTargetAt({ property, x: pointerX, width: w, boxes }) {
  const x = clamp(pointerX, 0, w);
  const sorted = [...(boxes ?? [])].sort((a, b) => a.left - b.left);
  const target = (mode, index, indicatorLeft, zoneLeft, zoneRight) => ({
    property, mode, index, indicatorLeft, chipLeft: clamp(indicatorLeft, CHIP_MARGIN, Math.max(CHIP_MARGIN, w - CHIP_MARGIN)),
    zoneLeft, zoneWidth: Math.max(0, zoneRight - zoneLeft),
  });
  if (sorted.length === 0) return target('empty', 0, x, 0, w);
  if (x <= LEFT_ZONE) return target('left', 0, 0, 0, Math.min(w, RIGHT_ZONE));
  for (let i = 0; i + 1 < sorted.length; i++) {
    const lo = Math.max(0, sorted[i].right - BETWEEN_HALF_MARGIN);
    const hi = Math.min(w, sorted[i + 1].left + BETWEEN_HALF_MARGIN);
    if (x >= lo && x <= hi) return target('between', i + 1, sorted[i].right, lo, hi);
  }
  const last = sorted[sorted.length - 1];
  const c = Math.min(w, last.right + RIGHT_ZONE);
  const u = Math.max(0, c - RIGHT_ZONE);
  if (x >= u) return target('right', sorted.length, last.right, u, c);
  return undefined;
}

/**
 * What a click on keyframe `index` of `count` does: the end keyframes under an
 * insertion zone add a keyframe instead of opening the one clicked.
 */
export function keyframeClickAction(hoverTarget, property, index, count) {
  if (hoverTarget?.property === property) {
    if (hoverTarget.mode === 'left' && index === 0) return { kind: 'add', index: hoverTarget.index };
    if (hoverTarget.mode === 'right' && index === count - 1) return { kind: 'add', index: hoverTarget.index };
  }
  return { kind: 'edit', index };
}
