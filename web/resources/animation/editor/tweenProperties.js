// The animatable properties of the animation editor (labels, defaults,
// slider ranges, tooltips), which of them a side still offers (x/translateX
// and y/translateY exclude each other), the easing choices, and the tween
// edits as pure functions: each takes a tween and gives a new one.
import { EASINGS, TRANSITION_TWEEN_PROPERTIES, UPDATE_TWEEN_PROPERTIES } from '../../../project/model/index.js';
import { easingLabel } from '../timeline/timelineModel.js';

export const DEFAULT_RESOLUTION = Object.freeze({ width: 1920, height: 1080 });
export const DEFAULT_DURATION = 1000;
export const DEFAULT_EASING = 'linear';

const TOOLTIPS = Object.freeze({
  rotation: 'Rotation is measured in degrees.',
  translateX: 'Uses viewport-width units. 1 moves by one full screen width, -1 moves by one full screen width to the left.',
  translateY: 'Uses viewport-height units. 1 moves by one full screen height, -1 moves by one full screen height upward.',
});

// name → [label, default(w, h), range(w, h) as [min, max, step]]
const SPECS = Object.freeze({
  alpha: ['Alpha', () => 1, () => [0, 1, 0.01]],
  x: ['Position X', (w) => w / 2, (w) => [-w, w, 0.01]],
  y: ['Position Y', (_w, h) => h / 2, (_w, h) => [-h, h, 0.01]],
  translateX: ['Translate X', () => 0, () => [-2, 2, 0.05]],
  translateY: ['Translate Y', () => 0, () => [-2, 2, 0.05]],
  scaleX: ['Scale X', () => 1, () => [0, 5, 0.01]],
  scaleY: ['Scale Y', () => 1, () => [0, 5, 0.01]],
  rotation: ['Rotation', () => 0, () => [-360, 360, 1]],
  blurX: ['Blur X', () => 0, () => [0, 64, 0.5]],
  blurY: ['Blur Y', () => 0, () => [0, 64, 0.5]],
});

export const TWEEN_PROPERTY_CONFLICTS = Object.freeze({ x: 'translateX', translateX: 'x', y: 'translateY', translateY: 'y' });
export const UPDATE_PROPERTIES = Object.freeze(UPDATE_TWEEN_PROPERTIES.filter((p) => Object.hasOwn(SPECS, p)));
export const TRANSITION_PROPERTIES = Object.freeze(TRANSITION_TWEEN_PROPERTIES.filter((p) => Object.hasOwn(SPECS, p)));
export const EASING_OPTIONS = Object.freeze(EASINGS.map((value) => Object.freeze({ label: easingLabel(value), value })));

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const own = (o, k) => isRecord(o) && typeof k === 'string' && Object.hasOwn(o, k);
const copy = (v) => structuredClone(v);

/** A resolution with positive whole sides, else 1920 × 1080. */
export function resolutionOf(resolution) {
  const w = Number(resolution?.width);
  const h = Number(resolution?.height);
  return Number.isInteger(w) && w > 0 && Number.isInteger(h) && h > 0 ? { width: w, height: h } : { ...DEFAULT_RESOLUTION };
}

export const isTweenProperty = (name) => typeof name === 'string' && Object.hasOwn(SPECS, name);

/** label, defaultValue, min, max, step and tooltip of a property at a resolution; undefined for an unknown name. */
export function propertySpec(name, resolution) {
  if (!isTweenProperty(name)) return undefined;
  const { width, height } = resolutionOf(resolution);
  const [label, def, range] = SPECS[name];
  const [min, max, step] = range(width, height);
  return { name, label, defaultValue: def(width, height), min, max, step, tooltip: TOOLTIPS[name] };
}

export const sideProperties = (side) => (side === 'update' ? UPDATE_PROPERTIES : TRANSITION_PROPERTIES);

/** The properties a side still offers: neither present nor blocked by a present counterpart. */
export function availableProperties(side, tween) {
  return sideProperties(side).filter((p) => !own(tween, p) && !own(tween, TWEEN_PROPERTY_CONFLICTS[p]));
}

/** Whether "Add" shows: an update side with a property left, or a transition with one left on either side. */
export function canAddProperty(dialogType, tweenBySection) {
  if (dialogType === 'transition') return ['prev', 'next'].some((s) => availableProperties(s, tweenBySection?.[s]).length > 0);
  return availableProperties('update', tweenBySection?.update).length > 0;
}

const toNumber = (v) => (typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN);

/** A duration entry as whole milliseconds, at least 1; a non-number stays NaN (the model refuses it). */
export function wholeDuration(entry) {
  const n = Math.trunc(toNumber(entry));
  return Number.isNaN(n) ? NaN : Math.max(1, n);
}

/** An auto duration: at least 1, a non-finite one 1000. */
export function autoDuration(entry) {
  const n = toNumber(entry);
  return Number.isFinite(n) ? Math.max(1, n) : DEFAULT_DURATION;
}

export const easingOf = (v) => (EASINGS.includes(v) ? v : DEFAULT_EASING);

/** The keyframe a form gives: whole duration of at least 1, a numeric value (0 unless given), easing, relative. */
export function keyframeFromForm(values = {}) {
  const value = toNumber(values.value);
  return {
    duration: wholeDuration(values.duration ?? DEFAULT_DURATION),
    value: Number.isFinite(value) ? value : 0,
    easing: easingOf(values.easing),
    relative: values.relative === true || values.relative === 'true' || values.relative === 'relative',
  };
}

export const newKeyframeValues = () => ({ duration: DEFAULT_DURATION, value: 0, easing: DEFAULT_EASING, relative: false });

/**
 * The tween with a new property from the "Add animation property" form; the
 * same tween when the property is unknown, present or blocked.
 */
export function addProperty(tween, side, values, resolution) {
  const property = values?.property;
  if (!availableProperties(side, tween).includes(property)) return tween;
  const next = copy(isRecord(tween) ? tween : {});
  if (side === 'update' && values.mode === 'auto') {
    next[property] = { auto: { duration: autoDuration(values.duration), easing: easingOf(values.easing) } };
    return next;
  }
  next[property] = { keyframes: [] };
  if (values.useInitialValue === true || values.useInitialValue === 'yes') {
    const entry = toNumber(values.initialValue);
    next[property].initialValue = Number.isFinite(entry) ? entry : propertySpec(property, resolution).defaultValue;
  }
  return next;
}

const keyframesOf = (tween, property) => (own(tween, property) && Array.isArray(tween[property].keyframes) ? tween[property].keyframes : undefined);

function withKeyframes(tween, property, change) {
  const list = keyframesOf(tween, property);
  if (!list) return tween;
  const next = copy(tween);
  next[property].keyframes = change([...next[property].keyframes]);
  return next;
}

const indexIn = (index, length, fallback) => {
  const n = Number(index);
  return Number.isInteger(n) && n >= 0 && n <= length ? n : fallback;
};

/** A keyframe inserted at the index (at the end without a valid one). */
export const insertKeyframe = (tween, property, index, keyframe) => withKeyframes(tween, property, (list) => {
  list.splice(indexIn(index, list.length, list.length), 0, keyframe);
  return list;
});

export const replaceKeyframe = (tween, property, index, keyframe) => withKeyframes(tween, property, (list) => {
  const i = indexIn(index, list.length - 1, -1);
  if (i >= 0) list[i] = keyframe;
  return list;
});

export const deleteKeyframe = (tween, property, index) => withKeyframes(tween, property, (list) => {
  const i = indexIn(index, list.length - 1, -1);
  if (i >= 0) list.splice(i, 1);
  return list;
});

/** The keyframe swapped with its neighbour (direction -1 or 1); no change at the ends. */
export const moveKeyframe = (tween, property, index, direction) => withKeyframes(tween, property, (list) => {
  const i = indexIn(index, list.length - 1, -1);
  const j = i + direction;
  if (i < 0 || j < 0 || j >= list.length) return list;
  [list[i], list[j]] = [list[j], list[i]];
  return list;
});

export function deleteProperty(tween, property) {
  if (!own(tween, property)) return tween;
  const next = copy(tween);
  delete next[property];
  return next;
}

export function setAutoTween(tween, property, values) {
  if (!own(tween, property) || !isRecord(tween[property].auto)) return tween;
  const next = copy(tween);
  next[property] = { auto: { duration: autoDuration(values?.duration), easing: easingOf(values?.easing) } };
  return next;
}

/** "default" drops the initial value; "custom" stores the entry (the default when empty). */
export function setInitialValue(tween, property, values, resolution) {
  if (!keyframesOf(tween, property)) return tween;
  const next = copy(tween);
  if (values?.source !== 'custom') {
    delete next[property].initialValue;
    return next;
  }
  const entry = values.value;
  const n = toNumber(entry);
  next[property].initialValue = entry === undefined || entry === null || String(entry).trim() === '' || !Number.isFinite(n)
    ? propertySpec(property, resolution).defaultValue
    : n;
  return next;
}
