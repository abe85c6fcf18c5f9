// What every line action editor shares: the breadcrumb that starts with
// "Actions", the submit event, warnings through appService, repository reads,
// and a factory for the editors that are one form with a "Submit" button.
import { parseTemplate } from '../../framework/mortise/parse.js';
const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** Breadcrumb items: "Actions" (clickable), then the given ones; the last is current. */
export function crumbItems(rest) {
  const tail = rest.map((r, i) => (typeof r === 'string' ? { label: r } : r)).map((r, i, all) => (
    i === all.length - 1 ? { ...r, current: true } : { ...r, click: r.id !== undefined }));
  return [{ id: 'actions', label: 'Actions', click: true }, ...tail];
}

/** The editor's submitted object as the `submit` event. */
export function emitSubmit(deps, payload, { bubbles = false } = {}) {
  deps.dispatchEvent(new CustomEvent('submit', { detail: payload, bubbles, composed: bubbles }));
}

export function emitBack(deps) {
  deps.dispatchEvent(new CustomEvent('back-to-actions', { detail: {} }));
}

export function emitPreview(deps, presentationState) {
  deps.dispatchEvent(new CustomEvent('temporary-presentation-state-change', { detail: { presentationState }, bubbles: true, composed: true }));
}

/** A warning the author must acknowledge; nothing is submitted and the editor keeps what was entered. */
export function warn(deps, message) {
  const show = deps.appService?.showAlert;
  if (typeof show === 'function') return Promise.resolve(show({ title: 'Warning', message })).catch(() => {});
  console.warn(`Warning: ${message}`);
  return Promise.resolve();
}

/** The repository document after ensureRepository, or {} when no project can be read. */
export async function loadRepositoryState(deps) {
  const service = deps.projectService;
  try {
    await service?.ensureRepository?.();
    return service?.getRepositoryState?.() ?? {};
  } catch (e) {
    console.error('line action editor: the project could not be read:', e);
    return {};
  }
}

/** The repository's own state (getRepository, then its getState), as the logic editors read variables. */
export async function loadRepositoryDocument(deps) {
  try {
    const repository = await deps.projectService?.getRepository?.();
    return repository?.getState?.() ?? {};
  } catch (e) {
    console.error('line action editor: the project could not be read:', e);
    return {};
  }
}

/** The domain state (getDomainState, else getState). */
export async function loadDomainState(deps) {
  const service = deps.projectService;
  try {
    await service?.ensureRepository?.();
    return (service?.getDomainState ?? service?.getState)?.call(service) ?? {};
  } catch (e) {
    console.error('line action editor: the project could not be read:', e);
    return {};
  }
}

export const EDITOR_STYLES = Object.freeze({
  '.editor': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-lg)', 'min-height': '0' },
  '.rows': { display: 'flex', 'flex-direction': 'column', gap: 'var(--spacing-xs)' },
  '.row': {
    display: 'flex', 'flex-direction': 'column', padding: 'var(--spacing-sm) var(--spacing-md)', 'border-radius': 'var(--border-radius-md)',
    background: 'var(--muted)', cursor: 'pointer', color: 'var(--foreground)', 'font-size': 'var(--sm-font-size)',
  },
  '.row:hover': { background: 'var(--accent)' },
  '.sub': { 'font-size': 'var(--xs-font-size)', color: 'var(--muted-foreground)' },
  '.heading': { 'font-size': 'var(--sm-font-size)', color: 'var(--muted-foreground)' },
  '.add': { color: 'var(--primary)', cursor: 'pointer', 'font-size': 'var(--sm-font-size)', padding: 'var(--spacing-sm) var(--spacing-md)' },
  '.note': { 'font-size': 'var(--sm-font-size)', color: 'var(--foreground)' },
  '.buttons': { display: 'flex', 'justify-content': 'flex-end', gap: 'var(--spacing-md)' },
});

/** The values of the editor's form element (ids "form..."), or undefined. */
export function currentFormValues(deps, prefix = 'form') {
  const refs = deps.refs ?? {};
  const key = Object.keys(refs).find((k) => k.startsWith(prefix));
  const el = key ? refs[key] : undefined;
  const values = typeof el?.getValues === 'function' ? el.getValues() : undefined;
  return isPlain(values) ? values : undefined;
}

/**
 * An editor made of one form and a "Submit" button.
 * @param {object} o
 * @param {string} o.componentName
 * @param {Record<string, object>} o.props the properties schema
 * @param {(props: object) => string[]} o.crumbs the labels after "Actions"
 * @param {(props: object) => object} [o.initialValues] the form values before mount
 * @param {(deps: object) => Promise<object>} [o.load] data read after mount (the form shows once it is there)
 * @param {(ctx: {values: object, data: object, props: object}) => object[]} o.fields
 * @param {(ctx: {values: object, data: object}) => string} [o.formKey] changing key rebuilds the form
 * @param {(ctx: {values: object, data: object, props: object}) => ({payload: object} | {error: string} | null)} o.submit
 * @param {boolean} [o.bubbles] whether `submit` bubbles (composed)
 * @param {Function} [o.submitDisabled] (ctx) => whether the button is disabled
 * @param {Function} [o.form] (ctx) => the whole definition, in place of `fields`
 * @param {Function} [o.submitLabel] (props) => the button's label ("Submit")
 * @param {string[]} [o.resetOn] properties whose update starts the values again from `initialValues`
 */
export function formEditor(o) {
  const load = o.load;
  const schema = { componentName: o.componentName, propsSchema: { type: 'object', properties: o.props } };
  const ctxOf = (state, props) => ({ values: state.values, data: state.data, props });
  const store = Object.freeze({
    createInitialState: () => ({ values: {}, data: {}, ready: !load, touched: false }),
    setValues: ({ state }, { values }) => { state.values = values; },
    // the author's changes: kept until Submit or leaving, whatever the properties do meanwhile
    mergeValues: ({ state }, { values }) => {
      state.values = { ...state.values, ...values };
      state.touched = true;
    },
    setData: ({ state }, { data }) => { state.data = data; state.ready = true; },
    selectViewData: ({ state, props }) => {
      const ctx = ctxOf(state, props);
      return {
        ready: state.ready,
        crumbs: crumbItems(o.crumbs(props)),
        form: o.form ? o.form(ctx) : { fields: o.fields(ctx) },
        values: state.values,
        context: { values: state.values },
        submitLabel: o.submitLabel ? o.submitLabel(props) : 'Submit',
        formKey: (o.formKey ? o.formKey(ctx) : 'Main').replace(/[^A-Za-z0-9]/g, ''),
        submitDisabled: o.submitDisabled ? o.submitDisabled(ctx) : false,
      };
    },
  });
  const view = {
    template: [
      {
        'div.editor': [
          { 'tsln-breadcrumb#crumbs :items=${crumbs}': '' },
          {
            '$if ready': [
              { 'tsln-form#form${formKey} :form=${form} :default-values=${values} :context=${context}': '' },
              { 'div.buttons': [{ 'tsln-button#submitButton v="pr" ?disabled=${submitDisabled}': '${submitLabel}' }] },
            ],
          },
        ],
      },
    ],
    refs: {
      crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
      'form*': { eventListeners: { 'form-change': { handler: 'handleFormChange' } } },
      submitButton: { eventListeners: { click: { handler: 'handleSubmitClick' } } },
    },
    styles: EDITOR_STYLES,
  };
  view.template = parseTemplate(view.template);
  const change = (deps, { _event }) => {
    _event.stopPropagation();
    if (!isPlain(_event.detail?.values)) return;
    deps.store.mergeValues({ values: _event.detail.values });
    deps.render();
  };
  const handlers = Object.freeze({
    // Properties are set after the element is made, so the stored value is read here.
    handleBeforeMount(deps) {
      if (o.initialValues) deps.store.setValues({ values: o.initialValues(deps.props) });
    },
    handleAfterMount(deps) {
      if (!load) return;
      load(deps).then((data) => {
        const { values, ...rest } = isPlain(data) ? data : {};
        if (isPlain(values)) deps.store.setValues({ values });
        deps.store.setData({ data: rest });
        deps.render();
      });
    },
    handleOnUpdate(deps, { changedProp, oldProps, newProps } = {}) {
      // a redraw hands the stored value again, often as a fresh copy: the values start again only from a
      // value that really changed, and never over what the author has changed
      const changed = JSON.stringify(oldProps?.[changedProp]) !== JSON.stringify(newProps?.[changedProp]);
      if (o.initialValues && (o.resetOn ?? []).includes(changedProp) && changed && !deps.store.getState().touched) {
        deps.store.setValues({ values: o.initialValues(deps.props) });
      }
      deps.render();
    },
    handleCrumbClick(deps, { _event }) {
      _event.stopPropagation();
      if (_event.detail?.id === 'actions') emitBack(deps);
    },
    handleFormChange: change,
    handleSubmitClick(deps) {
      // What is typed but not yet committed (no blur) counts as well.
      const typed = currentFormValues(deps);
      if (typed) deps.store.mergeValues({ values: typed });
      const state = deps.store.getState();
      if (!state.ready || (o.submitDisabled && o.submitDisabled(ctxOf(state, deps.props)))) return;
      const result = o.submit(ctxOf(state, deps.props));
      if (!result) return;
      if (result.error) warn(deps, result.error);
      else emitSubmit(deps, result.payload, { bubbles: o.bubbles === true });
    },
  });
  return { schema, view, store, handlers };
}

// ------------------------------------------------------ row context menus

/** Store parts of a row menu offering "Delete". */
export const rowMenuStore = Object.freeze({
  initial: () => ({ open: false, x: 0, y: 0, index: -1, items: [{ label: 'Delete', type: 'item', value: 'delete' }] }),
  openRowMenu: ({ state }, { x, y, index }) => { state.menu = { ...state.menu, open: true, x, y, index }; },
  closeRowMenu: ({ state }) => { state.menu = { ...state.menu, open: false }; },
});

export const ROW_MENU_VIEW = Object.freeze({ 'tsln-dropdown-menu#rowMenu ?open=${menu.open} x="${menu.x}" y="${menu.y}" :items=${menu.items}': '' });
export const ROW_MENU_REFS = Object.freeze({
  rowMenu: { eventListeners: { 'item-click': { handler: 'handleRowMenuItemClick' }, close: { handler: 'handleRowMenuClose' } } },
});

/** Handlers of a row menu; `onDelete(deps, index)` removes the row. */
export function rowMenuHandlers(onDelete) {
  return {
    handleRowContextMenu(deps, { _event }) {
      _event.preventDefault();
      _event.stopPropagation();
      const index = Number(_event.currentTarget?.dataset?.index);
      if (!Number.isInteger(index)) return;
      deps.store.openRowMenu({ x: _event.clientX, y: _event.clientY, index });
      deps.render();
    },
    handleRowMenuClose(deps, { _event }) {
      _event?.stopPropagation();
      deps.store.closeRowMenu();
      deps.render();
    },
    handleRowMenuItemClick(deps, { _event }) {
      _event?.stopPropagation();
      const { index } = deps.store.getState().menu;
      deps.store.closeRowMenu();
      if (_event.detail?.item?.value === 'delete') onDelete(deps, index);
      deps.render();
    },
  };
}
