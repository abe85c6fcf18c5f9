// Dimension values (`w`, `h`, `wh` and the other lengths): resolving a written
// value into fill, grow weight, fraction or a plain length, and the
// declarations each element kind makes of it. Pure: the engine's
// `CSS.supports` is passed in, so nothing the engine refuses reaches a sheet.
import { SPACING } from './codes.js';

/** @typedef {(property: string, value: string) => boolean} Supports */

/**
 * A free value may enter style text only when it cannot end its declaration
 * or rule: no comment opener, no line break, quotes closed and brackets
 * balanced outside strings. `CSS.supports` alone accepts an unclosed string
 * or comment, since both end quietly at the end of its input.
 */
export function isSealed(value) {
  if (/\/\*|[\n\r\f<]|\\$/.test(value)) return false;
  let quote = '';
  let depth = 0;
  for (let i = 0; i < value.length; i++) {
    const ch = value[i];
    if (ch === '\\') { i++; continue; }
    if (quote) { if (ch === quote) quote = ''; continue; }
    if (ch === '"' || ch === "'") quote = ch;
    else if (ch === '(') depth++;
    else if (ch === ')') { if (--depth < 0) return false; }
    else if (ch === ';' || ch === '{' || ch === '}' || ch === '!') return false;
  }
  return !quote && depth === 0;
}

/** Is `value` acceptable for `property`: sealed and supported by the engine? */
export function acceptsValue(supports, property, value) {
  return typeof value === 'string' && value !== '' && isSealed(value) && supports(property, value);
}

const GROW = /^(\d+)fg$/;
const FRACTION = /^(\d+)\/(\d+)fb$/;

/**
 * Resolves a dimension. Returns null when nothing is to be set.
 * @param {string|null|undefined} raw
 * @param {'width'|'height'} axis
 * @param {{ supports: Supports, grow?: boolean, fill?: boolean }} o
 * @returns {null | {kind: 'fill'|'grow'|'fraction'|'value', value: string, weight?: number}}
 */
export function resolveDimension(raw, axis, { supports, grow = false, fill = true }) {
  if (raw === null || raw === undefined) return null;
  const v = String(raw).trim();
  if (v === '') return null;
  if (fill && v === 'f') return { kind: 'fill', value: axis === 'width' ? 'var(--width-stretch)' : '100%' };
  if (grow) {
    const g = GROW.exec(v);
    if (g) {
      const n = Number(g[1]);
      return n >= 1 && n <= 12 ? { kind: 'grow', value: '0%', weight: n } : null;
    }
    const f = FRACTION.exec(v);
    if (f) {
      const n = Number(f[1]);
      const d = Number(f[2]);
      if (n < 1 || n > d) return null;
      const basis = n === d ? '100%' : `calc(((100% - ((${d} - 1) * var(--tsln-flex-gap, 0px))) * ${n}) / ${d})`;
      return { kind: 'fraction', value: basis };
    }
  }
  if (v.endsWith('%')) return acceptsValue(supports, axis, v) ? { kind: 'value', value: v } : null;
  if (!v.includes('/') && /\d$/.test(v)) {
    const px = `${v}px`;
    return acceptsValue(supports, axis, px) ? { kind: 'value', value: px } : null;
  }
  if (Object.hasOwn(SPACING, v)) return { kind: 'value', value: SPACING[v] };
  return acceptsValue(supports, axis, v) ? { kind: 'value', value: v } : null;
}

const AXES = {
  width: { min: 'min-width', max: 'max-width' },
  height: { min: 'min-height', max: 'max-height' },
};

/**
 * Box declarations (tsln-view, tsln-grid, tsln-image, inputs) for one axis.
 * Flex properties follow the width axis only: the main axis of the editor's rows.
 */
export function boxDeclarations(resolved, axis) {
  if (!resolved) return {};
  const { min, max } = AXES[axis];
  const flex = axis === 'width';
  switch (resolved.kind) {
    case 'fill':
      return { ...(flex ? { 'flex-grow': '0', 'flex-shrink': '1', 'flex-basis': 'auto' } : {}), [axis]: resolved.value, [min]: 'unset', [max]: 'unset' };
    case 'grow':
      return { 'flex-grow': String(resolved.weight), 'flex-basis': '0%', [min]: '0', [max]: 'unset' };
    case 'fraction':
      return { 'flex-grow': '0', 'flex-shrink': '0', 'flex-basis': resolved.value, [min]: '0', [max]: 'unset' };
    default:
      return { ...(flex ? { 'flex-grow': '0', 'flex-shrink': '1', 'flex-basis': 'auto' } : {}), [axis]: resolved.value, [min]: resolved.value, [max]: resolved.value };
  }
}

/**
 * Width set directly on a text or tag element (not per breakpoint). Every
 * property is listed, empty when unset, so a change clears what went before.
 */
export function ownWidthDeclarations(resolved) {
  const out = { width: '', 'flex-grow': '', 'flex-shrink': '', 'flex-basis': '', 'min-width': '' };
  if (!resolved) return out;
  if (resolved.kind === 'grow') return { ...out, 'flex-grow': String(resolved.weight), 'flex-basis': '0%', 'min-width': '0' };
  if (resolved.kind === 'fraction') return { ...out, 'flex-grow': '0', 'flex-shrink': '0', 'flex-basis': resolved.value, 'min-width': '0' };
  return { ...out, width: resolved.value };
}

/**
 * Numbers for `z` and `op`: a finite number written plainly, else null.
 */
export function plainNumber(raw) {
  if (raw === null || raw === undefined) return null;
  const v = String(raw).trim();
  return /^-?(\d+\.?\d*|\.\d+)$/.test(v) ? v : null;
}

/** Aspect ratio: spaces trimmed and removed around "/", checked by the engine. */
export function aspectRatio(raw, supports) {
  if (raw === null || raw === undefined) return null;
  const v = String(raw).trim().replace(/\s*\/\s*/g, '/');
  return acceptsValue(supports, 'aspect-ratio', v) ? v : null;
}

/** Grid columns: N equal columns that may shrink to zero, else a template. */
export function gridColumns(raw, supports) {
  if (raw === null || raw === undefined) return null;
  const v = String(raw).trim();
  if (/^\d+$/.test(v)) return Number(v) >= 1 ? `repeat(${Number(v)}, minmax(0, 1fr))` : null;
  return acceptsValue(supports, 'grid-template-columns', v) ? v : null;
}
