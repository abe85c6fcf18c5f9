import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createAnimationBus } from './animationBus.js';

// A display object as the bus sees it: plain fields and a destroy().
const sprite = (over = {}) => ({
  x: 0, y: 0, alpha: 1, rotation: 0, width: 100, height: 50, scale: { x: 1, y: 1 }, destroyed: false,
  destroy() { this.destroyed = true; }, ...over,
});
const kf = (value, duration, extra = {}) => ({ keyframes: [{ value, duration, easing: 'linear', ...extra }] });

function harness() {
  const bus = createAnimationBus();
  const log = [];
  for (const name of ['started', 'completed', 'cancelled']) bus.on(name, ({ id }) => log.push(`${name}:${id}`));
  const start = (payload) => bus.dispatch({ type: 'START', payload: { onComplete: () => log.push(`onComplete:${payload.id}`), onCancel: () => log.push(`onCancel:${payload.id}`), ...payload } });
  return { bus, log, start };
}

test('bus scenarios', async (t) => {
  const scenarios = [
    ['tick advances, clamps and completes after the last frame', ({ bus, log, start }) => {
      const el = sprite();
      start({ id: 'a', element: el, properties: { x: kf(100, 1000), alpha: { initialValue: 0, keyframes: [{ value: 1, duration: 500, easing: 'linear' }] } }, targetState: {} });
      assert.deepEqual([el.x, el.alpha], [0, 1], 'nothing before the flush');
      bus.tick(250);
      assert.deepEqual([el.x, el.alpha], [25, 0.5]);
      bus.tick(5000);
      assert.deepEqual([el.x, el.alpha], [100, 1]);
      assert.deepEqual(log, ['started:a', 'completed:a', 'onComplete:a']);
      assert.equal(bus.isAnimating('a'), false);
    }],
    ['rotation is read and written in degrees, stored in radians; translations use the base size', ({ bus, start }) => {
      const el = sprite({ rotation: Math.PI / 2, x: 10 });
      start({ id: 'r', element: el, properties: { rotation: kf(180, 100), translateX: kf(1, 100) }, targetState: {} });
      bus.tick(50);
      assert.ok(Math.abs(el.rotation - (135 * Math.PI) / 180) < 1e-12);
      assert.equal(el.x, 10 + 0.5 * 100);
    }],
    ['setTime moves every context and completes those at their end; later starts jump to it', async ({ bus, log, start }) => {
      const el = sprite();
      start({ id: 'a', element: el, properties: { x: kf(100, 1000) }, targetState: {} });
      bus.setTime(300);
      assert.equal(el.x, 30);
      const late = sprite();
      start({ id: 'b', element: late, properties: { y: kf(10, 200) }, targetState: {} });
      await Promise.resolve(); // dispatches under a fixed time flush at the end of the task
      assert.equal(late.y, 10);
      assert.deepEqual(log, ['started:a', 'started:b', 'completed:b', 'onComplete:b']);
      bus.clearTime();
      bus.tick(100);
      assert.equal(el.x, 40, 'contexts keep their time after clearTime');
    }],
    ['auto targets: equal target completes at once without "started"; missing key fails', ({ bus, log, start }) => {
      const el = sprite({ alpha: 0.5 });
      start({ id: 'same', element: el, properties: { alpha: { auto: { duration: 300, easing: 'linear' } } }, targetState: { alpha: 0.5 } });
      bus.flush();
      assert.deepEqual(log, ['completed:same', 'onComplete:same']);
      start({ id: 'move', element: el, properties: { alpha: { auto: { duration: 100, easing: 'linear' } } }, targetState: { alpha: 1 } });
      bus.tick(50);
      assert.equal(el.alpha, 0.75);
      start({ id: 'bad', element: el, properties: { x: { auto: { duration: 1 } } }, targetState: {} });
      assert.throws(() => bus.flush(), { message: 'Animation "bad" cannot auto-resolve property "x" from targetState.' });
      start({ id: 'odd', element: el, properties: { width: kf(1, 1) }, targetState: {} });
      assert.throws(() => bus.flush(), { message: 'width is not a supported property for animation.' });
    }],
    ['cancelAll jumps to the target state; a null target destroys the object', ({ bus, log, start }) => {
      const kept = sprite();
      const deleted = sprite();
      start({ id: 'k', element: kept, properties: { x: kf(100, 1000) }, targetState: { x: 100, width: 5 } });
      start({ id: 'd', element: deleted, properties: { alpha: kf(0, 1000) }, targetState: null });
      bus.tick(10);
      bus.cancelAll();
      assert.equal(kept.x, 100);
      assert.equal(deleted.destroyed, true);
      assert.deepEqual(log.slice(2), ['onCancel:k', 'cancelled:k', 'onCancel:d', 'cancelled:d']);
      assert.equal(bus.getState().stateVersion, 1);
      assert.equal(bus.getState().activeCount, 0);
    }],
    ['destroyed objects leave silently; cancelAllExcept keeps the listed ids', ({ bus, log, start }) => {
      const gone = sprite();
      start({ id: 'g', element: gone, properties: { x: kf(1, 100) }, targetState: {} });
      start({ id: 'k', element: sprite(), properties: { x: kf(1, 100) }, targetState: {} });
      start({ id: 'c', element: sprite(), properties: { x: kf(1, 100) }, targetState: {} });
      bus.flush();
      gone.destroy();
      bus.tick(10);
      assert.equal(bus.isAnimating('g'), false);
      bus.cancelAllExcept(['k']);
      assert.deepEqual([bus.isAnimating('k'), bus.isAnimating('c'), bus.getState().stateVersion], [true, false, 0]);
      assert.ok(!log.includes('cancelled:g'));
    }],
    ['custom contexts may defer completion to the next tick', ({ bus, log }) => {
      const frames = [];
      bus.dispatch({ type: 'START', payload: { driver: 'custom', id: 'wipe', duration: 500, applyFrame: (t) => frames.push(t), deferCompletionUntilNextFrame: true, onComplete: () => log.push('done') } });
      bus.tick(500);
      assert.deepEqual(frames, [0, 500]);
      assert.deepEqual(log, ['started:wipe']);
      bus.tick(16);
      assert.deepEqual(log, ['started:wipe', 'completed:wipe', 'done']);
    }],
    ['pending contexts: continuable, activated with their metadata, cancelled with callbacks', ({ bus, log }) => {
      bus.registerPending({ id: 'p', animationType: 'transition', targetId: 't', signature: 'sig', continuity: 'persistent', onCancel: () => log.push('pending-cancel') });
      assert.deepEqual([...bus.getContinuableAnimations().values()], [{ id: 'p', type: 'transition', targetId: 't', signature: 'sig', continuity: 'persistent', pending: true }]);
      assert.equal(bus.activatePending('nope', {}), false);
      const updates = [];
      assert.equal(bus.activatePending('p', { driver: 'custom', duration: 100, onContinuationUpdate: (u) => updates.push(u) }), true);
      assert.deepEqual(bus.getContinuableAnimations().get('p').pending, false);
      bus.updateContinuation('p', { zIndex: 3 });
      assert.deepEqual(updates, [{ zIndex: 3 }]);
      bus.registerPending({ id: 'q', onCancel: () => log.push('q-cancel') });
      bus.dispatch({ type: 'CANCEL', id: 'q' });
      bus.flush();
      assert.deepEqual(log, ['started:p', 'q-cancel', 'cancelled:q']);
      assert.equal(bus.hasContext('q'), false);
    }],
    ['throwing listeners and callbacks do not stop the bus', ({ bus, log }) => {
      bus.on('started', () => { throw new Error('listener'); });
      const el = sprite();
      bus.dispatch({ type: 'START', payload: { id: 'a', element: el, properties: { x: kf(10, 10) }, targetState: {}, onComplete: () => { throw new Error('hook'); } } });
      bus.dispatch({ type: 'START', payload: { id: 'b', element: el, properties: { y: kf(10, 10) }, targetState: {}, onComplete: () => log.push('b-done') } });
      bus.tick(10);
      assert.deepEqual([el.x, el.y], [10, 10]);
      assert.deepEqual(log, ['started:a', 'started:b', 'completed:a', 'completed:b', 'b-done']);
      const off = bus.on('completed', () => log.push('extra'));
      off();
      bus.destroy();
      bus.dispatch({ type: 'START', payload: { id: 'c', element: el, properties: { x: kf(1, 0) }, targetState: {} } });
      bus.flush();
      assert.equal(log.at(-1), 'b-done', 'destroy drops every listener');
    }],
  ];
  for (const [name, run] of scenarios) await t.test(name, () => run(harness()));
});
