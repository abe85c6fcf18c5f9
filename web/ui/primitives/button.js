// tsln-button: one surface (a native button, or an anchor while linked and
// enabled) holding the prefix icon, the label slot and the suffix icon. Look
// and size come from `v` and `s`; the icon size in force follows the window.
import { BREAKPOINTS, MARGIN, typeStep } from '../vocabulary/codes.js';
import { generateSheet, declarationText } from '../vocabulary/sheet.js';
import { resolveDimension } from '../vocabulary/dimensions.js';
import { PrimitiveElement, supports, withBreakpoints, LINK_ATTRIBUTES } from './base.js';

/** Sizes: height, side padding, type step, gap, icon size, square size. */
export const BUTTON_SIZES = {
  sm: { height: 28, pad: 12, type: 'xs', gap: 'var(--spacing-sm)', icon: 14, square: 24 },
  md: { height: 32, pad: 16, type: 'sm', gap: 'var(--spacing-md)', icon: 18, square: 32 },
  lg: { height: 40, pad: 20, type: 'md', gap: 'var(--spacing-md)', icon: 22, square: 40 },
};

const sizeDecls = (s) => ({ height: `${s.height}px`, padding: `0 ${s.pad}px`, gap: s.gap, ...typeStep(s.type) });
const squareDecls = (s) => ({ width: `${s.square}px`, 'min-width': `${s.square}px`, 'max-width': `${s.square}px`, height: `${s.square}px`, padding: '0', gap: '0' });

const mix = (token, pct) => `color-mix(in srgb, var(${token}) ${pct}%, white)`;
const filled = (bg, fg) => {
  const host = bg.sel ? `:host(${bg.sel})` : ':host';
  return `
${host} .surface { background: var(${bg.token}); color: var(${fg}); }
${host} .surface:hover:not(:disabled) { background: ${mix(bg.token, 85)}; }
${host} .surface:active:not(:disabled) { background: ${mix(bg.token, 80)}; }`;
};

const VARIANTS = [
  filled({ sel: '', token: '--primary' }, '--primary-foreground'),
  filled({ sel: '[v="se"]', token: '--secondary' }, '--secondary-foreground'),
  filled({ sel: '[v="de"]', token: '--destructive' }, '--primary-foreground'),
  ':host([v="ol"]) .surface { background: transparent; color: var(--foreground); border-width: 1px; }',
  ':host([v="ol"]) .surface:hover:not(:disabled), :host([v="ol"]) .surface:active:not(:disabled) { background: var(--accent); }',
  ':host([v="gh"]) .surface { background: transparent; color: var(--foreground); }',
  ':host([v="gh"]) .surface:hover:not(:disabled) { background: var(--accent); }',
  ':host([v="lk"]) .surface { background: transparent; color: var(--foreground); }',
  ':host([v="lk"]) .surface:hover:not(:disabled) { background: transparent; text-decoration: underline; }',
].join('\n');

const SIZE_ATTRS = withBreakpoints(['s']);
const OBSERVED = ['key', ...LINK_ATTRIBUTES, 'w', 'pre', 'suf', 'disabled', 'v', 'sq', ...SIZE_ATTRS];

/**
 * The size code in force: the first breakpoint (narrowest first) that covers
 * the window and has its prefixed `s`, else `s`.
 */
export function sizeInForce(get, innerWidth) {
  for (const { name, max } of [...BREAKPOINTS].reverse()) {
    if (max >= innerWidth && get(`${name}-s`) !== null) return get(`${name}-s`);
  }
  return get('s');
}

export class TslnButton extends PrimitiveElement {
  static get observedAttributes() {
    return OBSERVED;
  }

  static sheetText() {
    const sizes = Object.fromEntries(Object.entries(BUTTON_SIZES).map(([k, s]) => [k, sizeDecls(s)]));
    const squares = Object.fromEntries(Object.entries(BUTTON_SIZES).map(([k, s]) => [k, squareDecls(s)]));
    return [
      ':host { display: inline-flex; vertical-align: middle; box-sizing: border-box; }',
      ':host([disabled]) { cursor: not-allowed; }',
      `.surface { display: inline-flex; flex-direction: row; align-items: center; justify-content: center; box-sizing: border-box; border: 0 solid var(--border); border-radius: 4px; text-decoration: none; white-space: nowrap; cursor: pointer; margin: 0; font-family: inherit; user-select: none; ${declarationText(sizeDecls(BUTTON_SIZES.md))} }`,
      '.surface:disabled { cursor: not-allowed; opacity: 0.5; }',
      '.surface:focus-visible { outline: 2px solid var(--ring); outline-offset: 2px; }',
      `:host([sq]) .surface { ${declarationText(squareDecls(BUTTON_SIZES.md))} }`,
      'tsln-svg { color: inherit; }',
      VARIANTS,
      generateSheet([
        { codes: { s: sizes }, bp: true, part: '.surface' },
        { codes: { s: squares }, bp: true, when: '[sq]', part: '.surface' },
        { codes: MARGIN, bp: true, hover: true, part: '.surface' },
      ]),
    ].join('\n');
  }

  constructor() {
    super();
    this.labelSlot = document.createElement('slot');
    this.surface = null;
    this.icons = [];
    // A disabled button lets no click reach its listeners, whatever was pressed.
    this.addEventListener('click', (e) => {
      if (this.hasAttribute('disabled')) {
        e.preventDefault();
        e.stopImmediatePropagation();
      }
    }, { capture: true });
    this.onResize = () => {
      if (SIZE_ATTRS.slice(1).some((n) => this.hasAttribute(n))) this.renderIcons();
    };
  }

  connectedCallback() {
    window.addEventListener('resize', this.onResize);
    this.update();
  }

  disconnectedCallback() {
    window.removeEventListener('resize', this.onResize);
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (oldValue === newValue || !this.isConnected) return;
    this.update();
  }

  /** The surface's box. */
  getBoundingClientRect() {
    return this.surface ? this.surface.getBoundingClientRect() : super.getBoundingClientRect();
  }

  iconSize() {
    const s = sizeInForce((n) => this.getAttribute(n), window.innerWidth);
    return (Object.hasOwn(BUTTON_SIZES, s ?? '') ? BUTTON_SIZES[s] : BUTTON_SIZES.md).icon;
  }

  renderIcons() {
    for (const icon of this.icons) icon.remove();
    this.icons = [];
    const size = String(this.iconSize());
    const make = (name) => {
      const icon = document.createElement('tsln-svg');
      icon.setAttribute('svg', name);
      icon.setAttribute('wh', size);
      this.icons.push(icon);
      return icon;
    };
    const pre = this.getAttribute('pre');
    const suf = this.getAttribute('suf');
    if (pre) this.surface.insertBefore(make(pre), this.labelSlot);
    if (suf) this.labelSlot.after(make(suf));
  }

  applyWidth() {
    const s = this.surface.style;
    for (const p of ['width', 'min-width', 'max-width']) s.removeProperty(p);
    this.style.removeProperty('width');
    if (this.hasAttribute('sq')) return;
    const r = resolveDimension(this.getAttribute('w'), 'width', { supports });
    if (!r) return;
    if (r.kind === 'fill') {
      this.style.setProperty('width', r.value);
      s.setProperty('width', '100%');
    } else {
      for (const p of ['width', 'min-width', 'max-width']) s.setProperty(p, r.value);
    }
  }

  update() {
    const disabled = this.hasAttribute('disabled');
    const kind = this.hasSafeHref() && !disabled ? 'a' : 'button';
    this.shadowRoot.replaceChildren();
    if (!this.surface || this.surface.localName !== kind) {
      this.surface = document.createElement(kind);
      this.surface.className = 'surface';
      this.surface.setAttribute('part', 'surface');
      this.surface.append(this.labelSlot);
    }
    this.renderIcons();
    this.applyWidth();
    if (kind === 'a') {
      this.applyLink(this.surface);
      this.surface.removeAttribute('aria-disabled');
    } else {
      for (const n of ['href', 'target', 'rel']) this.surface.removeAttribute(n);
      this.surface.type = 'button';
      this.surface.disabled = disabled;
    }
    this.shadowRoot.append(this.surface);
  }
}
