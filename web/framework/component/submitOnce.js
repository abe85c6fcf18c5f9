// One run of a dialog's work at a time: a Submit pressed while it runs does
// nothing. The guard is set before the first await and cleared when the work
// ends, however it ends; a store with `setSubmitting` also keeps the flag in
// its state (`submitting[name]`), for the view to disable the button.

const running = new WeakMap();

/**
 * @param {{store: object, render: () => void}} deps
 * @param {string} name the dialog
 * @param {() => Promise<unknown> | unknown} work
 */
export async function submitOnce(deps, name, work) {
  let names = running.get(deps.store);
  if (!names) running.set(deps.store, (names = new Set()));
  if (names.has(name)) return undefined;
  names.add(name);
  const show = (on) => {
    if (typeof deps.store.setSubmitting !== 'function') return;
    deps.store.setSubmitting({ name, on });
    deps.render();
  };
  show(true);
  try {
    return await work();
  } finally {
    names.delete(name);
    show(false);
  }
}

/** The store action that goes with it. */
export function setSubmitting({ state }, { name, on }) {
  state.submitting = { ...state.submitting, [name]: on === true };
}
