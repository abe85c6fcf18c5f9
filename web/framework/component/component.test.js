import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { bindStore, bindMethods, mergeConstants, createPropsView, createTransformedHandlers } from './modules.js';
import { parseRefKeys, matchRef, validateListenerConfig, buildListener, clearRateLimits } from './refs.js';
import { validateSchema, derivePropKeys } from './schema.js';
import { createComponentUpdateHook, propsText, samePropsText } from './updateHook.js';
import { noteListChange, notedChanges } from './listChanges.js';
import { parseAndRender } from '../mortise/index.js';

test('store: selectors, actions, payload rule, frozen structural sharing', () => {
  const store = bindStore({
    createInitialState: ({ props, constants }) => ({ list: [{ n: 1 }], other: { k: 1 }, from: props.p, c: constants.c }),
    selectFirst: ({ state }, plus = 0) => state.list[0].n + plus,
    selectFresh: ({ state }) => ({ ...state }),
    push: ({ state }, { n }) => { state.list.push({ n }); },
    replace: () => ({ replaced: true }),
  }, { p: 'prop' }, { c: 'const' });
  assert.equal(store.getState().from, 'prop');
  assert.equal(store.getState().c, 'const');
  assert.equal(store.selectFirst(2), 3);
  assert.notEqual(store.selectFresh(), store.selectFresh());
  const before = store.getState();
  const after = store.push({ n: 2 });
  assert.equal(after, store.getState());
  assert.notEqual(after, before);
  assert.equal(after.other, before.other, 'untouched branches are shared');
  assert.ok(Object.isFrozen(after) && Object.isFrozen(after.list));
  assert.deepStrictEqual(before.list, [{ n: 1 }], 'the old state is unchanged');
  for (const bad of [null, [], 3, 'x', new Map()]) {
    assert.throws(() => store.push(bad), { message: "[Store] Action 'push' expects payload to be an object." });
  }
  assert.deepStrictEqual(store.replace(), { replaced: true });
  assert.deepStrictEqual(bindStore({}).getState(), {});
});

test('methods: receiver, payload rule, refusals', () => {
  const el = { transformedHandlers: { handleGo: (p) => p._event.detail.v * 2 }, existing: 1 };
  bindMethods(el, { go(payload) { return this.transformedHandlers.handleGo({ _event: { detail: payload } }); }, notFn: 5 });
  assert.equal(el.go({ v: 21 }), 42);
  assert.ok(!Object.keys(el).includes('go'));
  assert.throws(() => { el.go = 1; }, TypeError);
  assert.equal(el.notFn, undefined);
  assert.throws(() => el.go(null), { message: "[Methods] Method 'go' expects payload to be an object." });
  assert.throws(() => bindMethods({}, { default() {} }), { message: "[Methods] Invalid method name 'default'. Use named exports in .methods; default export is not supported." });
  assert.throws(() => bindMethods({ existing: 1 }, { existing() {} }), { message: "[Methods] Cannot define method 'existing' because it already exists on the component instance." });
  assert.throws(() => bindMethods({}, { toString() {} }), /Cannot define method 'toString'/);
});

test('constants: file keys win, deep-frozen copy', () => {
  const file = { a: { b: [1, { c: 2 }] }, x: 'file' };
  const merged = mergeConstants({ x: 'setup', y: 1 }, file);
  assert.deepStrictEqual(merged, { x: 'file', y: 1, a: { b: [1, { c: 2 }] } });
  assert.ok(Object.isFrozen(merged.a.b[1]));
  assert.ok(!Object.isFrozen(file.a), 'the module object itself stays as it was');
  assert.deepStrictEqual(mergeConstants(undefined, undefined), {});
});

test('props view reads properties, then attributes, and refuses writes', () => {
  const attrs = { 'file-id': 'attr' };
  const el = { label: undefined, fileId: undefined };
  const view = createPropsView(el, ['fileId', 'label'], (k) => (k === 'fileId' ? attrs['file-id'] : undefined));
  assert.equal(view.fileId, 'attr');
  el.fileId = 'prop';
  assert.equal(view.fileId, 'prop');
  assert.equal(view.other, undefined);
  assert.ok(!('other' in view) && 'label' in view);
  assert.deepStrictEqual(Object.keys(view), ['fileId', 'label']);
  assert.deepStrictEqual({ ...view }, { fileId: 'prop', label: undefined });
  assert.throws(() => { view.label = 1; }, { message: 'Cannot assign to read-only proxy' });
  assert.throws(() => Object.defineProperty(view, 'x', { value: 1 }), { message: 'Cannot define properties on read-only proxy' });
  assert.throws(() => { delete view.label; }, { message: 'Cannot delete properties from read-only proxy' });
});

test('transformed handlers and handleCallStoreAction', () => {
  const calls = [];
  let renders = 0;
  const store = bindStore({ setValue: ({ state }, p) => { state.value = p.value; state.action = p._action; state.hasEvent = !!p._event; } });
  const deps = { store, render: () => renders++ };
  const th = createTransformedHandlers({ handleA: (d, p) => calls.push([d === deps, p]) }, deps, parseAndRender);
  th.handleA({ x: 1 });
  assert.deepStrictEqual(calls, [[true, { x: 1 }]]);
  const event = { detail: { value: '${notTemplate}' } };
  th.handleCallStoreAction({ value: '${_event.detail.value}', _event: event, _action: 'setValue' });
  assert.deepStrictEqual(store.getState(), { value: '${notTemplate}', action: 'setValue', hasEvent: true });
  assert.equal(renders, 1);
  assert.throws(() => th.handleCallStoreAction({ _action: 'nope' }), { message: "[Store] Action 'store.nope' is not defined." });
  assert.throws(() => th.handleCallStoreAction({ _action: 'getState' }), { message: "[Store] Action 'store.getState' is not defined." });
  assert.ok(!Object.keys(th).includes('__eventRateLimitState'));
});

test('ref keys and the winner rules', () => {
  const parsed = parseRefKeys({
    'item*': {}, itemSpecial: {}, '#it*': {}, '.item': {}, '.row*': {}, '.rowLong*': {}, window: {}, document: {},
  });
  assert.deepStrictEqual(Object.keys(parsed.globals), ['window', 'document']);
  const win = (id, classes) => {
    const m = matchRef(parsed, id, classes);
    return m && [m.ref.key, m.value];
  };
  const cases = [
    ['itemSpecial', ['item'], ['itemSpecial', 'itemSpecial']], // exact id beats wildcards and classes
    ['itemA', ['item'], ['item*', 'itemA']], // longer id prefix beats "it*"; id beats class
    ['itx', [], ['#it*', 'itx']],
    [null, ['item'], ['.item', 'item']],
    ['zzz', ['rowLongX', 'item'], ['.item', 'item']], // exact class beats wildcard class
    [null, ['rowLongX'], ['.rowLong*', 'rowLongX']], // longer class prefix wins
    [null, ['other'], null],
  ];
  for (const [id, classes, expected] of cases) assert.deepStrictEqual(win(id, classes), expected, `${id} ${classes}`);
  const badKeys = [
    ['#window', "[Parser] Invalid ref key '#window'. Reserved global keys must be exactly 'window' or 'document'."],
    ['Document*', "[Parser] Invalid ref key 'Document*'. Reserved global keys must be exactly 'window' or 'document'."],
    ['my-id', "[Parser] Invalid ref key 'my-id'. Use camelCase IDs (optional '#', optional '*') or class refs with '.' prefix."],
    ['Upper', "[Parser] Invalid ref key 'Upper'. Use camelCase IDs (optional '#', optional '*') or class refs with '.' prefix."],
    ['.1x', "[Parser] Invalid ref key '.1x'. Class refs must start with '.' and use class-compatible names (optional '*')."],
  ];
  for (const [key, message] of badKeys) assert.throws(() => parseRefKeys({ [key]: {} }), { message }, key);
});

test('listener configuration checks', () => {
  const cases = [
    [null, "[Parser] Invalid event config for event 'click' on ref 'r'."],
    [{ handler: 'h', once: 'yes' }, "[Parser] Invalid 'once' for event 'click' on ref 'r'. Expected boolean."],
    [{ handler: 'h', debounce: -1 }, "[Parser] Invalid 'debounce' for event 'click' on ref 'r'. Expected non-negative number."],
    [{ handler: 'h', throttle: Infinity }, "[Parser] Invalid 'throttle' for event 'click' on ref 'r'. Expected non-negative number."],
    [{ handler: 'h', debounce: 1, throttle: 1 }, "[Parser] Event 'click' on ref 'r' cannot define both 'debounce' and 'throttle'."],
    [{ handler: 'h', action: 'a' }, 'Each listener can have handler or action but not both'],
    [{ payload: {} }, 'Each listener must define either handler or action'],
  ];
  for (const [config, message] of cases) assert.throws(() => validateListenerConfig(config, 'click', 'r'), { message });
  validateListenerConfig({ handler: 'h', required: true, debounce: 0 }, 'click', 'r');
});

test('listener options: once per target, targetOnly, debounce cleared', () => {
  const seen = [];
  const handlers = createTransformedHandlers({ handleX: (d, p) => seen.push(p.tag) }, {}, parseAndRender);
  const timers = new Map();
  let nextId = 1;
  const timing = {
    nowFn: () => 0,
    setTimeoutFn: (fn) => { const id = nextId++; timers.set(id, fn); return id; },
    clearTimeoutFn: (id) => timers.delete(id),
  };
  const mk = (config, key) => buildListener({ config, handlers, stateKey: key, parseAndRenderFn: parseAndRender, timing, missingMessage: () => 'missing' });
  const once = mk({ handler: 'handleX', once: true, payload: { tag: '${_event.currentTarget.name}' } }, 'r:x:click');
  const a = { name: 'a' };
  const b = { name: 'b' };
  const ev = (currentTarget, target = currentTarget) => ({ currentTarget, target, preventDefault() {}, stopPropagation() {} });
  once(ev(a)); once(ev(a)); once(ev(b));
  assert.deepStrictEqual(seen, ['a', 'b']);
  const own = mk({ handler: 'handleX', targetOnly: true, payload: { tag: 'own' } }, 'r:y:click');
  own(ev(a, b)); own(ev(a));
  assert.deepStrictEqual(seen, ['a', 'b', 'own']);
  const deb = mk({ handler: 'handleX', debounce: 50, payload: { tag: 'deb' } }, 'r:z:input');
  deb(ev(a)); deb(ev(a));
  assert.equal(timers.size, 1);
  clearRateLimits(handlers, timing.clearTimeoutFn);
  assert.equal(timers.size, 0);
  assert.equal(handlers.__eventRateLimitState.size, 0);
  const warn = console.warn;
  const warnings = [];
  console.warn = (m) => warnings.push(m);
  try {
    assert.equal(mk({ handler: 'handleNope' }, 'k'), null);
  } finally {
    console.warn = warn;
  }
  assert.deepStrictEqual(warnings, ['missing']);
});

test('schema checks and prop keys', () => {
  const cases = [
    [null, [], 'componentName is required.'],
    [{ componentName: '  ' }, [], 'componentName is required.'],
    [{ componentName: 'x-a', attrsSchema: {} }, [], 'attrsSchema is not supported.'],
    [{ componentName: 'x-a', methods: [] }, [], 'methods must be an object schema with a properties map.'],
    [{ componentName: 'x-a', methods: { type: 'array', properties: {} } }, [], "methods.type must be 'object'."],
    [{ componentName: 'x-a', methods: { type: 'object' } }, [], 'methods.properties must be an object keyed by method name.'],
    [{ componentName: 'x-a', methods: { properties: { go: {} } } }, ['stop'], "method 'go' is declared in schema but missing in .methods exports."],
  ];
  for (const [schema, names, message] of cases) assert.throws(() => validateSchema(schema, names), { message });
  validateSchema({ componentName: 'x-a', methods: { properties: { go: {} } } }, ['go']);
  assert.deepStrictEqual(derivePropKeys({ propsSchema: { properties: { 'file-id': {}, fileId: {}, 'a-1b': {}, label: {} } } }), ['fileId', 'a1b', 'label']);
});

test('parent update hook: equal props do nothing, changed or cyclic props re-render the child', () => {
  const frames = [];
  const hook = createComponentUpdateHook({ scheduleFrameFn: (fn) => frames.push(fn) });
  const log = [];
  const child = {
    attrs: {},
    setAttribute(k, v) { this.attrs[k] = v; },
    removeAttribute(k) { delete this.attrs[k]; },
    render: () => log.push('render'),
    handlers: { handleOnUpdate: (deps, a) => log.push(['update', deps.tag, a.newProps.n]) },
    _updateDeps: () => ({ tag: 'deps' }),
  };
  const node = (props) => ({ data: { props }, elm: child });
  hook.update(node({ n: 1 }), node({ n: 1 }));
  assert.equal(frames.length, 0);
  hook.update(node({ n: 1 }), node({ n: 2 }));
  assert.equal(child.attrs.isDirty, 'true');
  const cyclic = { n: 3 };
  cyclic.self = cyclic;
  hook.update(node(cyclic), node(cyclic));
  assert.equal(frames.length, 2);
  frames.forEach((f) => f());
  assert.deepStrictEqual(log, ['render', ['update', 'deps', 2], 'render', ['update', 'deps', 3]]);
  assert.ok(!('isDirty' in child.attrs));
});

test('props text: the JSON text of the props, values changed in place still seen unless frozen', () => {
  const frozen = Object.freeze([Object.freeze({ a: 1 }), 'x']);
  const cases = [
    {},
    { a: 1, b: undefined, c: () => 1, d: Symbol('s'), e: null, f: [undefined, () => 1], g: { toJSON: () => 'T' }, h: new Date(0), i: 'q"\n', 'k"e y': 2 },
    { l: frozen, m: Object.freeze({ x: undefined, y: 2 }), n: NaN },
  ];
  for (const props of cases) assert.equal(propsText(props), JSON.stringify(props));
  const open = { list: [1] };
  const before = propsText(open);
  open.list.push(2);
  assert.notEqual(propsText(open), before);
});

test('same props text: agrees with comparing the JSON texts, cyclic props count as different', () => {
  const entry = Object.freeze({ id: 'a', text: 'x' });
  const list = Object.freeze([entry, Object.freeze({ id: 'b' }), 'q']);
  const cyclic = { n: 1 };
  cyclic.self = cyclic;
  const loop = [entry];
  loop.push(loop);
  Object.freeze(loop);
  const toUndefined = { toJSON: () => undefined };
  // eslint-disable-next-line no-sparse-arrays
  const holes = [1, , 3];
  const pairs = [
    [{ l: list }, { l: list }],
    [{ l: list }, { l: Object.freeze([entry, { id: 'b' }, 'q']) }],
    [{ l: list }, { l: Object.freeze([entry, Object.freeze({ id: 'c' }), 'q']) }],
    [{ l: list }, { l: [entry, { id: 'b' }] }],
    [{ a: 1, b: 2 }, { b: 2, a: 1 }],
    [{ a: 1, b: undefined, c: () => 1, d: Symbol('s'), e: toUndefined }, { a: 1 }],
    [{ a: 1, b: undefined }, { b: undefined, a: 1 }],
    [{ h: holes }, { h: [1, null, 3] }],
    [{ h: [undefined, () => 1] }, { h: [null, null] }],
    [{ n: NaN, d: new Date(0) }, { n: null, d: new Date(0).toJSON() }],
    [{ t: Object.assign([1], { toJSON: () => 'T' }) }, { t: 'T' }],
    [{ t: Object.assign([1], { toJSON: () => 'T' }) }, { t: [1] }],
    [{ o: { x: [1] } }, { o: { x: [2] } }],
    [list, list],
    [{ c: cyclic }, { c: cyclic }],
    [{ c: loop }, { c: loop }],
    [{ c: Object.freeze([entry, loop]) }, { c: Object.freeze([entry, loop]) }],
    [cyclic, cyclic],
  ];
  for (const [a, b] of pairs) {
    let expected;
    try {
      expected = propsText(a) === propsText(b);
    } catch {
      expected = false;
    }
    assert.equal(samePropsText(a, b), expected, `${JSON.stringify(Object.keys(a))} / ${JSON.stringify(Object.keys(b))}`);
    assert.equal(samePropsText(b, a), expected);
  }
});

test('same props text: a noted list is read at its noted entries, through a chain of notes', () => {
  const row = (id, text) => Object.freeze({ id, text });
  const base = Object.freeze([row('a', '1'), row('b', '2'), row('c', '3'), row('d', '4')]);
  const replaced = (list, i, entry, note = [i]) => {
    const next = list.slice();
    next[i] = entry;
    return Object.freeze(noteListChange(next, list, note));
  };
  const typed = replaced(base, 2, row('c', '3x'));
  const same = replaced(base, 2, row('c', '3'));
  const further = replaced(typed, 0, row('a', '1y'));
  const back = replaced(further, 0, row('a', '1'));
  const cases = [
    ['a noted entry that changed', base, typed, false],
    ['a noted entry of the same text', base, same, true],
    ['two notes back', base, further, false],
    ['changed and changed back, one entry still changed', base, back, false],
    ['only the last note', typed, further, false],
    ['the other way round: no note leads there, the list is walked', typed, base, false],
    ['a list that no note leads from is walked', Object.freeze([row('a', '1'), row('b', '2'), row('c', '3x'), row('d', '5')]), typed, false],
  ];
  for (const [name, a, b, expected] of cases) {
    assert.equal(samePropsText({ l: a }, { l: b }), expected, name);
    assert.equal(samePropsText({ l: a }, { l: b }), propsText({ l: a }) === propsText({ l: b }), name);
  }
  assert.deepStrictEqual(notedChanges(base, further).sort(), [0, 2]);
  assert.equal(notedChanges(typed, base), undefined);
  // a note is taken at its word: one that leaves out a replaced entry hides that change
  const untold = replaced(base, 1, row('b', 'other'), []);
  assert.equal(samePropsText({ l: base }, { l: untold }), true);
  // notes only between lists of the same length
  assert.equal(notedChanges(base, noteListChange(base.slice(1), base, [0])), undefined);
});

test('list notes: a chain of notes keeps no earlier list alive', async () => {
  setFlagsFromString('--expose-gc');
  const gc = runInNewContext('gc');
  let list = Object.freeze([{ id: 'a' }, { id: 'b' }]);
  const first = new WeakRef(list);
  for (let i = 0; i < 40; i += 1) {
    const next = list.slice();
    next[i % 2] = { id: String(i) };
    list = Object.freeze(noteListChange(next, list, [i % 2]));
  }
  // collected only after the job that last read them has ended
  await new Promise((resolve) => { setImmediate(resolve); });
  gc();
  assert.equal(first.deref(), undefined, 'the first list is gone');
  assert.equal(list.length, 2);
});
