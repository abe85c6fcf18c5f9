import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createAnimationBus } from './animationBus.js';
import { createCompletionTracker } from './completionTracker.js';
import { createRenderContext, flushDeferredMountOperations } from './renderElements.js';
import { startUpdateAnimations } from './updateAnimations.js';
import { validateAnimations } from '../state/animations.js';

const sprite = () => ({ x: 10, y: 0, alpha: 1, rotation: 0, width: 100, height: 50, scale: { x: 1, y: 1 }, destroyed: false });

function setup(descriptors) {
  const sent = [];
  const bus = createAnimationBus();
  const tracker = createCompletionTracker((name, detail) => sent.push(detail));
  tracker.reset('r');
  const animations = validateAnimations(descriptors);
  return { bus, tracker, sent, animations };
}

test('update animations: none, started with tracking and hooks, held, deferred', () => {
  const pulse = { id: 'p', targetId: 's', type: 'update', tween: { alpha: { initialValue: 0, keyframes: [{ value: 1, duration: 100 }] } } };
  const slide = { id: 'q', targetId: 's', type: 'update', tween: { translateX: { keyframes: [{ value: 1, duration: 100 }] } } };
  const { bus, tracker, sent, animations } = setup([pulse, slide, { ...pulse, id: 'other', targetId: 'o' }]);
  const obj = sprite();
  const hooks = [];
  const args = { animations, element: { id: 's' }, displayObject: obj, targetState: { x: 10, alpha: 1 }, animationBus: bus, completionTracker: tracker, onComplete: (a) => hooks.push(a.id) };
  assert.equal(startUpdateAnimations({ ...args, element: { id: 'none' } }), 'none');
  assert.equal(startUpdateAnimations(args), 'started');
  bus.flush();
  assert.equal(obj.alpha, 0);
  tracker.completeIfEmpty();
  assert.deepEqual(sent, [], 'two animations still running');
  bus.tick(100);
  assert.deepEqual([obj.alpha, obj.x], [1, 110]);
  assert.deepEqual(hooks, ['p', 'q'], 'both animations reach the hook');
  assert.deepEqual(sent, [{ id: 'r', aborted: false }]);
  assert.equal(startUpdateAnimations({ ...args, animations: validateAnimations([{ ...pulse, tween: { alpha: { keyframes: [{ value: 1, duration: 1e6 }] } } }]) }), 'started');
  bus.flush();
  assert.equal(startUpdateAnimations({ ...args, animations: validateAnimations([pulse]) }), 'held');
});

test('suppressed animations: initial values now, the start queued; hooks refused', () => {
  const { bus, tracker, animations } = setup([{ id: 'p', targetId: 's', type: 'update', tween: { alpha: { initialValue: 0.25, keyframes: [{ value: 1, duration: 100 }] }, translateX: { initialValue: 0.5, keyframes: [{ value: 1, duration: 100 }] } } }]);
  const obj = sprite();
  const renderContext = createRenderContext({ suppressAnimations: true });
  const args = { animations, element: { id: 's' }, displayObject: obj, targetState: {}, animationBus: bus, completionTracker: tracker, renderContext };
  assert.equal(startUpdateAnimations(args), 'deferred');
  assert.deepEqual([obj.alpha, obj.x], [0.25, 60]);
  assert.equal(renderContext.deferredMountOperations[0].kind, 'start-update-animations');
  assert.deepEqual(renderContext.deferredMountOperations[0].animationBaseState, { x: 10, y: 0, width: 100, height: 50 });
  assert.throws(() => startUpdateAnimations({ ...args, onComplete: () => {} }), { message: 'Deferred update animations do not support onComplete hooks.' });
  assert.throws(() => startUpdateAnimations({ ...args, renderContext: undefined, animations: validateAnimations([{ id: 'a', targetId: 's', type: 'update', tween: { y: { auto: { duration: 5 } } } }]) }), { message: 'Animation "a" cannot auto-resolve property "y" from targetState.' });
});

test('deferred operations run in order when flushed, or are dropped', () => {
  const { bus, tracker, sent, animations } = setup([{ id: 'p', targetId: 's', type: 'update', tween: { alpha: { initialValue: 0, keyframes: [{ value: 1, duration: 100 }] } } }]);
  const played = [];
  const video = { play: () => { played.push('video'); return Promise.resolve(); } };
  const run = (drop, destroyed = false) => {
    const obj = { ...sprite(), destroyed };
    const renderContext = createRenderContext({ suppressAnimations: true });
    renderContext.deferredMountOperations.push({ kind: 'play-video', video });
    startUpdateAnimations({ animations, element: { id: 's' }, displayObject: obj, targetState: { alpha: 1 }, animationBus: bus, completionTracker: tracker, renderContext });
    flushDeferredMountOperations(renderContext, { drop });
    bus.tick(100);
    return [obj.alpha, renderContext.deferredMountOperations.length];
  };
  assert.deepEqual(run(true), [0, 0], 'dropped: nothing started');
  assert.deepEqual(played, []);
  tracker.completeIfEmpty();
  assert.deepEqual(run(false), [1, 0]);
  assert.deepEqual(played, ['video']);
  assert.deepEqual(run(false, true), [0, 0], 'a destroyed object starts nothing');
  assert.deepEqual(sent, [{ id: 'r', aborted: false }]);
});
