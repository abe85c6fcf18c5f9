import { test } from 'node:test';
import assert from 'node:assert/strict';
import { normalizeBlur, normalizeOpacity, shownOpacity, updateBlurField } from './filterEffects.js';
import { layoutTypeLabel } from './resourceLabels.js';
import { normalizeVolume } from './volume.js';
import { normalizeLineActions } from '../../project/model/index.js';

test('blur object: defaults, text values, empty values and the kernel rule', () => {
  assert.deepEqual(normalizeBlur(undefined), { x: 6, y: 9, quality: 3, kernelSize: 9, repeatEdgePixels: true });
  const cases = [
    [{ x: '12', y: 'abc', quality: '' }, { x: 12, y: 9, quality: 3 }],
    [{ x: null, y: 0, quality: 2.5 }, { x: 6, y: 0, quality: 2.5 }],
    [{ x: true, y: Infinity }, { x: 6, y: 9 }],
    [{ kernelSize: 8 }, { kernelSize: 9 }],
    [{ kernelSize: 10 }, { kernelSize: 9 }],
    [{ kernelSize: 12 }, { kernelSize: 11 }],
    [{ kernelSize: 6 }, { kernelSize: 5 }],
    [{ kernelSize: 100 }, { kernelSize: 15 }],
    [{ kernelSize: -4 }, { kernelSize: 5 }],
    [{ kernelSize: '13' }, { kernelSize: 13 }],
    [{ kernelSize: 'abc' }, { kernelSize: 9 }],
    [{ kernelSize: '' }, { kernelSize: 9 }],
    [{ repeatEdgePixels: 'true' }, { repeatEdgePixels: true }],
    [{ repeatEdgePixels: 'false' }, { repeatEdgePixels: false }],
    [{ repeatEdgePixels: 0 }, { repeatEdgePixels: false }],
    [{ repeatEdgePixels: 'yes' }, { repeatEdgePixels: false }],
    [{ repeatEdgePixels: '' }, { repeatEdgePixels: true }],
  ];
  for (const [input, expected] of cases) {
    assert.deepEqual(normalizeBlur(input), { ...normalizeBlur(undefined), ...expected }, JSON.stringify(input));
  }
});

test('blur kernel sizes agree with line action normalisation', () => {
  for (const size of [4, 6, 8, 10, 12, 14, 16, 9.5, '11', 'x']) {
    const [line] = normalizeLineActions([{ actions: { screen: { blur: { kernelSize: size } } } }]);
    assert.equal(normalizeBlur({ kernelSize: size }).kernelSize, line.actions.screen.blur.kernelSize, String(size));
  }
});

test('changing one blur field normalises the whole object', () => {
  assert.deepEqual(updateBlurField({ x: 'bad', kernelSize: 8 }, 'blurY', '4'), { x: 6, y: 4, quality: 3, kernelSize: 9, repeatEdgePixels: true });
  assert.equal(updateBlurField(undefined, 'blurRepeatEdgePixels', 'false').repeatEdgePixels, false);
  assert.equal(updateBlurField({ quality: 5 }, 'unknownField', 1).quality, 5);
});

test('opacity: clamped number or not set; forms show 1 when not set', () => {
  const cases = [[0.4, 0.4], ['0.25', 0.25], [1.7, 1], [-0.2, 0], ['', undefined], [null, undefined], [undefined, undefined], ['abc', undefined], [true, undefined], [0, 0]];
  for (const [input, expected] of cases) assert.equal(normalizeOpacity(input), expected, String(input));
  assert.equal(shownOpacity(''), 1);
  assert.equal(shownOpacity(0), 0);
});

test('layout type labels', () => {
  const cases = [['general', 'General'], ['save-load', 'Save / Load'], ['confirmDialog', 'Confirm Dialog'], ['dialogue-nvl', 'Dialogue NVL'],
    ['custom-kind', 'custom-kind'], [undefined, 'Layout'], ['', 'Layout'], ['toString', 'toString']];
  for (const [type, label] of cases) assert.equal(layoutTypeLabel(type), label, String(type));
});

test('volume rule', () => {
  const cases = [[800, 80], [55.6, 56], [-3, 0], [undefined, 75], ['abc', 75], ['', 75], [NaN, 75], [100, 100], [101, 10], [1000, 100], [5000, 100], ['40', 40], [0, 0]];
  for (const [input, expected] of cases) assert.equal(normalizeVolume(input), expected, String(input));
});
