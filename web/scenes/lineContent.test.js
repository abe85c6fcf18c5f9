import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import {
  ZERO_WIDTH_SPACE, areSceneLinesEqual, cloneSceneLine, concatDialogueContents, getContentLength, getContentPlainText,
  getLineDialogueContent, getReferenceDisplayText, getRunSegmentFormats, getSegmentRunFormat, isColorSyntax,
  isSameDialogueContent, normalizeDialogueContent, normalizeReferenceLabel, normalizeSceneLines, parseStyleText,
  setLineDialogueContent, setStyleTextProperties, splitDialogueContent,
} from './lineContent.js';

const EMPTY = [{ text: '' }];
const ref = (resourceId, label) => ({ reference: label === undefined ? { resourceId } : { resourceId, label } });
const json = (value) => JSON.parse(JSON.stringify(value));

test('normalisation: empty forms, merging, formats and legacy input', () => {
  const cases = [
    ['empty array', [], EMPTY],
    ['missing', undefined, EMPTY],
    ['not an array', { text: 'a' }, EMPTY],
    ['only U+200B', [{ text: ZERO_WIDTH_SPACE }], EMPTY],
    ['null, numeric and text-less entries', [null, 5, 'str', {}, { text: 'a' }], [{ text: 'a' }]],
    ['plain runs merge', [{ text: 'a' }, { text: 'b' }], [{ text: 'ab' }]],
    ['style id keeps runs apart', [{ text: 'a', textStyleId: 's' }, { text: 'b' }], [{ text: 'a', textStyleId: 's' }, { text: 'b' }]],
    ['empty id counts as none', [{ text: 'a', textStyleId: '' }, { text: 'b' }], [{ text: 'ab' }]],
    ['adjacent references stay apart', [ref('x'), ref('y')], [ref('x'), ref('y')]],
    ['runs do not merge across a reference', [{ text: 'a' }, ref('x'), { text: 'b' }], [{ text: 'a' }, ref('x'), { text: 'b' }]],
    ['CR LF and lone CR', [{ text: 'a\r\nb\rc' }], [{ text: 'a\nb\nc' }]],
    ['text style members', [{ text: 'a', textStyle: { fontWeight: 700, fontStyle: 'italic', color: 'red' } }],
      [{ text: 'a', textStyle: { fontStyle: 'italic' } }]],
    ['text style left empty is omitted', [{ text: 'a', textStyle: { fontWeight: 'normal' } }], [{ text: 'a' }]],
    ['furigana on one line', [{ text: 'a', furigana: { text: 'a\r\n\nb', textStyleId: 'f' } }],
      [{ text: 'a', furigana: { text: 'a b', textStyleId: 'f' } }]],
    ['furigana of only U+200B dropped', [{ text: 'a', furigana: { text: ZERO_WIDTH_SPACE } }], [{ text: 'a' }]],
    ['legacy mention by id', [{ mention: { id: 'v1', label: 'Name' } }], [ref('v1')]],
    ['legacy mention by label', [{ mention: { label: 'v2' } }], [ref('v2')]],
    ['reference drops extra keys', [{ reference: { resourceId: 'v', label: 'L', extra: 1 }, text: 'ignored' }], [ref('v')]],
    ['reference without id is a text', [{ reference: { resourceId: '' }, text: 't' }], [{ text: 't' }]],
    ['__proto__ stays a plain id', [ref('__proto__')], [ref('__proto__')]],
  ];
  for (const [name, input, expected] of cases) {
    assert.deepEqual(json(normalizeDialogueContent(input)), expected, name);
  }
});

test('inherited members are never read', () => {
  const style = Object.create({ fontWeight: 'bold' });
  const segment = Object.create({ text: 'inherited' });
  assert.deepEqual(json(normalizeDialogueContent([{ text: 'a', textStyle: style }, segment])), [{ text: 'a' }]);
  const parsed = JSON.parse('[{"reference":{"resourceId":"__proto__"},"textStyle":{"__proto__":{"fill":"red"}}}]');
  const [only] = normalizeDialogueContent(parsed);
  assert.equal(only.reference.resourceId, '__proto__');
  assert.equal(Object.getPrototypeOf(only.reference), Object.prototype);
  assert.equal(only.textStyle, undefined);
  assert.equal(getReferenceDisplayText(only), '__proto__');
});

test('fill keeps colour syntax only, so stored data cannot add CSS to a run', () => {
  const kept = ['#abc', '#abcd', '#a1b2c3', '#a1b2c3d4', 'rgb(1, 2, 3)', 'rgba(1,2,3,0.5)', 'rgb(10% 20% 30% / 50%)',
    'hsl(120deg, 50%, 50%)', 'HSLA(1 2% 3% / .5)', 'rebeccapurple', 'Red', 'transparent', ' #fff '];
  const dropped = ['#ab', '#abcde', 'red; background: url(x)', 'rgb(1,2)', 'rgb(var(--x), 1, 2)', 'expression(alert(1))',
    'url(a)', 'notacolour', '', 5, null, 'rgb(1,2,3);x:y'];
  for (const fill of kept) assert.equal(isColorSyntax(fill), true, String(fill));
  for (const fill of dropped) {
    assert.equal(isColorSyntax(fill), false, String(fill));
    assert.deepEqual(json(normalizeDialogueContent([{ text: 'a', textStyle: { fill } }])), [{ text: 'a' }], String(fill));
  }
  assert.deepEqual(normalizeDialogueContent([{ text: 'a', textStyle: { fill: ' #fff ' } }])[0].textStyle, { fill: '#fff' });
});

test('reference labels: normalised, hidden and never stored', () => {
  assert.equal(normalizeReferenceLabel('  @@/Name '), 'Name');
  const [chip] = normalizeDialogueContent([ref('var1', '  @@/Name ')]);
  assert.equal(getReferenceDisplayText(chip), 'Name');
  assert.deepEqual(Object.keys(chip.reference), ['resourceId']);
  assert.equal(JSON.stringify(chip), '{"reference":{"resourceId":"var1"}}');
  assert.equal(structuredClone(chip).reference.__displayText, undefined);
  // offsets count the label
  assert.equal(getContentPlainText([{ text: 'a' }, chip]), 'aName');
  assert.equal(getContentLength([{ text: 'a' }, chip]), 5);
  // a label that normalises to nothing falls back to the id
  assert.equal(getReferenceDisplayText(normalizeDialogueContent([ref('var2', '@@')])[0]), 'var2');
  // re-normalising keeps the hidden label
  assert.equal(getReferenceDisplayText(normalizeDialogueContent([chip])[0]), 'Name');
});

test('splitting: offsets, clamping and references', () => {
  const bold = { fontWeight: 'bold' };
  const chip = normalizeDialogueContent([ref('v', 'WXYZ')])[0];
  const cases = [
    ['inside one run, style copied', [{ text: 'abcdef', textStyle: bold }], 2, 4,
      [{ text: 'ab', textStyle: bold }], [{ text: 'cd', textStyle: bold }], [{ text: 'ef', textStyle: bold }]],
    ['end below start counts as start', [{ text: 'abcdef' }], 3, 1, [{ text: 'abc' }], EMPTY, [{ text: 'def' }]],
    ['non-numbers count as 0', [{ text: 'abc' }], 'x', NaN, EMPTY, EMPTY, [{ text: 'abc' }]],
    ['negative start clamps', [{ text: 'abc' }], -4, 1, EMPTY, [{ text: 'a' }], [{ text: 'bc' }]],
    ['past the end', [{ text: 'abc' }], 10, 20, [{ text: 'abc' }], EMPTY, EMPTY],
    ['caret inside a reference keeps it before', [{ text: 'ab' }, chip], 4, 4, [{ text: 'ab' }, ref('v')], EMPTY, EMPTY],
    ['boundaries at a reference', [{ text: 'ab' }, chip, { text: 'cd' }], 2, 6, [{ text: 'ab' }], [ref('v')], [{ text: 'cd' }]],
    // the reference straddling start goes before; middle still stops at end
    ['reference straddling start', [{ text: 'ab' }, chip, { text: 'cdef' }], 3, 8, [{ text: 'ab' }, ref('v')], [{ text: 'cd' }], [{ text: 'ef' }]],
    ['across runs', [{ text: 'ab' }, { text: 'cd', textStyleId: 's' }], 1, 3,
      [{ text: 'a' }], [{ text: 'b' }, { text: 'c', textStyleId: 's' }], [{ text: 'd', textStyleId: 's' }]],
  ];
  for (const [name, content, start, end, before, middle, after] of cases) {
    assert.deepEqual(json(splitDialogueContent(content, start, end)), { before, middle, after }, name);
  }
  assert.deepEqual(json(splitDialogueContent([{ text: 'abc' }], 1)), { before: [{ text: 'a' }], middle: EMPTY, after: [{ text: 'bc' }] });
});

test('merging: concatenation joins equal runs at the seams only', () => {
  const cases = [
    ['two plain', [[{ text: 'a' }], [{ text: 'b' }]], [{ text: 'ab' }]],
    ['empty contents vanish', [EMPTY, [{ text: 'a' }], EMPTY], [{ text: 'a' }]],
    ['all empty', [EMPTY, undefined], EMPTY],
    ['different styles stay', [[{ text: 'a', textStyleId: 's' }], [{ text: 'b' }]], [{ text: 'a', textStyleId: 's' }, { text: 'b' }]],
    ['reference at the seam', [[ref('x')], [{ text: 'b' }]], [ref('x'), { text: 'b' }]],
    ['soft break joins as text', [[{ text: 'a\n' }], [{ text: 'b' }]], [{ text: 'a\nb' }]],
  ];
  for (const [name, parts, expected] of cases) assert.deepEqual(json(concatDialogueContents(...parts)), expected, name);
  assert.equal(isSameDialogueContent([{ text: 'a' }, { text: 'b' }], [{ text: 'ab' }]), true);
  assert.equal(isSameDialogueContent([{ text: 'ab', textStyleId: 's' }], [{ text: 'ab' }]), false);
});

const segmentArb = fc.oneof(
  fc.record({
    text: fc.string({ unit: fc.constantFrom('a', 'b', '\n', '\r', ZERO_WIDTH_SPACE, 'é'), maxLength: 6 }),
    textStyleId: fc.option(fc.constantFrom('s1', 's2', ''), { nil: undefined }),
    textStyle: fc.option(fc.record({ fontWeight: fc.constantFrom('bold', 'light') }), { nil: undefined }),
  }, { requiredKeys: ['text'] }),
  fc.record({ reference: fc.record({ resourceId: fc.constantFrom('v1', 'v2'), label: fc.constantFrom('Name', '@x', 'long label') }) }),
);

test('property: split parts concatenate to the plain text, cut no reference and are normalised', () => {
  fc.assert(fc.property(fc.array(segmentArb, { maxLength: 8 }), fc.integer({ min: -3, max: 40 }), fc.integer({ min: -3, max: 40 }),
    (content, start, end) => {
      const parts = splitDialogueContent(content, start, end);
      const joined = concatDialogueContents(parts.before, parts.middle, parts.after);
      assert.equal(getContentPlainText(joined), getContentPlainText(content));
      assert.equal(isSameDialogueContent(joined, content), true);
      const references = (c) => normalizeDialogueContent(c).filter((s) => s.reference).map((s) => getReferenceDisplayText(s));
      assert.deepEqual([...references(parts.before), ...references(parts.middle), ...references(parts.after)], references(content));
      for (const part of Object.values(parts)) assert.deepEqual(json(normalizeDialogueContent(part)), json(part));
    }));
});

test('line content: reading tolerates gaps; writing keeps other fields and a clearing dialogue', () => {
  for (const line of [undefined, null, {}, { actions: null }, { actions: { dialogue: 'x' } }]) {
    assert.deepEqual(getLineDialogueContent(line), EMPTY);
  }
  const line = { id: 'l', actions: { dialogue: { characterId: 'c', mode: 'nvl', content: [{ text: 'old' }] } } };
  assert.equal(setLineDialogueContent(line, [{ text: 'a' }, { text: 'b' }]), line);
  assert.deepEqual(line.actions.dialogue, { characterId: 'c', mode: 'nvl', content: [{ text: 'ab' }] });
  assert.deepEqual(setLineDialogueContent({ id: 'x', actions: 3 }, []).actions, { dialogue: { content: EMPTY } });

  const clearing = { id: 'c', actions: { dialogue: { clear: true } } };
  setLineDialogueContent(clearing, EMPTY);
  assert.deepEqual(clearing.actions.dialogue, { clear: true });
  setLineDialogueContent(clearing, [{ text: 'typed' }]);
  assert.deepEqual(clearing.actions.dialogue, { clear: true, content: [{ text: 'typed' }] });
});

test('cloning: deep, and a plain record when structured cloning refuses', () => {
  const line = { id: 'l', sectionId: 's', actions: { dialogue: { content: [{ text: 'a' }] } }, extra: [1] };
  const clone = cloneSceneLine(line);
  assert.deepEqual(clone, line);
  assert.notEqual(clone.actions.dialogue, line.actions.dialogue);

  class Thing { #secret = 1; get secret() { return this.#secret; } }
  const odd = {
    id: 'l', sectionId: 's', note: 'dropped',
    actions: { bgm: { resourceId: 'm', onEnd() {} }, list: [1, new Thing(), { a: 2 }], thing: new Thing(), n: null },
  };
  assert.deepEqual(cloneSceneLine(odd), { id: 'l', sectionId: 's', actions: { bgm: { resourceId: 'm' }, list: [1, { a: 2 }], n: null } });
  assert.deepEqual(normalizeSceneLines([{ id: 'a' }, { id: '' }, null, 4, { name: 'no id' }, { id: 'b' }]), [{ id: 'a' }, { id: 'b' }]);
  assert.deepEqual(normalizeSceneLines('nope'), []);
});

test('line lists compare by order, ids, content and every other field', () => {
  const a = { id: 'a', sectionId: 's', actions: { dialogue: { content: [{ text: 'x' }, { text: 'y' }] } } };
  const b = { id: 'b', sectionId: 's', actions: { dialogue: { content: [{ text: 'z' }] } } };
  const cases = [
    ['same lines, content spelled differently', [a, b], [{ ...a, actions: { dialogue: { content: [{ text: 'xy' }] } } }, b], true],
    ['order differs', [a, b], [b, a], false],
    ['length differs', [a], [a, b], false],
    ['section differs', [a], [{ ...a, sectionId: 't' }], false],
    ['text differs', [a], [{ ...a, actions: { dialogue: { content: [{ text: 'q' }] } } }], false],
    ['speaker differs', [a], [{ ...a, actions: { dialogue: { ...a.actions.dialogue, characterId: 'c' } } }], false],
    ['a non-dialogue action differs', [a], [{ ...a, actions: { ...a.actions, bgm: { resourceId: 'm' } } }], false],
    ['both empty', [], undefined, true],
  ];
  for (const [name, x, y, expected] of cases) assert.equal(areSceneLinesEqual(x, y), expected, name);
});

test('run style text: entries, replacement and the segment round trip', () => {
  assert.deepEqual(parseStyleText('color: red;  --x : a:b ; junk; : v;'), [['color', 'red'], ['--x', 'a:b']]);
  assert.equal(setStyleTextProperties('color: red; font-size: 2px;', { color: 'blue', '--y': '' }), 'font-size: 2px; color: blue;');
  assert.equal(setStyleTextProperties('color: red;', { color: undefined }), '');

  const segment = { text: 'a', textStyle: { fontWeight: 'bold', textDecoration: 'underline', fill: '#fff' }, textStyleId: 'id; color: red',
    furigana: { text: 'ふり;が:な', textStyleId: 't%' } };
  const run = getSegmentRunFormat(segment);
  assert.deepEqual({ ...run, style: undefined }, { bold: true, italic: false, underline: true, style: undefined });
  assert.equal(run.style.split('; ')[0], 'color: #fff');
  assert.equal(getRunSegmentFormats(run).textStyleId, 'id; color: red');
  assert.deepEqual(getRunSegmentFormats(run), { textStyle: segment.textStyle, textStyleId: segment.textStyleId, furigana: segment.furigana });

  // reading: raw text when decoding fails, invalid colour dropped
  assert.deepEqual(getRunSegmentFormats({ style: 'color: url(x); --qmw-text-style-id: %E0%A4%A; --qmw-furigana-text: %zz;' }),
    { textStyleId: '%E0%A4%A', furigana: { text: '%zz' } });
  assert.deepEqual(getRunSegmentFormats({}), {});
});
