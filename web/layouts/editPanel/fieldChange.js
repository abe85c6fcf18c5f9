// How one edit in the layout edit panel changes its local copy of the
// element and which "update" events it sends: rounding, the slider's runtime
// value with its widened range, the aspect ratio lock, width and height
// modes; and the numbers of the clickable values (x and y ranges and
// presets, wheel steps).
import { RUNTIME_FIELD_DEFINITIONS } from '../../project/model/runtimeFields.js';
import { isPlainObject } from '../../values/values.js';

const ROUNDED = new Set(['x', 'y', 'width', 'height', 'gapX', 'gapY']);
const WHEELED = new Set(['x', 'y', 'width', 'height', 'gapX', 'gapY']);
const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;
const finiteOf = (v) => (v === '' || v === null || v === undefined || typeof v === 'boolean' ? undefined : Number.isFinite(Number(v)) ? Number(v) : undefined);

/** A copy with a possibly dotted key set (objects created on the way) or deleted for undefined. */
export function setPath(values, name, value) {
  const out = structuredClone(values);
  const parts = name.split('.');
  let node = out;
  for (const part of parts.slice(0, -1)) {
    if (!isPlainObject(node[part])) node[part] = {};
    node = node[part];
  }
  const last = parts.at(-1);
  if (value === undefined) delete node[last];
  else node[last] = value;
  return out;
}

const runtimeDefault = (id) => RUNTIME_FIELD_DEFINITIONS.find((d) => d.id === id)?.default;

/**
 * One edit: the new local values and the updates to send, in order.
 * @param {object} values the panel's current values
 * @param {string} name
 * @param {unknown} value
 * @returns {{values: object, updates: {name: string, value: unknown}[]}}
 */
export function applyPanelChange(values, name, value) {
  let v = value;
  if (ROUNDED.has(name) && finiteOf(v) !== undefined) v = Math.round(finiteOf(v));

  if (name === 'sliderRuntimeValueId') {
    let next = { ...values };
    const updates = [];
    const id = typeof v === 'string' ? v : '';
    const fallback = runtimeDefault(id);
    if (id !== '' && typeof fallback === 'number' && Number.isFinite(fallback)) {
      const min = Math.min(finiteOf(values.min) ?? 0, fallback);
      const max = Math.max(finiteOf(values.max) ?? 100, fallback);
      if (min !== values.min) { next.min = min; updates.push({ name: 'min', value: min }); }
      if (max !== values.max) { next.max = max; updates.push({ name: 'max', value: max }); }
    }
    const manual = finiteOf(values.sliderManualInitialValue) ?? 0;
    next = { ...next, initialValue: id !== '' ? `\${runtime.${id}}` : manual, sliderRuntimeValueId: id };
    updates.push({ name: 'initialValue', value: next.initialValue });
    return { values: next, updates };
  }
  if (name === 'sliderManualInitialValue') {
    const n = finiteOf(v) ?? 0;
    return { values: { ...values, sliderManualInitialValue: n, initialValue: n }, updates: [{ name: 'initialValue', value: n }] };
  }
  if (name === 'aspectRatioMode') {
    const next = { ...values, aspectRatioMode: v === 'fixed' ? 'fixed' : 'free' };
    if (v === 'fixed' && positive(values.width) && positive(values.height)) next.aspectRatioLock = values.width / values.height;
    else delete next.aspectRatioLock;
    if (v !== 'fixed') next.aspectRatioMode = 'free';
    return { values: next, updates: [{ name, value: v }] };
  }
  let next = setPath(values, name, v);
  if ((name === 'width' || name === 'height') && positive(values.aspectRatioLock) && positive(values.width) && positive(values.height)) {
    if (name === 'width' && positive(v)) next.height = Math.round(v / values.aspectRatioLock);
    if (name === 'height' && positive(v)) next.width = Math.round(v * values.aspectRatioLock);
  }
  if (name === 'anchor' && isPlainObject(v)) next = { ...next, anchorX: v.x, anchorY: v.y };
  return { values: next, updates: [{ name, value: v }] };
}

/**
 * A width or height mode change: the value to store for "width" or "height".
 * @param {{values: object, name: 'widthMode'|'heightMode', mode: string, isText: boolean, metrics?: object, projectResolution?: object}} o
 * @returns {{name: string, value: number|undefined}}
 */
export function sizeModeChange({ values, name, mode, isText, metrics, projectResolution }) {
  const key = name === 'heightMode' ? 'height' : 'width';
  if (mode !== 'fixed') return { name: key, value: isText && key === 'width' ? undefined : 0 };
  const m = isPlainObject(metrics) ? metrics : {};
  if (isText && key === 'width') {
    const measured = positive(m.measuredWidth) ? m.measuredWidth : positive(m.width) ? m.width : undefined;
    if (measured !== undefined) return { name: key, value: Math.round(measured) };
    if (positive(values.width)) return { name: key, value: values.width };
    const wrap = values.textStyle?.wordWrapWidth;
    if (positive(wrap)) return { name: key, value: wrap };
    const projectWidth = positive(projectResolution?.width) ? projectResolution.width : 1920;
    return { name: key, value: Math.min(projectWidth, 300) };
  }
  if (positive(m[key])) return { name: key, value: Math.round(m[key]) };
  if (positive(values[key])) return { name: key, value: values[key] };
  return { name: key, value: 100 };
}

/** The x/y slider's range: −D to 2 × D, widened to hold the current x, y and the edited value. */
export function positionRange({ projectResolution, x, y, editing }) {
  const w = positive(projectResolution?.width) ? projectResolution.width : 1920;
  const h = positive(projectResolution?.height) ? projectResolution.height : 1080;
  const d = Math.max(w, h);
  const held = [x, y, editing].map(finiteOf).filter((n) => n !== undefined);
  return { d, min: Math.floor(Math.min(-d, ...held)), max: Math.ceil(Math.max(2 * d, ...held)) };
}

export const POSITION_PRESETS = Object.freeze([['0', 0], ['1/5', 1 / 5], ['1/4', 1 / 4], ['1/3', 1 / 3], ['1/2', 1 / 2], ['2/3', 2 / 3], ['3/5', 3 / 5], ['3/4', 3 / 4], ['4/5', 4 / 5], ['1', 1]]);

/** The value a preset button sets: D × the fraction, rounded. */
export const presetValue = (d, label) => {
  const preset = POSITION_PRESETS.find(([l]) => l === label);
  return preset ? Math.round(d * preset[1]) : undefined;
};

/**
 * One wheel step over a clickable value, or undefined when it does nothing.
 * Up (negative delta) increases.
 */
export function wheelValue(name, current, deltaY, shiftKey) {
  if (!Number.isFinite(deltaY) || deltaY === 0) return undefined;
  const direction = deltaY < 0 ? 1 : -1;
  if (name === 'opacity') {
    const base = current === undefined || current === null || current === '' ? 1 : finiteOf(current);
    if (base === undefined) return undefined;
    const next = Math.round((base + direction * (shiftKey ? 0.1 : 0.01)) * 100) / 100;
    return Math.min(1, Math.max(0, next));
  }
  if (!WHEELED.has(name)) return undefined;
  const base = finiteOf(current);
  if (base === undefined) return undefined;
  return base + direction * (shiftKey ? 10 : 1);
}
