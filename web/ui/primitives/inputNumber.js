// tsln-input-number: a number control reporting numbers (null when empty),
// clamped to `min` and `max` except while more digits could still bring the
// typed number into range.
import { InputElement, inputSheet, TEXT_LOOK, SIZE_ATTRIBUTES } from './inputBase.js';
import { bound, textForValue, numberEvent } from './numberText.js';

export class TslnInputNumber extends InputElement {
  static get observedAttributes() {
    return ['key', 'value', 'min', 'max', 'step', 'placeholder', 'disabled', ...SIZE_ATTRIBUTES];
  }

  static sheetText() {
    return inputSheet(TEXT_LOOK);
  }

  constructor() {
    super();
    this.control.type = 'number';
    this.control.addEventListener('input', () => this.report('value-input', false));
    this.control.addEventListener('change', () => this.report('value-change', true));
  }

  bounds() {
    return [bound(this.getAttribute('min')), bound(this.getAttribute('max'))];
  }

  report(type, committing) {
    const [min, max] = this.bounds();
    const r = numberEvent({ text: this.control.value, badInput: this.control.validity.badInput, min, max, committing });
    if (r.write !== undefined && r.write !== this.control.value) this.control.value = r.write;
    if (r.report) this.emit(type, r.value);
  }

  get value() {
    const t = this.control.value;
    return t.trim() === '' ? null : Number(t);
  }

  set value(v) {
    this.control.value = v === null || v === undefined ? '' : String(v);
  }

  connectedCallback() {
    for (const n of ['min', 'max', 'step', 'placeholder']) this.copyAttribute(n);
    this.applyDisabled();
    this.applyValue();
    this.applySizes();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (!this.isConnected || oldValue === newValue) return;
    if (name === 'min' || name === 'max') this.copyAttribute(name);
    if (name === 'step' || name === 'placeholder') this.copyAttribute(name);
    else if (name === 'disabled') this.applyDisabled();
    else if (name === 'key' || name === 'value' || name === 'min' || name === 'max') this.applyValue();
    else this.applySizes();
  }

  applyValue() {
    const [min, max] = this.bounds();
    this.control.value = textForValue(this.getAttribute('value'), min, max);
  }
}
