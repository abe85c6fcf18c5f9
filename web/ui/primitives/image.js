// tsln-image: one image (inside an anchor while linked); the element itself
// takes no box, so sizes and looks go to the image or its anchor.
import { generateSheet } from '../vocabulary/sheet.js';
import { BORDER, BACKGROUND_ATTR, SHADOW_ATTR, MARGIN, CURSOR_ATTR, POSITION } from '../vocabulary/codes.js';
import { resolveDimension, boxDeclarations, aspectRatio } from '../vocabulary/dimensions.js';
import { isSafeUiUrl } from '../vocabulary/url.js';
import { PrimitiveElement, ANCHOR_RESET, computedText, withBreakpoints, supports, LINK_ATTRIBUTES } from './base.js';
import { numberDeclarations } from './box.js';

const OBSERVED = ['key', 'src', 'alt', ...LINK_ATTRIBUTES, ...withBreakpoints(['w', 'h', 'wh', 'ar', 'z', 'op'])];

export class TslnImage extends PrimitiveElement {
  static get observedAttributes() {
    return OBSERVED;
  }

  static sheetText() {
    return [
      ':host { display: contents; }',
      '.box { display: block; border: 0 solid var(--border); box-sizing: border-box; overflow: hidden; }',
      'a.box { display: block; }',
      'a.box img { display: block; width: 100%; height: 100%; border: 0; box-sizing: border-box; }',
      ANCHOR_RESET,
      generateSheet([
        { codes: { pos: POSITION.pos, ...BORDER, ...BACKGROUND_ATTR, ...SHADOW_ATTR, ...MARGIN, ...CURSOR_ATTR }, bp: true, hover: true, part: '.box' },
        { booleans: { hide: { display: 'none' }, show: { display: 'block' } }, bp: true, part: '.box' },
        { codes: { of: { con: { 'object-fit': 'contain' }, cov: { 'object-fit': 'cover' }, none: { 'object-fit': 'none' } } }, part: 'img' },
      ]),
    ].join('\n');
  }

  constructor() {
    super();
    this.img = document.createElement('img');
    this.anchor = null;
  }

  connectedCallback() {
    this.applySource();
    this.applyWrapping();
    this.update();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (oldValue === newValue || !this.isConnected) return;
    if (name === 'src' || name === 'alt') this.applySource();
    else if (LINK_ATTRIBUTES.includes(name)) this.applyWrapping();
    else this.update();
  }

  applySource() {
    const src = this.getAttribute('src');
    if (src !== null && isSafeUiUrl(src)) this.img.setAttribute('src', src);
    else this.img.removeAttribute('src');
    const alt = this.getAttribute('alt');
    if (alt !== null) this.img.setAttribute('alt', alt);
    else this.img.removeAttribute('alt');
  }

  applyWrapping() {
    if (this.hasSafeHref()) {
      if (!this.anchor) this.anchor = document.createElement('a');
      this.applyLink(this.anchor);
      this.img.classList.remove('box');
      this.anchor.className = 'box';
      this.anchor.append(this.img);
      if (this.anchor.parentNode !== this.shadowRoot) this.shadowRoot.append(this.anchor);
    } else {
      this.anchor?.remove();
      this.img.className = 'box';
      if (this.img.parentNode !== this.shadowRoot) this.shadowRoot.append(this.img);
    }
  }

  declarationsAt(bp) {
    const get = (n) => this.getAttribute(bp ? `${bp}-${n}` : n);
    const wh = get('wh');
    const w = wh ?? get('w');
    const h = wh ?? get('h');
    const o = { supports, grow: false };
    const width = resolveDimension(w, 'width', o);
    const height = resolveDimension(h, 'height', o);
    const out = {};
    // Sizes are the image's own: no flex properties, which would pull it around inside a row.
    for (const [p, v] of Object.entries({ ...boxDeclarations(width, 'width'), ...boxDeclarations(height, 'height') })) {
      if (!p.startsWith('flex')) out[p] = v;
    }
    if (width && !height) Object.assign(out, { height: 'auto', 'min-height': 'unset', 'max-height': 'unset' });
    const ar = aspectRatio(get('ar'), supports);
    if (ar) out['aspect-ratio'] = ar;
    return { ...out, ...numberDeclarations((n) => this.getAttribute(n), bp) };
  }

  update() {
    this.writeComputed(computedText('.box', (bp) => this.declarationsAt(bp)));
  }
}
