import { test } from 'node:test';
import assert from 'node:assert/strict';
import { animationCard, animationDetailFields, formatAnimationDuration, loopTime } from './animationCards.js';

test('card data: type, sides, durations; a transition of only a mask lasts its progress', () => {
  const update = animationCard({ id: 'a', type: 'animation', name: 'Pop', animation: { type: 'update', tween: { alpha: { keyframes: [{ duration: 500, value: 1 }] }, x: { auto: { duration: 300 } } } } });
  assert.deepEqual([update.animationType, update.animationTypeLabel, update.propertyCount, update.duration, update.transitionTimelineDuration, update.cardKind, update.itemWidth],
    ['update', 'Update', 2, 500, 0, 'animation', 'f']);
  const masked = animationCard({ id: 'b', type: 'animation', animation: { type: 'transition', mask: { kind: 'single', imageId: 'i', progressDuration: 1000 } } });
  assert.deepEqual([masked.animationTypeLabel, masked.duration, masked.propertyCount, masked.prevProperties], ['Transition', 1000, 0, {}]);
  const fresh = animationCard({ id: 'c', type: 'animation', animation: { type: 'update', tween: {} } });
  assert.equal(animationDetailFields(fresh).find((f) => f.label === 'Duration').value, '0ms');
});

test('duration text', () => {
  for (const [ms, want] of [[0, '0ms'], [500, '500ms'], [1000, '1s'], [1500, '1.5s'], [9500, '9.5s'], [12250, '12.25s'], [20000, '20s']]) {
    assert.equal(formatAnimationDuration(ms), want, String(ms));
  }
});

test('the detail loop: 0 → duration, then duration − 1 held for a second, then the next cycle', () => {
  const cases = [[0, 500, 0, 0], [499, 500, 499, 0], [500, 500, 499, 0], [1499, 500, 499, 0], [1500, 500, 0, 1], [1750, 500, 250, 1], [3100, 500, 100, 2]];
  for (const [elapsed, duration, time, cycle] of cases) assert.deepEqual(loopTime(elapsed, duration), { time, cycle }, `${elapsed} of ${duration}`);
});
