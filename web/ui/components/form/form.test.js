import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readPath, writePath, expandPaths } from './valuePaths.js';
import { rewriteWhen, renderDefinition, pruneValues, initialValues, dataFields } from './definition.js';
import { validateField, validateForm } from './validation.js';
import { submitsOnEnter, enterButton } from './enterKey.js';

const check = (cases, fn) => {
  for (const [label, args, expected] of cases) assert.deepStrictEqual(fn(...args), expected, label);
};

test('required, per type', () => {
  const req = (type, value, required = true) => validateField({ type, name: 'f', required }, value);
  const missing = 'This field is required';
  check([
    ['number 0 passes', ['input-number', 0], null],
    ['number null fails', ['input-number', null], missing],
    ['number absent fails', ['input-number', undefined], missing],
    ['text empty fails', ['input-text', ''], missing],
    ['text filled passes', ['input-text', 'a'], null],
    ['unchecked checkbox fails', ['checkbox', false], missing],
    ['checked checkbox passes', ['checkbox', true], null],
    ['empty tag list fails', ['tag-select', []], missing],
    ['select null fails', ['select', null], missing],
    ['select 0 passes', ['select', 0], null],
    ['own message', ['input-text', '', { message: 'Name it' }], 'Name it'],
    ['not required', ['input-text', '', false], null],
  ], req);
});

test('dates, times and date-times: normalising and bounds', () => {
  const v = (type, value, extra = {}) => validateField({ type, name: 'f', ...extra }, value);
  check([
    ['real day', ['input-date', '2024-02-29'], null],
    ['no such day', ['input-date', '2023-02-29'], 'Invalid date format'],
    ['month 13', ['input-date', '2024-13-01'], 'Invalid date format'],
    ['day 31 of April', ['input-date', '2024-04-31'], 'Invalid date format'],
    ['short form', ['input-date', '2024-2-1'], 'Invalid date format'],
    ['empty is not checked', ['input-date', ''], null],
    ['9:30 is no time', ['input-time', '9:30'], 'Invalid time format'],
    ['09:30 against min 09:00:00', ['input-time', '09:30', { min: '09:00:00' }], null],
    ['09:30 before min 10:00', ['input-time', '09:30', { min: '10:00' }], 'Must be on or after 10:00'],
    ['hour 24', ['input-time', '24:00'], 'Invalid time format'],
    ['seconds 60', ['input-time', '10:00:60'], 'Invalid time format'],
    ['after max, bound as written', ['input-date', '2024-05-02', { max: '2024-05-01' }], 'Must be on or before 2024-05-01'],
    ['unusable bound ignored', ['input-date', '2024-05-02', { max: 'soon' }], null],
    ['date-time', ['input-datetime', '2024-05-01T09:30'], null],
    ['date-time normalised for bounds', ['input-datetime', '2024-05-01T09:30', { min: '2024-05-01T09:30:01' }], 'Must be on or after 2024-05-01T09:30:01'],
    ['date-time without T', ['input-datetime', '2024-05-01 09:30'], 'Invalid date and time format'],
    ['required comes first', ['input-date', '', { required: true }], 'This field is required'],
  ], v);
});

test('rules: lengths and patterns, built-ins and a broken source', () => {
  const v = (value, rules) => validateField({ type: 'input-text', name: 'f', rules }, value);
  check([
    ['too short', ['ab', [{ rule: 'minLength', value: 3 }]], 'Must be at least 3 characters'],
    ['long enough', ['abc', [{ rule: 'minLength', value: 3 }]], null],
    ['too long, own message', ['abcd', [{ rule: 'maxLength', value: 3, message: 'Shorter' }]], 'Shorter'],
    ['too long', ['abcd', [{ rule: 'maxLength', value: 3 }]], 'Must be at most 3 characters'],
    ['empty value skips rules', ['', [{ rule: 'minLength', value: 3 }]], null],
    ['email', ['a@b.co', [{ rule: 'pattern', value: 'email' }]], null],
    ['email with two at-signs', ['a@b@c.d', [{ rule: 'pattern', value: 'email' }]], 'Invalid format'],
    ['email without dot text after', ['a@b.', [{ rule: 'pattern', value: 'email' }]], 'Invalid format'],
    ['email with a space', ['a b@c.d', [{ rule: 'pattern', value: 'email' }]], 'Invalid format'],
    ['url', ['https://x', [{ rule: 'pattern', value: 'url' }]], null],
    ['url scheme only', ['http://', [{ rule: 'pattern', value: 'url' }]], 'Invalid format'],
    ['url of another scheme', ['ftp://x', [{ rule: 'pattern', value: 'url' }]], 'Invalid format'],
    ['own expression', ['abc1', [{ rule: 'pattern', value: '^[a-z]+$', message: 'Letters only' }]], 'Letters only'],
    ['broken expression fails every value', ['anything', [{ rule: 'pattern', value: '([' }]], 'Invalid format'],
    ['first failing rule wins', ['a', [{ rule: 'unknown' }, { rule: 'maxLength', value: 0 }, { rule: 'minLength', value: 5 }]], 'Must be at most 0 characters'],
    ['numbers compared as text', [12345, [{ rule: 'maxLength', value: 4 }]], 'Must be at most 4 characters'],
  ], v);
});

test('value paths: nested, flat-key fallback, brackets, prototype keys', () => {
  check([
    ['nested read', [{ position: { x: 3 } }, 'position.x'], 3],
    ['flat key fallback', [{ 'position.x': 4 }, 'position.x'], 4],
    ['nested wins over flat', [{ position: { x: 3 }, 'position.x': 4 }, 'position.x'], 3],
    ['brackets read nothing', [{ 'a[0]': 1, a: [1] }, 'a[0]'], undefined],
    ['__proto__ reads nothing', [{}, '__proto__'], undefined],
    ['constructor reads nothing', [{}, 'constructor'], undefined],
    ['inherited property reads nothing', [{}, 'toString'], undefined],
    ['through a primitive', [{ a: 1 }, 'a.b'], undefined],
  ], readPath);
  check([
    ['creates levels', [{}, 'a.b.c', 1], { a: { b: { c: 1 } } }],
    ['removes the flat key', [{ 'a.b': 1 }, 'a.b', 2], { a: { b: 2 } }],
    ['replaces a primitive level', [{ a: 5 }, 'a.b', 2], { a: { b: 2 } }],
    ['brackets write nothing', [{ x: 1 }, 'a[0]', 2], { x: 1 }],
    ['prototype segment writes nothing', [{}, 'a.prototype.b', 2], {}],
  ], writePath);
  const polluted = writePath({}, '__proto__.polluted', 1);
  assert.equal({}.polluted, undefined);
  assert.equal(Object.getPrototypeOf(polluted), Object.prototype);
  const evil = JSON.parse('{"__proto__": {"polluted": 1}, "a.b": 2}');
  const expanded = expandPaths(evil);
  assert.deepStrictEqual(expanded, { a: { b: 2 } });
  assert.equal({}.polluted, undefined);
  const original = { a: { b: 1 } };
  writePath(original, 'a.b', 2);
  assert.deepStrictEqual(original, { a: { b: 1 } }, 'writes copy');
});

const whenForm = {
  fields: [
    { name: 'blur', type: 'checkbox' },
    { name: 'amount', type: 'slider', min: 2, $when: 'blur == true' },
    { type: 'section', label: 'More', fields: [{ name: 'deep.note', type: 'input-text', $when: 'blur' }, { name: 'kept', type: 'input-text' }] },
    { '$if mode == "a"': { name: 'onlyA', type: 'input-text' } },
    { type: 'read-only-text', content: '${title}' },
  ],
};

test('the $when rewrite and pruning under $when and $if', () => {
  const r = rewriteWhen(whenForm);
  assert.deepStrictEqual(r.fields[1], { '$if blur == true': { name: 'amount', type: 'slider', min: 2 } });
  assert.deepStrictEqual(r.fields[2].fields[0], { '$if blur': { name: 'deep.note', type: 'input-text' } });
  assert.ok('$when' in whenForm.fields[1], 'the given definition is left alone');
  const values = { blur: true, amount: 5, deep: { note: 'n' }, kept: 'k', onlyA: 'x', stray: 1 };
  const on = renderDefinition(whenForm, { mode: 'a', title: 'T' }, values);
  assert.deepStrictEqual(dataFields(on).map((f) => f.name), ['blur', 'amount', 'deep.note', 'kept', 'onlyA']);
  assert.equal(on.fields.at(-1).content, 'T');
  assert.deepStrictEqual(pruneValues(values, on), { blur: true, amount: 5, deep: { note: 'n' }, kept: 'k', onlyA: 'x' });
  const off = renderDefinition(whenForm, { mode: 'b' }, { ...values, blur: false });
  assert.deepStrictEqual(pruneValues({ ...values, blur: false }, off), { blur: false, kept: 'k' });
  // A value overrides a context key of the same name; formValues holds them all.
  const over = renderDefinition({ title: '${mode}/${formValues.kept}' }, { mode: 'ctx' }, { mode: 'val', kept: 'k' });
  assert.equal(over.title, 'val/k');
});

test('rendering: typed text stays data, unrendered only without template syntax, now built in', () => {
  const typed = renderDefinition({ title: 'Hi ${name}', fields: [] }, {}, { name: '${secret} #{x}' });
  assert.equal(typed.title, 'Hi ${secret} #{x}');
  // Empty context and values still render a definition that needs it.
  assert.equal(renderDefinition({ title: '${missing}' }, {}, {}).title, undefined);
  const plain = { title: 'Plain', fields: [{ name: 'a', type: 'input-text' }] };
  assert.deepStrictEqual(renderDefinition(plain, {}, {}), plain);
  assert.deepStrictEqual(renderDefinition(whenForm, {}, {}).fields.map((f) => f.name ?? f.type), ['blur', 'section', 'read-only-text'], '$when fields need rendering even without data');
  assert.equal(typeof renderDefinition({ t: '${now()}' }, {}, {}).t, 'number');
});

test('initial values: type defaults, flat dotted defaults, unknown keys dropped', () => {
  const form = { fields: [
    { name: 'n', type: 'input-number' }, { name: 'c', type: 'color-picker' }, { name: 's', type: 'slider', min: 4 },
    { name: 'si', type: 'slider-with-input' }, { name: 't', type: 'tag-select' }, { name: 'position.x', type: 'input-number' },
    { name: 'text', type: 'input-textarea' }, { name: 'check', type: 'checkbox' }, { name: 'pick', type: 'select' },
    { type: 'slot', slot: 'x' },
  ] };
  const { values } = initialValues(form, { 'position.x': 7, unknown: 1, text: 'given' }, {});
  assert.deepStrictEqual(values, { n: null, c: '#000000', s: 4, si: 0, t: [], position: { x: 7 }, text: 'given', check: false, pick: null });
  const defaults = { t: ['a'] };
  const second = initialValues(form, defaults, {}).values;
  second.t.push('b');
  assert.deepStrictEqual(defaults.t, ['a'], 'a deep copy');
});

test('validating a form reports every failing data field', () => {
  const rendered = { fields: [{ name: 'a', type: 'input-text', required: true }, { type: 'section', fields: [{ name: 'b.c', type: 'input-number', required: true }] }, { name: 'ok', type: 'input-text' }] };
  assert.deepStrictEqual(validateForm(rendered, { a: '', b: { c: 0 } }), { valid: false, errors: { a: 'This field is required' } });
  assert.deepStrictEqual(validateForm(rendered, { a: 'x', b: { c: 1 } }), { valid: true, errors: {} });
});

test('Enter: which key presses submit, which button they press', () => {
  check([
    ['plain Enter', [{ key: 'Enter' }], true],
    ['Shift with Enter', [{ key: 'Enter', shiftKey: true }], false],
    ['composing', [{ key: 'Enter', isComposing: true }], false],
    ['composition key code', [{ key: 'Enter', keyCode: 229 }], false],
    ['in a textarea', [{ key: 'Enter', inTextarea: true }], false],
    ['another key', [{ key: 'a' }], false],
  ], submitsOnEnter);
  const save = { id: 'save', validate: true };
  check([
    ['first validating button', [[{ id: 'cancel' }, save], false], save],
    ['else the first', [[{ id: 'cancel' }, { id: 'other' }], false], { id: 'cancel' }],
    ['no buttons', [[], false], null],
    ['form disabled', [[save], true], null],
    ['chosen button disabled: nothing, not the next one', [[{ ...save, disabled: true }, { id: 'cancel' }], false], null],
  ], enterButton);
});
