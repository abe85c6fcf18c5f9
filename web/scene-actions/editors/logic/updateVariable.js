// The update-variable action: which operations a variable's type offers, how
// an edited operation is written (values typed by the variable), and the
// submitted payload.
import { enumValuesOf, findVariable, toFiniteNumber, variableType } from './variables.js';

const isPlain = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const INVALID = 'Variable operation value is invalid.';

const NUMBER_OPERATIONS = [['set', 'Set to'], ['increment', 'Increment by'], ['decrement', 'Decrement by'], ['multiply', 'Multiply by'], ['divide', 'Divide by']];
const BOOLEAN_OPERATIONS = [['set', 'Set to'], ['toggle', 'Toggle']];
const STRING_OPERATIONS = [['set', 'Set to']];

/** Operation options {value, label} for a variable. */
export function operationOptions(variable) {
  const type = variableType(variable);
  const rows = type === 'number' ? NUMBER_OPERATIONS : type === 'boolean' ? BOOLEAN_OPERATIONS : STRING_OPERATIONS;
  return rows.map(([value, label]) => ({ value, label }));
}

/** The label of an operation ("Set to", ...), the operation itself when unknown. */
export function operationLabel(op) {
  const row = [...NUMBER_OPERATIONS, ...BOOLEAN_OPERATIONS].find(([value]) => value === op);
  return row ? row[1] : String(op ?? '');
}

const isEmpty = (v) => v === undefined || v === null || (typeof v === 'string' && v.trim() === '');

/** `roundTo` as an integer 0 to 12 (2 when empty), or undefined when it is not one. */
export function roundToOf(value) {
  if (isEmpty(value)) return 2;
  const n = toFiniteNumber(value);
  return n !== undefined && Number.isInteger(n) && n >= 0 && n <= 12 ? n : undefined;
}

/** Whether "Save Operation" is enabled. */
export function canSaveOperation(operation, variables) {
  const variable = findVariable(variables, operation.variableId);
  if (!variable || !operationOptions(variable).some((o) => o.value === operation.op)) return false;
  if (operation.op === 'divide' && roundToOf(operation.roundTo) === undefined) return false;
  const enums = enumValuesOf(variable);
  return !(enums && operation.op === 'set' && !enums.includes(operation.value));
}

/**
 * An operation as written, or the warning.
 * @returns {{operation: object} | {error: string}}
 */
export function convertOperation(operation, variables) {
  const variable = findVariable(variables, operation.variableId);
  const { variableId, op } = operation;
  if (!variable || !operationOptions(variable).some((o) => o.value === op)) return { error: INVALID };
  const type = variableType(variable);
  if (type === 'number') {
    if ((op === 'increment' || op === 'decrement') && isEmpty(operation.value)) return { operation: { variableId, op } };
    const value = toFiniteNumber(operation.value);
    if (value === undefined) return { error: INVALID };
    if (op !== 'divide') return { operation: { variableId, op, value } };
    const roundTo = roundToOf(operation.roundTo);
    if (roundTo === undefined) return { error: INVALID };
    return { operation: { variableId, op, value, roundTo } };
  }
  if (type === 'boolean') {
    if (op === 'toggle') return { operation: { variableId, op } };
    return { operation: { variableId, op, value: operation.value === true || operation.value === 'true' } };
  }
  const enums = enumValuesOf(variable);
  if (enums && !enums.includes(operation.value)) return { error: INVALID };
  return { operation: { variableId, op, value: isEmpty(operation.value) && typeof operation.value !== 'string' ? '' : operation.value } };
}

/**
 * The submitted update, or the warning. Operations without a variable or an
 * operation (an unsaved new one) are skipped.
 * @returns {{payload: {updateVariable: {id: string, operations: object[]}}} | {error: string}}
 */
export function buildUpdateVariablePayload(id, operations, variables) {
  const out = [];
  for (const operation of Array.isArray(operations) ? operations : []) {
    if (!isPlain(operation) || isEmpty(operation.variableId) || isEmpty(operation.op)) continue;
    const converted = convertOperation(operation, variables);
    if (converted.error) return converted;
    out.push(converted.operation);
  }
  if (out.length === 0) return { error: 'Please add at least one valid variable operation.' };
  return { payload: { updateVariable: { id, operations: out } } };
}

/** The editor's copy of a stored operation: value "" when missing, roundTo 2 for divide. */
export function toEditorOperation(operation, localId) {
  const o = isPlain(operation) ? operation : {};
  return {
    localId,
    variableId: typeof o.variableId === 'string' ? o.variableId : '',
    op: typeof o.op === 'string' ? o.op : '',
    value: o.value === undefined || o.value === null ? '' : o.value,
    ...(o.op === 'divide' ? { roundTo: o.roundTo === undefined || o.roundTo === null ? 2 : o.roundTo } : {}),
  };
}
