// Variables: defaults per scope, the view that templates and conditions see
// (computed variables included, evaluated by a small JSON expression
// language) and the operations of `updateVariable`.
import { evaluateCondition } from '../framework/mortise/index.js';
import { copy, hasOwn, isObject, isFiniteNumber } from './util.js';
import { activeContext, selectRuntime } from './runtime.js';

export const SCOPES = ['context', 'device', 'account'];

export const declarationsOf = (projectData) => (isObject(projectData?.resources?.variables) ? projectData.resources.variables : {});
export const isComputed = (decl) => hasOwn(decl, 'computed');

export function defaultValueOf(decl) {
  if (decl && decl.default !== undefined) return copy(decl.default);
  switch (decl?.type) {
    case 'number': return 0;
    case 'boolean': return false;
    case 'string': return '';
    case 'object': return {};
    default: return undefined;
  }
}

/** Defaults of the stored variables of one side: "context" or everything else. */
export function variableDefaults(projectData, side) {
  const out = {};
  for (const [id, decl] of Object.entries(declarationsOf(projectData))) {
    if (!isObject(decl) || isComputed(decl)) continue;
    if ((decl.scope === 'context') === (side === 'context')) out[id] = defaultValueOf(decl);
  }
  return out;
}

export function withoutComputed(values, projectData) {
  const decls = declarationsOf(projectData);
  const out = {};
  if (!isObject(values)) return out;
  for (const [id, value] of Object.entries(values)) if (!(isObject(decls[id]) && isComputed(decls[id]))) out[id] = copy(value);
  return out;
}

// ------------------------------------------------------------ computed values

function typeKind(value) {
  if (Array.isArray(value)) return 'array';
  return value === null ? 'object' : typeof value;
}

function checkComputedType(id, type, value) {
  const ok = type === 'number' ? isFiniteNumber(value)
    : type === 'boolean' ? typeof value === 'boolean'
      : type === 'string' ? typeof value === 'string'
        : type === 'object' ? value !== null && typeof value === 'object'
          : null;
  if (ok === null) throw new Error(`Invalid variable type: ${type} for computed variable ${id}`);
  if (!ok) throw new Error(`Computed variable "${id}" expected type ${type}, got ${type === 'object' ? (value === null ? 'object' : typeof value) : typeKind(value)}`);
}

const descend = (value, segments) => {
  let cur = value;
  for (const seg of segments) {
    if (cur === null || cur === undefined || typeof cur !== 'object' || !hasOwn(cur, seg)) return undefined;
    cur = cur[seg];
  }
  return cur;
};

const splitVarPath = (path) => String(path).replace(/\[(\d+)\]/g, '.$1').split('.').filter((s) => s !== '');

const numbers = (op, values, count) => {
  if (values.length !== count || !values.every(isFiniteNumber)) throw new Error(`Computed expression "${op}" requires ${count} finite number operand${count > 1 ? 's' : ''}`);
  return values;
};

const operandList = (operands) => (Array.isArray(operands) ? operands : [operands]);

/**
 * Builds a variable view: stored values (global overlaid by context) plus
 * computed ones, evaluated on first read and memoised.
 */
export function createVariableReader(state) {
  const projectData = state.projectData;
  const decls = declarationsOf(projectData);
  const ctx = activeContext(state);
  const stored = {};
  for (const [id, v] of Object.entries(state.global?.variables || {})) stored[id] = v;
  for (const [id, v] of Object.entries(ctx?.variables || {})) stored[id] = v;
  for (const id of Object.keys(stored)) if (isObject(decls[id]) && isComputed(decls[id])) delete stored[id];
  const runtime = selectRuntime(state);
  const memo = new Map();
  const stack = [];
  let view;

  const read = (id) => {
    const decl = decls[id];
    if (!(isObject(decl) && isComputed(decl))) return stored[id];
    if (memo.has(id)) return memo.get(id);
    const at = stack.indexOf(id);
    if (at !== -1) throw new Error('Computed variable cycle detected: ' + [...stack.slice(at), id].join(' -> '));
    stack.push(id);
    try {
      const value = evaluateDefinition(decl.computed);
      checkComputedType(id, decl.type, value);
      memo.set(id, value);
      return value;
    } finally {
      stack.pop();
    }
  };

  const evalExpr = (expr) => {
    if (expr === null || typeof expr !== 'object') return expr;
    if (Array.isArray(expr)) return expr.map(evalExpr);
    const keys = Object.keys(expr);
    if (keys.length !== 1) throw new Error('Computed expression must have exactly one operator');
    const op = keys[0];
    const operands = expr[op];
    if (op === 'literal') return copy(operands);
    if (op === 'var') return readPath(operands);
    const list = operandList(operands);
    const ev = () => list.map(evalExpr);
    switch (op) {
      case 'add': { const [a, b] = numbers(op, ev(), 2); return a + b; }
      case 'sub': { const [a, b] = numbers(op, ev(), 2); return a - b; }
      case 'mul': { const [a, b] = numbers(op, ev(), 2); return a * b; }
      case 'div': { const [a, b] = numbers(op, ev(), 2); return a / b; }
      case 'mod': { const [a, b] = numbers(op, ev(), 2); return a % b; }
      case 'min': { const [a, b] = numbers(op, ev(), 2); return Math.min(a, b); }
      case 'max': { const [a, b] = numbers(op, ev(), 2); return Math.max(a, b); }
      case 'neg': return -numbers(op, ev(), 1)[0];
      case 'round': return Math.floor(numbers(op, ev(), 1)[0] + 0.5);
      case 'floor': return Math.floor(numbers(op, ev(), 1)[0]);
      case 'ceil': return Math.ceil(numbers(op, ev(), 1)[0]);
      case 'clamp': { const [v, lo, hi] = numbers(op, ev(), 3); return Math.min(hi, Math.max(lo, v)); }
      // loose comparison on purpose: authored values mix "3" and 3
      // eslint-disable-next-line eqeqeq
      case 'eq': { const [a, b] = ev(); return a == b; }
      // eslint-disable-next-line eqeqeq
      case 'neq': { const [a, b] = ev(); return a != b; }
      case 'gt': { const [a, b] = ev(); return a > b; }
      case 'gte': { const [a, b] = ev(); return a >= b; }
      case 'lt': { const [a, b] = ev(); return a < b; }
      case 'lte': { const [a, b] = ev(); return a <= b; }
      case 'in': { const [v, l] = ev(); return Array.isArray(l) && l.includes(v); }
      case 'and': case 'all': {
        let result = true;
        for (const operand of list) { result = evalExpr(operand); if (!result) return false; }
        return true && !!result;
      }
      case 'or': case 'any': {
        for (const operand of list) if (evalExpr(operand)) return true;
        return false;
      }
      case 'not': return !evalExpr(list[0]);
      case 'length': {
        const v = evalExpr(list[0]);
        if (typeof v === 'string' || Array.isArray(v)) return v.length;
        return isObject(v) ? Object.keys(v).length : 0;
      }
      case 'includes': {
        const [c, v] = ev();
        return typeof c === 'string' || Array.isArray(c) ? c.includes(v) : false;
      }
      default: throw new Error(`Unknown computed expression operator: ${op}`);
    }
  };

  const readPath = (path) => {
    const segs = splitVarPath(path);
    if (segs[0] === 'variables') {
      if (segs.length === 1) return getView();
      return descend(read(segs[1]), segs.slice(2));
    }
    if (segs[0] === 'runtime') return descend(runtime, segs.slice(1));
    return undefined;
  };

  const evaluateDefinition = (def) => {
    if (!isObject(def)) throw new Error('Computed definition must be an object');
    if (Array.isArray(def.branches)) {
      for (const branch of def.branches) {
        if (branch && branch.when !== undefined && checkCondition(branch.when, { variables: getView(), runtime })) return valueOf(branch);
      }
      return valueOf(def.default || {});
    }
    return valueOf(def);
  };
  const valueOf = (def) => (hasOwn(def, 'expr') ? evalExpr(def.expr) : copy(def.value));

  const getView = () => {
    if (view) return view;
    view = { ...stored };
    for (const [id, decl] of Object.entries(decls)) if (isObject(decl) && isComputed(decl)) view[id] = read(id);
    return view;
  };

  return { read, getView, runtime };
}

export const selectAllVariables = (state) => createVariableReader(state).getView();

/** Semantic JSON conditions only; text expressions are refused. */
export function checkCondition(condition, data) {
  if (typeof condition === 'string') throw new Error('String condition expressions are not supported; use semantic JSON conditions');
  return evaluateCondition(condition, data);
}

// ------------------------------------------------------------ updateVariable

const OPERATIONS = {
  number: ['set', 'increment', 'decrement', 'multiply', 'divide'],
  boolean: ['set', 'toggle'],
  string: ['set'],
  object: ['set'],
};
const ALL_OPS = new Set(Object.values(OPERATIONS).flat());

export function checkVariableTarget(projectData, variableId, op) {
  const decl = declarationsOf(projectData)[variableId];
  if (isObject(decl) && isComputed(decl)) throw new Error(`Cannot update computed variable: ${variableId}`);
  if (decl?.readonly === true) throw new Error(`Cannot update readonly variable: ${variableId}`);
  const scope = decl?.scope;
  if (scope === undefined || scope === null || scope === '') throw new Error(`Variable scope is required for variable: ${variableId}`);
  if (!SCOPES.includes(scope)) throw new Error(`Invalid variable scope: ${scope} for variable ${variableId}. Expected one of: ${SCOPES.join(', ')}`);
  const ops = OPERATIONS[decl.type];
  if (!ops) throw new Error(`Unknown variable type: ${decl.type} for variable ${variableId}`);
  if (!ALL_OPS.has(op)) throw new Error(`Unknown operation: ${op}`);
  if (!ops.includes(op)) throw new Error(`Operation "${op}" is not valid for variable "${variableId}" of type "${decl.type}". Valid operations: ${ops.join(', ')}`);
  return decl;
}

function requireNumber(op, value, what) {
  if (!isFiniteNumber(value)) throw new Error(`Operation "${op}" requires ${what} to be a number.`);
}

export function computeOperation(decl, variableId, operation, current) {
  const { op, value } = operation;
  if (decl.type === 'number') {
    if ((op === 'set' || op === 'multiply' || op === 'divide') && !isFiniteNumber(value)) {
      throw new Error(`Operation "${op}" requires value to be a number for variable "${variableId}".`);
    }
    if (op === 'divide') {
      if (value === 0) throw new Error(`Operation "divide" requires value to be a non-zero number for variable "${variableId}".`);
      const roundTo = operation.roundTo === undefined ? 2 : operation.roundTo;
      if (!Number.isInteger(roundTo) || roundTo < 0 || roundTo > 12) throw new Error('Operation "divide" requires roundTo to be an integer between 0 and 12.');
    }
  }
  switch (op) {
    case 'set': return copy(value);
    case 'increment': case 'decrement': {
      const a = current === undefined ? 0 : current;
      const b = value === undefined ? 1 : value;
      requireNumber(op, a, 'current value');
      requireNumber(op, b, 'value');
      return op === 'increment' ? a + b : a - b;
    }
    case 'multiply': {
      const a = current === undefined ? 1 : current;
      requireNumber(op, a, 'current value');
      return a * value;
    }
    case 'divide': {
      const a = current === undefined ? 0 : current;
      requireNumber(op, a, 'current value');
      const scale = 10 ** (operation.roundTo === undefined ? 2 : operation.roundTo);
      return Math.round((a / value + Number.EPSILON) * scale) / scale;
    }
    case 'toggle': return !current;
    default: throw new Error(`Unknown operation: ${op}`);
  }
}

export function checkUpdateVariableId(payload) {
  const id = payload?.id;
  if (id === undefined || id === null || id === '') throw new Error('updateVariable requires an id field');
  if (typeof id !== 'string' || !/^[A-Za-z0-9]+$/.test(id)) throw new Error(`updateVariable id must be alphanumeric, got: "${id}"`);
}

/**
 * Applies the operations to the draft; returns the noted context operations
 * and the scoped updates for device/account values. `contextOnly` skips
 * other scopes (rollback replay).
 */
export function applyVariableOperations(draft, operations, { contextOnly = false } = {}) {
  const noted = [];
  const scoped = [];
  const ctx = activeContext(draft);
  for (const operation of Array.isArray(operations) ? operations : []) {
    const { variableId, op } = operation || {};
    const decl = checkVariableTarget(draft.projectData, variableId, op);
    if (decl.scope === 'context') {
      if (!ctx) continue;
      ctx.variables ??= {};
      ctx.variables[variableId] = computeOperation(decl, variableId, operation, ctx.variables[variableId]);
      const note = { variableId, op, value: copy(operation.value) };
      if (operation.roundTo !== undefined) note.roundTo = operation.roundTo;
      noted.push(note);
    } else if (!contextOnly) {
      draft.global.variables ??= {};
      const next = computeOperation(decl, variableId, operation, draft.global.variables[variableId]);
      draft.global.variables[variableId] = next;
      scoped.push({ scope: decl.scope, path: `variables.${variableId}`, op: 'set', value: copy(next) });
    }
  }
  return { noted, scoped };
}

// ------------------------------------------------------------ conditional

export function checkConditionalPayload(payload) {
  if (!isObject(payload)) throw new Error('conditional action payload must be an object');
  if (!Array.isArray(payload.branches)) throw new Error('conditional action requires branches array');
  if (payload.branches.length === 0) throw new Error('conditional action requires at least one branch');
}

/** Walks the branches, validating each when reached; returns the taken branch's actions or null. */
export function pickConditionalBranch(payload, data) {
  checkConditionalPayload(payload);
  const { branches } = payload;
  for (let i = 0; i < branches.length; i += 1) {
    const branch = branches[i];
    if (!isObject(branch)) throw new Error(`conditional branch at index ${i} must be an object`);
    if (!isObject(branch.actions)) throw new Error(`conditional branch at index ${i} requires actions object`);
    if (!hasOwn(branch, 'when')) {
      if (i !== branches.length - 1) throw new Error('conditional else branch must be the last branch');
      return branch.actions;
    }
    if (checkCondition(branch.when, data)) return branch.actions;
  }
  return null;
}
