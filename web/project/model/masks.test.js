import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  createDefaultTransitionMask, createDefaultMaskItem, isSupportedMaskKind, getMaskProgress, getMaskDuration,
  maskFormFromAnimation, isMaskFormComplete, normalizeTransitionMask, toEngineTransitionMask, collectMaskImageIds,
} from './masks.js';

const images = {
  I: { id: 'I', type: 'image', name: 'I', fileId: 'fI' },
  J: { id: 'J', type: 'image', name: 'J', fileId: 'fJ' },
  K: { id: 'K', type: 'image', name: 'K' },
};
const track = (linear = 'linear') => ({ initialValue: 0, keyframes: [{ duration: 1000, value: 1, easing: linear }] });

test('stored masks become engine masks', () => {
  const table = [
    [{ kind: 'single', imageId: 'I', channel: 'blue', progressDuration: 1000 },
      { kind: 'single', softness: 0.08, progress: track(), texture: 'fI', channel: 'red', invert: false }],
    [{ kind: 'single', texture: 'raw', channel: 'alpha', invert: true, softness: 0.5, progressDuration: 0, progress: { keyframes: [{ duration: 300, easing: 'easeInQuad' }, { duration: 200 }] } },
      { kind: 'single', softness: 0.5, progress: { initialValue: 0, keyframes: [{ duration: 500, value: 1, easing: 'easeInQuad' }] }, texture: 'raw', channel: 'alpha', invert: true }],
    [{ kind: 'single', imageId: 'K' }, undefined],
    [{ kind: 'sequence', imageIds: ['missing', 'J', 'I'], textures: ['fJ', 'x', ''], sample: 'blend', softness: -1, progressDuration: 0.2, progressEasing: 'easeOutSine' },
      { kind: 'sequence', softness: 0.08, progress: { initialValue: 0, keyframes: [{ duration: 1, value: 1, easing: 'easeOutSine' }] }, textures: ['fJ', 'fI', 'x'], channel: 'red', invert: false, sample: 'blend' }],
    [{ kind: 'sequence', imageIds: ['missing'] }, undefined],
    [{ kind: 'composite', items: [{ imageId: 'I', channel: 'green' }, { imageId: 'K' }, { texture: 't2', invert: true }], combine: 'multiply', progressDuration: 'x' },
      { kind: 'composite', softness: 0.08, progress: { initialValue: 0, keyframes: [{ duration: 900, value: 1, easing: 'linear' }] }, items: [{ texture: 'fI', channel: 'green', invert: false }, { texture: 't2', channel: 'red', invert: true }], combine: 'multiply' }],
    [{ kind: 'composite', items: [{ imageId: 'K' }] }, undefined],
    [{ kind: 'wipe', imageId: 'I' }, undefined],
  ];
  for (const [mask, expected] of table) assert.deepEqual(toEngineTransitionMask(mask, images), expected, JSON.stringify(mask));
});

test('progress and duration', () => {
  assert.deepEqual(getMaskProgress({ progress: { keyframes: [{ duration: 300 }, { duration: 200 }] } }), { duration: 500, easing: 'linear' });
  assert.deepEqual(getMaskProgress({ progressDuration: '0.5', progressEasing: 'easeInBack' }), { duration: 1, easing: 'easeInBack' });
  assert.deepEqual(getMaskProgress({ progress: { keyframes: [{ duration: 'x', easing: 'easeInQuad' }] } }), { duration: 900, easing: 'easeInQuad' });
  assert.equal(getMaskDuration({ kind: 'single', progressDuration: 1200 }), 1200);
  assert.equal(getMaskDuration({ kind: 'other', progressDuration: 1200 }), 0);
});

test('the editor form and the stored form', () => {
  const form = createDefaultTransitionMask();
  assert.deepEqual(form, { kind: 'single', imageId: undefined, imageIds: [], items: [], channel: 'red', combine: 'max', sample: 'step', softness: 0.08, invert: false, progressDuration: 900, progressEasing: 'linear' });
  assert.deepEqual(createDefaultMaskItem(), { imageId: undefined, channel: 'red', invert: false });
  assert.equal(isSupportedMaskKind('single'), true);
  assert.equal(isSupportedMaskKind('sequence'), false);
  assert.equal(normalizeTransitionMask(form), undefined);
  assert.deepEqual(normalizeTransitionMask({ ...form, imageId: 'I' }), { kind: 'single', softness: 0.08, progressDuration: 900, progressEasing: 'linear', channel: 'red', invert: false, imageId: 'I' });
  assert.deepEqual(normalizeTransitionMask({ kind: 'sequence', imageIds: ['', 'J'], channel: 'alpha', progressDuration: 0 }),
    { kind: 'sequence', softness: 0.08, progressDuration: 900, progressEasing: 'linear', channel: 'alpha', invert: false, sample: 'step', imageIds: ['J'] });
  assert.deepEqual(normalizeTransitionMask({ kind: 'composite', items: [{ imageId: 'I' }, { texture: 'x', channel: 'alpha', invert: true }] }),
    { kind: 'composite', softness: 0.08, progressDuration: 900, progressEasing: 'linear', combine: 'max', items: [{ channel: 'red', invert: false, imageId: 'I' }, { channel: 'alpha', invert: true, texture: 'x' }] });
  assert.equal(isMaskFormComplete({ kind: 'composite', items: [{ imageId: 'I' }, {}] }), false);
  assert.equal(isMaskFormComplete({ kind: 'sequence', textures: [''] }), false);

  assert.deepEqual(maskFormFromAnimation({ kind: 'single', texture: 'fJ', channel: 'green', softness: 0.3, progress: { keyframes: [{ duration: 400, easing: 'easeInCubic' }] } }, images),
    { ...form, imageId: 'J', channel: 'red', softness: 0.3, progressDuration: 400, progressEasing: 'easeInCubic' });
  assert.equal(maskFormFromAnimation({ kind: 'composite', items: [{ imageId: 'I' }] }, images), undefined);
  const stored = normalizeTransitionMask({ ...form, imageId: 'I', channel: 'alpha', invert: true, softness: 0.2, progressDuration: 650, progressEasing: 'easeInQuad' });
  assert.deepEqual(maskFormFromAnimation(stored, images), { ...form, imageId: 'I', channel: 'alpha', invert: true, softness: 0.2, progressDuration: 650, progressEasing: 'easeInQuad' }, 'form -> stored -> form');
});

test('mask image ids', () => {
  const table = [
    [{ kind: 'single', imageId: 'I' }, ['I']],
    [{ kind: 'single', texture: 'fJ' }, ['J']],
    [{ kind: 'single', imageId: 'gone' }, []],
    [{ kind: 'sequence', imageIds: ['I', 'gone'], textures: ['fJ'] }, ['I']],
    [{ kind: 'sequence', textures: ['fJ', 'fI', 'zz'] }, ['J', 'I']],
    [{ kind: 'composite', items: [{ imageId: 'K' }, { texture: 'fI' }, { texture: 'n' }] }, ['K', 'I']],
    [null, []],
  ];
  for (const [mask, expected] of table) assert.deepEqual(collectMaskImageIds(mask, images), expected, JSON.stringify(mask));
});

test('sequence and composite masks keep their stored channel', () => {
  const images = { I: { id: 'I', type: 'image', fileId: 'fI' } };
  for (const channel of ['red', 'green', 'blue', 'alpha']) {
    const sequence = toEngineTransitionMask({ kind: 'sequence', imageIds: ['I'], channel }, images);
    const composite = toEngineTransitionMask({ kind: 'composite', items: [{ imageId: 'I', channel }] }, images);
    assert.equal(sequence.channel, channel, `sequence ${channel}`);
    assert.equal(composite.items[0].channel, channel, `composite ${channel}`);
    assert.equal(normalizeTransitionMask({ kind: 'sequence', imageIds: ['I'], channel }).channel, channel);
    assert.equal(normalizeTransitionMask({ kind: 'composite', items: [{ imageId: 'I', channel }] }).items[0].channel, channel);
  }
  assert.equal(toEngineTransitionMask({ kind: 'sequence', imageIds: ['I'], channel: 'purple' }, images).channel, 'red', 'an unknown channel reads as red');
  assert.equal(toEngineTransitionMask({ kind: 'single', imageId: 'I', channel: 'blue' }, images).channel, 'red', 'a single mask keeps the editor channels');
});
