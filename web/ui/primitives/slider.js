// tsln-slider: a native range control reporting numbers.
import { InputElement, inputSheet, SIZE_ATTRIBUTES } from './inputBase.js';

export class TslnSlider extends InputElement {
  static get observedAttributes() {
    return ['key', 'value', 'min', 'max', 'step', 'disabled', ...SIZE_ATTRIBUTES];
  }

  static sheetText() {
    const thumb = 'width: 20px; height: 20px; border-radius: 50%; background: var(--foreground); border: 0; transition: transform 0.2s, background 0.2s; cursor: pointer;';
    return inputSheet(`input.control { -webkit-appearance: none; appearance: none; height: 8px; margin: 6px 0; background: var(--muted); border-radius: 9999px; cursor: pointer; outline: none; }
input.control::-webkit-slider-thumb { -webkit-appearance: none; appearance: none; ${thumb} }
input.control::-moz-range-thumb { ${thumb} }
input.control::-webkit-slider-thumb:hover { transform: scale(1.1); }
input.control::-moz-range-thumb:hover { transform: scale(1.1); }
input.control:focus-visible { outline: 2px solid var(--ring); outline-offset: 2px; }
input.control:disabled { opacity: 0.5; cursor: not-allowed; }`);
  }

  constructor() {
    super();
    this.control.type = 'range';
    this.control.addEventListener('input', () => this.emit('value-input', Number(this.control.value)));
    this.control.addEventListener('change', () => this.emit('value-change', Number(this.control.value)));
  }

  get value() {
    return Number(this.control.value);
  }

  set value(v) {
    this.control.value = String(v);
  }

  connectedCallback() {
    this.applyValue();
    this.applySizes();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (!this.isConnected || oldValue === newValue) return;
    if (name === 'key') {
      this.onNextFrame(() => this.applyValue());
    } else if (['value', 'min', 'max', 'step', 'disabled'].includes(name)) this.applyValue();
    else this.applySizes();
  }

  applyValue() {
    const min = this.getAttribute('min') ?? '0';
    this.control.min = min;
    this.control.max = this.getAttribute('max') ?? '100';
    this.control.step = this.getAttribute('step') ?? '1';
    this.control.value = this.getAttribute('value') ?? min ?? '0';
    this.applyDisabled();
  }
}
