// Checks and normalises the options of the global UI's show operations. Pure:
// each function returns the stored form of the options or throws the message
// the caller's promise rejects with.
import { isPlainProtoObject as isPlainObject } from '../../../values/values.js';

export const DIALOG_SIZES = ['sm', 'md', 'lg', 'f'];
export const TOAST_SIZES = ['sm', 'md', 'lg'];
export const TOAST_POSITIONS = ['top', 'bottom'];
export const TOAST_LIFETIME = 3000;
export const TOAST_EXIT = 180;

export const DEFAULT_BUTTONS = Object.freeze([
  Object.freeze({ id: 'cancel', label: 'Cancel', variant: 'se', align: 'left', role: 'cancel' }),
  Object.freeze({ id: 'confirm', label: 'OK', variant: 'pr', role: 'confirm', validate: true }),
]);

/** An error with a stable code for option failures. */
export function optionError(message) {
  const e = new Error(message);
  e.code = 'GLOBAL_UI_OPTIONS';
  return e;
}

export { isPlainObject };

const given = (v) => v !== undefined && v !== null && v !== '';
const text = (v, fallback = '') => (given(v) ? String(v) : fallback);
const oneOf = (list, v, fallback) => (list.includes(v) ? v : fallback);
const optionsOf = (o) => (o !== null && typeof o === 'object' ? o : {});

export const dialogSize = (v) => oneOf(DIALOG_SIZES, v, 'md');

/** Alert or confirmation configuration. */
export function messageConfig(options, mode) {
  const o = optionsOf(options);
  if (!given(o.message)) throw optionError(`message is required for ${mode === 'confirm' ? 'showConfirm' : 'showAlert'}`);
  const config = {
    title: text(o.title),
    message: String(o.message),
    confirmText: text(o.confirmText, mode === 'confirm' ? 'Yes' : 'OK'),
    cancelText: mode === 'confirm' ? text(o.cancelText, 'Cancel') : '',
    mode,
  };
  if (o.status !== undefined) config.status = o.status;
  return config;
}

/** Form dialog options; the definition and value objects are the caller's own. */
export function formDialogOptions(options) {
  const o = optionsOf(options);
  if (!isPlainObject(o.form)) throw optionError('form object is required for showFormDialog');
  return {
    form: o.form,
    defaultValues: isPlainObject(o.defaultValues) ? o.defaultValues : {},
    context: isPlainObject(o.context) ? o.context : {},
    disabled: o.disabled === true,
    size: dialogSize(o.size ?? 'md'),
    onFieldEvent: typeof o.onFieldEvent === 'function' ? o.onFieldEvent : null,
    mount: typeof o.mount === 'function' ? o.mount : null,
  };
}

/** One component dialog button, with its defaults. */
function button(b) {
  if (!isPlainObject(b)) throw optionError('component dialog buttons must be objects');
  if (typeof b.id !== 'string' || b.id === '') throw optionError('component dialog button id is required');
  if (typeof b.label !== 'string' || b.label === '') throw optionError('component dialog button label is required');
  if (b.role !== 'confirm' && b.role !== 'cancel') throw optionError("component dialog button role must be 'confirm' or 'cancel'");
  const out = {
    id: b.id,
    label: b.label,
    role: b.role,
    variant: text(b.variant, b.role === 'confirm' ? 'pr' : 'se'),
    align: given(b.align) ? String(b.align) : b.role === 'cancel' ? 'left' : 'right',
    validate: b.role === 'confirm' && b.validate === true,
    disabled: b.disabled === true,
  };
  if (given(b.pre)) out.pre = String(b.pre);
  if (given(b.suf)) out.suf = String(b.suf);
  return out;
}

export const normaliseButtons = (actions) => {
  const list = isPlainObject(actions) && Array.isArray(actions.buttons) && actions.buttons.length ? actions.buttons : DEFAULT_BUTTONS;
  return list.map(button);
};

/** Own enumerable entries of a props object, "__proto__" left out. */
export function propEntries(props) {
  if (!isPlainObject(props)) return [];
  return Object.keys(props).filter((k) => k !== '__proto__').map((k) => [k, props[k]]);
}

/** Component dialog options (before the dialog key is given). */
export function componentDialogOptions(options) {
  const o = optionsOf(options);
  if (typeof o.component !== 'string' || !o.component.includes('-')) throw optionError('component tag name is required for showComponentDialog');
  return {
    component: o.component,
    title: text(o.title),
    description: text(o.description),
    size: dialogSize(o.size ?? 'md'),
    props: isPlainObject(o.props) ? o.props : {},
    buttons: normaliseButtons(o.actions),
  };
}

export function dropdownOptions(options) {
  const o = optionsOf(options);
  if (!Array.isArray(o.items)) throw optionError('items array is required for showDropdown');
  const num = (v) => (Number.isFinite(Number(v)) && given(v) ? Number(v) : 0);
  return { items: o.items, x: num(o.x), y: num(o.y), place: text(o.place, 'bs') };
}

/** A new toast record, or throws for a missing message. */
export function toastRecord(options, id) {
  const o = optionsOf(options);
  if (typeof o.message !== 'string' && typeof o.message !== 'number') throw optionError('message is required for showToast');
  const message = String(o.message);
  if (message === '') throw optionError('message is required for showToast');
  return {
    id,
    message,
    size: oneOf(TOAST_SIZES, o.size ?? o.s, 'sm'),
    position: oneOf(TOAST_POSITIONS, o.position, 'top'),
    phase: 'active',
  };
}

/** Is a validate() answer of the required shape? */
export const isValidation = (v) => v !== null && typeof v === 'object' && typeof v.valid === 'boolean';
