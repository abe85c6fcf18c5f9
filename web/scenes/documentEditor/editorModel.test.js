import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  expandRangeOverReferences,
  findReferenceTrigger,
  haveLinesChanged,
  normalizeMentionTargets,
  readBlockKey,
  referenceMenuItems,
  referenceMenuOffset,
} from './editorModel.js';

test('block keys: shortcuts by key and by physical code, prefixes and their windows', () => {
  const key = (k, o = {}) => ({ key: k, code: o.code ?? '', shiftKey: !!o.shift, altKey: !!o.alt, ctrlKey: !!o.ctrl, metaKey: false, timeStamp: o.t ?? 0 });
  const cases = [
    [key('J', { shift: true, code: 'KeyJ' }), {}, 'next'],
    [key('∆', { alt: true, code: 'KeyJ' }), {}, 'swapDown'],
    [key('ArrowUp', { alt: true, code: 'ArrowUp' }), {}, 'swapUp'],
    [key('A', { shift: true, code: 'KeyA' }), {}, 'textEnd'],
    [key('I', { shift: true, code: 'KeyI' }), {}, 'textStart'],
    [key('O', { shift: true, code: 'KeyO' }), {}, 'newLineBefore'],
    [key('c', { ctrl: true }), {}, null],
    [key('C', { shift: true, code: 'KeyC' }), {}, 'suppress'],
    [key('5'), { awaitingCharacter: true }, 'characterShortcut'],
    [key('Shift'), { awaitingCharacter: true }, null],
    [key('d', { t: 2200 }), { awaitingDeleteAt: 1000 }, 'deleteLine'],
    [key('d', { t: 2300 }), { awaitingDeleteAt: 1000 }, 'consumed'],
    [key('x', { t: 1100 }), { awaitingDeleteAt: 1000 }, 'suppress'],
    [key('Tab'), {}, 'suppress'],
    [key('F5'), {}, null],
  ];
  for (const [event, state, want] of cases) assert.equal(readBlockKey(event, state).action, want, `${event.key} ${JSON.stringify(state)}`);
  assert.equal(readBlockKey(key('c'), {}).awaitingCharacter, true);
  assert.equal(readBlockKey(key('x', { t: 1100 }), { awaitingDeleteAt: 1000 }).awaitingDeleteAt, null, 'another key cancels the waiting "d"');
  assert.equal(readBlockKey(key('5'), { awaitingCharacter: true }).shortcut, '5');
});

test('reference targets, the "/" trigger and the menu', () => {
  assert.deepEqual(normalizeMentionTargets([
    { id: 7, label: ' @/name ' }, { label: 'Narrator', variableType: 'string' }, { id: '7', label: 'dup' }, { id: 'e', label: '  ' }, null,
  ]), [{ id: '7', label: 'name' }, { id: 'Narrator', label: 'Narrator', variableType: 'string' }]);

  const triggers = [
    ['/', { startOffset: 0, query: '' }],
    ['say /na', { startOffset: 4, query: 'na' }],
    ['a\n/x.y_z-1', { startOffset: 2, query: 'x.y_z-1' }],
    ['abc/na', null],
    ['/na me', null],
    ['/n!', null],
  ];
  for (const [text, want] of triggers) assert.deepEqual(findReferenceTrigger(text), want, text);

  const targets = normalizeMentionTargets([{ id: 'v1', label: 'name' }, { id: 'v2', label: 'Narrator', variableType: 'string' }, { id: 'nx', label: 'score' }]);
  assert.deepEqual(referenceMenuItems(targets, 'NA').map((i) => i.id), ['mention:v1', 'mention:v2']);
  assert.deepEqual(referenceMenuItems(targets, 'n').map((i) => i.id), ['mention:v1', 'mention:v2', 'mention:nx'], 'ids match too');
  assert.deepEqual(referenceMenuItems(targets, 'zz'), []);
  assert.equal(referenceMenuItems(targets, 'nar')[0].suffixText, 'string');

  assert.deepEqual(referenceMenuOffset({ left: 900, bottom: 150 }, { left: 100, top: 100, width: 600 }), { left: 308, top: 62 });
  assert.deepEqual(referenceMenuOffset({ left: 90, bottom: 90 }, { left: 100, top: 100, width: 600 }), { left: 12, top: 18 });
});

test('delete ranges widen over the references they touch', () => {
  const content = [{ text: 'ab' }, { reference: { resourceId: 'v' } }, { text: 'cd' }]; // "v" shows as its id: 2..3
  const label = [{ text: 'ab' }, Object.assign({ reference: { resourceId: 'v' } }), { text: 'cd' }];
  Object.defineProperty(label[1].reference, '__displayText', { value: 'name', enumerable: false });
  const cases = [
    [content, 2, 3, [2, 3]],
    [content, 3, 4, [3, 4]],
    [label, 5, 6, [2, 6]],
    [label, 2, 3, [2, 6]],
    [label, 1, 3, [1, 6]],
    [label, 6, 7, [6, 7]],
    [label, 0, 2, [0, 2]],
  ];
  for (const [c, a, b, want] of cases) assert.deepEqual(expandRangeOverReferences(c, a, b), want, `${a}..${b}`);
});

test('line lists: records kept by identity are equal without a look inside', () => {
  const a = { id: 'a', actions: { dialogue: { content: [{ text: 'x' }] } } };
  const b = { id: 'b', actions: { dialogue: { content: [{ text: 'y' }] } } };
  assert.equal(haveLinesChanged([a, b], [a, b]), false);
  assert.equal(haveLinesChanged([a, b], [a, { ...b }]), false);
  assert.equal(haveLinesChanged([a, b], [b, a]), true);
  assert.equal(haveLinesChanged([a, b], [a, { ...b, actions: { ...b.actions, bgm: {} } }]), true);
  assert.equal(haveLinesChanged([a], [a, b]), true);
});
