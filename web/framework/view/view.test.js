import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseTemplate } from '../mortise/index.js';
import { parseElementAttributes, parseElementLine, isSafeUrl } from './elementLine.js';
import { normalizePropBindings } from './propBindings.js';
import { createVirtualDom } from './virtualDom.js';
import { parseView, flattenView, createViewCache } from './parseView.js';
import { stylesToCssText } from './styles.js';
import { opaque } from './opaque.js';

const plainVnode = (v) => JSON.parse(JSON.stringify(v, (k, x) => (k === 'elm' ? undefined : x)));

// [attribute text, tag, view data, expected {attrs, props}]
const attributeCases = [
  ['a=1 b="two words" c=\'x y\' d=', 'div', {}, { attrs: { a: '1', b: 'two words', c: 'x y', d: '' }, props: {} }],
  ['disabled ?open', 'div', {}, { attrs: { disabled: '', open: '' }, props: {} }],
  ['?on=true ?off=false ?empty= ?fromData=flag ?missing=nope', 'div', { flag: 1 }, { attrs: { on: '', fromData: '' }, props: {} }],
  [':items=list', 'div', { list: [1, 2] }, { attrs: {}, props: { items: [1, 2] } }],
  [':file-id=sel.id', 'div', { sel: { id: 'f1' } }, { attrs: {}, props: { fileId: 'f1' } }],
  [':label=unknown.path', 'div', {}, { attrs: {}, props: { label: 'unknown.path' } }],
  [':label="list"', 'div', { list: [1] }, { attrs: {}, props: { label: 'list' } }],
  [':x=o.__proto__', 'div', { o: {} }, { attrs: {}, props: { x: 'o.__proto__' } }],
  ['file-id=a id=main', 'qmw-item', {}, { attrs: { 'file-id': 'a', id: 'main' }, props: { fileId: 'a' } }],
  ['?selected flag', 'qmw-item', {}, { attrs: { selected: '', flag: '' }, props: { selected: true, flag: true } }],
  ['?open=false', 'qmw-item', {}, { attrs: {}, props: { open: false } }],
];

test('parseElementAttributes', async (t) => {
  for (const [text, tag, viewData, expected] of attributeCases) {
    await t.test(`${tag} ${text}`, () => {
      assert.deepStrictEqual(parseElementAttributes(text, { tag, selector: tag, viewData }), expected);
    });
  }
});

const prefix = (sel, attrs) => `[Parser] Failed to parse bindings for selector '${sel}' with attrs '${attrs}': `;
// [attribute text, tag, message]
const attributeErrors = [
  [':=x', 'div', `${prefix('div', ':=x')}[Parser] Invalid property-form prop name on 'div'.`],
  [':a=1 :a=2', 'div', `${prefix('div', ':a=1 :a=2')}[Parser] Duplicate prop binding 'a' on 'div'. Use only one of 'name=value' or ':name=\${expr}'.`],
  ['label=x :label=y', 'x-el', `${prefix('x-el', 'label=x :label=y')}[Parser] Duplicate prop binding 'label' on 'x-el'. Use only one of 'name=value' or ':name=\${expr}'.`],
  ['?aria-hidden', 'div', `${prefix('div', '?aria-hidden')}[Parser] Invalid boolean attribute '?aria-hidden'. Use normal binding for value-carrying attributes such as aria-*, data-*, and role.`],
  ['?role=x', 'div', `${prefix('div', '?role=x')}[Parser] Invalid boolean attribute '?role'. Use normal binding for value-carrying attributes such as aria-*, data-*, and role.`],
  ['?1x', 'div', `${prefix('div', '?1x')}[Parser] Invalid boolean toggle attribute name '1x' on 'div'.`],
  ['9a=1', 'div', `${prefix('div', '9a=1')}[Parser] Invalid binding attribute name '9a' on 'div'.`],
  ['a<b', 'div', `${prefix('div', 'a<b')}[Parser] Invalid attribute token 'a<b' on 'div'.`],
];

test('parseElementAttributes errors', async (t) => {
  for (const [text, tag, message] of attributeErrors) {
    await t.test(text, () => assert.throws(() => parseElementAttributes(text, { tag, selector: tag }), { message }));
  }
});

test('a substituted value stays inside its token', () => {
  const evil = 'x" onclick="alert(1)" y=\'z';
  for (const line of ['img alt="${name}" title=${name} class="a ${name}"', 'a.${name}#${name} href="${name}"']) {
    const nodes = parseView({ template: parseTemplate([{ [line]: 'text' }]), viewData: { name: evil } });
    const { attrs } = nodes[0].data;
    assert.ok(!('onclick' in attrs), line);
    assert.ok(!('y' in attrs), line);
    if (line.startsWith('img')) {
      assert.equal(attrs.alt, evil);
      assert.equal(attrs.title, evil);
      assert.equal(attrs.class, `a ${evil}`);
    } else {
      // In the selector the value cannot start an id or class part either.
      assert.equal(nodes[0].sel, 'a');
      assert.deepStrictEqual(nodes[0].data.class, { [evil]: true });
      assert.equal(attrs.id, evil);
    }
  }
  // Data may not supply a name or a binding.
  const names = parseView.bind(null, { template: parseTemplate([{ 'div ${n}': '' }]), viewData: { n: ':x=y' } });
  assert.throws(names, /Invalid attribute token/);
  // Values holding the marker characters cannot forge a span end.
  const forged = parseView({ template: parseTemplate([{ 'div title=${v}': '' }]), viewData: { v: 'a\uE001 onclick=x' } });
  assert.deepStrictEqual(forged[0].data.attrs, { title: 'a onclick=x' });
});

test('URL attributes accept relative addresses and the app\'s schemes only', () => {
  const cases = [
    ['images/a.png', true], ['/x?y=1', true], ['#top', true], ['https://example.org/', true], ['http://127.0.0.1:1/a', true],
    ['mailto:a@b.c', true], ['tel:+1', true], ['blob:http://x/1', true], ['data:image/png;base64,AA', true], ['project-file://p/f', true],
    ['asset://localhost/%2Fhome%2Fa%2Ffiles%2Fi', true],
    ['javascript:alert(1)', false], [' JaVa\tScRiPt:alert(1)', false], ['data:text/html,<script>', false], ['vbscript:x', false], ['file:///etc/passwd', false],
  ];
  for (const [url, ok] of cases) assert.equal(isSafeUrl(url), ok, url);
  const nodes = parseView({ template: parseTemplate([{ 'a href=${u} title=${u}': 'x' }, { 'img :src=${u}': '' }]), viewData: { u: 'javascript:alert(1)' } });
  assert.ok(!('href' in nodes[0].data.attrs));
  assert.equal(nodes[0].data.attrs.title, 'javascript:alert(1)');
  assert.ok(!('src' in nodes[1].data.props));
});

test('selector, ids, classes and keys', () => {
  const warn = console.warn;
  const warnings = [];
  console.warn = (...a) => warnings.push(a);
  try {
    const nodes = plainVnode(createVirtualDom([
      { 'div#a.one.two class="three" id=ignored': 'hi' },
      { 'qmw-card#c1.sel label=L': [] },
      { 'span.x': 1 }, { 'span.x': [{ 'b#z': 2 }, 'tail'] },
      { 'span#same': '' }, { 'span#same': '' },
      { 0: [{ p: 'via numeric key' }] },
      {}, null, true,
      { li: 'a', extra: 'b' },
    ]));
    const [div, card, s1, s2, same1, same2, numeric, li] = nodes;
    assert.deepStrictEqual(div.data.class, { one: true, two: true });
    assert.equal(div.data.attrs.id, 'a');
    assert.equal(div.data.attrs.class, 'three');
    assert.equal(div.text, 'hi');
    assert.equal(card.data.attrs.id, 'c1');
    assert.equal(card.data.class, undefined);
    assert.equal(card.data.attrs.label, 'L');
    assert.equal(card.data.props.label, 'L');
    assert.deepStrictEqual(card.children, []);
    assert.notEqual(s1.key, s2.key);
    assert.equal(s1.key, 'span.x-2');
    assert.equal(s2.children[0].key, 'z');
    assert.equal(s2.children[1].text, 'tail');
    assert.equal(same1.key, same2.key);
    assert.equal(numeric.sel, 'p');
    assert.equal(li.sel, 'li');
    assert.equal(nodes.length, 8);
    assert.deepStrictEqual(warnings.map((w) => w[0]), [
      'Skipping invalid item in DOM structure:', 'Skipping invalid item in DOM structure:', 'Item has multiple keys, processing only the first:',
    ]);
  } finally {
    console.warn = warn;
  }
  assert.throws(() => createVirtualDom({}), { message: '[Parser] Input to createVirtualDom must be an array, got object' });
  assert.throws(() => createVirtualDom([{ 'div a<b': '' }]), /^Error: \[Parser\] Error creating virtual node for 'div': \[Parser\] Failed to parse bindings/);
  assert.throws(() => createVirtualDom([{ div: [{ 'span :a=1 :a=2': '' }] }]), (e) => e.message.startsWith("[Parser] Error creating virtual node for 'span'"));
});

test('decorate sees each element and adds listeners and hooks', () => {
  const seen = [];
  const nodes = createVirtualDom([{ 'x-a#k.c1 class="c2"': '' }], {
    decorate: (info) => { seen.push(info); return { on: { click: () => {} }, hook: { update: () => {} } }; },
  });
  assert.deepStrictEqual(seen.map((i) => [i.tag, i.id, i.classes, i.isCustomElement]), [['x-a', 'k', ['c1', 'c2'], true]]);
  assert.equal(typeof nodes[0].data.on.click, 'function');
  assert.equal(typeof nodes[0].data.hook.update, 'function');
});

test('property bindings are rewritten to pass values', () => {
  const template = parseTemplate([
    { 'x-list :items=${data.items} :title=${fmt(x)}': '' },
    { '$for it, i in data.items': { 'x-item :item=${it} :first=${data.items[0]}': '' } },
  ]);
  normalizePropBindings(template);
  const once = JSON.stringify(template);
  normalizePropBindings(template); // once only: a second call changes nothing
  assert.equal(JSON.stringify(template), once);
  const data = { data: { items: [{ n: 1 }, { n: 2 }] } };
  const nodes = parseView({ template: parseTemplate([{ '$for it in data.items': { 'x-item :item=${it}': '' } }]), viewData: data });
  assert.equal(nodes[0].data.props.item, data.data.items[0]);
  assert.equal(nodes[1].data.props.item, data.data.items[1]);
  assert.equal(parseView({ template: parseTemplate([{ 'x-a :obj=${o}': '' }]), viewData: { o: data } })[0].data.props.obj, data);
});

test('property binding forms that are refused', () => {
  const msg = (found, line) => `Property-form bindings must use ':prop=\${value}' syntax. Found '${found}' in '${line}'.`;
  for (const [line, found] of [
    ['x-a :v="${a}"', ':v="${a}"'],
    ['x-a :v=a', ':v=a'],
    ['x-a :v=${a}b', ':v=${a}b'],
    ['x-a .v=${a}', '.v=${a}'],
  ]) {
    assert.throws(() => normalizePropBindings(parseTemplate([{ [line]: '' }])), { message: msg(found, line) }, line);
  }
});

test('toggle from a rendered value and from a view-data path', () => {
  const template = parseTemplate([{ 'button ?disabled=${off} ?checked=state.on': 'b' }]);
  const nodes = parseView({ template, viewData: { off: false, state: { on: 1 } } });
  assert.deepStrictEqual(nodes[0].data.attrs, { checked: '' });
});

test('flattening of nested lists', () => {
  assert.deepStrictEqual(flattenView([1, [2, [3]], { div: [[4], 5] }, { a: 1, b: [6] }]), [1, 2, 3, { div: [4, 5] }, { a: 1, b: [6] }]);
});

test('styles to CSS text', () => {
  const css = stylesToCssText({
    ':host': { display: 'block', color: 'red' },
    '@media (max-width: 600px)': { '.a': { margin: 0 }, '.b:hover': { color: 'blue' } },
    '.skip': 'not an object',
  });
  assert.equal(css, [
    ':host {', '  display: block;', '  color: red;', '}',
    '@media (max-width: 600px) {', '  .a {', '    margin: 0;', '  }', '  .b:hover {', '    color: blue;', '  }', '}',
  ].join('\n'));
  assert.equal(stylesToCssText(undefined), '');
});

test('element line reader', () => {
  assert.deepStrictEqual(
    { ...parseElementLine('x-a#one#two.c.d a=1  b=2'), attrData: undefined },
    { selector: 'x-a#one#two.c.d', tag: 'x-a', selectorId: 'one', selectorClasses: ['c', 'd'], attrText: 'a=1  b=2', attrData: undefined },
  );
  assert.equal(parseElementLine(`div.${opaque('a b')} c=1`).selectorClasses[0], 'a b');
});

test('lists and objects from view data never become elements', async (t) => {
  const evil = [
    [{ 'img src=x onerror=alert(1)': '' }],
    { 'span onclick=alert(1) id=x': 'click me' },
    [{ 'div#a.b': [{ 'img src=x onerror=alert(1)': '' }] }],
    [{ 0: [{ 'img src=x': '' }] }],
    [{ img: '' }],
  ];
  // [how the value reaches the output, template]
  const placements = [
    ['array item', ['${rows}']],
    ['element content', [{ 'ul#list': '${rows}' }]],
    ['conditional body', [{ '$if on': '${rows}' }]],
    ['loop body', [{ '$for r in many': '${r}' }]],
  ];
  for (const [where, source] of placements) {
    await t.test(where, () => {
      for (const rows of evil) {
        const viewData = { rows, on: true, many: [rows] };
        // Either the render fails closed, or nothing but the template's own elements appear.
        let nodes;
        try {
          nodes = parseView({ template: parseTemplate(source), viewData });
        } catch (e) {
          assert.match(e.message, /\[Parser\] Error creating virtual node for '.*': \[Parser\] Invalid tag name/, JSON.stringify(rows));
          continue;
        }
        const tags = [];
        const walk = (n) => { if (n.sel) tags.push(n.sel); (n.children || []).forEach(walk); };
        nodes.forEach(walk);
        assert.deepStrictEqual(tags.filter((x) => x !== 'ul'), [], JSON.stringify(rows));
      }
    });
  }
  // Text from data is still text; keys the template writes still make elements.
  const nodes = parseView({ template: parseTemplate([{ 'ul#list': '${rows}' }, '${word}']), viewData: { rows: ['a', 2], word: 'w' } });
  assert.deepStrictEqual(plainVnode(nodes).map((n) => [n.sel, n.text, n.children?.map((c) => c.text)]), [['ul', undefined, ['a', '2']], [undefined, 'w', undefined]]);
  // The same applies to a tag a template substitutes.
  assert.throws(() => parseView({ template: parseTemplate([{ '${tag} title=x': '' }]), viewData: { tag: 'img' } }), /Invalid tag name/);
});

test('property bindings and toggles receive the bound value itself', async (t) => {
  const obj = { n: 1 };
  const groups = { 'my list': [obj, { n: 2 }] };
  // [name, template, view data, check(nodes)]
  const cases = [
    ['quoted key with a space', [{ 'x-a :item=${groups["my list"]}': '' }], { groups }, (n) => assert.equal(n[0].data.props.item, groups['my list'])],
    ['loop over a quoted key', [{ '$for it in groups["my list"]': { 'x-a :item=${it}': '' } }], { groups }, (n) => assert.deepStrictEqual(n.map((x) => x.data.props.item), groups['my list'])],
    ['loop index stays a number', [{ '$for it, i in list': { 'x-a :index=${i} :item=${it}': '' } }], { list: ['a', 'b'] }, (n) => assert.deepStrictEqual(n.map((x) => [x.data.props.index, x.data.props.item]), [[0, 'a'], [1, 'b']])],
    ['undefined stays undefined', [{ 'x-a :sel=${selectedItem}': '' }], {}, (n) => { assert.ok('sel' in n[0].data.props); assert.equal(n[0].data.props.sel, undefined); }],
    ['zero and false', [{ 'x-a :count=${count} :off=${off}': '' }], { count: 0, off: false }, (n) => assert.deepStrictEqual(n[0].data.props, { count: 0, off: false })],
    ['nested loops', [{ '$for g in groups': [{ '$for it, i in g': { 'x-a :item=${it} :at=${i}': '' } }] }], { groups: [[obj]] }, (n) => assert.deepStrictEqual([n[0].data.props.item, n[0].data.props.at], [obj, 0])],
    ['project text is not a path for a toggle', [{ 'button ?disabled=${name}': 'b' }], { name: 'busy', busy: false }, (n) => assert.deepStrictEqual(n[0].data.attrs, { disabled: '' })],
    ['a falsy bound value turns a toggle off', [{ 'button ?disabled=${name} ?hidden=${zero} ?open=${yes}': 'b' }], { name: '', zero: 0, yes: 1 }, (n) => assert.deepStrictEqual(n[0].data.attrs, { open: '' })],
    ['toggle on a custom element sets the boolean', [{ 'x-a ?open=${o} ?shut=${s}': '' }], { o: 'yes', s: null }, (n) => assert.deepStrictEqual([n[0].data.attrs, n[0].data.props], [{ open: '' }, { open: true, shut: false }])],
    ['mixed toggle text is text, not a path', [{ 'button ?disabled=x${name}': 'b' }], { name: 'y', xy: false }, (n) => assert.deepStrictEqual(n[0].data.attrs, { disabled: '' })],
    ['substituted text in a binding is not looked up', [{ 'x-a title=${name}': '' }], { name: 'list', list: [1] }, (n) => assert.equal(n[0].data.props.title, 'list')],
  ];
  for (const [name, source, viewData, check] of cases) {
    await t.test(name, () => check(parseView({ template: parseTemplate(source), viewData })));
  }
});

test('a kept view cache gives the vnodes of a fresh render, sharing element data only where nothing can differ', () => {
  // [name, template, view data of each render]
  const cases = [
    ['list, one item changed, then moved', [{ 'ul#l': [{ '$for it, i in items': { 'li#i${it.id}.row data-i=${i}': '${it.label}' } }] }],
      [{ items: [{ id: 1, label: 'a' }, { id: 2, label: 'b' }] }, { items: [{ id: 1, label: 'a' }, { id: 2, label: 'B' }] }, { items: [{ id: 2, label: 'B' }, { id: 1, label: 'a' }] }]],
    ['no ids: the key is the place', [{ '$for it in items': { 'p.t': [{ span: '${it}' }] } }], [{ items: ['a', 'b'] }, { items: ['b', 'b'] }, { items: ['b'] }]],
    ['an element before the list comes and goes', [{ '$if head': { h1: 'T' } }, { '$for it in items': { 'p.t': '${it}' } }],
      [{ head: true, items: ['a'] }, { head: false, items: ['a'] }, { head: true, items: ['a'] }]],
    ['bound values', [{ '$for it in items': { 'x-card :info=${it.v} ?on=${it.on}': '-' } }],
      [{ items: [{ v: 1, on: true }, { v: 2, on: false }] }, { items: [{ v: 1, on: true }, { v: 3, on: true }] }, { items: [{ v: 2, on: false }, { v: 1, on: true }] }]],
    ['refused address', [{ '$for it in items': { 'a href="${it}"': 'x' } }], [{ items: ['javascript:1'] }, { items: ['javascript:1'] }]],
  ];
  const warn = console.warn;
  const warnings = [];
  console.warn = (...a) => warnings.push(a[0]);
  try {
    for (const [name, source, renders] of cases) {
      const template = parseTemplate(source);
      const cache = createViewCache();
      let previous = [];
      warnings.length = 0;
      for (const [n, viewData] of renders.entries()) {
        const got = parseView({ template, viewData, decorate: () => ({}), cache });
        const fresh = parseView({ template: parseTemplate(source), viewData, decorate: () => ({}) });
        assert.deepStrictEqual(plainVnode(got), plainVnode(fresh), name);
        const datas = new Set();
        const walk = (v) => { if (v.data) datas.add(v.data); v.children?.forEach(walk); };
        previous.forEach(walk);
        const shared = [];
        got.forEach(function visit(v) { if (v.data && datas.has(v.data)) shared.push(v.data.key); v.children?.forEach(visit); });
        if (name.startsWith('list') && n === 1) assert.deepStrictEqual(shared, ['i1'], `${name}: only the unchanged item keeps its element data`);
        if (name === 'bound values') assert.deepStrictEqual(shared, [], name);
        previous = got;
      }
      if (name === 'refused address') assert.equal(warnings.filter((w) => String(w).includes('Refused')).length, 4, 'the warning comes on every render (and fresh one)');
    }
    // The same line object again, with other view data to look its values up in.
    const items = [{ 'x-card :info=shared ?on=flag': 'a' }, { 'b.x': 'b' }];
    const cache = createViewCache().elements;
    const first = createVirtualDom(items, { viewData: { shared: 1, flag: true }, cache });
    const second = createVirtualDom(items, { viewData: { shared: 2, flag: false }, cache });
    assert.deepStrictEqual([first[0].data.props, second[0].data.props], [{ info: 1, on: true }, { info: 2, on: false }]);
    assert.equal(second[1].data, first[1].data, 'a line that reads nothing keeps its data');
  } finally {
    console.warn = warn;
  }
});
