import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkEnvelope } from './envelope.js';
import { parseRenderState } from './parseState.js';
import { createEventPayload } from './eventPayload.js';
import { parserPlugins } from './testPlugins.testdata.js';

const rect = (over = {}) => ({ id: 'r', type: 'rect', width: 10, height: 10, ...over });

test('envelope: shapes and messages in check order', () => {
  const cases = [
    [null, 'Input error: render state must be an object.'],
    [[], 'Input error: render state must be an object.'],
    ['state', 'Input error: render state must be an object.'],
    [{ transitions: [] }, 'Input error: `transitions` is no longer supported. Use `animations` instead.'],
    [{ transitions: undefined, elements: 5 }, 'Input error: `transitions` is no longer supported. Use `animations` instead.'],
    [{ elements: {}, animations: 1 }, 'Input error: `elements` must be an array.'],
    [{ animations: 'a', audio: 1 }, 'Input error: `animations` must be an array.'],
    [{ audio: {}, audioEffects: 2 }, 'Input error: `audio` must be an array.'],
    [{ audioEffects: {} }, 'Input error: `audioEffects` must be an array.'],
    // the list checks all run before any animation is looked at
    [{ animations: [{}], audioEffects: 'x' }, 'Input error: `audioEffects` must be an array.'],
  ];
  for (const [state, message] of cases) {
    assert.throws(() => parseRenderState(state, parserPlugins), { message, code: 'invalid_render_state' }, JSON.stringify(state));
  }
});

test('envelope: absent argument and null lists become empty; other keys ride along', () => {
  const empty = { elements: [], animations: [], audio: [], audioEffects: [] };
  assert.deepEqual(parseRenderState(undefined, parserPlugins), empty);
  assert.deepEqual(parseRenderState({ elements: null, animations: null, audio: null, audioEffects: null }, parserPlugins), empty);
  const global = { keyboard: {}, cursorStyles: { hover: 'grab' } };
  assert.deepEqual(checkEnvelope({ id: 7, global, extra: 'kept' }), { id: 7, global, extra: 'kept', ...empty });
});

test('parse: elements parsed through their type, animations normalised, audio as given', () => {
  const audio = [{ id: 'bgm', type: 'sound', src: 'm.ogg', volume: 250 }];
  const audioEffects = [{ id: 'fade', type: 'audioTransition', targetId: 'bgm', properties: {} }];
  const state = {
    id: 'render-1',
    elements: [{ id: 'box', type: 'container', children: [rect({ x: 5.5, anchorX: 0.5 })] }],
    animations: [{ id: 'a', targetId: 'r', type: 'update', tween: { alpha: { keyframes: [{ value: 1, duration: 100 }] } }, extra: 1 }],
    audio,
    audioEffects,
  };
  const parsed = parseRenderState(state, parserPlugins);
  assert.deepEqual(parsed.elements, [{
    id: 'box', type: 'container', width: 0, height: 0, x: 0, y: 0, originX: 0, originY: 0, alpha: 1,
    children: [{ id: 'r', type: 'rect', width: 10, height: 10, x: 1, y: 0, originX: 5, originY: 0, alpha: 1 }],
  }]);
  assert.deepEqual(parsed.animations, [{
    id: 'a', targetId: 'r', type: 'update', tween: { alpha: { keyframes: [{ value: 1, duration: 100, easing: 'linear' }] } },
  }]);
  assert.equal(parsed.audio, audio);
  assert.equal(parsed.audioEffects, audioEffects);
  assert.equal(parsed.id, 'render-1');
});

test('parse: validation order across the state and missing parsers', () => {
  const badAnimation = [{ id: 'a' }];
  const badAudio = [{ id: '' }];
  const cases = [
    // animations before audio before elements
    [{ elements: [{ type: 'nope' }], animations: badAnimation, audio: badAudio }, 'animations[0].targetId must be a non-empty string.'],
    [{ elements: [{ type: 'nope' }], audio: badAudio }, 'Input error: audio[0].id must be a non-empty string.'],
    [{ elements: [{ type: 'input', id: 'field' }] }, 'No parser plugin found for element type: input (id: field)'],
    [{ elements: [{ type: 'svg' }] }, 'No parser plugin found for element type: svg (id: unknown)'],
    [{ elements: [null] }, 'No parser plugin found for element type: undefined (id: unknown)'],
    [{ elements: [rect(), { id: 'c', type: 'container', children: [{ id: 'i', type: 'input' }] }] }, 'No parser plugin found for element type: input (id: i)'],
  ];
  for (const [state, message] of cases) assert.throws(() => parseRenderState(state, parserPlugins), { message });
});

test('event payload: _event first, then the payload\'s own keys', () => {
  assert.deepEqual(createEventPayload({ id: 'btn' }, { action: 'next', n: 1 }), { _event: { id: 'btn' }, action: 'next', n: 1 });
  assert.deepEqual(Object.keys(createEventPayload({ id: 'b', value: 3 }, { z: 1, a: 2 })), ['_event', 'z', 'a']);
  assert.deepEqual(createEventPayload({ id: 'i' }, undefined), { _event: { id: 'i' } });
  const payload = JSON.parse('{"__proto__": {"polluted": true}, "ok": 1}');
  const out = createEventPayload({ id: 'x' }, payload);
  assert.equal(out.polluted, undefined);
  assert.equal(Object.getPrototypeOf(out), Object.prototype);
  assert.deepEqual(Object.keys(out), ['_event', '__proto__', 'ok']);
});
