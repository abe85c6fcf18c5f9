import { test } from 'node:test';
import assert from 'node:assert/strict';
import { animationOptionsWithKind, getAnimationKindById, transitionAnimationOptions } from './animationOptions.js';

const animations = { items: {
  dir: { id: 'dir', type: 'folder', name: 'Transitions' },
  fade: { id: 'fade', type: 'animation', name: 'Fade', animation: { type: 'transition' } },
  bob: { id: 'bob', type: 'animation', name: 'Bob', animation: { type: 'update' } },
  raw: { id: 'raw', type: 'animation' },
} };

test('kinds, suffixes and the transition-only list with a missing current value first', () => {
  assert.deepEqual(animationOptionsWithKind(animations).map((o) => `${o.label} ${o.suffix}`), ['Fade Transition', 'Bob Update', 'raw Update']);
  assert.deepEqual(['fade', 'bob', 'dir', 'gone'].map((id) => getAnimationKindById(animations, id)), ['transition', 'update', 'none', 'none']);
  const cases = [
    [undefined, ['fade:Fade']],
    ['fade', ['fade:Fade']],
    ['bob', ['bob:Missing animation (bob)', 'fade:Fade']],
    ['gone', ['gone:Missing animation (gone)', 'fade:Fade']],
  ];
  for (const [current, expected] of cases) {
    assert.deepEqual(transitionAnimationOptions(animations, current).map((o) => `${o.value}:${o.label}`), expected, String(current));
  }
  assert.deepEqual(transitionAnimationOptions(null), []);
});
