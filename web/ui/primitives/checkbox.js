// tsln-checkbox: a checkbox inside a label; the `label` attribute is the
// fallback text of the label slot and is always text.
import { typeStep } from '../vocabulary/codes.js';
import { declarationText } from '../vocabulary/sheet.js';
import { InputElement, inputSheet, SIZE_ATTRIBUTES } from './inputBase.js';

export class TslnCheckbox extends InputElement {
  static get observedAttributes() {
    return ['key', 'checked', 'label', 'disabled', ...SIZE_ATTRIBUTES];
  }

  static sheetText() {
    return inputSheet(`label.wrap { display: inline-flex; align-items: flex-start; gap: var(--spacing-sm); cursor: pointer; }
input.control { position: absolute; opacity: 0; width: 1px; height: 1px; margin: 0; pointer-events: none; }
.box { position: relative; flex: none; width: 18px; height: 18px; box-sizing: border-box; border: 2px solid var(--muted-foreground); border-radius: var(--border-radius-sm); background: var(--muted); }
label.wrap:hover .box { border-color: var(--foreground); }
input.control:checked + .box { border-color: var(--foreground); }
input.control:checked + .box::after { content: ""; position: absolute; left: 4px; top: 1px; width: 6px; height: 10px; box-sizing: border-box; border: solid var(--foreground); border-width: 0 2px 2px 0; transform: rotate(45deg); }
input.control:focus-visible + .box { outline: 2px solid var(--ring); outline-offset: 2px; }
input.control:disabled + .box, input.control:disabled ~ .label { opacity: 0.5; }
label.wrap:has(input:disabled) { cursor: not-allowed; }
.label { display: none; user-select: none; ${declarationText(typeStep('sm'))} }
:host([has-label]) .label { display: inline; }`);
  }

  wrapControl(control) {
    control.type = 'checkbox';
    const wrap = document.createElement('label');
    wrap.className = 'wrap';
    const box = document.createElement('span');
    box.className = 'box';
    this.labelText = document.createElement('span');
    this.labelText.className = 'label';
    this.labelSlot = document.createElement('slot');
    // The `label` text stands beside the slot, not as its fallback: a
    // template that leaves a blank text child assigns it to the slot, which
    // would hide a fallback.
    this.labelFallback = document.createElement('span');
    this.labelText.append(this.labelSlot, this.labelFallback);
    wrap.append(control, box, this.labelText);
    return wrap;
  }

  constructor() {
    super();
    this.syncing = false;
    this.control.addEventListener('change', () => this.emit('value-change', this.control.checked));
    this.labelSlot.addEventListener('slotchange', () => this.syncLabel());
  }

  get checked() {
    return this.control.checked;
  }

  set checked(v) {
    this.control.checked = Boolean(v);
  }

  get value() {
    return this.control.checked;
  }

  set value(v) {
    this.control.checked = Boolean(v);
  }

  connectedCallback() {
    this.control.checked = this.hasAttribute('checked');
    this.applyDisabled();
    this.syncLabel();
    this.applySizes();
  }

  attributeChangedCallback(name, oldValue, newValue) {
    if (!this.isConnected || oldValue === newValue) return;
    if (name === 'checked') this.control.checked = newValue !== null;
    else if (name === 'key') {
      this.onNextFrame(() => { this.control.checked = this.hasAttribute('checked'); });
    } else if (name === 'label') this.syncLabel();
    else if (name === 'disabled') this.applyDisabled();
    else this.applySizes();
  }

  /** Fallback text from `label`, and `has-label` while a label shows. */
  syncLabel() {
    if (this.syncing) return;
    this.syncing = true;
    try {
      const label = this.getAttribute('label') ?? '';
      const slotted = this.labelSlot.assignedNodes().some((n) => n.nodeType === 1 || (n.nodeType === 3 && n.textContent.trim() !== ''));
      const fallback = slotted ? '' : label;
      if (this.labelFallback.textContent !== fallback) this.labelFallback.textContent = fallback;
      this.toggleAttribute('has-label', slotted || label.trim() !== '');
    } finally {
      this.syncing = false;
    }
  }
}
