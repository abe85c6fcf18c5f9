// What the value-entry elements share: the element takes no box and the one
// native control in its shadow root is sized (computed per breakpoint) and
// styled; `disabled`, `cur`, the text-like look, and the value events, sent
// on the element, bubbling, not leaving the shadow root the element is in.
import { CURSOR_ATTR, typeStep } from '../vocabulary/codes.js';
import { generateSheet, declarationText } from '../vocabulary/sheet.js';
import { resolveDimension, boxDeclarations } from '../vocabulary/dimensions.js';
import { PrimitiveElement, computedText, withBreakpoints, supports } from './base.js';
import { numberDeclarations } from './box.js';

export const SIZE_ATTRIBUTES = withBreakpoints(['w', 'h', 'wh', 'op', 'z']);

/** Rules of every input element's sheet. */
export function inputSheet(extra = '') {
  return [
    ':host { display: contents; }',
    '.control { box-sizing: border-box; }',
    '.control:disabled { cursor: not-allowed; }',
    generateSheet([
      { codes: CURSOR_ATTR, bp: true, hover: true, part: '.control' },
      { booleans: { hide: { display: 'none' }, show: { display: 'block' } }, bp: true, part: '.control' },
    ]),
    extra,
  ].join('\n');
}

/** The look of the text-like controls (inputs, number input, textarea). */
export const TEXT_LOOK = `
.control { background: var(--background); color: var(--foreground); border: 1px solid var(--ring); border-radius: var(--border-radius-lg); padding: 0 var(--spacing-md); outline: none; margin: 0; ${declarationText(typeStep('sm'))} }
.control:focus { border-color: var(--foreground); }
input.control { height: 32px; }
:host([s="sm"]) input.control { height: 24px; ${declarationText(typeStep('xs'))} }
`;

export class InputElement extends PrimitiveElement {
  /** Builds the control; subclasses return the native element to wrap. */
  createControl() {
    const input = document.createElement('input');
    return input;
  }

  constructor() {
    super();
    this.frame = 0;
    this.control = this.createControl();
    this.control.classList.add('control');
    this.control.setAttribute('part', 'control');
    this.shadowRoot.append(this.wrapControl(this.control));
  }

  /**
   * Runs `fn` on the next animation frame, replacing a pending one: a `key`
   * change re-reads the attributes once the parent's patch has set them all.
   */
  onNextFrame(fn) {
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      fn();
    });
  }

  disconnectedCallback() {
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = 0;
  }

  /** What goes into the shadow root (the checkbox wraps its control in a label). */
  wrapControl(control) {
    return control;
  }

  /** Sends `value-input` or `value-change` from the element. */
  emit(type, value) {
    this.dispatchEvent(new CustomEvent(type, { detail: { value }, bubbles: true, composed: false }));
  }

  get value() {
    return this.control.value;
  }

  set value(v) {
    this.control.value = v;
  }

  focus(options) {
    this.control.focus(options);
  }

  applySizes() {
    this.writeComputed(computedText('.control', (bp) => {
      const get = (n) => this.getAttribute(bp ? `${bp}-${n}` : n);
      const wh = get('wh');
      const o = { supports };
      const out = {};
      const decls = {
        ...boxDeclarations(resolveDimension(wh ?? get('w'), 'width', o), 'width'),
        ...boxDeclarations(resolveDimension(wh ?? get('h'), 'height', o), 'height'),
      };
      for (const [p, v] of Object.entries(decls)) if (!p.startsWith('flex')) out[p] = v;
      return { ...out, ...numberDeclarations((n) => this.getAttribute(n), bp) };
    }));
  }

  applyDisabled() {
    this.control.disabled = this.hasAttribute('disabled');
  }

  /** Copies an attribute to the control; absent or the text "null" removes it. */
  copyAttribute(name) {
    const v = this.getAttribute(name);
    if (v === null || v === 'null') this.control.removeAttribute(name);
    else this.control.setAttribute(name, v);
  }
}
