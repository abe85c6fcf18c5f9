import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { keepUnchangedParts } from './handOver.js';
import { changeOf } from '../values/changes.js';

const sprite = (id, x) => ({ type: 'sprite', id, src: 'tex', x, y: 0, width: 32, height: 32 });
const state = (xs, more = {}) => ({ elements: [{ id: 'story', type: 'container', x: 0, y: 0, children: xs.map((x, i) => sprite(`s${i}`, x)) }], animations: [], global: {}, ...more });

test('hand-over: unchanged parts keep the objects handed over before, changed ones are new', () => {
  const before = state([1, 2, 3]);
  const built = state([1, 20, 3]);
  const handed = keepUnchangedParts(before, built);
  assert.deepEqual(handed, built);
  const [was, now] = [before.elements[0], handed.elements[0]];
  assert.notEqual(now, was);
  assert.equal(now.children[0], was.children[0]);
  assert.equal(now.children[2], was.children[2]);
  assert.notEqual(now.children[1], was.children[1]);
  assert.deepEqual(now.children[1], built.elements[0].children[1]);
  assert.equal(handed.animations, before.animations);
  // neither state is changed
  assert.deepEqual(before, state([1, 2, 3]));
  assert.deepEqual(built, state([1, 20, 3]));
});

test('hand-over: a state equal to the last is a new record holding the last parts', () => {
  const before = { ...state([1, 2]), id: 'render-1' };
  const handed = keepUnchangedParts(before, state([1, 2]));
  assert.notEqual(handed, before);
  assert.equal(handed.elements, before.elements);
  assert.equal(Object.hasOwn(handed, 'id'), false);
  handed.id = 'render-2';
  assert.equal(before.id, 'render-1');
});

test('hand-over: moved items are found by id; lists that grow or shrink keep their items', () => {
  const before = state([1, 2, 3]);
  const built = state([1, 2, 3]);
  built.elements[0].children.reverse();
  const handed = keepUnchangedParts(before, built);
  assert.deepEqual(handed.elements[0].children.map((c) => c.id), ['s2', 's1', 's0']);
  assert.equal(handed.elements[0].children[0], before.elements[0].children[2]);
  const longer = keepUnchangedParts(before, state([1, 2, 3, 4]));
  assert.equal(longer.elements[0].children[1], before.elements[0].children[1]);
  assert.equal(longer.elements[0].children.length, 4);
  const shorter = keepUnchangedParts(before, state([1]));
  assert.deepEqual(shorter.elements[0].children, [sprite('s0', 1)]);
  assert.equal(shorter.elements[0].children[0], before.elements[0].children[0]);
});

test('hand-over: only plain data is shared; a "__proto__" key stays data; no last state passes the build on', () => {
  const when = new Date(0);
  const before = { elements: [], extra: { when: new Date(0) } };
  const built = { elements: [], extra: { when } };
  assert.equal(keepUnchangedParts(before, built).extra.when, when);
  const key = JSON.parse('{"elements": [], "meta": {"__proto__": {"polluted": true}, "n": 1}}');
  const handed = keepUnchangedParts({ elements: [], meta: { n: 2 } }, key);
  assert.equal(Object.getPrototypeOf(handed.meta), Object.prototype);
  assert.deepEqual(Object.keys(handed.meta), ['__proto__', 'n']);
  assert.equal({}.polluted, undefined);
  const fresh = state([1]);
  assert.equal(keepUnchangedParts(null, fresh), fresh);
});

/** Every list note in `now` against `was` at the same place holds: same length, unnamed places and keys the same objects. */
function assertNotesHold(was, now) {
  if (was === null || typeof was !== 'object' || now === null || typeof now !== 'object') return;
  const note = changeOf(now, was);
  if (note !== undefined) {
    assert.equal(now.length, was.length);
    now.forEach((item, i) => {
      const n = note.places.indexOf(i);
      if (n === -1) return assert.equal(item, was[i]);
      const keys = note.keys[n];
      if (keys === null) return undefined;
      assert.deepEqual(Object.keys(item).sort(), Object.keys(was[i]).sort());
      for (const key of Object.keys(item)) if (!keys.includes(key)) assert.equal(item[key], was[i][key]);
      return undefined;
    });
  }
  for (const key of Object.keys(now)) if (Object.hasOwn(was, key)) assertNotesHold(was[key], now[key]);
}

test('hand-over: a changed list of the same length names its changed places and their changed keys; one that grows names none', () => {
  const before = state([1, 2, 3, 4]);
  const handed = keepUnchangedParts(before, state([1, 20, 3, 40]));
  const [was, now] = [before.elements[0], handed.elements[0]];
  assert.deepEqual(changeOf(handed.elements, before.elements).places, [0]);
  assert.deepEqual(changeOf(handed.elements, before.elements).keys, [['children']]);
  assert.deepEqual(changeOf(now.children, was.children).places, [1, 3]);
  assert.deepEqual(changeOf(now.children, was.children).keys, [['x'], ['x']]);
  // a note is only about the list it names
  assert.equal(changeOf(now.children, now.children), undefined);
  assert.equal(changeOf(now.children, handed.elements), undefined);
  const longer = keepUnchangedParts(before, state([1, 2, 3, 4, 5]));
  assert.equal(changeOf(longer.elements[0].children, was.children), undefined);
  // a record whose keys changed, and an item that moved, are named without keys
  const keyed = state([1, 2, 3, 4]);
  keyed.elements[0].children[2] = { ...sprite('s2', 3), alpha: 1 };
  delete keyed.elements[0].children[2].y;
  [keyed.elements[0].children[0], keyed.elements[0].children[1]] = [keyed.elements[0].children[1], keyed.elements[0].children[0]];
  const swapped = keepUnchangedParts(before, keyed);
  const note = changeOf(swapped.elements[0].children, was.children);
  assert.deepEqual(note.places, [0, 1, 2]);
  assert.deepEqual(note.keys, [null, null, null]);
  assert.equal(swapped.elements[0].children[0], was.children[1]);
});

test('hand-over: the result always equals the state built, shares only equal parts, and its notes hold (property)', () => {
  const tree = fc.letrec((tie) => ({
    value: fc.oneof({ depthSize: 'small' }, fc.integer({ min: 0, max: 3 }), fc.constantFrom('a', 'b'), tie('list'), tie('record')),
    list: fc.array(tie('value'), { maxLength: 4 }),
    record: fc.record({ id: fc.constantFrom('p', 'q', 'r'), v: tie('value') }, { requiredKeys: [] }),
  }));
  fc.assert(fc.property(tree.record, tree.record, (prev, next) => {
    const [prevText, nextText] = [JSON.stringify(prev), JSON.stringify(next)];
    const handed = keepUnchangedParts(prev, next);
    assert.deepEqual(handed, next);
    assertNotesHold(prev, handed);
    assert.equal(JSON.stringify(prev), prevText);
    assert.equal(JSON.stringify(next), nextText);
  }));
});
