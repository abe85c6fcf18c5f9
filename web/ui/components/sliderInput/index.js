// tsln-slider-input: one number set by a slider and a number box that always
// agree; the element reports the number with the event name it received.
import view from './sliderInput.view.yaml';
import { isOn } from '../propFlags.js';

export const schema = {
  componentName: 'tsln-slider-input',
  propsSchema: {
    type: 'object',
    properties: {
      key: { type: 'string' },
      value: { type: 'string', default: '0' },
      w: { type: 'string', default: '' },
      min: { type: 'string', default: '0' },
      max: { type: 'string', default: '100' },
      step: { type: 'string', default: '1' },
      disabled: { type: 'boolean', default: false },
    },
  },
};

export { view };

/** A prop or event value as the number shown: empty and unusable give 0. */
export const asNumber = (v) => (v === undefined || v === null || v === '' || !Number.isFinite(Number(v)) ? 0 : Number(v));
const text = (v, fallback) => (v === undefined || v === null || v === '' || v === true ? fallback : String(v));

export const createInitialState = () => ({ value: 0 });

export function selectViewData({ state, props }) {
  return {
    key: text(props.key, ''),
    value: String(state.value),
    w: text(props.w, ''),
    min: text(props.min, '0'),
    max: text(props.max, '100'),
    step: text(props.step, '1'),
    disabled: isOn(props.disabled),
  };
}

export const setValue = ({ state }, { value }) => { state.value = value; };

export const store = Object.freeze({ createInitialState, selectViewData, setValue });

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    deps.store.setValue({ value: asNumber(deps.props.value) });
  },

  handleValue(deps, payload) {
    const e = payload._event;
    const value = asNumber(e.detail?.value);
    deps.store.setValue({ value });
    const host = e.currentTarget?.getRootNode?.()?.host;
    host?.setAttribute('value', String(value));
    deps.render();
    deps.dispatchEvent(new CustomEvent(e.type, { detail: { value }, bubbles: true }));
  },

  handleOnUpdate(deps, { oldProps = {}, newProps = {} } = {}) {
    if (oldProps.key !== newProps.key || oldProps.value !== newProps.value) {
      deps.store.setValue({ value: asNumber(newProps.value) });
    }
    deps.render();
  },
});
