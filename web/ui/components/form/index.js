// tsln-form: a declarative definition rendered into labelled controls. The
// definition is a template rendered against context and values (as data);
// values live in the store under their dotted names, pruned to the fields
// the rendering shows; edits and button presses leave as events.
//
// Controls are not bound to the values in the view: text controls keep what
// is typed, and the form writes their `value` only when it brings them in
// line (after mount, on prop updates, in setValues), as the owner expects.
import view from './form.view.yaml';
import { renderDefinition, flattenFields, dataFields, pruneValues, initialValues, NON_DATA_TYPES } from './definition.js';
import { readPath, writePath, copyValue } from './valuePaths.js';
import { validateField, validateForm } from './validation.js';
import { submitsOnEnter, enterButton } from './enterKey.js';
import { isOn } from '../propFlags.js';
import { isPlainObject as isRecord } from '../../../values/values.js';

export const schema = {
  componentName: 'tsln-form',
  propsSchema: {
    type: 'object',
    properties: {
      form: { type: 'object' },
      defaultValues: { type: 'object' },
      context: { type: 'object' },
      disabled: { type: 'boolean' },
    },
  },
  methods: {
    type: 'object',
    properties: {
      getValues: { description: 'the pruned values' },
      setValues: { description: 'writes values and refreshes their controls' },
      validate: { description: 'validates every field, returns valid and errors' },
      reset: { description: 'starts again from the default values' },
    },
  },
};

export { view };

const text = (v) => (v === undefined || v === null || v === true || v === false ? '' : String(v));
const EMPTY_TOOLTIP = { open: false, x: 0, y: 0, content: '' };

const CONTROLS = new Set(['input-text', 'input-date', 'input-time', 'input-datetime', 'input-number', 'input-textarea', 'select',
  'segmented-control', 'tag-select', 'color-picker', 'slider', 'slider-with-input', 'popover-input', 'checkbox', 'image',
  'read-only-text', 'slot']);
const TEXT_LIKE = new Set(['tsln-input', 'tsln-input-date', 'tsln-input-time', 'tsln-input-datetime', 'tsln-input-number', 'tsln-textarea']);
const VALUE_ATTRIBUTE = new Set([...TEXT_LIKE, 'tsln-color-picker', 'tsln-slider', 'tsln-slider-input', 'tsln-popover-input']);
const SELECTING = new Set(['tsln-select', 'tsln-segmented-control', 'tsln-tag-select']);

// ------------------------------------------------------------------ store

export const createInitialState = () => ({
  formValues: {}, errors: {}, reactiveMode: false, tooltipState: EMPTY_TOOLTIP, rendered: { fields: [] },
});

export const setFormValues = ({ state }, { values }) => { state.formValues = copyValue(values); };
export const setRendered = ({ state }, { rendered }) => { state.rendered = rendered; };
export const setErrors = ({ state }, { errors }) => { state.errors = { ...errors }; };
export const setReactiveMode = ({ state }, { on }) => { state.reactiveMode = on; };
export const setTooltip = ({ state }, { tooltip }) => { state.tooltipState = { ...tooltip }; };

const numberText = (v, fallback = '') => (v === undefined || v === null || v === '' || !Number.isFinite(Number(v)) ? fallback : String(Number(v)));
const sizeStyle = (f) => {
  const w = numberText(f.width);
  const h = numberText(f.height);
  return `${w ? `width: ${w}px;` : ''} ${h ? `height: ${h}px;` : ''}`.trim();
};

/** One field of the view. */
function fieldView(field, index, depth, { values, errors, disabled }) {
  const type = typeof field.type === 'string' ? field.type : '';
  const isData = !NON_DATA_TYPES.has(type) && typeof field.name === 'string';
  const value = isData ? readPath(values, field.name) : undefined;
  const tooltip = isRecord(field.tooltip) ? field.tooltip.content : field.tooltip;
  const slider = type === 'slider' || type === 'slider-with-input';
  const label = text(field.label);
  const hasTooltip = isData && text(tooltip) !== '';
  return {
    index: String(index),
    depth: String(depth),
    boxId: `field-${index}`,
    isSection: type === 'section',
    control: CONTROLS.has(type) ? type : '',
    name: text(field.name),
    label,
    description: text(field.description),
    required: isData && isOn(field.required),
    hasTooltip,
    hasLabelLine: label !== '' || (isData && isOn(field.required)) || hasTooltip,
    disabled: isOn(disabled) || (isData && isOn(field.disabled)),
    placeholder: text(field.placeholder),
    inputType: text(field.inputType) || 'text',
    min: slider ? numberText(field.min, '0') : text(field.min),
    max: slider ? numberText(field.max, '100') : text(field.max),
    step: slider ? numberText(field.step, '1') : text(field.step),
    rows: text(field.rows),
    options: Array.isArray(field.options) ? field.options : [],
    noClear: field.clearable === false,
    addOption: isRecord(field.addOption) ? field.addOption : typeof field.addOption === 'string' ? { label: field.addOption } : undefined,
    noAdd: isOn(field.noAdd),
    value,
    checkboxLabel: text(field.content ?? field.checkboxLabel),
    imageSrc: type === 'image' && typeof value === 'string' ? value : '',
    imageStyle: type === 'image' ? sizeStyle(field) : '',
    width: numberText(field.width),
    height: numberText(field.height),
    placeholderText: field.placeholderText === undefined ? 'No Image' : text(field.placeholderText),
    content: text(field.content),
    slot: text(field.slot),
    error: isData && Object.hasOwn(errors, field.name) ? text(errors[field.name]) : '',
  };
}

export function selectViewData({ state, props }) {
  const rendered = state.rendered;
  const ctx = { values: state.formValues, errors: state.errors, disabled: props.disabled };
  const fields = flattenFields(rendered).map(({ field, depth }, i) => fieldView(field, i, depth, ctx));
  const actions = isRecord(rendered.actions) ? rendered.actions : {};
  const layout = actions.layout === undefined || actions.layout === null || actions.layout === '' ? 'split' : String(actions.layout);
  const list = Array.isArray(actions.buttons) ? actions.buttons : [];
  const buttons = list.map((b, i) => (isRecord(b) ? {
    index: String(i), label: text(b.label), variant: text(b.variant) || 'se', pre: text(b.pre), suf: text(b.suf),
    disabled: isOn(props.disabled) || isOn(b.disabled), left: b.align === 'left',
  } : null)).filter(Boolean);
  return {
    title: text(rendered.title),
    description: text(rendered.description),
    hasHeading: text(rendered.title) !== '' || text(rendered.description) !== '',
    fields,
    layout,
    hasButtons: buttons.length > 0 && ['split', 'vertical', 'stretch'].includes(layout),
    buttons,
    leftButtons: buttons.filter((b) => b.left),
    rightButtons: buttons.filter((b) => !b.left),
    tooltip: { ...state.tooltipState, x: String(state.tooltipState.x), y: String(state.tooltipState.y), content: text(state.tooltipState.content) },
  };
}

export const store = Object.freeze({
  createInitialState, selectViewData, setFormValues, setRendered, setErrors, setReactiveMode, setTooltip,
});

// ----------------------------------------------------------- the model

/**
 * Renders the definition against these values; a rendering that throws is
 * logged and the last one is kept (with the values as they are).
 * @returns {{rendered: object, ok: boolean}}
 */
function renderAgainst(deps, values) {
  try {
    const rendered = renderDefinition(isRecord(deps.props.form) ? deps.props.form : {}, deps.props.context, values);
    return { rendered: isRecord(rendered) ? rendered : { fields: [] }, ok: true };
  } catch (e) {
    console.error('tsln-form: the definition could not be rendered:', e);
    return { rendered: deps.store.getState().rendered, ok: false };
  }
}

/** Stores values pruned against the rendering they give. */
function settle(deps, values) {
  const { rendered, ok } = renderAgainst(deps, values);
  const pruned = ok ? pruneValues(values, rendered) : values;
  deps.store.setRendered({ rendered });
  deps.store.setFormValues({ values: pruned });
  return pruned;
}

/** The values pruned against the definition as rendered now. */
function currentValues(deps) {
  const values = deps.store.getState().formValues;
  const { rendered, ok } = renderAgainst(deps, values);
  return copyValue(ok ? pruneValues(values, rendered) : values);
}

function initialise(deps) {
  let result;
  try {
    result = initialValues(isRecord(deps.props.form) ? deps.props.form : {}, deps.props.defaultValues, deps.props.context);
  } catch (e) {
    console.error('tsln-form: the definition could not be rendered:', e);
    result = { values: deps.store.getState().formValues, rendered: deps.store.getState().rendered };
  }
  deps.store.setErrors({ errors: {} });
  deps.store.setReactiveMode({ on: false });
  deps.store.setFormValues({ values: result.values });
  settle(deps, result.values);
}

const controlsOf = (deps) => {
  const root = deps.refs?.['.formRoot'] ?? null;
  const host = root?.getRootNode?.();
  return host && host.querySelectorAll ? [...host.querySelectorAll('[data-field-name]')] : [];
};

/** Writes one stored value into its control, as the control expects it. */
function refreshControl(el, value) {
  const tag = el.localName;
  if (SELECTING.has(tag)) {
    if (tag === 'tsln-tag-select') el.selectedValues = Array.isArray(value) ? copyValue(value) : [];
    else el.selectedValue = value === undefined ? null : copyValue(value);
    return;
  }
  if (tag === 'tsln-checkbox') {
    el.toggleAttribute('checked', value === true);
    el.checked = value === true;
    return;
  }
  if (!VALUE_ATTRIBUTE.has(tag)) return;
  const empty = value === undefined || value === null;
  const text = empty ? '' : String(value);
  // a text control that already shows the value is left alone: writing it
  // again would drop a selection in it and move the caret to the end
  if (TEXT_LIKE.has(tag) && 'value' in el && el.value === text && el.getAttribute('value') === text) return;
  el.removeAttribute('value');
  if (!empty) el.setAttribute('value', text);
  else if (TEXT_LIKE.has(tag)) el.setAttribute('value', '');
  if (TEXT_LIKE.has(tag) && 'value' in el) el.value = text;
}

/** Brings every control (or those of the given names) in line with the stored values. */
function syncControls(deps, names) {
  const values = deps.store.getState().formValues;
  for (const el of controlsOf(deps)) {
    const name = el.getAttribute('data-field-name');
    if (names && !names.some((n) => name === n || name.startsWith(`${n}.`))) continue;
    refreshControl(el, readPath(values, name));
  }
}

function applySelections(deps) {
  const values = deps.store.getState().formValues;
  for (const el of controlsOf(deps)) if (SELECTING.has(el.localName)) refreshControl(el, readPath(values, el.getAttribute('data-field-name')));
}

function emit(deps, type, detail) {
  deps.dispatchEvent(new CustomEvent(type, { detail, bubbles: true }));
}

function validateAll(deps) {
  const values = deps.store.getState().formValues;
  const { rendered } = renderAgainst(deps, values);
  const result = validateForm(rendered, values);
  deps.store.setErrors({ errors: result.errors });
  if (!result.valid) deps.store.setReactiveMode({ on: true });
  deps.render();
  return result;
}

function press(deps, button) {
  if (!isRecord(button)) return;
  const actionId = button.id;
  if (button.validate === true) {
    const { valid, errors } = validateAll(deps);
    emit(deps, 'form-action', { actionId, values: currentValues(deps), valid, errors: { ...errors } });
  } else emit(deps, 'form-action', { actionId, values: currentValues(deps) });
}

const buttonsOf = (deps) => {
  const actions = deps.store.getState().rendered.actions;
  return isRecord(actions) && Array.isArray(actions.buttons) ? actions.buttons : [];
};

function setValuesNow(deps, payload) {
  if (!isRecord(payload)) return;
  const given = isRecord(payload.values) ? payload.values : payload;
  let values = deps.store.getState().formValues;
  const names = Object.keys(given);
  for (const k of names) values = writePath(values, k, given[k]);
  settle(deps, values);
  deps.render();
  syncControls(deps, names);
  applySelections(deps);
  setTimeout(() => applySelections(deps), 0);
}

// --------------------------------------------------------------- handlers

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    initialise(deps);
  },

  handleAfterMount(deps) {
    deps.render();
    syncControls(deps);
  },

  handleOnUpdate(deps, { oldProps = {}, newProps = {} } = {}) {
    if (oldProps.key !== newProps.key) initialise(deps);
    else settle(deps, deps.store.getState().formValues);
    deps.render();
    syncControls(deps);
  },

  handleValueEvent(deps, payload) {
    const event = payload._event;
    const el = event.target;
    const name = el?.getAttribute?.('data-field-name');
    if (!name || !isRecord(event.detail) || !Object.hasOwn(event.detail, 'value')) return;
    event.stopPropagation();
    const value = event.detail.value;
    const pruned = settle(deps, writePath(deps.store.getState().formValues, name, value));
    if (el.localName === 'tsln-slider-input' || el.localName === 'tsln-popover-input') {
      if (value === undefined || value === null || value === '') el.removeAttribute('value');
      else el.setAttribute('value', String(value));
    }
    const state = deps.store.getState();
    if (state.reactiveMode) {
      const field = dataFields(state.rendered).find((f) => f.name === name);
      const errors = { ...state.errors };
      const message = field ? validateField(field, readPath(pruned, name)) : null;
      if (message) errors[name] = message;
      else delete errors[name];
      deps.store.setErrors({ errors });
    }
    deps.render();
    emit(deps, event.type === 'value-input' ? 'form-input' : 'form-change', { name, value, values: copyValue(pruned) });
  },

  // a select's or tag select's "add" entry leaves the form naming its field
  handleAddOptionClick(deps, payload) {
    const event = payload._event;
    const name = event.target?.getAttribute?.('data-field-name');
    if (!name) return;
    event.stopPropagation();
    deps.dispatchEvent(new CustomEvent('add-option-click', { detail: { ...(isRecord(event.detail) ? event.detail : {}), fieldName: name }, bubbles: true, composed: true }));
  },

  handleKeyDown(deps, payload) {
    const e = payload._event;
    const inTextarea = e.composedPath().some((n) => n.localName === 'textarea' || n.localName === 'tsln-textarea');
    if (!submitsOnEnter({ key: e.key, shiftKey: e.shiftKey, isComposing: e.isComposing, keyCode: e.keyCode, inTextarea })) return;
    e.preventDefault();
    const button = enterButton(buttonsOf(deps), isOn(deps.props.disabled));
    if (button) press(deps, button);
  },

  handleActionClick(deps, payload) {
    const el = payload._event.currentTarget;
    if (isOn(deps.props.disabled) || el?.hasAttribute('disabled')) return;
    const button = buttonsOf(deps)[Number(el?.dataset?.index)];
    if (!isRecord(button) || isOn(button.disabled)) return;
    press(deps, button);
  },

  handleInfoEnter(deps, payload) {
    const el = payload._event.currentTarget;
    const entry = flattenFields(deps.store.getState().rendered)[Number(el.dataset.index)];
    if (!entry) return;
    const tip = entry.field.tooltip;
    const r = el.getBoundingClientRect();
    deps.store.setTooltip({ tooltip: { open: true, x: Math.round(r.left + r.width / 2), y: Math.round(r.top - 8), content: text(isRecord(tip) ? tip.content : tip) } });
    deps.render();
  },

  handleInfoLeave(deps) {
    deps.store.setTooltip({ tooltip: EMPTY_TOOLTIP });
    deps.render();
  },

  handleImageEvent(deps, payload) {
    const e = payload._event;
    const name = e.currentTarget?.getAttribute('data-field-name');
    if (!name) return;
    emit(deps, 'form-field-event', { name, event: e.type, values: currentValues(deps) });
  },

  getValues: (deps) => currentValues(deps),
  setValues: (deps, payload) => setValuesNow(deps, payload),
  validate: (deps) => validateAll(deps),
  reset(deps) {
    deps.store.setErrors({ errors: {} });
    deps.store.setReactiveMode({ on: false });
    let values;
    try {
      values = initialValues(isRecord(deps.props.form) ? deps.props.form : {}, deps.props.defaultValues, deps.props.context).values;
    } catch (e) {
      console.error('tsln-form: the definition could not be rendered:', e);
      return;
    }
    // Values not in the initial set (a field's own default is in it) are dropped first.
    deps.store.setFormValues({ values: {} });
    setValuesNow(deps, { values });
  },
});

const call = (el, name, payload) => {
  const h = el.transformedHandlers;
  return h && typeof h[name] === 'function' ? h[name](payload) : undefined;
};

export const methods = Object.freeze({
  getValues() {
    return call(this, 'getValues', {}) ?? {};
  },
  setValues(payload) {
    call(this, 'setValues', payload);
  },
  validate() {
    return call(this, 'validate', {}) ?? { valid: true, errors: {} };
  },
  reset() {
    call(this, 'reset', {});
  },
});
