// qmw-command-line-conditional: the branches of a conditional action. Each
// branch's actions are edited in a nested action host of type "system"; what
// it submits changes only the branch being edited, and nothing reaches the
// outer host until this editor itself submits.
import { generateId } from '../../../project/model/ids.js';
import {
  EDITOR_STYLES, ROW_MENU_REFS, ROW_MENU_VIEW, crumbItems, currentFormValues, emitBack, emitSubmit, loadRepositoryDocument, rowMenuHandlers, rowMenuStore, warn,
} from '../kit.js';
import { branchActionCount, branchSummary, buildBranch, buildConditionalPayload, canSaveBranch, placeBranch, toEditorBranch } from './conditional.js';
import { enumValuesOf, findVariable, initialValueFor, variableOptions, variableType } from './variables.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { escapeTemplateValue } from '../../../framework/mortise/index.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const BRANCH_MODES = Object.freeze(['sectionTransition', 'resetStoryAtSection', 'updateVariable']);

export const schema = {
  componentName: 'qmw-command-line-conditional',
  propsSchema: { type: 'object', properties: { conditional: { type: 'object' }, hiddenModes: { type: 'array' } } },
};

const withoutKey = (o, key) => {
  const out = { ...o };
  delete out[key];
  return out;
};

export const store = Object.freeze({
  createInitialState: () => ({ mode: 'current', branches: [], variables: {}, editing: null, isNew: false, menu: rowMenuStore.initial(), loaded: false }),
  setLoaded: ({ state }, { branches, variables }) => { state.branches = branches; state.variables = variables; state.loaded = true; },
  setBranches: ({ state }, { branches }) => { state.branches = branches; },
  startEditing: ({ state }, { editing, isNew }) => { state.editing = editing; state.isNew = isNew; state.mode = 'editBranch'; },
  updateEditing: ({ state }, { patch }) => { state.editing = { ...state.editing, ...patch }; },
  backToList: ({ state }) => { state.mode = 'current'; state.editing = null; },
  openRowMenu: rowMenuStore.openRowMenu,
  closeRowMenu: rowMenuStore.closeRowMenu,
  selectViewData({ state, props }) {
    const variables = state.variables;
    const rows = state.branches.map((b, index) => ({ b, index }));
    const toRow = ({ b, index }) => {
      const branch = toEditorBranch(b, b.id);
      return { index: String(index), summary: branchSummary(branch, variables), count: branchActionCount(branch) };
    };
    const conditions = rows.filter(({ b }) => Object.hasOwn(b, 'when')).map(toRow);
    const defaults = rows.filter(({ b }) => !Object.hasOwn(b, 'when')).map(toRow);
    const editing = state.editing;
    const label = editing?.isDefault ? 'Default' : 'Branch';
    const view = {
      isCurrent: state.mode === 'current',
      crumbs: state.mode === 'current' ? crumbItems(['Conditional']) : crumbItems([{ id: 'current', label: 'Conditional' }, label]),
      conditions,
      defaultRow: defaults[0] ?? null,
      noBranches: state.branches.length === 0,
      menu: state.menu,
      ready: state.loaded,
    };
    if (!editing) return view;
    const variable = editing.form ? findVariable(variables, editing.form.variableId) : undefined;
    return {
      ...view,
      editing: { ...editing, key: editing.id.replace(/[^A-Za-z0-9]/g, '') },
      label,
      showCondition: !editing.isDefault,
      unsupported: !editing.isDefault && !editing.form && editing.hasWhen,
      conditionForm: { fields: conditionFields(variables, variable) },
      conditionValues: editing.form ?? {},
      conditionKey: `${editing.form?.variableId ?? 'none'}`.replace(/[^A-Za-z0-9]/g, ''),
      cannotSave: !canSaveBranch(editing, variables),
      hiddenModes: Array.isArray(props.hiddenModes) ? props.hiddenModes : [],
      allowedModes: BRANCH_MODES,
    };
  },
});

function conditionFields(variables, variable) {
  const fields = [{ name: 'variableId', type: 'select', label: 'Variable', placeholder: 'Choose a variable...', options: escapeTemplateValue(variableOptions(variables)) }];
  if (!variable) return fields;
  fields.push({ name: 'operator', type: 'select', label: 'Operator', clearable: false, options: [{ label: 'Equals', value: 'eq' }, { label: 'Does Not Equal', value: 'neq' }] });
  const enums = enumValuesOf(variable);
  const type = variableType(variable);
  if (enums) fields.push({ name: 'value', type: 'select', label: 'Value', placeholder: 'Choose a value...', options: escapeTemplateValue(enums.map((v) => ({ label: v, value: v }))) });
  else if (type === 'number') fields.push({ name: 'value', type: 'input-number', label: 'Value', placeholder: 'Enter number...' });
  else if (type === 'boolean') fields.push({ name: 'value', type: 'select', label: 'Value', clearable: false, options: [{ label: 'true', value: true }, { label: 'false', value: false }] });
  else fields.push({ name: 'value', type: 'input-text', label: 'Value', placeholder: 'Enter text...' });
  return fields;
}

export const view = {
  template: [
    {
      'div.editor': [
        { 'tsln-breadcrumb#crumbs :items=${crumbs}': '' },
        {
          '$if isCurrent': [
            { 'div.heading': 'Branches' },
            {
              'div.rows': [
                { '$for r in conditions': [{ 'div#branchRow${r.index}.row data-index="${r.index}" data-testid="branch-row"': [{ div: '${r.summary}' }, { 'div.sub': '${r.count}' }] }] },
              ],
            },
            { 'div#addBranch.add': '+ Add Branch' },
            { 'div.heading': 'Default' },
            {
              '$if defaultRow': [{ 'div#branchRow${defaultRow.index}.row data-index="${defaultRow.index}" data-testid="branch-row"': [{ div: 'Default' }, { 'div.sub': '${defaultRow.count}' }] }],
              $else: [{ 'div#addDefault.add': '+ Add Default Branch' }],
            },
            { 'div.buttons': [{ 'tsln-button#submitButton v="pr" ?disabled=${noBranches}': 'Submit' }] },
          ],
          $else: [
            {
              '$if showCondition': [
                { 'div.heading': 'Condition' },
                {
                  '$if unsupported': [{ 'div.note': 'Unsupported condition' }],
                  $else: [{ 'tsln-form#cond${conditionKey} :form=${conditionForm} :default-values=${conditionValues}': '' }],
                },
              ],
            },
            { 'div.heading': 'Actions' },
            { 'qmw-system-actions#nested${editing.key} :actions=${editing.actions} action-type="system" ?show-selected :hidden-modes=${hiddenModes} :allowed-modes=${allowedModes} show-embedded-close="false"': '' },
            { 'div.buttons': [{ 'tsln-button#saveBranch v="pr" ?disabled=${cannotSave}': 'Save ${label}' }] },
          ],
        },
        ROW_MENU_VIEW,
      ],
    },
  ],
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    'branchRow*': { eventListeners: { click: { handler: 'handleBranchClick' }, contextmenu: { handler: 'handleRowContextMenu' } } },
    addBranch: { eventListeners: { click: { handler: 'handleAddBranch' } } },
    addDefault: { eventListeners: { click: { handler: 'handleAddDefault' } } },
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
    'cond*': { eventListeners: { 'form-change': { handler: 'handleConditionChange' } } },
    'nested*': {
      eventListeners: {
        'actions-change': { handler: 'handleNestedChange', stopPropagation: true },
        'action-delete': { handler: 'handleNestedDelete', stopPropagation: true },
        close: { handler: 'handleNestedClose', stopPropagation: true },
      },
    },
    saveBranch: { eventListeners: { click: { handler: 'handleSaveBranch' } } },
    ...ROW_MENU_REFS,
  },
  styles: EDITOR_STYLES,
};
view.template = parseTemplate(view.template);

function openBranch(deps, index) {
  const { branches } = deps.store.getState();
  const b = branches[index];
  if (!b) return;
  deps.store.startEditing({ editing: toEditorBranch(b, b.id), isNew: false });
  deps.render();
}

export const handlers = Object.freeze({
  handleAfterMount(deps) {
    const stored = isPlain(deps.props.conditional) && Array.isArray(deps.props.conditional.branches) ? deps.props.conditional.branches : [];
    const branches = stored.filter(isPlain).map((b) => ({
      id: `branch-${generateId()}`, ...(Object.hasOwn(b, 'when') ? { when: b.when } : {}), actions: isPlain(b.actions) ? b.actions : {},
    }));
    loadRepositoryDocument(deps).then((doc) => {
      deps.store.setLoaded({ branches, variables: isPlain(doc.variables) ? doc.variables : {} });
      deps.render();
    });
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    const id = _event.detail?.id;
    if (id === 'actions') emitBack(deps);
    else if (id === 'current') {
      deps.store.backToList();
      deps.render();
    }
  },
  handleBranchClick(deps, { _event }) {
    openBranch(deps, Number(_event.currentTarget?.dataset?.index));
  },
  handleAddBranch(deps) {
    deps.store.startEditing({
      editing: { id: `branch-${generateId()}`, isDefault: false, hasWhen: false, form: { variableId: '', operator: 'eq', value: '' }, actions: {} }, isNew: true,
    });
    deps.render();
  },
  handleAddDefault(deps) {
    const { branches } = deps.store.getState();
    const at = branches.findIndex((b) => !Object.hasOwn(b, 'when'));
    if (at >= 0) {
      openBranch(deps, at);
      return;
    }
    deps.store.startEditing({ editing: { id: `branch-${generateId()}`, isDefault: true, hasWhen: false, form: null, actions: {} }, isNew: true });
    deps.render();
  },
  handleConditionChange(deps, { _event }) {
    _event.stopPropagation();
    const { name, value } = _event.detail ?? {};
    const editing = deps.store.getState().editing;
    if (!editing?.form) return;
    if (name === 'variableId') {
      const variable = findVariable(deps.store.getState().variables, value);
      deps.store.updateEditing({ patch: { form: { variableId: value ?? '', operator: 'eq', value: initialValueFor(variable, 'condition') } } });
    } else if (name === 'operator' || name === 'value') {
      deps.store.updateEditing({ patch: { form: { ...editing.form, [name]: value } } });
    }
    deps.render();
  },
  handleNestedChange(deps, { _event }) {
    const editing = deps.store.getState().editing;
    if (!editing || !isPlain(_event.detail)) return;
    deps.store.updateEditing({ patch: { actions: { ...editing.actions, ..._event.detail } } });
    deps.render();
  },
  handleNestedDelete(deps, { _event }) {
    const editing = deps.store.getState().editing;
    const key = _event.detail?.actionType;
    if (!editing || typeof key !== 'string') return;
    deps.store.updateEditing({ patch: { actions: withoutKey(editing.actions, key) } });
    deps.render();
  },
  handleNestedClose() {
    // The branch stays open: closing the nested dialog only ends that edit.
  },
  handleSaveBranch(deps) {
    const state = deps.store.getState();
    if (!state.editing) return;
    let editing = state.editing;
    const typed = currentFormValues(deps, 'cond');
    if (typed && editing.form && Object.hasOwn(typed, 'value')) editing = { ...editing, form: { ...editing.form, value: typed.value } };
    if (!canSaveBranch(editing, state.variables)) return;
    const built = buildBranch(editing, state.variables);
    if (built.error) {
      warn(deps, built.error);
      return;
    }
    deps.store.setBranches({ branches: placeBranch(state.branches, built.branch) });
    deps.store.backToList();
    deps.render();
  },
  handleSubmit(deps) {
    const result = buildConditionalPayload(deps.store.getState().branches);
    if (result.error) warn(deps, result.error);
    else emitSubmit(deps, result.payload, { bubbles: true });
  },
  ...rowMenuHandlers((deps, index) => {
    const { branches } = deps.store.getState();
    if (index >= 0 && index < branches.length) deps.store.setBranches({ branches: branches.filter((_, i) => i !== index) });
  }),
});
