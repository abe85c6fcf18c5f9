import { test } from 'node:test';
import assert from 'node:assert/strict';
import { resolveDimension, boxDeclarations, ownWidthDeclarations, isSealed, aspectRatio, gridColumns } from './dimensions.js';
import { generateSheet } from './sheet.js';
import { directionDeclarations } from './direction.js';
import { isSafeUiUrl, linkTargetRel } from './url.js';
import { BACKGROUND_ATTR, TEXT_COLOUR_ATTR } from './codes.js';

// A stand-in for the engine's CSS.supports: lengths, percentages and the few
// keywords and functions the cases use.
const LENGTH = /^(-?\d*\.?\d+(px|vw|vh|rem|em|%)|0|auto|min\(.*\)|calc\(.*\))$/;
const supports = (prop, v) => {
  if (prop === 'aspect-ratio') return /^\d+(\.\d+)?(\/\d+(\.\d+)?)?$/.test(v);
  if (prop === 'grid-template-columns') return /^((\d+px|\d*fr|auto)\s*)+$/.test(v);
  if (prop === 'background-image') return /^url\(".*"\)$/.test(v);
  return LENGTH.test(v);
};

const box = (raw, axis = 'width') => boxDeclarations(resolveDimension(raw, axis, { supports, grow: true }), axis);
const gap = 'var(--tsln-flex-gap, 0px)';

test('box dimensions (tsln-view, tsln-grid): fill, weights, fractions, lengths and refusals', () => {
  const fixed = (v) => ({ 'flex-grow': '0', 'flex-shrink': '1', 'flex-basis': 'auto', width: v, 'min-width': v, 'max-width': v });
  const cases = [
    ['f', { 'flex-grow': '0', 'flex-shrink': '1', 'flex-basis': 'auto', width: 'var(--width-stretch)', 'min-width': 'unset', 'max-width': 'unset' }],
    ['0', fixed('0px')],
    ['1.5', fixed('1.5px')],
    ['420', fixed('420px')],
    ['50%', fixed('50%')],
    ['md', fixed('var(--spacing-md)')],
    ['100vw', fixed('100vw')],
    ['min(10px, 50%)', fixed('min(10px, 50%)')],
    ['3fg', { 'flex-grow': '3', 'flex-basis': '0%', 'min-width': '0', 'max-width': 'unset' }],
    ['12fg', { 'flex-grow': '12', 'flex-basis': '0%', 'min-width': '0', 'max-width': 'unset' }],
    ['3/3fb', { 'flex-grow': '0', 'flex-shrink': '0', 'flex-basis': '100%', 'min-width': '0', 'max-width': 'unset' }],
    ['1/3fb', { 'flex-grow': '0', 'flex-shrink': '0', 'flex-basis': `calc(((100% - ((3 - 1) * ${gap})) * 1) / 3)`, 'min-width': '0', 'max-width': 'unset' }],
    ['13fg', {}], ['0fg', {}], ['4/3fb', {}], ['0/3fb', {}],
    ['banana', {}], ['10px; color: red', {}], ['', {}], [null, {}],
  ];
  for (const [raw, want] of cases) assert.deepEqual(box(raw), want, String(raw));
  assert.deepEqual(box('f', 'height'), { height: '100%', 'min-height': 'unset', 'max-height': 'unset' });
  assert.deepEqual(box('30', 'height'), { height: '30px', 'min-height': '30px', 'max-height': '30px' });
});

test('elements without grow forms (image, icon) take weights and fractions as plain values, which the engine refuses', () => {
  for (const raw of ['3fg', '1/2fb']) assert.equal(resolveDimension(raw, 'width', { supports, grow: false }), null, raw);
  assert.equal(resolveDimension('f', 'width', { supports, fill: false }), null, 'icons take no fill');
  assert.deepEqual(resolveDimension('24', 'width', { supports, fill: false }), { kind: 'value', value: '24px' });
});

test('own width of text and tag: set directly, every property cleared when unset', () => {
  const own = (raw) => ownWidthDeclarations(resolveDimension(raw, 'width', { supports, grow: true }));
  const empty = { width: '', 'flex-grow': '', 'flex-shrink': '', 'flex-basis': '', 'min-width': '' };
  const cases = [
    ['f', { ...empty, width: 'var(--width-stretch)' }],
    ['120', { ...empty, width: '120px' }],
    ['2fg', { ...empty, 'flex-grow': '2', 'flex-basis': '0%', 'min-width': '0' }],
    ['1/2fb', { ...empty, 'flex-grow': '0', 'flex-shrink': '0', 'flex-basis': `calc(((100% - ((2 - 1) * ${gap})) * 1) / 2)`, 'min-width': '0' }],
    ['13fg', empty],
    [null, empty],
  ];
  for (const [raw, want] of cases) assert.deepEqual(own(raw), want, String(raw));
});

test('free values that could end a declaration or rule never pass', () => {
  const sealed = ['url("a}b.png")', "url('x;y')", 'calc(100% - 4px)', '10px'];
  const open = ['url("a.png', 'url(a.png', '10px /* x', '10px; color: red', 'a}b', 'red !important', 'calc(1px))', 'x\ny', 'x\\'];
  for (const v of sealed) assert.equal(isSealed(v), true, v);
  for (const v of open) assert.equal(isSealed(v), false, v);
  assert.equal(aspectRatio(' 16 / 9 ', supports), '16/9');
  assert.equal(aspectRatio('', supports), null);
  assert.equal(aspectRatio('wide', supports), null);
  assert.equal(gridColumns('3', supports), 'repeat(3, minmax(0, 1fr))');
  assert.equal(gridColumns('100px 1fr', supports), '100px 1fr');
  assert.equal(gridColumns('1fr; }', supports), null);
});

test('sheet generator: code rules, hover forms, prefixed hover forms and the block order', () => {
  const css = generateSheet([{ codes: BACKGROUND_ATTR, bp: true, hover: true }, { codes: TEXT_COLOUR_ATTR, bp: false, part: '.surface' }]);
  assert.ok(css.includes(':host([bgc="ac"]) { background-color: var(--accent); }'));
  assert.ok(css.includes(':host([h-bgc="ac"]:hover) { background-color: var(--accent); }'));
  assert.ok(css.includes(':host([c="mu-fg"]) .surface { color: var(--muted-foreground); }'));
  assert.ok(!css.includes('bgc="mu-fg"'), 'a text colour code is no background code');
  const sm = css.slice(css.indexOf('(max-width: 640px)'));
  assert.ok(sm.includes(':host([sm-h-bgc="ac"]:hover) { background-color: var(--accent); }'));
  assert.ok(sm.includes(':host([sm-bgc="su"])'));
  assert.ok(!css.includes('sm-c='), 'no breakpoint forms where the family has none');
  const order = [...css.matchAll(/max-width: (\d+)px/g)].map((m) => Number(m[1]));
  assert.deepEqual(order, [1280, 1024, 768, 640]);
  assert.ok(css.indexOf(':host([bgc="pr"])') < css.indexOf('@media'), 'default block first');
});

test('direction falls back to wider breakpoints; alignment follows the direction in force', () => {
  const attrs = (o) => (n) => (Object.hasOwn(o, n) ? o[n] : null);
  const cases = [
    [{}, '', {}],
    [{ ah: 'c', av: 'e' }, '', { 'align-items': 'center', 'justify-content': 'flex-end' }],
    [{ d: 'h', ah: 'c', av: 'e' }, '', { 'flex-direction': 'row', 'justify-content': 'center', 'align-items': 'flex-end', 'align-content': 'flex-end' }],
    [{ d: 'h', av: 's' }, '', { 'flex-direction': 'row', 'align-items': 'flex-start' }],
    [{ 'md-d': 'h' }, '', { 'flex-direction': 'column' }],
    [{ 'md-d': 'h' }, 'md', { 'flex-direction': 'row' }],
    [{ 'md-d': 'h', 'sm-ah': 'e' }, 'sm', { 'justify-content': 'flex-end' }],
    [{ d: 'h', 'lg-d': 'v', 'sm-ah': 'c' }, 'sm', { 'align-items': 'center' }],
    [{ d: 'x', ah: 'q' }, '', {}],
  ];
  for (const [o, bp, want] of cases) assert.deepEqual(directionDeclarations(attrs(o), bp), want, `${JSON.stringify(o)} @${bp}`);
});

test('link addresses: the safe set, the asset scheme, and target/rel rules', () => {
  const cases = [
    ['https://example.org/', true], ['/local', true], ['asset://localhost/a.png', true], ['mailto:a@b', true],
    ['javascript:alert(1)', false], [' java\tscript:x', false], ['data:text/html,<b>', false], [null, false],
  ];
  for (const [v, want] of cases) assert.equal(isSafeUiUrl(v), want, String(v));
  const rel = (o) => linkTargetRel((n) => o[n] ?? null, (n) => n in o);
  assert.deepEqual(rel({}), { target: null, rel: null });
  assert.deepEqual(rel({ 'new-tab': '' }), { target: '_blank', rel: 'noopener noreferrer' });
  assert.deepEqual(rel({ 'new-tab': '', rel: 'me' }), { target: '_blank', rel: 'me' });
  assert.deepEqual(rel({ rel: 'help' }), { target: null, rel: 'help' });
});
