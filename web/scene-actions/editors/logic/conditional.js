// The conditional action's branches: reading a stored `when` into the
// editor's own condition form, the branch summaries, saving one branch into
// the list (the default branch always last) and the submitted payload.
//
// The editor writes only {"eq"|"neq": [{var: "variables.<id>"}, value]};
// every other stored `when` is kept as it is and shown as unsupported.
import { enumValuesOf, findVariable, toFiniteNumber, variableType } from './variables.js';
import { valueText } from '../../host/summary.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const VAR_PREFIX = 'variables.';

/** The editor's condition form of a stored `when`, or null when it is not one the editor writes. */
export function parseWhen(when) {
  if (!isPlain(when)) return null;
  const keys = Object.keys(when);
  if (keys.length !== 1 || (keys[0] !== 'eq' && keys[0] !== 'neq')) return null;
  const args = when[keys[0]];
  if (!Array.isArray(args) || args.length !== 2 || !isPlain(args[0]) || typeof args[0].var !== 'string' || !args[0].var.startsWith(VAR_PREFIX)) return null;
  return { variableId: args[0].var.slice(VAR_PREFIX.length), operator: keys[0], value: args[1] };
}

/**
 * A stored branch as the editor holds it.
 * @returns {{id: string, isDefault: boolean, hasWhen: boolean, when?: unknown, form: null | {variableId: string, operator: string, value: unknown}, actions: object}}
 */
export function toEditorBranch(branch, id) {
  const b = isPlain(branch) ? branch : {};
  const hasWhen = Object.hasOwn(b, 'when');
  return {
    id,
    isDefault: !hasWhen,
    hasWhen,
    ...(hasWhen ? { when: b.when } : {}),
    form: hasWhen ? parseWhen(b.when) : null,
    actions: isPlain(b.actions) ? b.actions : {},
  };
}

/** One line of the branch list. */
export function branchSummary(branch, variables) {
  if (branch.isDefault) return 'Default';
  if (typeof branch.when === 'string') return 'Unsupported expression condition';
  if (!branch.form) return 'Unsupported condition';
  const variable = findVariable(variables, branch.form.variableId);
  const name = typeof variable?.name === 'string' && variable.name !== '' ? variable.name : branch.form.variableId;
  return `${name} ${branch.form.operator === 'neq' ? 'Does Not Equal' : 'Equals'} ${valueText(branch.form.value)}`;
}

/** "No actions", or the number of action keys and " action(s)". */
export function branchActionCount(branch) {
  const n = isPlain(branch.actions) ? Object.keys(branch.actions).length : 0;
  return n === 0 ? 'No actions' : `${n} action${n === 1 ? '' : 's'}`;
}

/** Whether "Save Branch" / "Save Default" is enabled. */
export function canSaveBranch(branch, variables) {
  if (branch.isDefault) return true;
  if (!branch.form) return branch.hasWhen;
  const variable = findVariable(variables, branch.form.variableId);
  if (!variable || (branch.form.operator !== 'eq' && branch.form.operator !== 'neq')) return false;
  const enums = enumValuesOf(variable);
  return !enums || enums.includes(branch.form.value);
}

/**
 * The branch as written, or the warning that refuses it.
 * @returns {{branch: object} | {error: string}}
 */
export function buildBranch(branch, variables) {
  const actions = isPlain(branch.actions) ? branch.actions : {};
  if (branch.isDefault) return { branch: { id: branch.id, actions } };
  if (!branch.form) {
    if (!branch.hasWhen) return { error: 'Condition is unsupported.' };
    return { branch: { id: branch.id, when: branch.when, actions } };
  }
  const { variableId, operator, value } = branch.form;
  if (operator !== 'eq' && operator !== 'neq') return { error: 'Condition operator is unsupported.' };
  const variable = findVariable(variables, variableId);
  if (!variable) return { error: 'Condition type is unsupported.' };
  const enums = enumValuesOf(variable);
  const type = variableType(variable);
  let typed;
  if (enums) {
    if (!enums.includes(value)) return { error: 'Condition enum value is invalid.' };
    typed = value;
  } else if (type === 'number') {
    typed = toFiniteNumber(value);
    if (typed === undefined) return { error: 'Condition comparison value is invalid.' };
  } else if (type === 'boolean') {
    typed = value === true || value === 'true';
  } else if (type === 'string') {
    typed = value === undefined || value === null ? '' : String(value);
  } else {
    return { error: 'Condition type is unsupported.' };
  }
  return { branch: { id: branch.id, when: { [operator]: [{ var: `${VAR_PREFIX}${variableId}` }, typed] }, actions } };
}

/**
 * The list after saving one built branch. A default replaces any other default
 * and goes last; a new condition branch, or one that stood after the default,
 * goes just before the default; an existing one keeps its place.
 * @param {Array<object>} list built branches ({id, when?, actions})
 * @param {object} saved
 */
export function placeBranch(list, saved) {
  const isDefault = (b) => !Object.hasOwn(b, 'when');
  if (isDefault(saved)) return [...list.filter((b) => b.id !== saved.id && !isDefault(b)), saved];
  const at = list.findIndex((b) => b.id === saved.id);
  const defaultAt = list.findIndex(isDefault);
  if (at >= 0 && (defaultAt < 0 || at < defaultAt)) return list.map((b) => (b.id === saved.id ? saved : b));
  const rest = list.filter((b) => b.id !== saved.id);
  const d = rest.findIndex(isDefault);
  if (d < 0) return [...rest, saved];
  return [...rest.slice(0, d), saved, ...rest.slice(d)];
}

/**
 * The submitted conditional, or the warning.
 * @param {Array<{when?: unknown, actions?: object}>} branches
 * @returns {{payload: {conditional: {branches: object[]}}} | {error: string}}
 */
export function buildConditionalPayload(branches) {
  const list = Array.isArray(branches) ? branches : [];
  if (list.length === 0) return { error: 'Please add at least one branch.' };
  const defaultAt = list.findIndex((b) => !Object.hasOwn(b, 'when'));
  if (defaultAt >= 0 && defaultAt !== list.length - 1) return { error: 'The default branch must be the last branch.' };
  if (list.filter((b) => !Object.hasOwn(b, 'when')).length > 1) return { error: 'The default branch must be the last branch.' };
  return {
    payload: {
      conditional: {
        branches: list.map((b) => ({ ...(Object.hasOwn(b, 'when') ? { when: b.when } : {}), actions: isPlain(b.actions) ? b.actions : {} })),
      },
    },
  };
}
