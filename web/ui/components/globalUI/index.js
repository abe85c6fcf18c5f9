// tsln-global-ui: the page's one host of alerts, confirmations, form and
// component dialogs, the dropdown menu and toasts. Each show handler returns
// a promise of the user's answer, which arrives over the library's answer
// channel (deps.once / deps.emit): every close emits "event", every failure
// "error", and a pending show resolves with the next emission. At most one
// modal thing is open; opening another first closes it with its default
// answer, so its caller is always answered.
//
// Objects owned by the caller (form definitions, props, menu items,
// callbacks) are held by reference in `Held` boxes, which the store never
// copies or freezes.
import view from './globalUI.view.yaml';
import {
  messageConfig, formDialogOptions, componentDialogOptions, dropdownOptions, toastRecord, propEntries, isValidation,
  optionError, DEFAULT_BUTTONS, TOAST_LIFETIME, TOAST_EXIT,
} from './options.js';

export const schema = { componentName: 'tsln-global-ui' };
export { view };

/** A caller's value kept as it is: the store does not draft or freeze class instances. */
class Held {
  constructor(value) {
    this.value = value;
  }
}

export function createInitialState() {
  return {
    isOpen: false,
    uiType: 'dialog',
    config: { title: '', message: '', confirmText: 'OK', cancelText: 'Cancel', mode: 'alert' },
    dropdownConfig: { items: new Held([]), x: 0, y: 0, place: 'bs' },
    formDialogConfig: { held: null, disabled: false, size: 'md', key: 0 },
    componentDialogConfig: { title: '', description: '', component: '', size: 'md', props: new Held({}), actions: { buttons: DEFAULT_BUTTONS.map((b) => ({ ...b })) }, key: 0 },
    toasts: [],
    nextToastId: 0,
  };
}

const dialogKey = (state) => Math.max(state.formDialogConfig.key, state.componentDialogConfig.key);

export function selectViewData({ state }) {
  const open = (type) => state.isOpen && state.uiType === type;
  const f = state.formDialogConfig;
  const c = state.componentDialogConfig;
  const buttons = c.actions.buttons.map((b, index) => ({ ...b, index, pre: b.pre ?? '', suf: b.suf ?? '' }));
  const toasts = state.toasts.map((t) => ({ ...t, num: t.id.slice('toast-'.length) }));
  return {
    alertOpen: open('dialog'),
    isConfirm: state.config.mode === 'confirm',
    config: state.config,
    formOpen: open('formDialog'),
    formDialog: {
      held: f.held !== null,
      form: f.held?.value.form,
      defaultValues: f.held?.value.defaultValues,
      context: f.held?.value.context,
      disabled: f.disabled,
      size: f.size,
      key: f.key,
    },
    componentOpen: open('componentDialog'),
    componentDialog: {
      title: c.title,
      description: c.description,
      hasHeader: c.title !== '' || c.description !== '',
      size: c.size,
      key: c.key,
      hasButtons: buttons.length > 0,
      left: buttons.filter((b) => b.align === 'left'),
      right: buttons.filter((b) => b.align !== 'left'),
    },
    dropdownOpen: open('dropdown'),
    dropdown: {
      keyPart: open('dropdown') ? 'Open' : 'Closed',
      items: state.dropdownConfig.items.value,
      x: String(state.dropdownConfig.x),
      y: String(state.dropdownConfig.y),
      place: state.dropdownConfig.place,
    },
    toastsTop: toasts.filter((t) => t.position === 'top'),
    toastsBottom: toasts.filter((t) => t.position === 'bottom'),
  };
}

export const store = Object.freeze({
  createInitialState,
  selectViewData,
  setAlert: ({ state }, { config }) => {
    state.uiType = 'dialog';
    state.config = config;
  },
  setFormDialog: ({ state }, { options }) => {
    const { form, defaultValues, context, onFieldEvent, mount, disabled, size } = options;
    state.uiType = 'formDialog';
    state.formDialogConfig = { held: new Held({ form, defaultValues, context, onFieldEvent, mount }), disabled, size, key: dialogKey(state) + 1 };
  },
  setComponentDialog: ({ state }, { options }) => {
    state.uiType = 'componentDialog';
    state.componentDialogConfig = {
      title: options.title, description: options.description, component: options.component, size: options.size,
      props: new Held(options.props), actions: { buttons: options.buttons }, key: dialogKey(state) + 1,
    };
  },
  setDropdown: ({ state }, { options }) => {
    state.uiType = 'dropdown';
    state.dropdownConfig = { items: new Held(options.items), x: options.x, y: options.y, place: options.place };
  },
  markOpen: ({ state }) => {
    state.isOpen = true;
  },
  markClosed: ({ state }) => {
    state.isOpen = false;
    state.uiType = 'dialog';
  },
  addToast: ({ state }, { options }) => {
    const toast = toastRecord(options, `toast-${state.nextToastId + 1}`);
    state.nextToastId += 1;
    state.toasts.push(toast);
  },
  setToastPhase: ({ state }, { id, phase }) => {
    const t = state.toasts.find((x) => x.id === id);
    if (t) t.phase = phase;
  },
  removeToast: ({ state }, { id }) => {
    state.toasts = state.toasts.filter((x) => x.id !== id);
  },
  removeToasts: ({ state }) => {
    state.toasts = [];
  },
});

// ------------------------------------------------------------ shared steps

/** The component dialog's body element, per element store. */
const bodies = new WeakMap();
/** Toast timers per answer channel: toast id -> [exit timer, removal timer]. */
const toastTimers = new WeakMap();

const timersOf = (deps) => {
  let m = toastTimers.get(deps.emit);
  if (!m) {
    m = new Map();
    toastTimers.set(deps.emit, m);
  }
  return m;
};

const bodyHostOf = (deps) => {
  const key = deps.store.getState().componentDialogConfig.key;
  return deps.refs?.[`componentBody${key}`] ?? null;
};

function emptyBody(deps) {
  const body = bodies.get(deps.store);
  bodies.delete(deps.store);
  if (body) body.remove();
}

function defaultAnswer(state) {
  return state.uiType === 'dialog' && state.config.mode === 'confirm' ? false : null;
}

function close(deps, answer) {
  const state = deps.store.getState();
  if (!state.isOpen) return;
  const value = answer === undefined ? defaultAnswer(state) : answer;
  emptyBody(deps);
  deps.store.markClosed();
  deps.render();
  deps.emit('event', value);
}

function fail(deps, error) {
  emptyBody(deps);
  if (deps.store.getState().isOpen) {
    deps.store.markClosed();
    deps.render();
  }
  deps.emit('error', error);
}

function replace(deps) {
  if (deps.store.getState().isOpen) close(deps);
}

function wait(deps, { rejectOnError = false } = {}) {
  return new Promise((resolve, reject) => {
    let offError = null;
    const offEvent = deps.once('event', (answer) => {
      offError?.();
      resolve(answer);
    });
    if (rejectOnError) {
      offError = deps.once('error', (error) => {
        offEvent();
        reject(error);
      });
    }
  });
}

/**
 * Renders the new content while the dialog is still closed, then opens it:
 * a dialog moves focus in when `open` is set, which the patch does before it
 * reaches the children.
 */
function openAndRender(deps) {
  deps.render();
  deps.store.markOpen();
  deps.render();
}

const sameComponentDialog = (deps, key) => {
  const s = deps.store.getState();
  return s.isOpen && s.uiType === 'componentDialog' && s.componentDialogConfig.key === key;
};

function showMessage(deps, options, mode) {
  replace(deps);
  const config = messageConfig(options, mode);
  deps.store.setAlert({ config });
  openAndRender(deps);
  return wait(deps);
}

function scheduleToast(deps, id) {
  const timers = timersOf(deps);
  for (const t of timers.get(id) ?? []) globalThis.clearTimeout(t);
  const exit = globalThis.setTimeout(() => {
    deps.store.setToastPhase({ id, phase: 'exiting' });
    deps.render();
  }, TOAST_LIFETIME - TOAST_EXIT);
  const removal = globalThis.setTimeout(() => {
    timers.delete(id);
    deps.store.removeToast({ id });
    deps.render();
  }, TOAST_LIFETIME);
  timers.set(id, [exit, removal]);
}

// ---------------------------------------------------------------- handlers

async function handleShowAlert(deps, options) {
  return showMessage(deps, options, 'alert');
}

async function handleShowConfirm(deps, options) {
  return showMessage(deps, options, 'confirm');
}

async function handleShowFormDialog(deps, options) {
  replace(deps);
  const o = formDialogOptions(options);
  deps.store.setFormDialog({ options: o });
  openAndRender(deps);
  const { key } = deps.store.getState().formDialogConfig;
  globalThis.setTimeout(() => {
    const s = deps.store.getState();
    if (!s.isOpen || s.uiType !== 'formDialog' || s.formDialogConfig.key !== key || !o.mount) return;
    o.mount(deps.refs?.formDialogForm ?? null);
  }, 0);
  return wait(deps);
}

/**
 * Creates the body element. The engine reports (rather than throws) an error
 * of a custom element's constructor and returns a plain element; the
 * reported error is caught here and thrown instead.
 */
function createBody(tag) {
  let reported = null;
  const onError = (e) => {
    reported = e.error ?? new Error(e.message);
  };
  window.addEventListener('error', onError);
  let body;
  try {
    body = document.createElement(tag);
  } finally {
    window.removeEventListener('error', onError);
  }
  if (reported) throw reported;
  return body;
}

async function handleShowComponentDialog(deps, options) {
  replace(deps);
  const o = componentDialogOptions(options);
  deps.store.setComponentDialog({ options: o });
  openAndRender(deps);
  const { key } = deps.store.getState().componentDialogConfig;
  const answer = wait(deps, { rejectOnError: true });
  globalThis.setTimeout(() => {
    if (!sameComponentDialog(deps, key)) return;
    try {
      const body = createBody(o.component);
      for (const [k, v] of propEntries(o.props)) body[k] = v;
      const host = bodyHostOf(deps);
      if (!host) throw new Error('component dialog body host is missing');
      host.replaceChildren(body);
      bodies.set(deps.store, body);
    } catch (e) {
      fail(deps, e);
    }
  }, 0);
  return answer;
}

async function handleShowDropdownMenu(deps, options) {
  replace(deps);
  const o = dropdownOptions(options);
  deps.store.setDropdown({ options: o });
  openAndRender(deps);
  return wait(deps);
}

function handleShowToast(deps, options) {
  const before = deps.store.getState().nextToastId;
  deps.store.addToast({ options });
  const id = `toast-${before + 1}`;
  deps.render();
  scheduleToast(deps, id);
}

async function handleCloseAll(deps) {
  const timers = timersOf(deps);
  for (const list of timers.values()) for (const t of list) globalThis.clearTimeout(t);
  timers.clear();
  const hadToasts = deps.store.getState().toasts.length > 0;
  deps.store.removeToasts();
  if (deps.store.getState().isOpen) close(deps);
  else if (hadToasts) deps.render();
}

function handleDialogClose(deps) {
  close(deps);
}

function handleAlertConfirm(deps) {
  close(deps, deps.store.getState().config.mode === 'confirm' ? true : null);
}

function handleAlertCancel(deps) {
  close(deps, false);
}

function handleFormAction(deps, { _event }) {
  const detail = _event?.detail;
  if (detail && detail.valid === false) return;
  close(deps, detail ?? null);
}

function handleFormFieldEvent(deps, { _event }) {
  const held = deps.store.getState().formDialogConfig.held;
  const fn = held?.value.onFieldEvent;
  if (typeof fn === 'function') fn({ detail: _event?.detail, formEl: _event?.currentTarget ?? deps.refs?.formDialogForm ?? null });
}

function handleDropdownItemClick(deps, { _event }) {
  const detail = _event?.detail ?? {};
  close(deps, { index: detail.index, item: detail.item });
}

async function handleComponentAction(deps, { _event }) {
  const state = deps.store.getState();
  if (!state.isOpen || state.uiType !== 'componentDialog') return;
  const { key } = state.componentDialogConfig;
  const index = Number(_event?.currentTarget?.dataset?.actionIndex);
  const button = state.componentDialogConfig.actions.buttons[index];
  if (!button || button.disabled) return;
  if (button.role === 'cancel') {
    close(deps, { actionId: button.id });
    return;
  }
  const body = bodies.get(deps.store);
  if (!body || typeof body.validate !== 'function' || typeof body.getValues !== 'function') {
    fail(deps, optionError(`component dialog body '${state.componentDialogConfig.component || 'unknown'}' must implement validate() and getValues()`));
    return;
  }
  try {
    if (button.validate) {
      const result = await body.validate();
      if (!sameComponentDialog(deps, key)) return;
      if (!isValidation(result)) throw optionError('component dialog body validate() must return { valid, errors? }');
      if (!result.valid) return;
    }
    const values = await body.getValues();
    if (!sameComponentDialog(deps, key)) return;
    close(deps, { actionId: button.id, values });
  } catch (e) {
    if (sameComponentDialog(deps, key)) fail(deps, e);
  }
}

export const handlers = Object.freeze({
  handleShowAlert,
  handleShowConfirm,
  handleShowFormDialog,
  handleShowComponentDialog,
  handleShowDropdownMenu,
  handleShowToast,
  handleCloseAll,
  handleDialogClose,
  handleAlertConfirm,
  handleAlertCancel,
  handleFormAction,
  handleFormFieldEvent,
  handleDropdownItemClick,
  handleComponentAction,
});
