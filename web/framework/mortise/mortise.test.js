import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  parseTemplate, renderTemplate, parseAndRender, evaluateCondition, parseConditionExpression,
  parseConditionJson, MortiseParseError, MortiseRenderError, NodeType, BinaryOp, escapeTemplateValue,
} from './index.js';

const fns = {
  f: (x) => `f:${x}`,
  add: (a, b) => a + b,
  list: (...xs) => xs,
  self: (x) => x,
};

// Each row: [name, template, data, expected, options?]
const renderCases = [
  // strings
  ['lone placeholder keeps its type', '${n}', { n: 3 }, 3],
  ['placeholder in text becomes text', 'n=${n}!', { n: 3 }, 'n=3!'],
  ['lone placeholder of undefined', '${missing}', {}, {}],
  ['undefined inside text renders nothing', 'a${missing}b', {}, 'ab'],
  ['null inside text renders nothing', 'a${z}b', { z: null }, 'ab'],
  ['lone placeholder keeps objects', '${o}', { o: { a: [1] } }, { a: [1] }],
  ['backslash makes placeholder literal', 'cost \\${x}', { x: 1 }, 'cost ${x}'],
  ['two backslashes keep one and the placeholder', 'a\\\\${x}', { x: 1 }, 'a\\1'],
  ['escaped lone placeholder is text', '\\${x}', { x: 1 }, '${x}'],
  ['unclosed placeholder is text', 'a ${x', { x: 1 }, 'a ${x'],
  ['unbalanced brackets: whole text literal', '${a[}', { a: [1] }, '${a[}'],
  ['unbalanced brackets inside text stay as text', 'x ${a[} ${b}', { b: 2 }, 'x ${a[} 2'],
  ['empty placeholder', 'a${}b', {}, 'ab'],
  ['non-string values are literals', [1, true, null], {}, [1, true, null]],
  // paths
  ['dots and indices', '${a.b[1].c}', { a: { b: [0, { c: 'x' }] } }, 'x'],
  ['quoted key in brackets', "${a['x.y']}", { a: { 'x.y': 5 } }, 5],
  ['bracket name is a literal property', '${a[k]}', { a: { k: 'lit' }, k: 'no' }, 'lit'],
  ['path through null gives undefined', 'v=${a.b.c}', { a: null }, 'v='],
  ['string length is readable', '${s.length}', { s: 'abcd' }, 4],
  // calls
  ['call with mixed arguments', "${list('a', 2, -1.5, true, null, x)}", { x: 'X' }, ['a', 2, -1.5, true, null, 'X']],
  ['nested call', '${f(self(x))}', { x: 1 }, 'f:1'],
  ['comma inside quotes does not split', "${list('a,b', c)}", { c: 3 }, ['a,b', 3]],
  ['addition allowed inside call argument', '${self(a + b)}', { a: 1, b: 2 }, 3],
  ['subtraction groups from the left in an argument', '${self(a - b - c)}', { a: 10, b: 3, c: 2 }, 5],
  ['no arguments', '${list()}', {}, []],
  ['now is built in', '${self(1)}', {}, 1],
  // objects
  ['fast object keeps undefined values', { v: '${u}', w: 1 }, {}, { v: undefined, w: 1 }],
  ['rendered keys', { 'k-${id}': '${id}' }, { id: 7 }, { 'k-7': 7 }],
  ['chain merges object body into plain object', { a: 1, '$if x': { b: 2 }, '$else': { c: 3 } }, { x: true }, { a: 1, b: 2 }],
  ['else branch', { a: 1, '$if x': { b: 2 }, '$else': { c: 3 } }, { x: false }, { a: 1, c: 3 }],
  ['elif with trailing colon', { '$if x == 1:': 'one', '$elif x == 2:': 'two', '$else:': 'many' }, { x: 2 }, 'two'],
  ['object of only a chain is the body itself', { '$if x': ['only'] }, { x: 1 }, 'only'],
  ['object of only a failing chain renders empty', { '$if x': 1 }, {}, {}],
  ['failing chain alone in a list is left out', [{ '$if x': { a: 1 } }, 2], { x: 0 }, [2]],
  ['non-fast object drops undefined values', { v: '${u}', '$if 1': { w: 1 } }, {}, { w: 1 }],
  ['named chains are independent', { k: 0, '$if#a x': { a: 1 }, '$if#b y': { b: 1 }, '$else#b': { b: 2 } }, { x: true, y: false }, { k: 0, a: 1, b: 2 }],
  ['object of only chains is its first giving chain', { '$if#a x': { a: 1 }, '$if#b y': { b: 1 } }, { x: false, y: true }, {}],
  ['$when false drops object from list', [{ $when: 'show', a: 1 }, { b: 2 }], { show: false }, [{ b: 2 }]],
  ['$when true keeps object', [{ $when: 'show', a: 1 }], { show: true }, [{ a: 1 }]],
  ['$when with Condition JSON', [{ $when: { eq: [{ var: 'n' }, 2] }, a: 1 }], { n: 2 }, [{ a: 1 }]],
  // loops
  ['loop spreads results', [0, { '$for x in xs': '${x}' }, 9], { xs: [1, 2] }, [0, 1, 2, 9]],
  ['loop header may end in a colon', [{ '$for x, i in xs:': '${i}' }], { xs: ['a', 'b'] }, [0, 1]],
  ['nested flag adds the loop as one item', [0, { '$for:nested x in xs': ['${x}', '${x}'] }], { xs: [1, 2] }, [0, [[1, 1], [2, 2]]]],
  ['flattening loop spreads its results', [0, { '$for x in xs': ['${x}', '${x}'] }], { xs: [1, 2] }, [0, [1, 1], [2, 2]]],
  ['one-element body list unwraps', [{ '$for x in xs': ['${x}'] }], { xs: [1, 2] }, [1, 2]],
  ['path references to item and index', [{ '$for it, i in items': { p: '#{it}', q: '#{it.name}', i: '#{i}' } }], { items: [{}, {}] },
    [{ p: 'items[0]', q: 'items[0].name', i: '0' }, { p: 'items[1]', q: 'items[1].name', i: '1' }]],
  ['nested loops track locations', [{ '$for a in rows': [{ '$for b in a.cells': '#{b}' }] }], { rows: [{ cells: [1] }, { cells: [1, 2] }] },
    ['rows[0].cells[0]', ['rows[1].cells[0]', 'rows[1].cells[1]']]],
  ['index variable in brackets gives the index', [{ '$for x, i in xs': '${xs[i]}' }], { xs: ['a', 'b'] }, [0, 1]],
  ['loop variable shadows data', [{ '$for x in xs': '${x}' }, '${x}'], { xs: [1], x: 'outer' }, [1, 'outer']],
  ['loop over a call', [{ '$for x in list(1, 2)': '${x}' }], {}, [1, 2]],
  ['$each repeats an object', [{ $each: 'c, i in choices', label: '${c}', n: '${i}' }], { choices: ['y', 'n'] }, [{ label: 'y', n: 0 }, { label: 'n', n: 1 }]],
  ['$each with $when false leaves an empty object', [{ $each: 'x in xs', $when: 'x > 1', v: '${x}' }], { xs: [1, 2] }, [{}, { v: 2 }]],
  ['undefined body gives an empty object', [{ '$for x in xs': '${x.missing}' }], { xs: [1] }, [{}]],
  // partials
  ['partial sees data, loop vars and its own data', [{ '$for x in xs': { $partial: 'row', label: 'L${x}' } }], { xs: [1], g: 'G' },
    [{ t: 'L1/1/G' }], { partials: { row: { t: '${label}/${x}/${g}' } } }],
  ['partial $when false is left out', [{ $partial: 'p', $when: 'false' }, 1], {}, [1], { partials: { p: 'x' } }],
  ['escaped directive keys go into partial data', { $partial: 'p', '$$when': 'w' }, {}, 'w', { partials: { p: '${$when}' } }],
];

test('rendering', async (t) => {
  for (const [name, template, data, expected, options] of renderCases) {
    await t.test(name, () => {
      const out = parseAndRender(template, data, { functions: fns, ...options });
      assert.deepStrictEqual(out, expected);
    });
  }
});

test('fast objects keep a key whose value is undefined', () => {
  const out = parseAndRender({ v: '${u}', w: 1 }, {});
  assert.ok(Object.hasOwn(out, 'v'));
  assert.equal(out.v, undefined);
});

test('the no-result marker never reaches a caller', () => {
  const a = parseAndRender({ '$if x': 1 }, {});
  const b = parseAndRender({ '$if x': 1 }, {});
  assert.notEqual(a, b);
  assert.ok(!Object.isFrozen(a));
  a.mutated = true;
  assert.deepStrictEqual(b, {});
  const nested = parseAndRender({ inner: { '$if x': 1 } }, {});
  assert.ok(!Object.isFrozen(nested.inner));
  const looped = parseAndRender([{ '$for x in xs': { '$if x': 1 } }], { xs: [0] });
  assert.ok(!Object.isFrozen(looped[0]));
});

const conditionCases = [
  // [expression, data, expected]
  ['a == b >= c', { a: 2, b: 2, c: 1 }, true], // (a == b) >= c; JS precedence would give false
  ['a || b && c', { a: true, b: false, c: false }, true],
  ['!a && b', { a: false, b: true }, true],
  ['(a || b) && c', { a: true, b: false, c: false }, false],
  ['a - b - c == 5', { a: 10, b: 3, c: 2 }, true],
  ['n == "3"', { n: 3 }, true],
  ['x == null', {}, true],
  ["name == 'Ann'", { name: 'Ann' }, true],
  ['"b" > "a"', {}, true],
  ['x in list', { x: 2, list: [1, 2] }, true],
  ['x in notList', { x: 2, notList: '2' }, false],
  ['n in list', { n: NaN, list: [NaN] }, true],
  ['list', { list: [] }, true],
  ['obj == {}', { obj: {} }, false],
  ['s', { s: '' }, false],
  ['n', { n: NaN }, false],
  ['self(1) == 1', {}, true],
  ['now() > 0', {}, true],
  ['v.items[0] == 4', { v: { items: [4] } }, true],
];

test('conditions', async (t) => {
  for (const [expr, data, expected] of conditionCases) {
    await t.test(expr, () => assert.equal(evaluateCondition(expr, data, { functions: fns }), expected));
  }
});

test('condition grammar splits by position', () => {
  const n = parseConditionExpression('a == b >= c');
  assert.equal(n.op, BinaryOp.GTE);
  assert.equal(n.left.op, BinaryOp.EQ);
  assert.equal(parseConditionExpression("'x || y'").type, NodeType.LITERAL);
  const sub = parseConditionExpression('a - b - c');
  assert.equal(sub.op, BinaryOp.SUBTRACT);
  assert.equal(sub.left.op, BinaryOp.SUBTRACT);
});

// Quoted text is one string literal wherever it stands: operators, brackets
// and parentheses inside quotes are text.
const quotedCases = [
  ['title == "Chapter 1 - Start"', { title: 'Chapter 1 - Start' }, true],
  ['title == "Chapter 1 - Start"', { title: 'Chapter 1' }, false],
  ['"a || b" == t', { t: 'a || b' }, true],
  ["t == 'p && q' && ok", { t: 'p && q', ok: true }, true],
  ["t == 'p && q' && ok", { t: 'p && q', ok: false }, false],
  ['t == "x >= y"', { t: 'x >= y' }, true],
  ['"a (b" == t', { t: 'a (b' }, true],
  ['!(t == "n) || (m") && ok', { t: 'z', ok: true }, true],
  ['t == "one in two"', { t: 'one in two' }, true],
  ['name == "D\'Arcy"', { name: "D'Arcy" }, true],
  ["'D'Arcy' == name", { name: "D'Arcy" }, true],
  ['hero\'s == 1 || x', { "hero's": 1 }, true],
  ['variables["a - b"] == 2', { variables: { 'a - b': 2 } }, true],
  ['variables["a || b"] == "c && d"', { variables: { 'a || b': 'c && d' } }, true],
];

test('quoted text stays one string literal in conditions', async (t) => {
  for (const [expr, data, expected] of quotedCases) {
    await t.test(expr, () => assert.equal(evaluateCondition(expr, data), expected));
  }
});

test('quoted bracket keys in placeholders may hold operator text', () => {
  const data = { v: { 'a - b': 1, 'x || y': 2, 'p ? q : r': 3, 'm && n': 4, 'k ?? j': 5 } };
  const rendered = parseAndRender(['${v["a - b"]}', "${v['x || y']}", '<${v["p ? q : r"]}>', '${v["m && n"]}', "${v['k ?? j']}"], data);
  assert.deepStrictEqual(rendered, [1, 2, '<3>', 4, 5]);
  // Outside quotes the same text is still refused.
  for (const text of ['${a - b}', '${v["x"] || y}', '${a ? "b" : c}']) assert.throws(() => parseTemplate(text), MortiseParseError, text);
});

test('AND and OR give operand values and evaluate both sides', () => {
  const seen = [];
  const spy = (v) => { seen.push(v); return v; };
  assert.equal(parseAndRender({ '$if spy(0) && spy(1)': 'y', $else: 'n' }, {}, { functions: { spy } }), 'n');
  assert.deepStrictEqual(seen, [0, 1]);
  const and = parseConditionJson({ all: [{ literal: 0 }, { literal: 'x' }] });
  const or = parseConditionJson({ any: [{ literal: '' }, { literal: 'x' }] });
  assert.equal(renderTemplate(and, {}), 0);
  assert.equal(renderTemplate(or, {}), 'x');
});

const conditionJsonCases = [
  [{ var: 'a.b' }, { a: { b: 1 } }, true],
  [{ not: { var: 'x' } }, {}, true],
  [{ all: [{ var: 'a' }, { gt: [{ var: 'n' }, 1] }] }, { a: 1, n: 2 }, true],
  [{ any: [false, { var: 'z' }] }, { z: 0 }, false],
  [{ in: [{ var: 'x' }, { literal: [1, 2] }] }, { x: 2 }, true],
  [{ eq: [{ add: [{ var: 'a' }, 1] }, 3] }, { a: 2 }, true],
  [{ lte: [{ sub: [5, 2] }, 3] }, {}, true],
  [{ call: 'self', args: [{ var: 'v' }] }, { v: 'y' }, true],
  [{ call: { name: 'self', args: [0] } }, {}, false],
  [1, {}, true],
  [null, {}, false],
];

test('Condition JSON', async (t) => {
  for (const [json, data, expected] of conditionJsonCases) {
    await t.test(JSON.stringify(json), () => assert.equal(evaluateCondition(json, data, { functions: fns }), expected));
  }
});

test('evaluateCondition takes a node tree unchanged', () => {
  const node = { type: NodeType.BINARY, op: BinaryOp.EQ, left: { var: 'a' }, right: { type: NodeType.LITERAL, value: 1 } };
  assert.equal(evaluateCondition(node, { a: 1 }), true);
});

test('renderTemplate takes a plain map of functions or an options object', () => {
  const tree = parseTemplate('${g(1)}');
  assert.equal(renderTemplate(tree, {}, { g: (x) => x + 1 }), 2);
  assert.equal(renderTemplate(tree, {}, { functions: { g: (x) => x + 2 } }), 3);
  assert.throws(() => renderTemplate(tree, {}), { message: "Render Error: Unknown function 'g' (no custom functions provided)" });
});

test('a caller\'s now wins over the built-in one', () => {
  assert.equal(parseAndRender('${now()}', {}, { functions: { now: () => 42 } }), 42);
});

test('no prototype is reachable from a template', () => {
  const data = { a: {}, list: [1] };
  for (const expr of ['${constructor}', '${a.constructor}', '${a.__proto__}', '${a.toString}', '${list.map}', '${a["__proto__"]}', '${list.constructor.prototype}']) {
    const out = parseAndRender(expr, data);
    assert.deepStrictEqual(out, {}, expr);
  }
  assert.throws(() => parseAndRender('${constructor()}', {}), { message: "Render Error: Unknown function 'constructor' (now)" });
  assert.throws(() => parseAndRender('${toString()}', {}), MortiseRenderError);
  assert.throws(() => parseAndRender({ $partial: 'toString' }, {}), { message: "Render Error: Partial 'toString' is not defined" });
  // A rendered "__proto__" key is defined as data and does not replace the prototype.
  const out = parseAndRender({ '${k}': { polluted: true } }, { k: '__proto__' });
  assert.equal(Object.getPrototypeOf(out), Object.prototype);
  assert.deepStrictEqual(Object.keys(out), ['__proto__']);
  assert.equal({}.polluted, undefined);
  // A chain body with such a key merges as data too.
  const merged = parseAndRender({ a: 1, '$if 1': '${o}' }, { o: JSON.parse('{"__proto__": {"polluted": 1}}') });
  assert.equal(Object.getPrototypeOf(merged), Object.prototype);
  assert.equal({}.polluted, undefined);
});

test('values from data are never read as template syntax', () => {
  const out = parseAndRender(['${a}', 'x ${a}'], { a: '${secret}' , secret: 'leak' });
  assert.deepStrictEqual(out, ['${secret}', 'x ${secret}']);
});

test('non-plain objects expose their getters, but not the closed keys', () => {
  class Ev { get detail() { return { value: 5 }; } }
  assert.equal(parseAndRender('${_event.detail.value}', { _event: new Ev() }), 5);
  assert.deepStrictEqual(parseAndRender('${_event.constructor}', { _event: new Ev() }), {});
});

test('converted trees are plain JSON and render the same after a round trip', () => {
  const template = [{ '$for x, i in xs:': { 'li#i${i}': '${x}', '$if i == 0': { first: true } } }];
  const tree = parseTemplate(template);
  const copy = JSON.parse(JSON.stringify(tree));
  assert.deepStrictEqual(copy, tree);
  const data = { xs: ['a', 'b'] };
  assert.deepStrictEqual(renderTemplate(copy, data), renderTemplate(tree, data));
});

test('fast flags', () => {
  const cases = [
    [{ a: 1, b: '${x}' }, true],
    [{ a: '${f(x)}' }, false],
    [{ $when: 'x', a: 1 }, false],
    [{ a: { '$if x': 1 } }, false],
    [{ a: [1, '${x}'] }, true],
    [{ a: [{ '$for x in y': 1 }] }, false],
  ];
  for (const [template, fast] of cases) assert.equal(parseTemplate(template).fast, fast, JSON.stringify(template));
  assert.equal(parseTemplate({ $partial: 'p', a: 1 }).data.fast, true);
  assert.equal(parseTemplate({ $partial: 'p', a: '${x}' }).data.fast, false);
});

const ARITH_DETAIL = (t) => `Arithmetic expressions not supported in variable replacements - consider calculating '${t}' in your data instead (expressions with +, -, *, /, % are not supported). Offending expression: "${t}"`;

// [name, run, exact message]
const errorCases = [
  ['arithmetic in a placeholder', () => parseTemplate('${a + b}'), `Parse Error: ${ARITH_DETAIL('a + b')}`],
  ['ternary in a placeholder', () => parseTemplate('${a ? b : c}'), 'Parse Error: Complex expressions not supported in variable replacements - consider calculating the value in your data instead. Offending expression: "a ? b : c"'],
  ['logical in a placeholder', () => parseTemplate('x ${a || b}'), 'Parse Error: Logical operators not supported in variable replacements - consider calculating the value in your data instead (operators like ||, &&, ?? are not supported). Offending expression: "a || b"'],
  ['nullish in a placeholder', () => parseTemplate('${a ?? b}'), 'Parse Error: Logical operators not supported in variable replacements - consider calculating the value in your data instead (operators like ||, &&, ?? are not supported). Offending expression: "a ?? b"'],
  ['call in a path reference', () => parseTemplate('#{f(x)}'), 'Parse Error: Functions are not supported in path references - path references can only refer to loop variables. Offending expression: "#{f(x)}"'],
  ['index in a path reference', () => parseTemplate('#{a[0]}'), 'Parse Error: Array indices not supported in path references - use simple variable names or properties. Offending expression: "#{a[0]}"'],
  ['arithmetic in a path reference', () => parseTemplate('#{a-b}'), 'Parse Error: Arithmetic expressions not supported in path references - path references can only refer to loop variables. Offending expression: "#{a-b}"'],
  ['logical in a path reference', () => parseTemplate('#{a||b}'), 'Parse Error: Logical operators not supported in path references - path references can only refer to loop variables. Offending expression: "#{a||b}"'],
  ['ternary in a path reference', () => parseTemplate('#{a?b:c}'), 'Parse Error: Complex expressions not supported in path references - path references can only refer to loop variables. Offending expression: "#{a?b:c}"'],
  ['loop without iterable', () => parseTemplate([{ '$for x in': 1 }]), "Parse Error: Missing iterable expression after 'in' (got: '$for x in')"],
  ['loop without in', () => parseTemplate([{ '$for x of xs': 1 }]), "Parse Error: Invalid loop syntax - missing 'in' keyword (got: '$for x of xs')"],
  ['loop with empty variable', () => parseTemplate([{ '$for , i in xs': 1 }]), "Parse Error: Invalid loop variable - variable name cannot be empty (got: '$for , i in xs')"],
  ['loop with bad variable', () => parseTemplate([{ '$for 1x in xs': 1 }]), "Parse Error: Invalid loop syntax (got: '$for 1x in xs')"],
  ['loop with three variables', () => parseTemplate([{ '$for a, b, c in xs': 1 }]), 'Parse Error: Invalid loop variables: a, b, c. Expected format: "item" or "item, index"'],
  ['loop with reserved variable', () => parseTemplate([{ '$for this in xs': 1 }]), 'Parse Error: Reserved variable name: this'],
  ['$each header error names $each', () => parseTemplate([{ $each: 'x of xs', a: 1 }]), "Parse Error: Invalid loop syntax - missing 'in' keyword (got: '$each x of xs')"],
  ['$each blank', () => parseTemplate([{ $each: ' ', a: 1 }]), 'Parse Error: $each value must be a non-empty string'],
  ['$each without body', () => parseTemplate([{ $each: 'x in xs' }]), 'Parse Error: Empty $each body not allowed'],
  ['$each with $partial', () => parseTemplate([{ $each: 'x in xs', $partial: 'p' }]), 'Parse Error: Cannot use $partial with $each at the same level. Wrap $partial in a parent object if you need conditionals.'],
  ['$each outside a list', () => parseTemplate({ $each: 'x in xs', a: 1 }), 'Parse Error: $each can only be used inside arrays'],
  ['$for outside a list', () => parseTemplate({ '$for x in xs': 1 }), "Parse Error: $for loops must be inside arrays - use '- $for item in items:' instead of '$for item in items:'. For cleaner object generation syntax, consider using $each."],
  ['flagged $for outside a list', () => parseTemplate({ '$for:nested x in xs': 1 }), "Parse Error: $for loops must be inside arrays - use '- $for:nested item in items:' instead of '$for:nested item in items:'. For cleaner object generation syntax, consider using $each."],
  ['$elif without $if', () => parseTemplate({ '$elif x': 1 }), "Parse Error: '$elif' without matching '$if'"],
  ['$else without $if', () => parseTemplate({ a: 1, $else: 1 }), "Parse Error: '$else' without matching '$if'"],
  ['$if alone', () => parseTemplate({ $if: 1 }), "Parse Error: Missing condition expression after '$if'"],
  ['$if with triple equals', () => parseTemplate({ '$if a === 1': 1 }), "Parse Error: Invalid comparison operator '===' - did you mean '=='? (got: 'a === 1')"],
  ['$elif with !==', () => parseTemplate({ '$if a': 1, '$elif a !== 1': 2 }), "Parse Error: Invalid comparison operator '!==' - did you mean '!='? (got: 'a !== 1')"],
  ['incomplete comparison', () => parseTemplate({ '$if a >=': 1 }), "Parse Error: Incomplete comparison expression - missing right operand (got: 'a >=')"],
  ['bad named chain', () => parseTemplate({ '$if#': 1 }), 'Parse Error: Invalid conditional syntax: $if#'],
  ['blank $when', () => parseTemplate({ $when: ' ', a: 1 }), "Parse Error: Empty condition expression after '$when'"],
  ['null $when', () => parseTemplate({ $when: null, a: 1 }), "Parse Error: Missing condition expression after '$when'"],
  ['inline $when', () => parseTemplate({ '$when x': 1 }), "Parse Error: '$when' does not support ID syntax or inline conditions - use '$when' as a property"],
  ['$partial not text', () => parseTemplate({ $partial: 3 }), 'Parse Error: $partial value must be a string'],
  ['$partial blank', () => parseTemplate({ $partial: '  ' }), 'Parse Error: $partial value cannot be an empty string'],
  ['$partial with chain keys', () => parseTemplate({ $partial: 'p', '$if x': 1, $else: 2 }), 'Parse Error: Cannot use $partial with $if, $else at the same level. Wrap $partial in a parent object if you need conditionals.'],
  ['arithmetic in a condition', () => evaluateCondition('a * 2', {}), 'Parse Error: Arithmetic operations are not allowed in conditionals: " * "'],
  ['blank condition', () => evaluateCondition('  ', {}), 'Parse Error: Empty condition expression'],
  ['JSON list', () => parseConditionJson([1]), "Parse Error: Condition JSON array at '$when' must be wrapped in an operator or { literal: [...] }"],
  ['JSON non-plain value', () => parseConditionJson(new Date(0)), "Parse Error: Invalid condition JSON value at '$when'"],
  ['JSON empty object', () => parseConditionJson({}), "Parse Error: Condition JSON object at '$when' must contain an operator"],
  ['JSON unknown operator', () => parseConditionJson({ foo: 1 }), "Parse Error: Unknown condition JSON operator 'foo' at '$when'"],
  ['JSON two operators', () => parseConditionJson({ var: 'a', not: 1 }), "Parse Error: Condition JSON at '$when' must contain exactly one operator"],
  ['JSON extra key', () => parseConditionJson({ var: 'a', x: 1 }), "Parse Error: Unexpected key 'x' in condition JSON at '$when'"],
  ['JSON blank var', () => parseConditionJson({ not: { var: '' } }), "Parse Error: Condition JSON var at '$when.not' requires a non-empty path"],
  ['JSON call without name', () => parseConditionJson({ call: { args: [] } }), "Parse Error: Condition JSON call at '$when' requires a function name"],
  ['JSON call blank name', () => parseConditionJson({ call: ' ', args: [] }), "Parse Error: Condition JSON call at '$when' requires a non-empty function name"],
  ['JSON call bad name', () => parseConditionJson({ call: 'a.b', args: [] }), "Parse Error: Invalid condition JSON function name 'a.b' at '$when'"],
  ['JSON call args not a list', () => parseConditionJson({ call: 'f', args: 1 }), "Parse Error: Condition JSON call 'f' at '$when' requires args to be an array"],
  ['JSON all not a list', () => parseConditionJson({ all: 1 }), "Parse Error: Condition JSON operator 'all' at '$when' requires an array"],
  ['JSON all empty', () => parseConditionJson({ all: [] }), "Parse Error: Condition JSON operator 'all' at '$when' requires at least 1 condition"],
  ['JSON eq with three operands', () => parseConditionJson({ any: [{ eq: [1, 2, 3] }] }), "Parse Error: Condition JSON operator 'eq' at '$when.any.0' requires exactly 2 operands"],
  ['$when JSON error location', () => parseTemplate({ $when: { all: [{ var: ' ' }] }, a: 1 }), "Parse Error: Condition JSON var at '$when.all.0' requires a non-empty path"],
  // render errors
  ['unknown function lists names', () => parseAndRender('${g()}', {}, { functions: { f: 1 } }), "Render Error: Unknown function 'g' (now, f)"],
  ['loop over null', () => parseAndRender([{ '$for x, i in a.b': 1 }], { a: { b: null } }), "Render Error: Cannot iterate over null value at '$for x, i in a.b'"],
  ['loop over undefined', () => parseAndRender([{ '$for x in xs': 1 }], {}), "Render Error: Cannot iterate over undefined value at '$for x in xs'"],
  ['loop over a number', () => parseAndRender([{ '$for x in n': 1 }], { n: 3 }), "Render Error: Cannot iterate over non-array value (got: number) at '$for x in n'"],
  ['loop over a call result', () => parseAndRender([{ "$for x in self('a', 2, y, self(1))": 1 }], {}, { functions: fns }), "Render Error: Cannot iterate over non-array value in loop 'x in self('a', 2, y, self(...))' - got string instead"],
  ['arithmetic on text', () => evaluateCondition('a + 1', { a: 'x' }), 'Render Error: Arithmetic operations require numbers. Got string + number'],
  ['subtraction on undefined', () => evaluateCondition('a - b', { b: 1 }), 'Render Error: Arithmetic operations require numbers. Got undefined - number'],
  ['unknown partial', () => parseAndRender({ $partial: 'nope' }, {}), "Render Error: Partial 'nope' is not defined"],
  ['circular partials', () => parseAndRender({ $partial: 'a' }, {}, { partials: { a: [{ $partial: 'b' }], b: { $partial: 'a' } } }), 'Render Error: Circular partial reference detected: a'],
  ['path reference to a non-loop name', () => parseAndRender('#{x.y}', {}), "Render Error: Path reference '#{x.y}' refers to 'x' which is not a loop variable in the current scope"],
  ['path reference on an index', () => parseAndRender([{ '$for x, i in xs': '#{i.n}' }], { xs: [1] }), "Render Error: Path reference '#{i.n}' - cannot access properties on index variable 'i'"],
  ['path reference without a tracked location', () => parseAndRender([{ '$for x in self(xs)': '#{x}' }], { xs: [1] }, { functions: fns }), "Render Error: Path reference '#{x}' cannot be resolved - path tracking may not be initialized properly"],
  ['unknown node type', () => renderTemplate({ type: 42 }, {}), 'Unknown node type: 42'],
  ['unknown binary operator', () => renderTemplate({ type: 4, op: 9, left: { var: 'a' }, right: { var: 'b' } }, {}), 'Unknown binary operator: 9'],
  ['unknown unary operator', () => renderTemplate({ type: 5, op: 3, operand: { var: 'a' } }, {}), 'Unknown unary operator: 3'],
];

test('error messages', async (t) => {
  for (const [name, run, message] of errorCases) {
    await t.test(name, () => {
      let thrown;
      try { run(); } catch (e) { thrown = e; }
      assert.ok(thrown, 'expected an error');
      assert.equal(thrown.message, message);
      if (message.startsWith('Parse Error: ')) assert.ok(thrown instanceof MortiseParseError && thrown.name === 'MortiseParseError');
      else if (message.startsWith('Render Error: ')) assert.ok(thrown instanceof MortiseRenderError && thrown.name === 'MortiseRenderError');
    });
  }
});

test('a render that throws gives no partial result and leaves the tree reusable', () => {
  const tree = parseTemplate([{ '$for x in xs': '${x}' }]);
  assert.throws(() => renderTemplate(tree, {}), MortiseRenderError);
  assert.deepStrictEqual(renderTemplate(tree, { xs: [1] }), [1]);
});

test('data escaped for a template renders back as it was: hostile names in a form definition', () => {
  const hostile = ['#{1}', '${now()}', '\\${x}', '#{', '}', 'Use key #{1}', 'a\\\\#{b}c'];
  const options = hostile.map((label, i) => ({ value: `v${i}`, label, [label]: [label] }));
  const definition = { fields: [{ name: 'pick', type: 'select', label: 'Pick', options: escapeTemplateValue(options) }] };
  assert.deepEqual(parseAndRender(definition, { formValues: {} }).fields[0].options, options);
  assert.equal(escapeTemplateValue(7), 7);
  const proto = escapeTemplateValue(JSON.parse('{"__proto__": "#{1}"}'));
  assert.deepEqual(Object.keys(proto), ['__proto__']);
  assert.equal(Object.getPrototypeOf(proto), Object.prototype);
});
