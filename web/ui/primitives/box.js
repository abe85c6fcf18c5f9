// The box vocabulary shared by tsln-view and tsln-grid: class sheet families
// and the per-breakpoint computed declarations (sizes and free values).
import {
  GAP, PADDING, MARGIN, BORDER, BACKGROUND_ATTR, SHADOW_ATTR, POSITION, CURSOR_ATTR, scrollBooleans,
} from '../vocabulary/codes.js';
import { resolveDimension, boxDeclarations, plainNumber, acceptsValue } from '../vocabulary/dimensions.js';
import { PrimitiveElement, computedText, supports, withBreakpoints, LINK_ATTRIBUTES } from './base.js';

export const hoverableCodes = {
  ...GAP, ...PADDING, ...MARGIN, ...BORDER, ...BACKGROUND_ATTR, ...SHADOW_ATTR, ...POSITION, ...CURSOR_ATTR,
};

/** Families of a box; `show` is the display the element shows as again. */
export function boxFamilies({ show, view }) {
  const booleans = { ...scrollBooleans };
  if (view) {
    booleans.hsb = { 'scrollbar-width': 'none', 'scrollbar-gutter': 'auto' };
    booleans.wrap = { 'flex-wrap': 'wrap' };
    booleans['no-wrap'] = { 'flex-wrap': 'nowrap' };
    booleans.stretch = { 'align-self': 'stretch' };
  }
  booleans.hide = { display: 'none' };
  booleans.show = { display: show };
  return [
    { codes: hoverableCodes, bp: true, hover: true },
    { codes: { overflow: { hidden: { overflow: 'hidden', 'flex-wrap': 'nowrap' } } }, booleans, bp: true },
  ];
}

/** Thin scroll bars of a scrolling box; `hsb` hides the bar. */
export const SCROLLBAR_RULES = `
:host { --scrollbar-size: 6px; }
:host([sv])::-webkit-scrollbar, :host([sh])::-webkit-scrollbar { width: var(--scrollbar-size); height: var(--scrollbar-size); }
:host([sv])::-webkit-scrollbar-thumb, :host([sh])::-webkit-scrollbar-thumb { background: var(--scrollbar-thumb, var(--muted-foreground)); border-radius: 9999px; }
:host([sv])::-webkit-scrollbar-thumb:hover, :host([sh])::-webkit-scrollbar-thumb:hover { background: var(--scrollbar-thumb-hover, var(--ring)); }
:host([sv])::-webkit-scrollbar-track, :host([sh])::-webkit-scrollbar-track { background: var(--scrollbar-track, transparent); }
:host([sv])::-webkit-scrollbar-corner, :host([sh])::-webkit-scrollbar-corner { background: transparent; }
@supports not selector(::-webkit-scrollbar) {
  :host([sv]), :host([sh]) { scrollbar-width: thin; scrollbar-color: var(--scrollbar-thumb, var(--muted-foreground)) var(--scrollbar-track, transparent); }
}
:host([hsb])::-webkit-scrollbar { display: none; width: 0; height: 0; }
`;

const prefixed = (bp, name) => (bp ? `${bp}-${name}` : name);

/** Width and height at one breakpoint; `wh` replaces both there. */
export function sizeDeclarations(get, bp, { grow }) {
  const wh = get(prefixed(bp, 'wh'));
  const w = wh ?? get(prefixed(bp, 'w'));
  const h = wh ?? get(prefixed(bp, 'h'));
  const o = { supports, grow };
  return { ...boxDeclarations(resolveDimension(w, 'width', o), 'width'), ...boxDeclarations(resolveDimension(h, 'height', o), 'height') };
}

/** Stacking order and opacity at one breakpoint. */
export function numberDeclarations(get, bp) {
  const out = {};
  const z = plainNumber(get(prefixed(bp, 'z')));
  if (z !== null && /^-?\d+$/.test(z)) out['z-index'] = z;
  const op = plainNumber(get(prefixed(bp, 'op')));
  if (op !== null) out.opacity = op;
  return out;
}

/** Free CSS values checked by the engine before they enter the style text. */
export function freeDeclarations(get, bp, table) {
  const out = {};
  for (const [attr, prop] of table) {
    const v = get(prefixed(bp, attr));
    if (v !== null && acceptsValue(supports, prop, v.trim())) out[prop] = v.trim();
  }
  return out;
}

export const BOX_COMPUTED = withBreakpoints(['w', 'h', 'wh', 'z', 'op']);
export const BOX_OBSERVED = ['key', ...BOX_COMPUTED, ...LINK_ATTRIBUTES];

/**
 * A slotted box whose computed rules follow its attributes: tsln-view and
 * tsln-grid differ only in their class sheet and `declarationsAt(bp)`.
 */
export class BoxElement extends PrimitiveElement {
  constructor() {
    super();
    this.shadowRoot.append(document.createElement('slot'));
  }

  connectedCallback() {
    this.update();
    this.syncCoveringLink();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (oldValue === newValue || !this.isConnected) return;
    if (name === 'href' || name === 'new-tab' || name === 'rel') this.syncCoveringLink();
    else this.update();
  }

  update() {
    this.writeComputed(computedText(':host', (bp) => this.declarationsAt(bp)));
  }
}
