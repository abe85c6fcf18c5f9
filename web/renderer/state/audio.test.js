import { test } from 'node:test';
import assert from 'node:assert/strict';
import { validateAudioState } from './audio.js';

const sound = (over = {}) => ({ id: 's', type: 'sound', src: 'a.ogg', ...over });
const channel = (over = {}) => ({ id: 'c', type: 'audio-channel', ...over });
const effect = (volume, over = {}) => ({ id: 'e', type: 'audioTransition', targetId: 's', properties: { volume }, ...over });

test('audio nodes: messages in order', () => {
  const cases = [
    [[5], 'Input error: audio[0] must be an object.'],
    [[sound({ id: '' })], 'Input error: audio[0].id must be a non-empty string.'],
    [[{ type: 'ambience' }], 'Input error: audio[0].id must be a non-empty string.'],
    [[sound(), channel({ id: 's' })], 'Input error: duplicate audio render-state id "s" at audio[1].id.'],
    [[channel({ children: [sound({ id: 'c' })] })], 'Input error: duplicate audio render-state id "c" at audio[0].children[0].id.'],
    [[channel({ volume: '50' })], 'Input error: audio[0].volume must be a number.'],
    [[channel({ muted: 0 })], 'Input error: audio[0].muted must be a boolean.'],
    [[channel({ pan: -1.01 })], 'Input error: audio[0].pan must be greater than or equal to -1.'],
    [[sound({ pan: 1.5 })], 'Input error: audio[0].pan must be less than or equal to 1.'],
    [[sound({ pan: 'left' })], 'Input error: audio[0].pan must be a number.'],
    [[channel({ children: {} })], 'Input error: audio[0].children must be an array.'],
    [[channel({ children: [null] })], 'Input error: audio[0].children[0] must be an object.'],
    [[channel({ children: [channel({ id: 'inner' })] })], 'Input error: nested audio-channel nodes are not supported at audio[0].children[0].'],
    [[channel({ children: [{ id: 'v', type: 'voice' }] })], 'Input error: audio[0].children[0].type must be "sound".'],
    [[channel({ children: [sound({ src: '' })] })], 'Input error: audio[0].children[0].src must be a non-empty string.'],
    [[sound({ src: undefined })], 'Input error: audio[0].src must be a non-empty string.'],
    [[sound({ delay: 100 })], 'Input error: audio[0].delay is not supported. Use audio[0].startDelayMs instead.'],
    [[sound({ loop: 'yes' })], 'Input error: audio[0].loop must be a boolean.'],
    [[sound({ startDelayMs: -1 })], 'Input error: audio[0].startDelayMs must be greater than or equal to 0.'],
    [[sound({ startDelayMs: '5' })], 'Input error: audio[0].startDelayMs must be a number.'],
    [[sound({ playbackRate: -0.5 })], 'Input error: audio[0].playbackRate must be greater than or equal to 0.'],
    [[sound({ startAt: -2 })], 'Input error: audio[0].startAt must be greater than or equal to 0.'],
    [[sound({ endAt: -2 })], 'Input error: audio[0].endAt must be greater than or equal to 0.'],
    [[sound({ startAt: 'x' })], 'Input error: audio[0].startAt must be a number.'],
    [[sound({ startAt: 5, endAt: 2 })], 'Input error: audio[0].endAt must be greater than or equal to startAt.'],
  ];
  for (const [audio, message] of cases) assert.throws(() => validateAudioState(audio, []), { message }, JSON.stringify(audio));
});

test('audio effects: messages in order', () => {
  const audio = [channel({ children: [sound()] }), sound({ id: 'top' })];
  const enter = (over) => effect({ enter: { from: 0, duration: 500, easing: 'linear', ...over } });
  const E = 'audioEffects[0]';
  const V = `${E}.properties.volume`;
  const cases = [
    [['x'], `Input error: ${E} must be an object.`],
    [[effect({}, { id: '' })], `Input error: ${E}.id must be a non-empty string.`],
    [[effect({}, { id: 'top' })], `Input error: duplicate audio render-state id "top" at ${E}.id.`],
    [[effect({}), effect({}, { targetId: 'c' })], 'Input error: duplicate audio render-state id "e" at audioEffects[1].id.'],
    [[effect({}, { type: 'audioFade' })], `Input error: unsupported audio effect type "audioFade" at ${E}.`],
    [[effect({}, { targetId: 'ghost' })], `Input error: ${E}.targetId "ghost" does not resolve to an audio node.`],
    // an effect's own id is not an audio node
    [[effect({}, { id: 'e1', targetId: 'e2' }), effect({}, { id: 'e2' })], `Input error: ${E}.targetId "e2" does not resolve to an audio node.`],
    [[effect({}, { properties: 1 })], `Input error: ${E}.properties must be an object.`],
    [[effect({}, { properties: { volume: {}, pan: {} } })], `Input error: unsupported audio transition property "pan" at ${E}.properties.`],
    [[effect({ fadeIn: {} })], `Input error: unsupported audio transition phase "fadeIn" at ${V}.`],
    [[effect({ update: 3 })], `Input error: ${V}.update must be an object.`],
    [[effect({ update: { duration: 1, easing: 'linear', from: 0 } })], `Input error: unsupported audio transition field "from" at ${V}.update.`],
    [[effect({ exit: { to: 0, easing: 'linear' } })], `Input error: ${V}.exit.duration is required.`],
    [[effect({ exit: { to: 0, duration: -5, easing: 'linear' } })], `Input error: ${V}.exit.duration must be greater than or equal to 0.`],
    [[effect({ update: { duration: 5 } })], `Input error: ${V}.update.easing is required.`],
    [[effect({ update: { duration: 5, easing: 'easeInQuad' } })], `Input error: ${V}.update.easing "easeInQuad" is not supported.`],
    [[enter({ from: undefined })], `Input error: ${V}.enter.from is required.`],
    [[effect({ exit: { duration: 5, easing: 'linear' } })], `Input error: ${V}.exit.to is required.`],
    [[enter({ from: 101 })], `Input error: ${V}.enter.from must be less than or equal to 100.`],
    [[effect({ exit: { to: -1, duration: 5, easing: 'linear' } })], `Input error: ${V}.exit.to must be greater than or equal to 0.`],
  ];
  for (const [effects, message] of cases) assert.throws(() => validateAudioState(audio, effects), { message }, JSON.stringify(effects));
  assert.throws(() => validateAudioState(audio, {}), { message: 'Input error: `audioEffects` must be an array.' });
  assert.throws(() => validateAudioState(null, []), { message: 'Input error: `audio` must be an array.' });
});

test('validated forms: clamped volumes, defaults, channel ids, null endAt and startDelayMs', () => {
  const { audio, audioEffects } = validateAudioState([
    channel({ volume: -20, pan: -1, extra: 1, children: [sound({ volume: 250, loop: true, startAt: 2, endAt: 5 })] }),
    sound({ id: 'bgm', endAt: null, muted: true, startDelayMs: null }),
    { id: 'rain', type: 'ambience', density: 3 },
  ], [effect({ enter: { from: 0, duration: 1000, easing: 'linear' }, exit: { to: 100, duration: 0, easing: 'linear' } }, { targetId: 'bgm' })]);
  assert.deepEqual(audio[0], {
    id: 'c', type: 'audio-channel', volume: 0, muted: false, pan: -1,
    children: [{ id: 's', type: 'sound', src: 'a.ogg', volume: 100, muted: false, pan: 0, loop: true, startDelayMs: 0, playbackRate: 1, startAt: 2, endAt: 5, channelId: 'c' }],
  });
  assert.deepEqual(audio[1], { id: 'bgm', type: 'sound', src: 'a.ogg', volume: 100, muted: true, pan: 0, loop: false, startDelayMs: 0, playbackRate: 1, startAt: 0, endAt: null });
  assert.deepEqual(audio[2], { id: 'rain', type: 'ambience', density: 3 });
  assert.deepEqual(audioEffects[0].properties.volume, { enter: { from: 0, duration: 1000, easing: 'linear' }, exit: { to: 100, duration: 0, easing: 'linear' } });
  assert.deepEqual(validateAudioState([sound({ endAt: 0 })], []).audio[0].endAt, 0);
});
