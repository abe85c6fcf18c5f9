// The compiled renderer against the tree walk it replaced: random templates
// (chains, loops with indices and path references, partials, $when, keys with
// placeholders) and data render to the same output or fail with the same
// error, plain and with the view options (wrapped key values, marked data).
// Rendering one converted tree twice, also with other data in between, gives
// what a fresh tree gives.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { parseTemplate, renderTemplate } from './index.js';
import { renderOutput as walkOutput, newScope as walkScope } from '../../../tests/js/lib/treeWalkReference.js';
import { NO_RESULT } from './nodes.js';

const NAMES = ['a', 'b', 'x', 'i', 'v', 'items', 'rows', '__proto__', 'constructor', 'length', '0'];
const name = fc.constantFrom(...NAMES);
const path = fc.tuple(fc.constantFrom('v', 'x', 'i', 'a', 'items', 'rows', 'b'),
  fc.array(fc.oneof({ weight: 4, arbitrary: name }, fc.nat(2).map((i) => `[${i}]`), name.map((n) => `["${n}"]`)), { maxLength: 2 }))
  .map(([head, parts]) => parts.reduce((p, s) => (s.startsWith('[') ? p + s : `${p}.${s}`), head));
// Lists sit under these paths in the data, and under the loop variables.
const listPath = fc.constantFrom('items', 'rows', 'rows', 'items[0].rows');
const expr = fc.oneof(
  path,
  fc.tuple(path, fc.constantFrom('+', '-', '==', '!=', '&&', '||', '<', '>=', '>', '<=', 'in'), path).map(([l, o, r]) => `${l} ${o} ${r}`),
  fc.tuple(fc.constantFrom('up', 'up', 'nope'), fc.array(path, { maxLength: 2 })).map(([f, a]) => `${f}(${a.join(', ')})`),
  path.map((p) => `!${p}`),
);
const text = fc.array(fc.oneof(fc.string({ maxLength: 4 }), expr.map((e) => `\${${e}}`), path.map((p) => `#{${p}}`)), { maxLength: 3 })
  .map((parts) => parts.join(''));
const key = fc.oneof(
  name, text, text.map((t) => `li#${t} class="${t}"`),
  expr.map((e) => `$if ${e}`), expr.map((e) => `$elif ${e}`), fc.constant('$else'),
  fc.constant('$when'), fc.constant('$partial'),
);
const loopHead = fc.tuple(fc.constantFrom('v', 'x'), fc.constantFrom('', ', i'), listPath, fc.constantFrom('', '', ':nested'));
const template = fc.letrec((tie) => ({
  node: fc.oneof({ depthSize: 'medium', maxDepth: 5 }, text, fc.integer(), fc.constant(null), tie('array'), tie('object'), tie('object')),
  array: fc.array(fc.oneof(tie('node'), tie('loop'), tie('loop')), { minLength: 1, maxLength: 3 }),
  loop: fc.tuple(loopHead, fc.oneof(tie('node'), tie('object'))).map(([[v, i, p, flag], body]) => objectOf([[`$for${flag} ${v}${i} in ${p}`, body]])),
  object: fc.array(fc.tuple(key, fc.oneof(tie('node'), fc.constantFrom('p', 'q'), expr)), { maxLength: 4 }).map(objectOf),
})).array;
const leaf = fc.oneof(fc.integer({ min: -2, max: 2 }), fc.constantFrom('', 'a', 'x y', '"q"'), fc.boolean(), fc.constant(null));
const record = fc.letrec((tie) => ({
  value: fc.oneof({ depthSize: 'small', withCrossShrink: true }, leaf, tie('list'), tie('record')),
  list: fc.array(fc.oneof(tie('record'), leaf), { maxLength: 3 }),
  record: fc.array(fc.tuple(name, tie('value')), { minLength: 1, maxLength: 5 }).map(objectOf),
})).record;
const data = fc.tuple(fc.array(record, { maxLength: 3 }), fc.array(record, { maxLength: 3 }), record)
  .map(([items, rows, rest]) => objectOf([...Object.entries(rest), ['items', items], ['rows', rows]]));

function objectOf(pairs) {
  const o = {};
  for (const [k, v] of pairs) Object.defineProperty(o, k, { value: v, enumerable: true, writable: true, configurable: true });
  return o;
}

// Calls are logged, so the order in which keys and values are worked out is compared too.
const calls = [];
const functions = { up: (...args) => { calls.push(args); return args.map(String).join('|').toUpperCase(); } };
const viewOptions = () => {
  const seen = [];
  return {
    options: {
      functions, partials: {},
      wrapKeyValue: (value, node) => { seen.push(node.type); return `<${String(value)}>`; },
      markData: (value) => ({ marked: value }),
    },
    seen,
  };
};

let rendered = 0;
function outcome(fn) {
  calls.length = 0;
  try {
    const value = fn();
    rendered++;
    return { value, calls: [...calls] };
  } catch (err) {
    return { error: `${err?.name}: ${err?.message}`, calls: [...calls] };
  }
}

const walk = (tree, d, ctx) => {
  const v = walkOutput(tree, d, walkScope(), ctx);
  return v === undefined || v === NO_RESULT ? {} : v;
};

test('the compiled renderer gives what the tree walk gave', () => {
  fc.assert(fc.property(template, data, data, (t, d, other) => {
    let tree;
    try {
      tree = parseTemplate(t, { functions });
    } catch {
      return; // conversion is unchanged; only renders are compared
    }
    const partials = { p: parseTemplate({ got: '${a}/${v}/${x}' }), q: parseTemplate(['${i}', { $partial: 'q' }]) };
    const plain = { functions, partials };
    assert.deepStrictEqual(outcome(() => renderTemplate(tree, d, plain)), outcome(() => walk(parseTemplate(t, { functions }), d, plain)));
    // The same compiled tree again, after other data.
    outcome(() => renderTemplate(tree, other, plain));
    assert.deepStrictEqual(outcome(() => renderTemplate(tree, d, plain)), outcome(() => walk(tree, d, plain)));
    const compiled = viewOptions();
    const walked = viewOptions();
    compiled.options.partials = partials;
    walked.options.partials = partials;
    assert.deepStrictEqual(outcome(() => renderTemplate(tree, d, compiled.options)), outcome(() => walk(tree, d, walked.options)));
    assert.deepStrictEqual(compiled.seen, walked.seen, 'keys are wrapped in the same order');
  }), { numRuns: 2500, seed: 29 });
  assert.ok(rendered > 2000, `enough renders that did not fail (${rendered})`);
});

test('loops over real lists with path references and partials agree with the tree walk', () => {
  const t = [{
    '$for row, i in rows': {
      'li#r${i} data-at="#{row}"': '${row.label}',
      '$if row.done': { state: 'done', cells: [{ '$for c in row.cells': { td: '#{c.v}:${c.v}' } }] },
      '$elif row.none': 'never',
      $else: { $partial: 'p', x: '${i}' },
    },
  }, { '$for rows in rows': '${rows.label}' },
  // A partial with its own loop, inside a loop whose variable its data shadows.
  { '$for row in rows': { $partial: 'r', row: { label: 'shadow' } } }];
  const rows = [{ label: 'A', done: true, cells: [{ v: 1 }, { v: 2 }] }, { label: 'B', done: false }, { label: 'C', done: 1, cells: [] }];
  const tree = parseTemplate(t);
  const partials = { p: parseTemplate({ got: '${label}/${row.label}/${x}' }), r: parseTemplate([{ '$for c in rows': '${row.label}/${c.label}' }, '${row.label}']) };
  for (const d of [{ rows }, { rows: rows.slice(1) }, { rows: [] }, { rows: null }, { rows: 'no' }]) {
    assert.deepStrictEqual(outcome(() => renderTemplate(tree, d, { partials })), outcome(() => walk(parseTemplate(t), d, { functions: {}, partials })));
  }
});

test('with a reuse map, renders equal fresh renders; unchanged plain items come back as the same objects', () => {
  const t = [{ '$for it, i in items': { 'li#i${i} class="${it.kind}"': '${it.label}', n: '${it.n}' } }];
  const tree = parseTemplate(t);
  const item = fc.record({ kind: fc.constantFrom('a', 'b', 0, -0, NaN, null), label: fc.oneof(fc.string({ maxLength: 2 }), fc.constant(undefined)), n: fc.oneof(fc.integer({ min: 0, max: 2 }), fc.constant({ deep: 1 })) });
  const edit = fc.tuple(fc.nat(4), fc.option(item));
  fc.assert(fc.property(fc.array(item, { maxLength: 5 }), fc.array(edit, { maxLength: 6 }), (start, edits) => {
    const reuse = new WeakMap();
    let items = start;
    let last = renderTemplate(tree, { items }, { reuse });
    let lastItems = items;
    const values = (it) => [it.kind, it.label, it.n];
    for (const [at, next] of edits) {
      // A changed item is a new object (as a store makes it); an unchanged one keeps its identity.
      items = next === null ? items.filter((_, k) => k !== at) : items.map((it, k) => (k === at ? next : it));
      if (next !== null && at >= items.length) items = [...items, next];
      const got = renderTemplate(tree, { items }, { reuse });
      assert.deepStrictEqual(got, renderTemplate(parseTemplate(t), { items }));
      got.forEach((o, k) => {
        const before = lastItems[k];
        const plain = values(items[k]).every((v) => v === null || typeof v !== 'object');
        const same = before !== undefined && values(items[k]).every((v, j) => Object.is(v, values(before)[j]));
        assert.equal(o === last[k], plain && same, `item ${k}: reused exactly when its plain values are unchanged`);
      });
      last = got;
      lastItems = items;
    }
  }), { numRuns: 300, seed: 29 });
});

test('loop bodies with functions, partials, path references or inner loops render every time', () => {
  let calls = 0;
  const functions = { count: (x) => { calls++; return x; } };
  const partials = { p: parseTemplate({ v: '${it.a}' }) };
  const data = { items: [{ a: 1, list: [1] }] };
  for (const body of [{ v: '${count(it.a)}' }, { $partial: 'p' }, { v: '#{it.a}' }, { v: [{ '$for x in it.list': '${x}' }] }]) {
    const reuse = new WeakMap();
    const tree = parseTemplate([{ '$for it in items': body }], { functions });
    const first = renderTemplate(tree, data, { functions, partials, reuse });
    const second = renderTemplate(tree, data, { functions, partials, reuse });
    assert.deepStrictEqual(second, first);
    assert.notEqual(second[0], first[0], JSON.stringify(body));
  }
  assert.equal(calls, 2);
  // The same loop run twice in one render (inside another loop) keeps one memory per run.
  const reuse = new WeakMap();
  const tree = parseTemplate([{ '$for row in rows': [{ '$for it in row': '${it.a}' }] }]);
  const rows = [[{ a: 1 }], [{ a: 2 }, { a: 3 }]];
  renderTemplate(tree, { rows }, { reuse });
  const swapped = { rows: [rows[1], rows[0]] };
  assert.deepStrictEqual(renderTemplate(tree, swapped, { reuse }), renderTemplate(parseTemplate([{ '$for row in rows': [{ '$for it in row': '${it.a}' }] }]), swapped));
});

test('paths that start alike see the data as it is when they are read', () => {
  // Each case changes what a shared start leads to part-way through a render.
  const fresh = () => ({ a: { b: { c: 1, d: 2 } }, rows: [{ k: 'x' }, { k: 'y' }] });
  let inner;
  const functions = {
    swap: (d) => { d.a.b = { c: 10, d: 20 }; return 's'; },
    drop: (d) => { d.a = null; return 'd'; },
    again: () => JSON.stringify(renderTemplate(inner, { a: { b: { c: 'in', d: 'in' } } })),
  };
  inner = parseTemplate(['${a.b.c}', '${a.b.d}']);
  const cases = [
    [['${a.b.c}', '${swap(self)}', '${a.b.c}', '${a.b.d}']],
    [{ x: '${a.b.c}', y: '${drop(self)}', z: '${a.b.d}' }],
    [['${a.b.c}', '${again()}', '${a.b.d}']],
    [['${a.b.c}', { $partial: 'p' }, '${a.b.d}', { $partial: 'p' }], { p: parseTemplate(['${a.b.c}', '${a.b.d}', '${swap(self)}']) }],
    [[{ 'li#r class="${rows[0].k}"': '${rows[0].k}', n: '${swap(self)}', m: '${rows[1].k}' }]],
  ];
  // A tree that is its own partial, with other data inside.
  const selfPartial = ['${a.b.c}', { $partial: 'q', $when: '!deep', deep: true, a: { b: { c: 'P', d: 'P' } } }, '${a.b.d}'];
  const own = parseTemplate(selfPartial);
  assert.deepStrictEqual(renderTemplate(own, fresh(), { partials: { q: own } }), [1, ['P', 'P'], 2]);
  for (const [t, partials = {}] of cases) {
    const view = { markData: (v) => v, wrapKeyValue: (v) => String(v) };
    for (const extra of [{}, view]) {
      const d1 = fresh();
      d1.self = d1;
      const d2 = fresh();
      d2.self = d2;
      const got = outcome(() => renderTemplate(parseTemplate(t, { functions }), d1, { functions, partials, ...extra }));
      const want = outcome(() => walk(parseTemplate(t, { functions }), d2, { functions, partials, ...extra }));
      assert.deepStrictEqual(got, want, JSON.stringify(t));
    }
  }
});

test('texts rendered again from changed values equal fresh renders', () => {
  let told = 0;
  const counting = { toString: () => `told ${++told}` };
  const list = [1, 2];
  // Values in render order; a value may repeat, or be the same object changed in between.
  const steps = [1, '1', 1, NaN, NaN, 0, -0, null, undefined, '', counting, counting, list, () => list.push(3), list, Symbol.for('s'), true];
  const t = ['${v}', 'x${v}', 'x${v}y', '${o.v}', 'a${o.v}b', { 'li#k class="${o.v}"': '${o.v}' }];
  const tree = parseTemplate(t);
  for (const step of steps) {
    if (typeof step === 'function') {
      step();
      continue;
    }
    const d = { v: step, o: { v: step } };
    // Same count, same texts: objects are turned into text on every render.
    told = 0;
    const got = renderTemplate(tree, d);
    told = 0;
    assert.deepStrictEqual(got, walk(parseTemplate(t), d, { functions: {}, partials: {} }), String(step));
  }
});
