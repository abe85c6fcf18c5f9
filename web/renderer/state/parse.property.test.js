import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import { parseRenderState } from './parseState.js';
import { validateAudioState } from './audio.js';
import { parserPlugins } from './testPlugins.testdata.js';

// A copy that keeps prototypes (generated objects may have none).
function snapshot(value) {
  if (Array.isArray(value)) return value.map(snapshot);
  if (typeof value !== 'object' || value === null) return value;
  const copy = Object.create(Object.getPrototypeOf(value));
  for (const key of Reflect.ownKeys(value)) {
    Object.defineProperty(copy, key, { ...Object.getOwnPropertyDescriptor(value, key), value: snapshot(value[key]) });
  }
  return copy;
}

function deepFreeze(value) {
  if (typeof value === 'object' && value !== null) {
    Object.values(value).forEach(deepFreeze);
    Object.freeze(value);
  }
  return value;
}

// Values near the valid shapes, so that generated states reach deep into the
// validators as well as failing early.
const num = fc.oneof(fc.integer({ min: -5, max: 120 }), fc.double({ noNaN: false }), fc.constant('1'));
const name = fc.constantFrom('a', 'b', 'x', 'alpha', 'translateX', 'uProgress', '__proto__', 'constructor', '');
const keyframes = fc.record({
  initialValue: num,
  keyframes: fc.array(fc.record({ value: num, duration: num, easing: fc.constantFrom('linear', 'easeOutBack', 'nope'), relative: fc.boolean() }, { requiredKeys: [] }), { maxLength: 3 }),
}, { requiredKeys: ['keyframes'] });
const tween = fc.dictionary(name, fc.oneof(keyframes, fc.record({ auto: fc.record({ duration: num, easing: fc.constantFrom('linear', 1) }) })), { maxKeys: 3 });
const shader = fc.record({
  type: fc.constant('shader'), id: name,
  uniforms: fc.dictionary(name, fc.oneof(num, fc.array(num, { maxLength: 4 })), { maxKeys: 3 }),
  textures: fc.dictionary(name, fc.constantFrom('t.png', ''), { maxKeys: 3 }),
  source: fc.constant({ webgl: { fragment: 'f' }, webgpu: { source: 'mainVertex mainFragment' } }),
}, { requiredKeys: ['type', 'source'] });
const animation = fc.record({
  id: name, targetId: fc.constantFrom('a', 'b'), type: fc.constantFrom('update', 'transition', 'other'),
  tween, prev: fc.record({ tween }), next: fc.record({ tween }), compositor: shader,
  mask: fc.record({ kind: fc.constantFrom('single', 'sequence'), texture: name, frames: fc.array(fc.record({ texture: name, at: num }), { maxLength: 3 }), progress: keyframes }, { requiredKeys: ['kind'] }),
  playback: fc.record({ continuity: fc.constantFrom('render', 'persistent', 'x') }),
}, { requiredKeys: ['id', 'targetId', 'type'] });
const element = fc.letrec((tie) => ({
  element: fc.record({
    id: name, type: fc.constantFrom('rect', 'sprite', 'container', 'text', 'slider', 'video'),
    width: num, height: num, x: num, y: num, anchorX: num, scaleX: num, originY: num, alpha: num,
    hover: fc.record({ payload: fc.dictionary(name, num) }), filters: fc.array(shader, { maxLength: 2 }),
    children: fc.array(tie('element'), { maxLength: 2 }),
  }, { requiredKeys: ['type'] }),
})).element;
const audioNode = fc.record({
  id: name, type: fc.constantFrom('sound', 'audio-channel', 'other'), src: name, volume: num, pan: num, endAt: fc.oneof(num, fc.constant(null)),
  children: fc.array(fc.record({ id: name, type: fc.constant('sound'), src: name, volume: num }), { maxLength: 2 }),
}, { requiredKeys: ['id', 'type'] });
const audioEffect = fc.record({
  id: name, type: fc.constant('audioTransition'), targetId: name,
  properties: fc.record({ volume: fc.dictionary(fc.constantFrom('enter', 'exit', 'update'), fc.record({ from: num, to: num, duration: num, easing: fc.constant('linear') }, { requiredKeys: [] })) }),
}, { requiredKeys: ['id', 'type'] });
const state = fc.record({
  id: fc.anything(),
  elements: fc.oneof(fc.array(element, { maxLength: 3 }), fc.constant(null)),
  animations: fc.array(animation, { maxLength: 3 }),
  audio: fc.array(audioNode, { maxLength: 3 }),
  audioEffects: fc.array(audioEffect, { maxLength: 2 }),
}, { requiredKeys: [] });

test('parsing never changes its input, whether it accepts or refuses it', () => {
  fc.assert(fc.property(state, (input) => {
    const before = snapshot(input);
    deepFreeze(input);
    for (const run of [() => parseRenderState(input, parserPlugins), () => validateAudioState(input.audio ?? [], input.audioEffects ?? [])]) {
      try {
        run();
      } catch (error) {
        // a write to the frozen input would surface as a TypeError
        assert.ok(!(error instanceof TypeError), error.stack);
        assert.equal(typeof error.code, 'string');
      }
    }
    assert.deepEqual(input, before);
  }), { numRuns: 400 });
});
