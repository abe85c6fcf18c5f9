// tsln-select: one value from a list shown in a modal popover. The button
// always shows the `selectedValue` prop (the owner decides what is chosen);
// the store keeps the list's own state. Enter or Space on the button opens
// the list; the popover returns focus to the button when it closes.
import view from './select.view.yaml';
import { deepEqual } from '../choice/deepEqual.js';
import { optionKind, optionList, findItemIndex, anyIcon, textOf, endText, singleChoicePropsSchema } from '../choice/options.js';
import { isOn } from '../propFlags.js';

export const schema = {
  componentName: 'tsln-select',
  propsSchema: singleChoicePropsSchema,
};

export { view };

export const createInitialState = () => ({
  isOpen: false, position: { x: 0, y: 0 }, selectedValue: null, hoveredOptionId: null, hoveredAddOption: false,
});

export function selectViewData({ state, props }) {
  const options = optionList(props.options);
  const disabled = isOn(props.disabled);
  const shown = props.selectedValue;
  const index = findItemIndex(options, shown);
  const chosen = index >= 0 ? options[index] : null;
  const iconColumn = anyIcon(options);
  const rows = options.map((o, i) => {
    const item = o !== null && typeof o === 'object' ? o : {};
    const kind = optionKind(item);
    const selected = kind === 'item' && index === i;
    return {
      index: String(i), isHeading: kind === 'section', isSeparator: kind === 'separator', label: textOf(item.label),
      icon: typeof item.icon === 'string' ? item.icon : '', iconColumn, end: endText(item), testId: textOf(item.testId),
      state: state.hoveredOptionId === i ? 'hovered' : selected ? 'chosen' : 'plain', selected: selected ? 'true' : 'false',
    };
  });
  const add = props.addOption !== null && typeof props.addOption === 'object' ? props.addOption : null;
  return {
    w: textOf(props.w),
    buttonState: disabled ? 'off' : 'on',
    tabIndex: disabled ? '-1' : '0',
    expanded: state.isOpen ? 'true' : 'false',
    chosenIcon: chosen && typeof chosen.icon === 'string' ? chosen.icon : '',
    chosenEnd: chosen ? endText(chosen) : '',
    label: chosen ? textOf(chosen.label) : textOf(props.placeholder) || 'Select an option',
    labelState: chosen ? 'chosen' : 'placeholder',
    showClear: !disabled && !isOn(props.noClear) && shown !== null && shown !== undefined,
    isOpen: state.isOpen,
    x: String(state.position.x),
    y: String(state.position.y),
    rows,
    hasAdd: Boolean(add) && !disabled,
    addLabel: `+ ${add && add.label !== undefined && add.label !== null ? String(add.label) : 'Add'}`,
    addState: state.hoveredAddOption ? 'hovered' : 'plain',
  };
}

export const open = ({ state }, { x, y, hovered }) => {
  state.isOpen = true;
  state.position = { x, y };
  state.hoveredOptionId = hovered;
};
export const close = ({ state }) => {
  state.isOpen = false;
  state.hoveredOptionId = null;
  state.hoveredAddOption = false;
};
export const setValue = ({ state }, { value }) => { state.selectedValue = value; };
export const setHover = ({ state }, { index }) => { state.hoveredOptionId = index; };
export const setAddHover = ({ state }, { on }) => { state.hoveredAddOption = on; };

export const store = Object.freeze({ createInitialState, selectViewData, open, close, setValue, setHover, setAddHover });

const emit = (deps, type, detail) => deps.dispatchEvent(new CustomEvent(type, { detail, bubbles: true }));
const callOnChange = (deps, ...args) => {
  if (typeof deps.props.onChange === 'function') deps.props.onChange(...args);
};

function openList(deps, button) {
  if (isOn(deps.props.disabled) || !button) return;
  const r = button.getBoundingClientRect();
  const state = deps.store.getState();
  const at = state.selectedValue === null || state.selectedValue === undefined ? deps.props.selectedValue : state.selectedValue;
  const i = findItemIndex(deps.props.options, at);
  deps.store.open({ x: Math.round(r.left - 24), y: Math.round(r.bottom + 12), hovered: i >= 0 ? i : null });
  deps.render();
}

const indexOf = (payload) => Number(payload._event.currentTarget?.dataset?.index);

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    const v = deps.props.selectedValue;
    const i = v === undefined || v === null ? -1 : findItemIndex(deps.props.options, v);
    if (i >= 0) deps.store.setValue({ value: optionList(deps.props.options)[i].value });
  },

  handleButtonClick(deps, payload) {
    openList(deps, payload._event.currentTarget);
  },

  handleButtonKeyDown(deps, payload) {
    const e = payload._event;
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    e.stopPropagation();
    openList(deps, e.currentTarget);
  },

  handleOptionClick(deps, payload) {
    if (isOn(deps.props.disabled)) return;
    const index = indexOf(payload);
    const item = optionList(deps.props.options)[index];
    if (!item || typeof item !== 'object' || optionKind(item) !== 'item') return;
    deps.store.setValue({ value: item.value });
    deps.store.close({});
    deps.render();
    callOnChange(deps, item.value);
    emit(deps, 'value-change', { value: item.value, label: item.label, index, item });
  },

  handleClearClick(deps) {
    if (isOn(deps.props.disabled)) return;
    deps.store.setValue({ value: null });
    deps.render();
    callOnChange(deps);
    emit(deps, 'value-change', { value: undefined, label: undefined, index: null, item: undefined });
  },

  handleAddClick(deps) {
    if (isOn(deps.props.disabled)) return;
    deps.store.close({});
    deps.render();
    emit(deps, 'add-option-click', {});
  },

  handleOptionEnter(deps, payload) {
    deps.store.setHover({ index: indexOf(payload) });
    deps.render();
  },

  handleOptionLeave(deps) {
    deps.store.setHover({ index: null });
    deps.render();
  },

  handleAddHover(deps, payload) {
    deps.store.setAddHover({ on: payload.on === true || payload.on === 'true' });
    deps.render();
  },

  handlePopoverClose(deps) {
    deps.store.close({});
    deps.render();
  },

  handleOnUpdate(deps, { oldProps = {}, newProps = {} } = {}) {
    const state = deps.store.getState();
    if (isOn(newProps.disabled) && state.isOpen) deps.store.close({});
    if (!deepEqual(oldProps.selectedValue, newProps.selectedValue)) {
      deps.store.setValue({ value: newProps.selectedValue ?? null });
      deps.store.close({});
    }
    deps.render();
    if (deps.store.getState().isOpen && oldProps.options !== newProps.options) deps.refs.popover?.refreshContent?.();
  },
});
