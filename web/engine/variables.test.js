import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startStory, storyProjectData } from '../../tests/js/lib/engineStory.js';
import { createVariableReader } from './variables.js';

const stateWith = (variables, values = {}) => ({
  projectData: { resources: { variables } },
  global: { variables: values.global || {} },
  contexts: [{ variables: values.context || {} }],
});

test('computed variables evaluate expressions, branches and detect cycles', () => {
  const vars = {
    a: { type: 'number', scope: 'context', computed: { expr: { add: [{ var: 'variables.b' }, 1] } } },
    b: { type: 'number', scope: 'context', computed: { expr: { var: 'variables.a' } } },
  };
  assert.throws(() => createVariableReader(stateWith(vars)).getView(), { message: 'Computed variable cycle detected: a -> b -> a' });
  const view = createVariableReader(stateWith({
    n: { type: 'number', scope: 'context' },
    label: { type: 'string', scope: 'device', computed: { branches: [{ when: { gt: [{ var: 'variables.n' }, 2] }, value: 'big' }], default: { value: 'small' } } },
    r: { type: 'number', scope: 'context', computed: { expr: { round: [2.5] } } },
    len: { type: 'number', scope: 'context', computed: { expr: { length: { literal: [1, 2, 3] } } } },
    bad: { type: 'boolean', scope: 'context', computed: { value: [1] } },
  }, { context: { n: 3 }, global: { n: 1 } }));
  assert.throws(() => view.getView(), { message: 'Computed variable "bad" expected type boolean, got array' });
  const ok = createVariableReader(stateWith({
    n: { type: 'number', scope: 'context' },
    label: { type: 'string', scope: 'device', computed: { branches: [{ when: { gt: [{ var: 'variables.n' }, 2] }, value: 'big' }], default: { value: 'small' } } },
    r: { type: 'number', scope: 'context', computed: { expr: { round: [2.5] } } },
    len: { type: 'number', scope: 'context', computed: { expr: { length: { literal: [1, 2, 3] } } } },
  }, { context: { n: 3 }, global: { n: 1 } })).getView();
  assert.deepEqual(ok, { n: 3, label: 'big', r: 3, len: 3 });
});

test('updateVariable operations by type', () => {
  const story = startStory();
  const pd = storyProjectData();
  pd.resources.variables.added = { type: 'number', scope: 'context' };
  pd.resources.variables.flag = { type: 'boolean', scope: 'context' };
  pd.resources.variables.locked = { type: 'number', scope: 'context', readonly: true };
  story.engine.handleActions({ updateProjectData: { projectData: pd } });
  const run = (operations) => story.engine.handleActions({ updateVariable: { id: 'op', operations } });
  const ctx = () => story.engine.selectSystemState().contexts[0].variables;
  const cases = [
    [[{ variableId: 'score', op: 'set', value: 10 }, { variableId: 'score', op: 'divide', value: 3 }], 'score', 3.33],
    [[{ variableId: 'score', op: 'set', value: 10 }, { variableId: 'score', op: 'divide', value: 3, roundTo: 0 }], 'score', 3],
    [[{ variableId: 'score', op: 'set', value: 1 }, { variableId: 'score', op: 'increment' }], 'score', 2],
    [[{ variableId: 'added', op: 'multiply', value: 5 }], 'added', 5],
    [[{ variableId: 'score', op: 'set', value: 0 }, { variableId: 'score', op: 'multiply', value: 5 }], 'score', 0],
    [[{ variableId: 'flag', op: 'set', value: 'yes' }], 'flag', 'yes'],
    [[{ variableId: 'flag', op: 'set', value: true }, { variableId: 'flag', op: 'toggle' }], 'flag', false],
  ];
  for (const [operations, id, expected] of cases) {
    run(operations);
    assert.deepEqual(ctx()[id], expected, JSON.stringify(operations));
  }
  const failures = [
    [[{ variableId: 'score', op: 'divide', value: 3, roundTo: 13 }], 'Operation "divide" requires roundTo to be an integer between 0 and 12.'],
    [[{ variableId: 'score', op: 'divide', value: 0 }], 'Operation "divide" requires value to be a non-zero number for variable "score".'],
    [[{ variableId: 'score', op: 'toggle' }], 'Operation "toggle" is not valid for variable "score" of type "number". Valid operations: set, increment, decrement, multiply, divide'],
    [[{ variableId: 'score', op: 'set', value: 7 }, { variableId: 'locked', op: 'set', value: 1 }], 'Cannot update readonly variable: locked'],
  ];
  const before = ctx().score;
  for (const [operations, message] of failures) assert.throws(() => run(operations), { message });
  assert.equal(ctx().score, before, 'a failing update changes nothing');
  assert.throws(() => story.engine.handleActions({ updateVariable: { id: 'a-b', operations: [] } }), { message: 'updateVariable id must be alphanumeric, got: "a-b"' });
});

test('device and account values are persisted as scoped updates; the context value wins in the view', async () => {
  const pd = storyProjectData();
  pd.resources.variables.shared = { type: 'number', scope: 'context', default: 5 };
  const story = startStory({ projectData: pd, global: { variables: { shared: 1 } } });
  story.engine.handleActions({ updateVariable: { id: 'n', operations: [{ variableId: 'name', op: 'set', value: 'Bo' }] } });
  await new Promise((r) => setImmediate(r));
  assert.deepEqual((await story.persistence.load()).globalAccountVariables, { name: 'Bo' });
  story.engine.handleActions({ conditional: { branches: [
    { when: { eq: [{ var: 'variables.shared' }, 5] }, actions: { pushOverlay: { resourceId: 'ctx' } } },
    { bogus: true },
  ] } });
  assert.deepEqual(story.engine.selectSystemState().global.overlayStack, [{ resourceId: 'ctx' }]);
  assert.throws(() => story.engine.handleActions({ conditional: { branches: [{ when: 'variables.shared == 5', actions: {} }] } }),
    { message: 'String condition expressions are not supported; use semantic JSON conditions' });
  assert.throws(() => story.engine.handleActions({ conditional: { branches: [{ actions: {} }, { when: {}, actions: {} }] } }),
    { message: 'conditional else branch must be the last branch' });
});

test('new project data drops computed values and leaves the host its own object', () => {
  const story = startStory({ global: { variables: { name: 'Zed' } } });
  const pd = storyProjectData();
  pd.resources.variables.name = { type: 'string', scope: 'account', computed: { value: 'fixed' } };
  story.engine.handleActions({ updateProjectData: { projectData: pd } });
  assert.equal('name' in story.engine.selectSystemState().global.variables, false);
  pd.resources.variables.extra = { type: 'number', scope: 'context' };
  assert.equal(Object.isFrozen(pd.resources.variables), false);
  assert.throws(() => story.engine.handleActions({ updateProjectData: {} }), { message: 'updateProjectData requires a projectData object' });
});
