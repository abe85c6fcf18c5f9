import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildBranch, buildConditionalPayload, branchSummary, canSaveBranch, placeBranch, toEditorBranch } from './conditional.js';
import { buildUpdateVariablePayload, canSaveOperation, convertOperation, operationOptions } from './updateVariable.js';

const variables = { items: {
  n: { id: 'n', type: 'variable', name: 'Count', variableType: 'number' },
  b: { id: 'b', type: 'variable', name: 'Seen', variableType: 'Boolean' },
  s: { id: 's', type: 'variable', name: 'Name' },
  e: { id: 'e', type: 'variable', name: 'Mood', variableType: 'string', isEnum: true, enumValues: [' happy', 'sad', 'happy', ''] },
  o: { id: 'o', type: 'variable', name: 'Odd', variableType: 'object' },
} };

const conditionBranch = (variableId, operator, value, extra = {}) => ({ id: 'x', isDefault: false, hasWhen: true, form: { variableId, operator, value }, actions: {}, ...extra });

test('a condition branch writes `when` typed by its variable, or is refused with the warning', () => {
  const cases = [
    [conditionBranch('n', 'eq', '7'), { eq: [{ var: 'variables.n' }, 7] }],
    [conditionBranch('n', 'neq', -2.5), { neq: [{ var: 'variables.n' }, -2.5] }],
    [conditionBranch('n', 'eq', 'seven'), 'Condition comparison value is invalid.'],
    [conditionBranch('n', 'eq', ''), 'Condition comparison value is invalid.'],
    [conditionBranch('b', 'eq', 'true'), { eq: [{ var: 'variables.b' }, true] }],
    [conditionBranch('b', 'neq', 'false'), { neq: [{ var: 'variables.b' }, false] }],
    [conditionBranch('s', 'eq', 42), { eq: [{ var: 'variables.s' }, '42'] }],
    [conditionBranch('e', 'eq', 'happy'), { eq: [{ var: 'variables.e' }, 'happy'] }],
    [conditionBranch('e', 'eq', 'angry'), 'Condition enum value is invalid.'],
    [conditionBranch('n', 'gt', 1), 'Condition operator is unsupported.'],
    [conditionBranch('gone', 'eq', 1), 'Condition type is unsupported.'],
    [conditionBranch('o', 'eq', 1), 'Condition type is unsupported.'],
    [{ id: 'x', isDefault: false, hasWhen: false, form: null, actions: {} }, 'Condition is unsupported.'],
  ];
  for (const [branch, expected] of cases) {
    const r = buildBranch(branch, variables);
    if (typeof expected === 'string') assert.equal(r.error, expected, JSON.stringify(branch.form));
    else assert.deepEqual(r.branch.when, expected, JSON.stringify(branch.form));
  }
});

test('stored conditions: own forms are read back, anything else is kept unchanged and shown as unsupported', () => {
  const cases = [
    [{ when: { eq: [{ var: 'variables.n' }, 3] } }, 'Count Equals 3', true],
    [{ when: { neq: [{ var: 'variables.b' }, false] } }, 'Seen Does Not Equal false', true],
    [{ when: { eq: [{ var: 'variables.gone' }, { a: 1 }] } }, 'gone Equals {"a":1}', false],
    [{ when: 'variables.n > 3' }, 'Unsupported expression condition', true],
    [{ when: { gt: [{ var: 'variables.n' }, 3] } }, 'Unsupported condition', true],
    [{ when: { eq: [{ var: 'runtime.autoMode' }, true] } }, 'Unsupported condition', true],
    [{ actions: { nextLine: {} } }, 'Default', true],
  ];
  for (const [stored, summary, saveable] of cases) {
    const branch = toEditorBranch(stored, 'id1');
    assert.equal(branchSummary(branch, variables), summary);
    assert.equal(canSaveBranch(branch, variables), saveable, summary);
    if (saveable && !branch.form && branch.hasWhen) assert.equal(buildBranch(branch, variables).branch.when, stored.when);
  }
});

test('saving places the default branch last and keeps existing condition branches in place', () => {
  const c = (id) => ({ id, when: id, actions: {} });
  const d = (id) => ({ id, actions: {} });
  const ids = (list) => list.map((b) => b.id).join(' ');
  const cases = [
    ['new condition with a default', [c('a'), d('D')], c('n'), 'a n D'],
    ['new condition without a default', [c('a')], c('n'), 'a n'],
    ['existing condition keeps its place', [c('a'), c('b'), d('D')], { ...c('a'), when: 'changed' }, 'a b D'],
    ['a condition stored after the default moves before it', [c('a'), d('D'), c('late')], c('late'), 'a late D'],
    ['a new default replaces the old one and goes last', [d('D'), c('a')], d('D2'), 'a D2'],
    ['the default saved again', [c('a'), d('D'), c('b')], d('D'), 'a b D'],
  ];
  for (const [name, list, saved, expected] of cases) assert.equal(ids(placeBranch(list, saved)), expected, name);
  const updated = placeBranch([c('a'), d('D')], { ...c('a'), when: 'changed' });
  assert.equal(updated[0].when, 'changed');
});

test('the submitted conditional: branches without local ids, the default last', () => {
  const cases = [
    [[], 'Please add at least one branch.'],
    [[{ id: 'd', actions: {} }, { id: 'a', when: 'x', actions: {} }], 'The default branch must be the last branch.'],
    [[{ id: 'a', when: 'x', actions: { nextLine: {} } }, { id: 'd', actions: {} }], { branches: [{ when: 'x', actions: { nextLine: {} } }, { actions: {} }] }],
    [[{ id: 'd', actions: { popOverlay: {} } }], { branches: [{ actions: { popOverlay: {} } }] }],
  ];
  for (const [branches, expected] of cases) {
    const r = buildConditionalPayload(branches);
    if (typeof expected === 'string') assert.equal(r.error, expected);
    else assert.deepEqual(r.payload, { conditional: expected });
  }
});

test('update variable: operations per type and the values they write', () => {
  assert.deepEqual(operationOptions(variables.items.n).map((o) => o.label), ['Set to', 'Increment by', 'Decrement by', 'Multiply by', 'Divide by']);
  assert.deepEqual(operationOptions(variables.items.b).map((o) => o.value), ['set', 'toggle']);
  assert.deepEqual(operationOptions(variables.items.e).map((o) => o.value), ['set']);
  const op = (variableId, o, value, extra = {}) => ({ variableId, op: o, value, ...extra });
  const cases = [
    [op('n', 'set', '12'), { variableId: 'n', op: 'set', value: 12 }],
    [op('n', 'increment', ''), { variableId: 'n', op: 'increment' }],
    [op('n', 'decrement', '3'), { variableId: 'n', op: 'decrement', value: 3 }],
    [op('n', 'multiply', ''), 'invalid'],
    [op('n', 'set', 'abc'), 'invalid'],
    [op('n', 'divide', '4'), { variableId: 'n', op: 'divide', value: 4, roundTo: 2 }],
    [op('n', 'divide', '4', { roundTo: '0' }), { variableId: 'n', op: 'divide', value: 4, roundTo: 0 }],
    [op('n', 'divide', '4', { roundTo: 13 }), 'invalid'],
    [op('n', 'divide', '4', { roundTo: 1.5 }), 'invalid'],
    [op('n', 'toggle', ''), 'invalid'],
    [op('b', 'set', 'true'), { variableId: 'b', op: 'set', value: true }],
    [op('b', 'set', false), { variableId: 'b', op: 'set', value: false }],
    [op('b', 'toggle', ''), { variableId: 'b', op: 'toggle' }],
    [op('s', 'set', ' hi '), { variableId: 's', op: 'set', value: ' hi ' }],
    [op('e', 'set', 'sad'), { variableId: 'e', op: 'set', value: 'sad' }],
    [op('e', 'set', 'angry'), 'invalid'],
  ];
  for (const [operation, expected] of cases) {
    const r = convertOperation(operation, variables);
    if (expected === 'invalid') assert.equal(r.error, 'Variable operation value is invalid.', JSON.stringify(operation));
    else assert.deepEqual(r.operation, expected, JSON.stringify(operation));
  }
  assert.equal(canSaveOperation(op('n', 'divide', '1', { roundTo: 13 }), variables), false);
  assert.equal(canSaveOperation(op('n', 'divide', '1', { roundTo: '' }), variables), true);
  assert.equal(canSaveOperation(op('e', 'set', 'angry'), variables), false);
  assert.equal(canSaveOperation(op('n', '', ''), variables), false);
});

test('update variable submit: unfinished operations are skipped, a bad value or nothing left is refused', () => {
  const ok = buildUpdateVariablePayload('act1', [{ variableId: 'n', op: 'increment', value: '' }, { variableId: '', op: '' }, { variableId: 'b', op: '' }], variables);
  assert.deepEqual(ok.payload, { updateVariable: { id: 'act1', operations: [{ variableId: 'n', op: 'increment' }] } });
  assert.equal(buildUpdateVariablePayload('a', [{ variableId: 'n', op: 'multiply', value: '' }], variables).error, 'Variable operation value is invalid.');
  assert.equal(buildUpdateVariablePayload('a', [{ variableId: '', op: '' }], variables).error, 'Please add at least one valid variable operation.');
});
