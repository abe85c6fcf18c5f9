// tsln-popover-input: a text value shown in a box and edited in a small
// popover; Enter or "Submit" commits, Escape and dismissal do not. Enter
// while an input method is composing belongs to the composition.
import view from './popoverInput.view.yaml';
import { isOn } from '../propFlags.js';

export const schema = {
  componentName: 'tsln-popover-input',
  propsSchema: {
    type: 'object',
    properties: {
      value: { type: 'string' },
      placeholder: { type: 'string' },
      label: { type: 'string' },
      disabled: { type: 'boolean', default: false },
    },
  },
};

export { view };

/** Prop values as text: null, absent and true give empty text. */
export const asText = (v) => (v === undefined || v === null || v === true ? '' : String(v));

export const createInitialState = () => ({ isOpen: false, position: { x: 0, y: 0 }, value: '', tempValue: '' });

export function selectViewData({ state, props }) {
  const disabled = isOn(props.disabled);
  return {
    boxState: disabled ? 'off' : 'on',
    shown: state.value === '' ? '-' : state.value,
    valueState: state.value === '' ? 'empty' : 'set',
    isOpen: state.isOpen,
    x: String(state.position.x),
    y: String(state.position.y),
    label: asText(props.label),
    placeholder: asText(props.placeholder),
    disabled,
  };
}

export const setValue = ({ state }, { value, temp }) => {
  if (value !== undefined) state.value = value;
  if (temp !== undefined) state.tempValue = temp;
};
export const open = ({ state }, { x, y }) => {
  state.isOpen = true;
  state.position = { x, y };
};
export const close = ({ state }) => {
  state.isOpen = false;
  state.tempValue = '';
};

export const store = Object.freeze({ createInitialState, selectViewData, setValue, open, close });

function commit(deps, text) {
  deps.store.setValue({ value: text });
  deps.store.close({});
  deps.render();
  deps.dispatchEvent(new CustomEvent('value-change', { detail: { value: text }, bubbles: true }));
}

const FOCUS_DELAY_MS = 50;
/** The pending focus timer of each element, by its store. */
const focusTimers = new WeakMap();

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    const v = asText(deps.props.value);
    deps.store.setValue({ value: v, temp: v });
    return () => clearTimeout(focusTimers.get(deps.store));
  },

  handleBoxClick(deps, payload) {
    if (isOn(deps.props.disabled)) return;
    const v = asText(deps.props.value);
    deps.store.setValue({ value: v, temp: v });
    const r = payload._event.currentTarget.getBoundingClientRect();
    deps.store.open({ x: Math.round(r.left), y: Math.round(r.bottom) });
    deps.render();
    clearTimeout(focusTimers.get(deps.store));
    focusTimers.set(deps.store, setTimeout(() => {
      const input = deps.refs.input;
      if (!input || !deps.store.getState().isOpen) return;
      input.setAttribute('value', deps.store.getState().tempValue);
      input.value = deps.store.getState().tempValue;
      input.focus();
    }, FOCUS_DELAY_MS));
  },

  handleTyping(deps, payload) {
    deps.store.setValue({ temp: asText(payload._event.detail?.value) });
  },

  handleInputKey(deps, payload) {
    const e = payload._event;
    if (e.key === 'Enter') {
      if (e.isComposing || e.keyCode === 229) return;
      e.preventDefault();
      e.stopPropagation();
      commit(deps, asText(deps.refs.input?.value));
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      deps.store.close({});
      deps.render();
    }
  },

  handleSubmit(deps) {
    if (isOn(deps.props.disabled)) return;
    commit(deps, asText(deps.refs.input?.value));
  },

  handlePopoverClose(deps) {
    deps.store.close({});
    deps.render();
  },

  handleOnUpdate(deps, { oldProps = {}, newProps = {} } = {}) {
    if (oldProps.value !== newProps.value) {
      const v = asText(newProps.value);
      deps.store.setValue({ value: v, temp: deps.store.getState().isOpen ? undefined : v });
    }
    deps.render();
  },
});
