// qmw-command-line-update-variable: a list of variable operations, each
// edited in its own form (variable, operation, value, decimal places).
import { generateId } from '../../../project/model/ids.js';
import {
  EDITOR_STYLES, ROW_MENU_REFS, ROW_MENU_VIEW, crumbItems, currentFormValues, emitBack, emitSubmit, loadRepositoryDocument, rowMenuHandlers, rowMenuStore, warn,
} from '../kit.js';
import { buildUpdateVariablePayload, canSaveOperation, convertOperation, operationLabel, operationOptions, toEditorOperation } from './updateVariable.js';
import { enumValuesOf, findVariable, initialValueFor, variableOptions, variableType } from './variables.js';
import { valueText } from '../../host/summary.js';
import { parseTemplate } from '../../../framework/mortise/parse.js';
import { escapeTemplateValue } from '../../../framework/mortise/index.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

export const schema = {
  componentName: 'qmw-command-line-update-variable',
  propsSchema: { type: 'object', properties: { updateVariable: { type: 'object' } } },
};

function operationFields(variables, operation) {
  const fields = [{ name: 'variableId', type: 'select', label: 'Variable', placeholder: 'Choose a variable...', options: escapeTemplateValue(variableOptions(variables)) }];
  const variable = findVariable(variables, operation.variableId);
  if (!variable) return fields;
  fields.push({ name: 'op', type: 'select', label: 'Operation', placeholder: 'Choose an operation...', options: operationOptions(variable) });
  if (!operation.op || operation.op === 'toggle') return fields;
  const type = variableType(variable);
  const enums = enumValuesOf(variable);
  if (type === 'number') fields.push({ name: 'value', type: 'input-number', label: 'Value', placeholder: 'Enter number...' });
  else if (type === 'boolean') fields.push({ name: 'value', type: 'select', label: 'Value', clearable: false, options: [{ label: 'true', value: true }, { label: 'false', value: false }] });
  else if (enums && operation.op === 'set') fields.push({ name: 'value', type: 'select', label: 'Value', placeholder: 'Choose a value...', options: escapeTemplateValue(enums.map((v) => ({ label: v, value: v }))) });
  else fields.push({ name: 'value', type: 'input-text', label: 'Value', placeholder: 'Enter text...' });
  if (type === 'number' && operation.op === 'divide') {
    fields.push({ name: 'roundTo', type: 'input-number', label: 'Decimal Places', min: 0, max: 12, step: 1, placeholder: '2' });
  }
  return fields;
}

export const store = Object.freeze({
  createInitialState: () => ({ mode: 'current', id: '', operations: [], variables: {}, editingId: '', menu: rowMenuStore.initial(), loaded: false }),
  setLoaded: ({ state }, { id, operations, variables }) => { Object.assign(state, { id, operations, variables, loaded: true }); },
  setOperations: ({ state }, { operations }) => { state.operations = operations; },
  edit: ({ state }, { localId }) => { state.mode = 'edit'; state.editingId = localId; },
  backToList: ({ state }) => { state.mode = 'current'; state.editingId = ''; },
  openRowMenu: rowMenuStore.openRowMenu,
  closeRowMenu: rowMenuStore.closeRowMenu,
  selectViewData({ state }) {
    const editing = state.operations.find((o) => o.localId === state.editingId);
    const rows = state.operations.map((o, index) => {
      const variable = findVariable(state.variables, o.variableId);
      const name = variable ? (typeof variable.name === 'string' && variable.name !== '' ? variable.name : variable.id) : 'Unknown';
      const parts = [`${name}:`, operationLabel(o.op)];
      if (o.op !== 'toggle') parts.push(valueText(o.value));
      return { index: String(index), text: parts.filter((p) => p !== '').join(' ') };
    });
    return {
      ready: state.loaded,
      isCurrent: state.mode === 'current' || !editing,
      crumbs: state.mode === 'current' || !editing ? crumbItems(['Update Variable']) : crumbItems([{ id: 'current', label: 'Update Variable' }, 'Edit Operation']),
      rows,
      empty: state.operations.length === 0,
      menu: state.menu,
      form: editing ? { fields: operationFields(state.variables, editing) } : { fields: [] },
      values: editing ?? {},
      formKey: editing ? `${editing.localId}${editing.variableId}${editing.op}`.replace(/[^A-Za-z0-9]/g, '') : '',
      cannotSave: editing ? !canSaveOperation(editing, state.variables) : true,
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
            { 'div.rows': [{ '$for r in rows': [{ 'div#operationRow${r.index}.row data-index="${r.index}" data-testid="operation-row"': '${r.text}' }] }] },
            { 'div#addOperation.add': '+ Add Operation' },
            { 'div.buttons': [{ 'tsln-button#submitButton v="pr" ?disabled=${empty}': 'Submit' }] },
          ],
          $else: [
            { 'tsln-form#opForm${formKey} :form=${form} :default-values=${values}': '' },
            { 'div.buttons': [{ 'tsln-button#saveOperation v="pr" ?disabled=${cannotSave}': 'Save Operation' }] },
          ],
        },
        ROW_MENU_VIEW,
      ],
    },
  ],
  refs: {
    crumbs: { eventListeners: { 'item-click': { handler: 'handleCrumbClick' } } },
    'operationRow*': { eventListeners: { click: { handler: 'handleRowClick' }, contextmenu: { handler: 'handleRowContextMenu' } } },
    addOperation: { eventListeners: { click: { handler: 'handleAddOperation' } } },
    submitButton: { eventListeners: { click: { handler: 'handleSubmit' } } },
    'opForm*': { eventListeners: { 'form-change': { handler: 'handleFormChange' } } },
    saveOperation: { eventListeners: { click: { handler: 'handleSaveOperation' } } },
    ...ROW_MENU_REFS,
  },
  styles: EDITOR_STYLES,
};
view.template = parseTemplate(view.template);

const replaceOperation = (deps, next) => {
  const { operations } = deps.store.getState();
  deps.store.setOperations({ operations: operations.map((o) => (o.localId === next.localId ? next : o)) });
};

const editingOf = (deps) => {
  const state = deps.store.getState();
  return state.operations.find((o) => o.localId === state.editingId);
};

export const handlers = Object.freeze({
  handleAfterMount(deps) {
    const stored = isPlain(deps.props.updateVariable) ? deps.props.updateVariable : {};
    const id = typeof stored.id === 'string' && stored.id !== '' ? stored.id : generateId();
    const operations = (Array.isArray(stored.operations) ? stored.operations : []).map((o) => toEditorOperation(o, `op${generateId()}`));
    loadRepositoryDocument(deps).then((doc) => {
      deps.store.setLoaded({ id, operations, variables: isPlain(doc.variables) ? doc.variables : {} });
      deps.render();
    });
  },
  handleCrumbClick(deps, { _event }) {
    _event.stopPropagation();
    if (_event.detail?.id === 'actions') emitBack(deps);
    else if (_event.detail?.id === 'current') {
      deps.store.backToList();
      deps.render();
    }
  },
  handleRowClick(deps, { _event }) {
    const operation = deps.store.getState().operations[Number(_event.currentTarget?.dataset?.index)];
    if (!operation) return;
    deps.store.edit({ localId: operation.localId });
    deps.render();
  },
  handleAddOperation(deps) {
    const operation = { localId: `op${generateId()}`, variableId: '', op: '', value: '' };
    deps.store.setOperations({ operations: [...deps.store.getState().operations, operation] });
    deps.store.edit({ localId: operation.localId });
    deps.render();
  },
  handleFormChange(deps, { _event }) {
    _event.stopPropagation();
    const { name, value } = _event.detail ?? {};
    const editing = editingOf(deps);
    if (!editing) return;
    const variables = deps.store.getState().variables;
    let next = { ...editing };
    if (name === 'variableId') {
      next = { localId: editing.localId, variableId: value ?? '', op: '', value: initialValueFor(findVariable(variables, value), 'operation') };
    } else if (name === 'op') {
      next.op = value ?? '';
      const enums = enumValuesOf(findVariable(variables, editing.variableId));
      if (next.op === 'toggle') next.value = '';
      else if (next.op === 'set' && enums && !enums.includes(next.value)) next.value = enums[0] ?? '';
      if (next.op === 'divide') next.roundTo = editing.roundTo ?? 2;
      else delete next.roundTo;
    } else if (name === 'value' || name === 'roundTo') {
      next[name] = value;
    } else return;
    replaceOperation(deps, next);
    deps.render();
  },
  handleSaveOperation(deps) {
    let editing = editingOf(deps);
    if (!editing) return;
    const typed = currentFormValues(deps, 'opForm');
    if (typed) {
      for (const k of ['value', 'roundTo']) if (Object.hasOwn(typed, k)) editing = { ...editing, [k]: typed[k] };
      replaceOperation(deps, editing);
    }
    const { variables } = deps.store.getState();
    if (!canSaveOperation(editing, variables)) return;
    const converted = convertOperation(editing, variables);
    if (converted.error) {
      warn(deps, converted.error);
      return;
    }
    deps.store.backToList();
    deps.render();
  },
  handleSubmit(deps) {
    const { id, operations, variables } = deps.store.getState();
    const result = buildUpdateVariablePayload(id, operations, variables);
    if (result.error) warn(deps, result.error);
    else emitSubmit(deps, result.payload, { bubbles: true });
  },
  ...rowMenuHandlers((deps, index) => {
    const { operations } = deps.store.getState();
    deps.store.setOperations({ operations: operations.filter((_, i) => i !== index) });
  }),
});
