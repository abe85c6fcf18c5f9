// tsln-segmented-control: one value from a row of buttons. The pressed
// segment follows the `selectedValue` prop by deep equality; pressing the
// chosen segment again clears it unless `noClear`.
import view from './segmentedControl.view.yaml';
import { deepEqual } from '../choice/deepEqual.js';
import { optionKind, optionList, findItemIndex, textOf, singleChoicePropsSchema } from '../choice/options.js';
import { isOn } from '../propFlags.js';

export const schema = {
  componentName: 'tsln-segmented-control',
  propsSchema: singleChoicePropsSchema,
};

export { view };

export const createInitialState = () => ({ selectedValue: null, hasSelectedValue: false, hoveredOptionId: null, hoveredAddOption: false });

export function selectViewData({ state, props }) {
  const options = optionList(props.options);
  const disabled = isOn(props.disabled);
  const chosen = findItemIndex(options, props.selectedValue);
  const segments = [];
  options.forEach((o, i) => {
    if (o === null || typeof o !== 'object' || optionKind(o) !== 'item') return;
    const pressed = i === chosen;
    segments.push({
      index: String(i), label: textOf(o.label), testId: textOf(o.testId), pressed: pressed ? 'true' : 'false',
      state: pressed ? 'chosen' : !disabled && state.hoveredOptionId === i ? 'hovered' : 'plain',
    });
  });
  const add = props.addOption !== null && typeof props.addOption === 'object' ? props.addOption : null;
  return {
    w: textOf(props.w),
    rowState: disabled ? 'off' : 'on',
    groupLabel: textOf(props.placeholder) || 'Segmented control',
    tabIndex: disabled ? '-1' : '0',
    segments,
    hasAdd: Boolean(add) && !disabled,
    addLabel: `+ ${add && add.label !== undefined && add.label !== null ? String(add.label) : 'Add'}`,
    addState: state.hoveredAddOption && !disabled ? 'hovered' : 'plain',
  };
}

export const setValue = ({ state }, { value, has }) => {
  state.selectedValue = value;
  state.hasSelectedValue = has;
};
export const setHover = ({ state }, { index }) => { state.hoveredOptionId = index; };
export const setAddHover = ({ state }, { on }) => { state.hoveredAddOption = on; };

export const store = Object.freeze({ createInitialState, selectViewData, setValue, setHover, setAddHover });

const emit = (deps, type, detail) => deps.dispatchEvent(new CustomEvent(type, { detail, bubbles: true }));
const isActivation = (e) => e.key === 'Enter' || e.key === ' ';

function press(deps, index) {
  if (isOn(deps.props.disabled)) return;
  const option = optionList(deps.props.options)[index];
  if (!option || typeof option !== 'object' || optionKind(option) !== 'item') return;
  const state = deps.store.getState();
  const onChange = typeof deps.props.onChange === 'function' ? deps.props.onChange : null;
  if (state.hasSelectedValue && deepEqual(option.value, state.selectedValue) && !isOn(deps.props.noClear)) {
    deps.store.setValue({ value: null, has: false });
    deps.render();
    onChange?.();
    emit(deps, 'value-change', { value: undefined, label: undefined, index: null, item: undefined });
    return;
  }
  deps.store.setValue({ value: option.value, has: true });
  deps.render();
  onChange?.(option.value);
  emit(deps, 'value-change', { value: option.value, label: option.label, index, item: option });
}

function add(deps) {
  if (isOn(deps.props.disabled)) return;
  emit(deps, 'add-option-click', {});
}

const indexOf = (payload) => Number(payload._event.currentTarget?.dataset?.index);

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    const i = findItemIndex(deps.props.options, deps.props.selectedValue);
    if (i >= 0) deps.store.setValue({ value: optionList(deps.props.options)[i].value, has: true });
  },

  handleSegment(deps, payload) {
    press(deps, indexOf(payload));
  },

  handleSegmentKey(deps, payload) {
    const e = payload._event;
    if (!isActivation(e)) return;
    e.preventDefault();
    e.stopPropagation();
    press(deps, indexOf(payload));
  },

  handleAdd(deps) {
    add(deps);
  },

  handleAddKey(deps, payload) {
    const e = payload._event;
    if (!isActivation(e)) return;
    e.preventDefault();
    e.stopPropagation();
    add(deps);
  },

  handleEnter(deps, payload) {
    deps.store.setHover({ index: indexOf(payload) });
    deps.render();
  },

  handleLeave(deps) {
    deps.store.setHover({ index: null });
    deps.render();
  },

  handleAddHover(deps, payload) {
    deps.store.setAddHover({ on: payload.on === true || payload.on === 'true' });
    deps.render();
  },

  handleOnUpdate(deps, { oldProps = {}, newProps = {} } = {}) {
    if (!deepEqual(oldProps.selectedValue, newProps.selectedValue)) {
      const v = newProps.selectedValue;
      deps.store.setValue({ value: v ?? null, has: v !== undefined && v !== null });
    }
    deps.render();
  },
});
