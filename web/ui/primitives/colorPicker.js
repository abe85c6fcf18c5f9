// tsln-color-picker: a native colour control; a value that is not "#" and six
// hexadecimal digits shows as black.
import { InputElement, inputSheet, SIZE_ATTRIBUTES } from './inputBase.js';

const HEX = /^#[0-9a-fA-F]{6}$/;

export class TslnColorPicker extends InputElement {
  static get observedAttributes() {
    return ['key', 'value', 'disabled', ...SIZE_ATTRIBUTES];
  }

  static sheetText() {
    return inputSheet(`input.control { width: 32px; height: 32px; padding: 2px; cursor: pointer; border: 0; background: transparent; margin: 0; }
input.control:disabled { opacity: 0.5; cursor: not-allowed; }`);
  }

  constructor() {
    super();
    this.control.type = 'color';
    this.control.addEventListener('input', () => this.emit('value-input', this.control.value));
    this.control.addEventListener('change', () => this.emit('value-change', this.control.value));
  }

  connectedCallback() {
    this.applyValue();
    this.applySizes();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (!this.isConnected || oldValue === newValue) return;
    if (name === 'value' || name === 'disabled' || name === 'key') this.applyValue();
    else this.applySizes();
  }

  applyValue() {
    const v = this.getAttribute('value');
    this.control.value = v !== null && HEX.test(v) ? v : '#000000';
    this.applyDisabled();
  }
}
