// qmw-command-line-show-confirm-dialog: a confirm-dialog layout with the
// actions of its confirm and cancel buttons, each set edited in a nested
// action host of type "system" (without the confirm dialog kinds).
import { EDITOR_STYLES, crumbItems, emitBack, emitSubmit } from '../kit.js';
import { buildConfirmDialogPayload, resolveLayoutId } from '../navigation/payloads.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { escapeTemplateValue } from '../../../framework/mortise/index.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const HIDDEN = Object.freeze(['showConfirmDialog', 'hideConfirmDialog']);
const count = (o) => Object.keys(o).length;

export const schema = {
  componentName: 'qmw-command-line-show-confirm-dialog',
  propsSchema: { type: 'object', properties: { showConfirmDialog: { type: 'object' }, layouts: { type: 'array' } } },
};

const fromProps = (props) => {
  const stored = isPlain(props.showConfirmDialog) ? props.showConfirmDialog : {};
  return {
    resourceId: resolveLayoutId(stored.resourceId, props.layouts),
    confirmActions: isPlain(stored.confirmActions) ? stored.confirmActions : {},
    cancelActions: isPlain(stored.cancelActions) ? stored.cancelActions : {},
  };
};

export const store = Object.freeze({
  createInitialState: () => ({ mode: 'current', resourceId: '', confirmActions: {}, cancelActions: {}, touched: false }),
  // the stored value again (a redraw): taken only while the author has changed nothing
  reset: ({ state }, { props }) => { if (!state.touched) Object.assign(state, fromProps(props)); },
  setMode: ({ state }, { mode }) => { state.mode = mode; },
  setLayout: ({ state }, { resourceId }) => {
    state.resourceId = resourceId;
    state.touched = true;
  },
  setSet: ({ state }, { key, actions }) => {
    state[key] = actions;
    state.touched = true;
  },
  selectViewData({ state, props }) {
    const layouts = (Array.isArray(props.layouts) ? props.layouts : []).filter((l) => isPlain(l) && typeof l.id === 'string');
    const editingSet = state.mode === 'confirmActions' || state.mode === 'cancelActions';
    const setLabel = state.mode === 'confirmActions' ? 'Confirm Actions' : 'Cancel Actions';
    return {
      isCurrent: !editingSet,
      crumbs: editingSet ? crumbItems([{ id: 'current', label: 'Show Confirm Dialog' }, setLabel]) : crumbItems(['Show Confirm Dialog']),
      form: {
        fields: [{
          name: 'resourceId', type: 'select', label: 'Confirm Dialog Layout', required: true, clearable: false, placeholder: 'Choose a layout',
          description: 'Select which confirm dialog layout to show', options: escapeTemplateValue(layouts.map((l) => ({ value: l.id, label: typeof l.name === 'string' && l.name !== '' ? l.name : l.id }))),
        }],
      },
      values: { resourceId: state.resourceId },
      confirmText: count(state.confirmActions) > 0 ? `${count(state.confirmActions)} action(s)` : 'No actions',
      cancelText: count(state.cancelActions) > 0 ? `${count(state.cancelActions)} action(s)` : 'Default hide only',
      noLayout: state.resourceId === '',
      nestedKey: state.mode,
      nestedActions: editingSet ? state[state.mode] : {},
      hiddenModes: HIDDEN,
    };
  },
});

export const view = {
  template: [
    {
      'div.editor': [
        { 'tsln-breadcrumb#crumbs :items=${crumbs}': '' },
        {
          '$if isCurrent': [
            { 'tsln-form#layoutForm :form=${form} :default-values=${values}': '' },
            {
              'div.rows': [
                { 'div#confirmRow.row data-set="confirmActions"': [{ div: 'Confirm Actions' }, { 'div.sub': '${confirmText}' }] },
                { 'div#cancelRow.row data-set="cancelActions"': [{ div: 'Cancel Actions' }, { 'div.sub': '${cancelText}' }] },
              ],
            },
            { 'div.buttons': [{ 'tsln-button#submitButton v="pr" ?disabled=${noLayout}': 'Submit' }] },
          ],
          $else: [
            { 'qmw-system-actions#nested${nestedKey} :actions=${nestedActions} action-type="system" ?show-selected :hidden-modes=${hiddenModes}': '' },
          ],
        },
      ],
    },
  ],
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    layoutForm: { eventListeners: { 'form-change': { handler: 'handleLayoutChange' } } },
    confirmRow: { eventListeners: { click: { handler: 'handleSetClick' } } },
    cancelRow: { eventListeners: { click: { handler: 'handleSetClick' } } },
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
    'nested*': {
      eventListeners: {
        'actions-change': { handler: 'handleNestedChange', stopPropagation: true },
        'action-delete': { handler: 'handleNestedDelete', stopPropagation: true },
        close: { handler: 'handleNestedClose', stopPropagation: true },
      },
    },
  },
  styles: EDITOR_STYLES,
};
view.template = parseTemplate(view.template);

const backToCurrent = (deps) => {
  deps.store.setMode({ mode: 'current' });
  deps.render();
};

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    deps.store.reset({ props: { showConfirmDialog: deps.props.showConfirmDialog, layouts: deps.props.layouts } });
  },
  handleOnUpdate(deps) {
    deps.store.reset({ props: { showConfirmDialog: deps.props.showConfirmDialog, layouts: deps.props.layouts } });
    deps.render();
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    if (_event.detail?.id === 'actions') emitBack(deps);
    else if (_event.detail?.id === 'current') backToCurrent(deps);
  },
  handleLayoutChange(deps, { _event }) {
    _event.stopPropagation();
    if (_event.detail?.name !== 'resourceId') return;
    deps.store.setLayout({ resourceId: typeof _event.detail.value === 'string' ? _event.detail.value : '' });
    deps.render();
  },
  handleSetClick(deps, { _event }) {
    const set = _event.currentTarget?.dataset?.set;
    if (set !== 'confirmActions' && set !== 'cancelActions') return;
    deps.store.setMode({ mode: set });
    deps.render();
  },
  handleNestedChange(deps, { _event }) {
    const { mode } = deps.store.getState();
    if (!isPlain(_event.detail) || (mode !== 'confirmActions' && mode !== 'cancelActions')) return;
    deps.store.setSet({ key: mode, actions: { ...deps.store.getState()[mode], ..._event.detail } });
    deps.render();
  },
  handleNestedDelete(deps, { _event }) {
    const { mode } = deps.store.getState();
    const key = _event.detail?.actionType;
    if (typeof key !== 'string' || (mode !== 'confirmActions' && mode !== 'cancelActions')) return;
    const next = { ...deps.store.getState()[mode] };
    delete next[key];
    deps.store.setSet({ key: mode, actions: next });
    deps.render();
  },
  handleNestedClose(deps) {
    backToCurrent(deps);
  },
  handleSubmit(deps) {
    const state = deps.store.getState();
    if (state.resourceId === '') return;
    emitSubmit(deps, buildConfirmDialogPayload(state));
  },
});
