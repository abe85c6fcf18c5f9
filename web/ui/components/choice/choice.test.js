import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deepEqual } from './deepEqual.js';
import { optionKind, findItemIndex, anyIcon } from './options.js';

test('deep equality', () => {
  const cases = [
    [1, 1, true], ['1', 1, false], [null, null, true], [null, {}, false], [undefined, null, false], [NaN, NaN, true],
    [{ a: 1, b: [1, { c: 2 }] }, { b: [1, { c: 2 }], a: 1 }, true],
    [{ a: 1 }, { a: 1, b: undefined }, false],
    [[1, 2], [2, 1], false], [[1], { 0: 1 }, false], [[], [], true], [{}, [], false],
    [{ a: { b: 1 } }, { a: { b: '1' } }, false],
  ];
  for (const [a, b, expected] of cases) {
    assert.equal(deepEqual(a, b), expected, `${JSON.stringify(a)} vs ${JSON.stringify(b)}`);
    assert.equal(deepEqual(b, a), expected, 'symmetric');
  }
});

test('option kinds and finding the item of a value', () => {
  assert.deepStrictEqual(
    [{ type: 'section' }, { type: 'separator' }, { type: 'label' }, {}, { type: 'item' }, null].map((o) => optionKind(o)),
    ['section', 'separator', 'item', 'item', 'item', 'item'],
  );
  assert.equal(optionKind({ type: 'label' }, { labelIsHeading: true }), 'section');
  const options = [{ type: 'section', label: 'H', value: 1 }, { label: 'One', value: 1 }, { type: 'separator' }, { label: 'Obj', value: { k: [1] } }];
  assert.equal(findItemIndex(options, 1), 1, 'headings never match');
  assert.equal(findItemIndex(options, { k: [1] }), 3);
  assert.equal(findItemIndex(options, 2), -1);
  assert.equal(findItemIndex('nope', 1), -1);
  assert.equal(anyIcon(options), false);
  assert.equal(anyIcon([null, { icon: undefined }]), true);
});
