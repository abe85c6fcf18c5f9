// The global UI manager: a plain object that forwards alerts, confirmations,
// dialogs, menus and toasts to the page's one `tsln-global-ui` element. It
// imports no element code, so the editor's own script may import it (the
// build refuses any other module of the library there).

export const MISSING_ELEMENT_MESSAGE =
  'globalUIElement is not set. Make sure to initialize the global UI component and pass it to createGlobalUIManager.';

/**
 * A registry of one-shot listeners by event name. The library makes one for
 * the answers of its global UI element; every manager has its own as well.
 * @returns {{once: (name: string, listener: Function) => () => void, emit: (name: string, ...args: unknown[]) => void}}
 */
export function createEventChannel() {
  /** @type {Map<string, Function[]>} */
  const listeners = new Map();
  const remove = (name, fn) => {
    const list = listeners.get(name);
    if (!list) return;
    const i = list.indexOf(fn);
    if (i >= 0) list.splice(i, 1);
    if (list.length === 0) listeners.delete(name);
  };
  return {
    once(name, listener) {
      if (typeof listener !== 'function') return () => {};
      const wrapper = (...args) => {
        remove(name, wrapper);
        listener(...args);
      };
      if (!listeners.has(name)) listeners.set(name, []);
      listeners.get(name).push(wrapper);
      return () => remove(name, wrapper);
    },
    emit(name, ...args) {
      // Listeners registered while emitting wait for the next emission.
      for (const fn of [...(listeners.get(name) ?? [])]) fn(...args);
    },
  };
}

const ASYNC_OPERATIONS = {
  showAlert: 'handleShowAlert',
  showConfirm: 'handleShowConfirm',
  showFormDialog: 'handleShowFormDialog',
  showComponentDialog: 'handleShowComponentDialog',
  showDropdownMenu: 'handleShowDropdownMenu',
  closeAll: 'handleCloseAll',
};

function missingElementError() {
  const e = new Error(MISSING_ELEMENT_MESSAGE);
  e.code = 'GLOBAL_UI_MISSING';
  return e;
}

/**
 * @param {{transformedHandlers?: Record<string, Function>}|null|undefined} globalUIElement a connected `tsln-global-ui`
 * @returns {{once: Function, emit: Function, showAlert: Function, showConfirm: Function, showFormDialog: Function,
 *   showComponentDialog: Function, showDropdownMenu: Function, showToast: Function, closeAll: Function}}
 */
export function createGlobalUIManager(globalUIElement) {
  const { once, emit } = createEventChannel();
  const handler = (name) => {
    if (!globalUIElement) throw missingElementError();
    const fn = globalUIElement.transformedHandlers?.[name];
    if (typeof fn !== 'function') throw new Error(`global UI element has no handler '${name}'; is it connected?`);
    return fn;
  };
  const manager = { once, emit };
  for (const [op, name] of Object.entries(ASYNC_OPERATIONS)) {
    if (op !== 'closeAll') manager[op] = async (options) => handler(name)(options);
  }
  manager.closeAll = async () => {
    await handler(ASYNC_OPERATIONS.closeAll)({});
  };
  manager.showToast = (options) => {
    handler('handleShowToast')(options);
  };
  return manager;
}
