// tsln-tag-select: several values shown as tags and edited as a draft in a
// popover; Save commits the draft at once, dismissing drops it. The draft
// and committed values may also be driven by the owner (props and methods).
import view from './tagSelect.view.yaml';
import { deepEqual } from '../choice/deepEqual.js';
import { optionKind, optionList, textOf, endText } from '../choice/options.js';
import { isOn } from '../propFlags.js';

export const schema = {
  componentName: 'tsln-tag-select',
  propsSchema: {
    type: 'object',
    properties: {
      options: { type: 'array' },
      selectedValues: { type: 'array' },
      draftSelectedValues: { type: 'array' },
      open: { type: 'boolean' },
      placeholder: { type: 'string' },
      addOption: { type: 'object' },
      noAdd: { type: 'boolean' },
      disabled: { type: 'boolean' },
      onChange: {},
      w: { type: 'string' },
    },
  },
  methods: {
    type: 'object',
    properties: {
      refreshPopover: { description: 'sets the draft and re-places or opens the popover' },
      setDraftSelectedValues: { description: 'sets the draft while open, or opens with it' },
      appendDraftSelectedValue: { description: 'adds one value to the draft' },
    },
  },
};

export { view };

const list = (v) => (Array.isArray(v) ? v : []);
const has = (values, v) => values.some((x) => deepEqual(x, v));
const CHIP = '--tag-border-radius: var(--border-radius-md); --muted-foreground: var(--foreground);';
const FAINT = `${CHIP} --muted: color-mix(in srgb, var(--tsln-muted-base) 82%, var(--background));`;

export const createInitialState = () => ({
  isOpen: false, position: { x: 0, y: 0, w: 240 }, selectedValues: [], draftSelectedValues: [], hasSelectedValues: false,
});

/** Committed values: the store's once it holds any, else the prop. */
export const committedOf = (state, props) => (state.hasSelectedValues ? state.selectedValues : list(props.selectedValues));

/** Draft values: the prop when an array, else the store's while open, else the committed ones. */
export function draftOf(state, props) {
  if (Array.isArray(props.draftSelectedValues)) return props.draftSelectedValues;
  return state.isOpen ? state.draftSelectedValues : committedOf(state, props);
}

export function selectViewData({ state, props }) {
  const options = optionList(props.options);
  const disabled = isOn(props.disabled);
  const committed = committedOf(state, props);
  const draft = draftOf(state, props);
  const itemOf = (v) => options.find((o) => o !== null && typeof o === 'object' && optionKind(o) === 'item' && deepEqual(o.value, v));
  const tags = committed.map((v, i) => {
    const item = itemOf(v);
    return { label: item ? textOf(item.label) : textOf(typeof v === 'object' ? JSON.stringify(v) : v), icon: item && typeof item.icon === 'string' ? item.icon : '', testId: `tag-select-tag-${i}` };
  });
  const buildChips = state.isOpen || committed.length > 0;
  const chips = !buildChips ? [] : options.map((o, i) => {
    const item = o !== null && typeof o === 'object' ? o : {};
    const kind = optionKind(item);
    const inDraft = kind === 'item' && has(draft, item.value);
    return {
      index: String(i), isHeading: kind === 'section', isSeparator: kind === 'separator', label: textOf(item.label),
      icon: typeof item.icon === 'string' ? item.icon : '', testId: textOf(item.testId), pressed: inDraft ? 'true' : 'false',
      end: inDraft ? endText(item) || 'Added' : '', style: inDraft ? CHIP : FAINT,
    };
  });
  const add = props.addOption !== null && typeof props.addOption === 'object' ? props.addOption : {};
  return {
    w: textOf(props.w),
    triggerState: disabled ? 'off' : 'on',
    tabIndex: disabled ? '-1' : '0',
    expanded: state.isOpen ? 'true' : 'false',
    hasCommitted: committed.length > 0,
    tags,
    chipStyle: CHIP,
    faintStyle: FAINT,
    placeholder: textOf(props.placeholder) || 'Add tag',
    isOpen: state.isOpen,
    x: String(state.position.x),
    y: String(state.position.y),
    popoverW: String(state.position.w),
    hasItems: options.some((o) => o !== null && typeof o === 'object' && optionKind(o) === 'item'),
    chips,
    hasAdd: !disabled && !isOn(props.noAdd),
    addLabel: add.label !== undefined && add.label !== null ? String(add.label) : 'Add tag',
    disabled,
  };
}

export const openAt = ({ state }, { position, draft }) => {
  state.isOpen = true;
  if (position) state.position = position;
  state.draftSelectedValues = draft;
};
export const close = ({ state }) => {
  state.isOpen = false;
  state.draftSelectedValues = [];
};
export const setDraft = ({ state }, { values }) => { state.draftSelectedValues = values; };
export const commit = ({ state }, { values }) => {
  state.selectedValues = values;
  state.hasSelectedValues = values.length > 0;
};

export const store = Object.freeze({ createInitialState, selectViewData, openAt, close, setDraft, commit });

const emit = (deps, type, detail, composed = false) => deps.dispatchEvent(new CustomEvent(type, { detail, bubbles: true, composed }));
const copy = (values) => JSON.parse(JSON.stringify(values));

/** Where the popover opens: under the trigger, at least 240px wide. */
function triggerPosition(deps) {
  const r = deps.refs.trigger?.getBoundingClientRect();
  if (!r) return { x: 0, y: 0, w: 240 };
  return { x: Math.round(r.left), y: Math.round(r.bottom + 12), w: Math.max(240, Math.round(r.width)) };
}

function openWith(deps, draft) {
  deps.store.openAt({ position: triggerPosition(deps), draft: copy(list(draft)) });
  deps.render();
}

/**
 * Closes the popover. It leaves the page when closed, so it cannot hand focus
 * back itself: focus that was inside goes back to the trigger.
 */
function closePopover(deps) {
  const root = deps.refs.trigger?.getRootNode?.();
  const inside = Boolean(root?.activeElement && deps.refs.popover?.contains(root.activeElement));
  deps.store.close({});
  deps.render();
  if (inside) deps.refs.trigger?.focus();
}

function closeWithNotice(deps) {
  closePopover(deps);
  emit(deps, 'open-change', { open: false });
}

const state = (deps) => deps.store.getState();
const committed = (deps) => committedOf(state(deps), deps.props);
const draft = (deps) => draftOf(state(deps), deps.props);

function openByUser(deps) {
  if (isOn(deps.props.disabled)) return;
  openWith(deps, draft(deps));
  emit(deps, 'open-change', { open: true });
}

function toggle(deps, index) {
  if (isOn(deps.props.disabled)) return;
  const option = optionList(deps.props.options)[index];
  if (!option || typeof option !== 'object' || optionKind(option) !== 'item') return;
  const current = draft(deps);
  const next = has(current, option.value) ? current.filter((v) => !deepEqual(v, option.value)) : [...current, option.value];
  deps.store.setDraft({ values: copy(next) });
  deps.render();
  emit(deps, 'draft-value-change', { value: copy(next) });
}

const isActivation = (e) => e.key === 'Enter' || e.key === ' ';

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    const selected = deps.props.selectedValues;
    if (Array.isArray(selected)) deps.store.commit({ values: copy(selected) });
    const d = deps.props.draftSelectedValues;
    deps.store.setDraft({ values: copy(Array.isArray(d) ? d : list(selected)) });
  },

  handleAfterMount(deps) {
    if (deps.props.open !== true && deps.props.open !== 'true' && deps.props.open !== '') return;
    if (isOn(deps.props.disabled)) emit(deps, 'open-change', { open: false });
    else if (!state(deps).isOpen) openWith(deps, draft(deps));
  },

  handleTriggerClick(deps) {
    openByUser(deps);
  },

  handleTriggerKey(deps, payload) {
    const e = payload._event;
    if (!isActivation(e)) return;
    e.preventDefault();
    e.stopPropagation();
    openByUser(deps);
  },

  handleChipClick(deps, payload) {
    toggle(deps, Number(payload._event.currentTarget?.dataset?.index));
  },

  handleChipKey(deps, payload) {
    const e = payload._event;
    if (!isActivation(e)) return;
    e.preventDefault();
    e.stopPropagation();
    toggle(deps, Number(e.currentTarget?.dataset?.index));
  },

  handleSave(deps) {
    if (isOn(deps.props.disabled)) return;
    const values = copy(draft(deps));
    deps.store.commit({ values });
    closePopover(deps);
    if (typeof deps.props.onChange === 'function') deps.props.onChange(copy(values));
    emit(deps, 'value-change', { value: copy(values), operation: 'set', changedValue: copy(values), label: undefined, item: undefined, index: null });
    emit(deps, 'open-change', { open: false });
  },

  handlePopoverClose(deps) {
    closeWithNotice(deps);
  },

  handleAdd(deps) {
    if (isOn(deps.props.disabled) || isOn(deps.props.noAdd)) return;
    emit(deps, 'add-option-click', {}, true);
  },

  handleOnUpdate(deps, { oldProps = {}, newProps = {} } = {}) {
    if (isOn(newProps.disabled) && !isOn(oldProps.disabled) && state(deps).isOpen) closeWithNotice(deps);
    if (!deepEqual(oldProps.selectedValues, newProps.selectedValues)) {
      deps.store.commit({ values: copy(list(newProps.selectedValues)) });
      if (!state(deps).isOpen && !Array.isArray(newProps.draftSelectedValues)) deps.store.setDraft({ values: copy(list(newProps.selectedValues)) });
    }
    if (!deepEqual(oldProps.draftSelectedValues, newProps.draftSelectedValues)) {
      const d = newProps.draftSelectedValues;
      deps.store.setDraft({ values: copy(Array.isArray(d) ? d : committed(deps)) });
    }
    if (oldProps.open !== newProps.open && newProps.open !== undefined) {
      if (isOn(newProps.open)) {
        if (isOn(newProps.disabled)) emit(deps, 'open-change', { open: false });
        else if (!state(deps).isOpen) openWith(deps, draft(deps));
      } else if (state(deps).isOpen) closePopover(deps);
    }
    deps.render();
  },

  refreshPopover(deps, { values, keepOpen } = {}) {
    if (Array.isArray(values)) deps.store.setDraft({ values: copy(values) });
    const s = state(deps);
    if (s.isOpen) deps.store.openAt({ position: triggerPosition(deps), draft: s.draftSelectedValues });
    else if (keepOpen) {
      const d = s.draftSelectedValues.length ? s.draftSelectedValues : committed(deps);
      deps.store.openAt({ position: triggerPosition(deps), draft: copy(d) });
    }
    deps.render();
    if (state(deps).isOpen) deps.refs.popover?.refreshContent?.();
  },

  setDraftSelectedValues(deps, { values, keepOpen } = {}) {
    const s = state(deps);
    if (s.isOpen) deps.store.setDraft({ values: copy(list(values)) });
    else if (keepOpen) deps.store.openAt({ position: triggerPosition(deps), draft: copy(list(values)) });
    else return;
    deps.render();
  },

  appendDraftSelectedValue(deps, payload = {}) {
    if (!Object.hasOwn(payload, 'value')) return;
    const s = state(deps);
    const current = s.isOpen ? s.draftSelectedValues : committed(deps);
    if (has(current, payload.value)) {
      if (!s.isOpen && payload.keepOpen) openWith(deps, current);
      return;
    }
    const next = [...current, payload.value];
    if (s.isOpen) deps.store.setDraft({ values: copy(next) });
    else if (payload.keepOpen) deps.store.openAt({ position: triggerPosition(deps), draft: copy(next) });
    else return;
    deps.render();
  },
});

const call = (el, name, payload) => {
  const h = el.transformedHandlers;
  if (h && typeof h[name] === 'function') h[name](payload);
};

export const methods = Object.freeze({
  refreshPopover(payload) {
    call(this, 'refreshPopover', payload);
  },
  setDraftSelectedValues(payload) {
    call(this, 'setDraftSelectedValues', payload);
  },
  appendDraftSelectedValue(payload) {
    call(this, 'appendDraftSelectedValue', payload);
  },
});
