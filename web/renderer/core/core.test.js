import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deepEqual } from './deepEqual.js';
import { createCompletionTracker } from './completionTracker.js';
import { continuedAnimationIds } from './continuation.js';
import { animationSignature, validateAnimations } from '../state/animations.js';

test('deep equality', () => {
  const hidden = { a: 1 };
  Object.defineProperty(hidden, 'ratio', { value: 0.5, enumerable: false });
  hidden[Symbol('anchor')] = 2;
  const cases = [
    [NaN, NaN, true], [0, -0, false], [1, '1', false], [null, null, true], [null, {}, false], [undefined, null, false],
    [[1, [2, { a: 3 }]], [1, [2, { a: 3 }]], true], [[1, 2], [1, 2, undefined], false], [[], {}, false], [{ 0: 'a', length: 1 }, ['a'], false],
    [{ a: 1, b: 2 }, { b: 2, a: 1 }, true], [{ a: undefined }, { b: undefined }, false], [{ a: 1 }, { a: 1, b: undefined }, false],
    [hidden, { a: 1 }, true], [Object.create({ a: 1 }), {}, true],
  ];
  for (const [a, b, expected] of cases) {
    assert.equal(deepEqual(a, b), expected, `${String(a)} vs ${String(b)}`);
    assert.equal(deepEqual(b, a), expected);
  }
});

test('completion tracker sequences', () => {
  const sequences = [
    ['nothing tracked: complete when laid out', (t) => { t.reset('r1'); t.completeIfEmpty(); }, [['r1', false]]],
    ['tracked work completes after layout', (t) => { t.reset('r1'); const v = t.getVersion(); t.track(v); t.track(v); t.complete(v); t.completeIfEmpty(); t.complete(v); t.complete(v); }, [['r1', false]]],
    ['work done during layout waits for the layout', (t) => { t.reset('r1'); const v = t.getVersion(); t.track(v); t.complete(v); t.completeIfEmpty(); }, [['r1', false]]],
    ['a new render aborts unfinished work; late completions are ignored', (t) => { t.reset('r1'); const v = t.getVersion(); t.track(v); t.completeIfEmpty(); t.reset('r2'); t.complete(v); t.completeIfEmpty(); }, [['r1', true], ['r2', false]]],
    ['no abort for a render without id or after it was sent', (t) => { t.reset(null); t.track(t.getVersion()); t.reset('r2'); t.completeIfEmpty(); t.reset('r3'); t.completeIfEmpty(); t.completeIfEmpty(); }, [['r2', false], ['r3', false]]],
  ];
  for (const [name, run, expected] of sequences) {
    const sent = [];
    run(createCompletionTracker((event, detail) => sent.push([event, detail])));
    assert.deepEqual(sent, expected.map(([id, aborted]) => ['renderComplete', { id, aborted }]), name);
  }
  const quiet = createCompletionTracker(() => { throw new Error('handler'); });
  quiet.reset('x');
  quiet.completeIfEmpty();
  assert.equal(quiet.inspect().sent, true);
});

test('continued animations', () => {
  const el = (id, over = {}) => ({ id, type: 'rect', x: 0, ...over });
  const persistent = (over) => ({ id: 'a', targetId: 't', type: 'update', playback: { continuity: 'persistent' }, tween: { x: { keyframes: [{ value: 1, duration: 100 }] } }, ...over });
  const glide = { prev: { tween: { alpha: { keyframes: [{ value: 0, duration: 100 }] } } } };
  const run = (prevElements, nextElements, descriptors, recordOver = {}) => {
    const animations = validateAnimations(descriptors);
    const first = animations[0];
    const continuable = new Map([[first.id, { id: first.id, type: first.type, targetId: first.targetId, signature: animationSignature(first), ...recordOver }]]);
    return [...continuedAnimationIds({ elements: prevElements }, { elements: nextElements, animations }, continuable, animationSignature)];
  };
  const box = (children, id = 'box') => ({ id, type: 'container', children });
  const cases = [
    ['same element, same place', [box([el('t')])], [box([el('t')])], [persistent()], {}, ['a']],
    ['element changed', [el('t')], [el('t', { x: 5 })], [persistent()], {}, []],
    ['element moved to another parent', [box([el('t')])], [box([el('t')], 'other')], [persistent()], {}, []],
    ['update target gone', [el('t')], [], [persistent()], {}, []],
    ['not persistent', [el('t')], [el('t')], [persistent({ playback: undefined })], {}, []],
    ['signature changed', [el('t')], [el('t')], [persistent()], { signature: 'old' }, []],
    ['type changed', [el('t')], [el('t')], [persistent()], { type: 'transition' }, []],
    ['transition, target absent from both', [], [], [persistent({ type: 'transition', tween: undefined, ...glide })], {}, ['a']],
    ['transition, target unchanged and alone', [box([el('t')], 't')], [box([el('t2')], 't')], [persistent({ type: 'transition', tween: undefined, ...glide })], {}, []],
    ['transition, unchanged, nothing else targets it', [el('t')], [el('t')], [persistent({ type: 'transition', tween: undefined, ...glide })], {}, ['a']],
    ['transition, a descendant is animated too', [box([el('c')], 't')], [box([el('c')], 't')], [persistent({ type: 'transition', tween: undefined, ...glide }), { id: 'b', targetId: 'c', type: 'transition', ...glide }], {}, []],
  ];
  for (const [name, prev, next, descriptors, recordOver, expected] of cases) {
    assert.deepEqual(run(prev, next, descriptors, recordOver), expected, name);
  }
});
