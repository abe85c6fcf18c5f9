// tsln-textarea: a multi-line text control; the value and placeholder follow
// their attributes on the next animation frame.
import { InputElement, inputSheet, TEXT_LOOK, SIZE_ATTRIBUTES } from './inputBase.js';

export class TslnTextarea extends InputElement {
  static get observedAttributes() {
    return ['key', 'value', 'placeholder', 'cols', 'rows', 'disabled', ...SIZE_ATTRIBUTES];
  }

  static sheetText() {
    return inputSheet(`${TEXT_LOOK}
textarea.control { padding: var(--spacing-md); font-family: inherit; resize: vertical; }`);
  }

  createControl() {
    return document.createElement('textarea');
  }

  constructor() {
    super();
    this.frames = {};
    this.control.addEventListener('input', () => this.emit('value-input', this.control.value));
    this.control.addEventListener('change', () => this.emit('value-change', this.control.value));
  }

  select() {
    this.control.select();
  }

  /** Runs `fn` on the next animation frame, a newer request of the same kind replacing an older one. */
  nextFrame(kind, fn) {
    if (this.frames[kind]) cancelAnimationFrame(this.frames[kind]);
    this.frames[kind] = requestAnimationFrame(() => {
      this.frames[kind] = 0;
      fn();
    });
  }

  connectedCallback() {
    this.copyAttribute('cols');
    this.copyAttribute('rows');
    this.applyDisabled();
    this.control.value = this.getAttribute('value') ?? '';
    this.copyAttribute('placeholder');
    this.applySizes();
  }

  disconnectedCallback() {
    for (const id of Object.values(this.frames)) if (id) cancelAnimationFrame(id);
    this.frames = {};
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (!this.isConnected || oldValue === newValue) return;
    if (name === 'value' || name === 'key') this.nextFrame('value', () => { this.control.value = this.getAttribute('value') ?? ''; });
    else if (name === 'placeholder') this.nextFrame('placeholder', () => this.copyAttribute('placeholder'));
    else if (name === 'cols' || name === 'rows') this.copyAttribute(name);
    else if (name === 'disabled') this.applyDisabled();
    else this.applySizes();
  }
}
