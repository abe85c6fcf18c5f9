// tsln-text: a block of text in a type-scale step, coloured and aligned by codes.
import { TYPE_STEPS, typeStep, MARGIN, CURSOR_ATTR, TEXT_COLOUR_ATTR } from '../vocabulary/codes.js';
import { generateSheet } from '../vocabulary/sheet.js';
import { resolveDimension, ownWidthDeclarations } from '../vocabulary/dimensions.js';
import { PrimitiveElement, ANCHOR_RESET, COVERING_LINK, supports, LINK_ATTRIBUTES } from './base.js';

const ALIGN = { s: { 'text-align': 'start' }, c: { 'text-align': 'center' }, e: { 'text-align': 'end' }, j: { 'text-align': 'justify' } };

export class TslnText extends PrimitiveElement {
  static get observedAttributes() {
    return ['key', 'w', 'ellipsis', 'break-long-tokens', ...LINK_ATTRIBUTES];
  }

  static sheetText() {
    const steps = Object.fromEntries(TYPE_STEPS.map((s) => [s, typeStep(s)]));
    return [
      `:host { display: block; ${Object.entries(typeStep('md')).map(([p, v]) => `${p}: ${v};`).join(' ')} }`,
      ':host([href]) { position: relative; cursor: pointer; }',
      ':host([ellipsis]) { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }',
      ':host([break-long-tokens]:not([ellipsis])) { overflow-wrap: anywhere; word-break: break-word; }',
      '::slotted(a) { text-decoration: var(--anchor-text-decoration); color: var(--anchor-color); }',
      '::slotted(a:hover) { text-decoration: var(--anchor-text-decoration-hover, var(--anchor-text-decoration)); color: var(--anchor-color-hover, var(--anchor-color)); }',
      ANCHOR_RESET, COVERING_LINK,
      generateSheet([{ codes: { s: steps, ...TEXT_COLOUR_ATTR, ta: ALIGN, ...MARGIN, ...CURSOR_ATTR }, bp: true, hover: true }]),
    ].join('\n');
  }

  constructor() {
    super();
    this.shadowRoot.append(document.createElement('slot'));
  }

  connectedCallback() {
    this.applyWidth();
    this.syncCoveringLink();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (oldValue === newValue || !this.isConnected) return;
    if (LINK_ATTRIBUTES.includes(name)) this.syncCoveringLink();
    else this.applyWidth();
  }

  applyWidth() {
    const decls = ownWidthDeclarations(resolveDimension(this.getAttribute('w'), 'width', { supports, grow: true }));
    for (const [p, v] of Object.entries(decls)) this.style.setProperty(p, v);
  }
}
