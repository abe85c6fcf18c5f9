// What every primitive shares: one constructed sheet per class adopted by all
// instances, an own style element for computed per-instance rules (rewritten
// only when its text changes), the covering link, and attribute readers.
import { BREAKPOINTS } from '../vocabulary/codes.js';
import { declarationText } from '../vocabulary/sheet.js';
import { isSafeUiUrl, linkTargetRel } from '../vocabulary/url.js';

const sheets = new WeakMap();
const supportCache = new Map();

/** The engine's CSS.supports, remembered per property and value. */
export function supports(property, value) {
  const k = `${property}\u0000${value}`;
  let r = supportCache.get(k);
  if (r === undefined) {
    r = typeof CSS !== 'undefined' && CSS.supports(property, value);
    if (supportCache.size > 5000) supportCache.clear();
    supportCache.set(k, r);
  }
  return r;
}

/** Rules every library shadow root starts with: anchors look like their parent. */
export const ANCHOR_RESET = 'a, a:link, a:visited, a:hover, a:active { color: inherit; font: inherit; text-decoration: none; background: none; border: 0; padding: 0; margin: 0; }';
export const COVERING_LINK = 'a.tsln-link { position: absolute; top: 0; right: 0; bottom: 0; left: 0; z-index: 1; }';

/** Names of an attribute in every breakpoint form. */
export const withBreakpoints = (names) => names.flatMap((n) => [n, ...BREAKPOINTS.map((b) => `${b.name}-${n}`)]);

/**
 * Per-breakpoint declaration sets as the text of one style element: default
 * first, then xl, lg, md, sm in their media blocks, every declaration important.
 * @param {string} selector
 * @param {(bp: ''|'xl'|'lg'|'md'|'sm') => Record<string, string>} declarationsAt
 */
export function computedText(selector, declarationsAt) {
  const out = [];
  const block = (decls) => {
    const entries = Object.entries(decls);
    return entries.length ? `${selector} { ${declarationText(Object.fromEntries(entries.map(([p, v]) => [p, `${v} !important`])))} }` : '';
  };
  const base = block(declarationsAt(''));
  if (base) out.push(base);
  for (const { name, max } of BREAKPOINTS) {
    const b = block(declarationsAt(name));
    if (b) out.push(`@media screen and (max-width: ${max}px) { ${b} }`);
  }
  return out.join('\n');
}

export class PrimitiveElement extends HTMLElement {
  /** Text of the class sheet; subclasses override. */
  static sheetText() {
    return '';
  }

  /** The one sheet of this class, built when its first instance is made. */
  static get classSheet() {
    let sheet = sheets.get(this);
    if (!sheet) {
      sheet = new CSSStyleSheet();
      sheet.replaceSync(this.sheetText());
      sheets.set(this, sheet);
    }
    return sheet;
  }

  constructor() {
    super();
    this.attachShadow({ mode: 'open' });
    this.shadowRoot.adoptedStyleSheets = [this.constructor.classSheet];
    this._computedStyle = null;
    this._computedText = '';
  }

  /** Attribute value or null. */
  attr(name) {
    return this.getAttribute(name);
  }

  /** Writes the computed rules, touching the style element only when the text changed. */
  writeComputed(text) {
    if (text === this._computedText && this._computedStyle) return;
    if (!this._computedStyle) {
      this._computedStyle = document.createElement('style');
      this.shadowRoot.prepend(this._computedStyle);
    }
    this._computedText = text;
    this._computedStyle.textContent = text;
  }

  /** The link rules of `href`, `new-tab` and `rel` applied to an anchor. */
  applyLink(anchor) {
    const href = this.getAttribute('href');
    if (href !== null && isSafeUiUrl(href)) anchor.setAttribute('href', href);
    else anchor.removeAttribute('href');
    const { target, rel } = linkTargetRel((n) => this.getAttribute(n), (n) => this.hasAttribute(n));
    if (target) anchor.setAttribute('target', target);
    else anchor.removeAttribute('target');
    if (rel !== null) anchor.setAttribute('rel', rel);
    else anchor.removeAttribute('rel');
  }

  /** Is there an `href` the library will link to? */
  hasSafeHref() {
    const href = this.getAttribute('href');
    return href !== null && isSafeUiUrl(href);
  }

  /** Adds, updates or removes the anchor covering the whole element. */
  syncCoveringLink() {
    if (!this.hasSafeHref()) {
      this._link?.remove();
      this._link = null;
      return;
    }
    if (!this._link) {
      this._link = document.createElement('a');
      this._link.className = 'tsln-link';
      this.shadowRoot.append(this._link);
    }
    this.applyLink(this._link);
  }
}

export const LINK_ATTRIBUTES = ['href', 'new-tab', 'rel'];
