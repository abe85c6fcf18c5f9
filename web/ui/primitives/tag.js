// tsln-tag: a chip with optional icons and a remove button that reports
// `remove-click` with the tag's value.
import { MARGIN, CURSOR_ATTR, typeStep } from '../vocabulary/codes.js';
import { generateSheet, declarationText } from '../vocabulary/sheet.js';
import { resolveDimension, ownWidthDeclarations } from '../vocabulary/dimensions.js';
import { PrimitiveElement, supports } from './base.js';

const SIZES = {
  sm: { height: 20, pad: 8, gap: 6, type: 'xs', icon: 10, remove: 14 },
  md: { height: 24, pad: 10, gap: 6, type: 'xs', icon: 12, remove: 16 },
  lg: { height: 28, pad: 12, gap: 8, type: 'sm', icon: 14, remove: 18 },
};
const sizeDecls = (s) => ({ height: `${s.height}px`, padding: `0 ${s.pad}px`, gap: `${s.gap}px`, ...typeStep(s.type) });
const VARIANTS = {
  pr: ['--primary', '--primary-foreground'],
  se: ['--secondary', '--secondary-foreground'],
  ac: ['--accent', '--accent-foreground'],
  de: ['--destructive', '--destructive-foreground'],
};

export class TslnTag extends PrimitiveElement {
  static get observedAttributes() {
    return ['key', 'v', 's', 'pre', 'suf', 'removable', 'value', 'w'];
  }

  static sheetText() {
    const hostSizes = Object.entries(SIZES).map(([k, s]) => `:host([s="${k}"]) { --tsln-tag-icon-size: ${s.icon}px; --tsln-tag-remove-size: ${s.remove}px; }`);
    return [
      ':host { display: inline-flex; max-width: 100%; min-width: 0; vertical-align: middle; box-sizing: border-box; }',
      `.surface { display: inline-flex; flex-direction: row; align-items: center; width: 100%; max-width: 100%; min-width: 0; box-sizing: border-box; border: 1px solid var(--border); border-radius: var(--tag-border-radius); background: var(--muted); color: var(--muted-foreground); ${declarationText(sizeDecls(SIZES.md))} }`,
      ...Object.entries(VARIANTS).map(([k, [bg, fg]]) => `:host([v="${k}"]) .surface { background: var(${bg}); color: var(${fg}); border-color: transparent; }`),
      '.label { flex: 1 1 auto; min-width: 0; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }',
      'tsln-svg { color: inherit; width: var(--tsln-tag-icon-size, 12px); height: var(--tsln-tag-icon-size, 12px); }',
      `.remove { position: relative; flex: none; width: var(--tsln-tag-remove-size, 16px); height: var(--tsln-tag-remove-size, 16px); padding: 0; margin: 0; border: 0; border-radius: 50%; background: transparent; color: inherit; opacity: 0.76; cursor: pointer; }
.remove::before, .remove::after { content: ""; position: absolute; left: 50%; top: 50%; width: calc(var(--tsln-tag-icon-size, 12px) - 1px); height: 1.5px; background: currentColor; }
.remove::before { transform: translate(-50%, -50%) rotate(45deg); }
.remove::after { transform: translate(-50%, -50%) rotate(-45deg); }
.remove:hover { opacity: 1; background: color-mix(in srgb, currentColor 12%, transparent); }
.remove:focus { outline: none; }
.remove:focus-visible { outline: 2px solid color-mix(in srgb, currentColor 30%, transparent); outline-offset: 1px; }`,
      ...hostSizes,
      generateSheet([
        { codes: { s: Object.fromEntries(Object.entries(SIZES).map(([k, s]) => [k, sizeDecls(s)])) }, part: '.surface' },
        { codes: { ...MARGIN, ...CURSOR_ATTR }, bp: true, hover: true },
      ]),
    ].join('\n');
  }

  constructor() {
    super();
    this.surface = document.createElement('span');
    this.surface.className = 'surface';
    this.surface.setAttribute('part', 'surface');
    this.label = document.createElement('span');
    this.label.className = 'label';
    this.label.setAttribute('part', 'label');
    this.label.append(document.createElement('slot'));
    this.surface.append(this.label);
    this.shadowRoot.append(this.surface);
    this.prefixIcon = null;
    this.suffixIcon = null;
    this.removeButton = null;
  }

  connectedCallback() {
    this.sync();
    this.applyWidth();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (oldValue === newValue || !this.isConnected) return;
    if (name === 'w') this.applyWidth();
    else this.sync();
  }

  applyWidth() {
    const decls = ownWidthDeclarations(resolveDimension(this.getAttribute('w'), 'width', { supports, grow: true }));
    for (const [p, v] of Object.entries(decls)) this.style.setProperty(p, v);
  }

  /** Creates, updates or removes one icon; returns what is there now. */
  syncIcon(current, name, part, place) {
    if (!name) {
      current?.remove();
      return null;
    }
    const icon = current ?? document.createElement('tsln-svg');
    icon.setAttribute('svg', name);
    icon.setAttribute('part', part);
    icon.setAttribute('aria-hidden', 'true');
    place(icon);
    return icon;
  }

  sync() {
    this.prefixIcon = this.syncIcon(this.prefixIcon, this.getAttribute('pre'), 'prefix-icon', (i) => this.surface.insertBefore(i, this.label));
    if (this.hasAttribute('removable')) {
      if (!this.removeButton) {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'remove';
        b.setAttribute('part', 'remove-button');
        b.setAttribute('aria-label', 'Remove tag');
        b.addEventListener('click', (e) => {
          e.preventDefault();
          e.stopPropagation();
          this.dispatchEvent(new CustomEvent('remove-click', { detail: { value: this.getAttribute('value') }, bubbles: true, composed: true }));
        });
        this.removeButton = b;
      }
      this.surface.append(this.removeButton);
    } else {
      this.removeButton?.remove();
      this.removeButton = null;
    }
    this.suffixIcon = this.syncIcon(this.suffixIcon, this.getAttribute('suf'), 'suffix-icon', (i) => this.surface.insertBefore(i, this.removeButton));
  }
}
