// tsln-input and its fixed-type variants (date, time, date and time): a
// native text-like input reporting its text.
import { InputElement, inputSheet, TEXT_LOOK, SIZE_ATTRIBUTES } from './inputBase.js';

const TYPES = new Set(['text', 'password', 'date', 'time', 'datetime-local']);
const COPIED = ['min', 'max', 'step', 'placeholder'];

export class TslnInput extends InputElement {
  static get observedAttributes() {
    return ['key', 'value', 'type', 'disabled', ...COPIED, ...SIZE_ATTRIBUTES];
  }

  static sheetText() {
    return inputSheet(`${TEXT_LOOK}
input.control::-webkit-calendar-picker-indicator { cursor: pointer; border-radius: var(--border-radius-sm); padding: 2px; opacity: 1; }
input.control::-webkit-datetime-edit { color: var(--foreground); text-align: left; padding: 0; }
input.control::-webkit-datetime-edit-fields-wrapper { padding: 0; }
input.control[type="date"], input.control[type="time"], input.control[type="datetime-local"] { min-width: 0; text-align: left; }`);
  }

  /** The fixed type of a variant, or null. */
  static get fixedType() {
    return null;
  }

  constructor() {
    super();
    this.control.addEventListener('input', () => this.emit('value-input', this.control.value));
    this.control.addEventListener('change', () => this.emit('value-change', this.control.value));
  }

  connectedCallback() {
    this.fixType();
    this.applyType();
    for (const n of COPIED) this.copyAttribute(n);
    this.applyDisabled();
    this.applyValue();
    this.applySizes();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (!this.isConnected || oldValue === newValue) return;
    if (name === 'key' || name === 'value') this.applyValue();
    else if (name === 'type') {
      if (this.fixType()) return;
      this.applyType();
    } else if (COPIED.includes(name)) this.copyAttribute(name);
    else if (name === 'disabled') this.applyDisabled();
    else this.applySizes();
  }

  /** Puts a variant's type back; true when it had to. */
  fixType() {
    const fixed = this.constructor.fixedType;
    if (fixed && this.getAttribute('type') !== fixed) {
      this.setAttribute('type', fixed);
      return true;
    }
    return false;
  }

  applyType() {
    const t = this.getAttribute('type');
    this.control.type = t !== null && TYPES.has(t) ? t : 'text';
  }

  applyValue() {
    this.control.value = this.getAttribute('value') ?? '';
  }
}

export class TslnInputDate extends TslnInput {
  static get fixedType() {
    return 'date';
  }
}

export class TslnInputTime extends TslnInput {
  static get fixedType() {
    return 'time';
  }
}

export class TslnInputDatetime extends TslnInput {
  static get fixedType() {
    return 'datetime-local';
  }
}
