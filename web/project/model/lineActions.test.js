import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  normalizeLineActions, snapBlurKernelSize, getBindingPayload, getPayloadActions, withPayload, normalizeBindingPayload,
} from './lineActions.js';

test('legacy line actions are brought to the current shape at every depth', () => {
  const cases = [
    [{ dialogue: { gui: { resourceId: 'L' }, content: 'Hi' } }, { dialogue: { ui: { resourceId: 'L' }, content: [{ text: 'Hi' }] } }],
    [{ dialogue: { gui: { resourceId: 'old' }, ui: { resourceId: 'new' } } }, { dialogue: { ui: { resourceId: 'new' } } }],
    [{ dialogue: { clear: true } }, { dialogue: { clear: true } }],
    [{ dialogue: { clear: true, content: [{ text: 'a' }] } }, { dialogue: { content: [{ text: 'a' }] } }],
    [{ dialogue: { clear: true, gui: { resourceId: 'L' } } }, { dialogue: { ui: { resourceId: 'L' } } }],
    [{ dialogue: { clear: false, content: [] } }, { dialogue: { clear: false, content: [] } }],
    [{ choice: { items: [{ content: 'x', events: { click: { actions: { dialogue: { content: 'deep' } } } } }] } },
      { choice: { items: [{ content: 'x', events: { click: { actions: { dialogue: { content: [{ text: 'deep' }] } } } } }] } }],
    [{ background: { resourceId: 'b', blur: { kernelSize: '7' } } }, { background: { resourceId: 'b', blur: { kernelSize: 7 } } }],
    [{ screen: { blur: { kernelSize: 8, x: 2 } } }, { screen: { blur: { kernelSize: 9, x: 2 } } }],
    [{ background: { blur: {} } }, { background: { blur: { kernelSize: 9 } } }],
    [{ background: { blur: 'soft' } }, { background: { blur: 'soft' } }],
    [{ visual: { items: [{ id: 'v', blur: { kernelSize: 100 } }, 'x'] } }, { visual: { items: [{ id: 'v', blur: { kernelSize: 15 } }, 'x'] } }],
    [{ character: { items: [{ id: 'c', sprites: [], blur: { kernelSize: 'wide' } }] } }, { character: { items: [{ id: 'c', sprites: [], blur: { kernelSize: 9 } }] } }],
    [{ sfx: { blur: { kernelSize: 8 } } }, { sfx: { blur: { kernelSize: 8 } } }],
  ];
  for (const [input, expected] of cases) {
    const before = structuredClone(input);
    assert.deepEqual(normalizeLineActions(input), expected, JSON.stringify(input));
    assert.deepEqual(input, before, 'the input is left alone');
  }
  for (const value of [null, 'text', 3, undefined]) assert.equal(normalizeLineActions(value), value);
  const source = { bgm: { resourceId: 's' } };
  assert.notEqual(normalizeLineActions(source).bgm, source.bgm, 'a deep copy');
});

test('blur kernel snapping: one rule, ties to 9 then to the smaller, non-numbers to 9', () => {
  const table = [
    [5, 5], [7, 7], [9, 9], [15, 15], ['11', 11], [8, 9], [10, 9], [6, 5], [12, 11], [14, 13], [4, 5], [100, 15],
    [-50, 5], [9.4, 9], [' 13 ', 13], [null, 9], ['', 9], ['  ', 9], [true, 9], [false, 9], [undefined, 9],
    [NaN, 9], [Infinity, 9], ['7px', 9], [{}, 9], [[7], 9],
  ];
  for (const [input, expected] of table) assert.equal(snapBlurKernelSize(input), expected, String(input));
});

test('binding payload helpers', () => {
  assert.deepEqual(getBindingPayload(null), {});
  assert.deepEqual(getBindingPayload({ payload: 'x' }), {});
  const binding = { inheritToChildren: true, payload: { actions: { dialogue: { content: 'a' } }, other: 1 } };
  assert.equal(getBindingPayload(binding), binding.payload);
  assert.deepEqual(getPayloadActions(binding), { dialogue: { content: [{ text: 'a' }] } });
  assert.deepEqual(getPayloadActions({}), {});
  assert.deepEqual(withPayload(binding, { x: 1 }), { inheritToChildren: true, payload: { x: 1 } });
  assert.deepEqual(normalizeBindingPayload({ inheritToChildren: false }), { inheritToChildren: false, payload: {} });
  assert.deepEqual(normalizeBindingPayload(7), { payload: {} });
});
