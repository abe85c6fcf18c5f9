import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyPanelChange, positionRange, presetValue, sizeModeChange, wheelValue } from './fieldChange.js';

test('setting values: rounding, nested keys, the aspect lock', () => {
  assert.deepEqual(applyPanelChange({ x: 0 }, 'x', '10.6').updates, [{ name: 'x', value: 11 }]);
  assert.deepEqual(applyPanelChange({}, 'click.inheritToChildren', true).values, { click: { inheritToChildren: true } });
  assert.deepEqual(applyPanelChange({ textStyle: { align: 'left', wordWrapWidth: 3 } }, 'textStyle.align', undefined).values, { textStyle: { wordWrapWidth: 3 } });
  const locked = { width: 200, height: 100, aspectRatioLock: 2 };
  assert.deepEqual(applyPanelChange(locked, 'width', 300).values, { width: 300, height: 150, aspectRatioLock: 2 });
  assert.deepEqual(applyPanelChange(locked, 'height', 50).values, { width: 100, height: 50, aspectRatioLock: 2 });
  const fixed = applyPanelChange({ width: 640, height: 360 }, 'aspectRatioMode', 'fixed');
  assert.deepEqual([fixed.values.aspectRatioLock, fixed.values.aspectRatioMode, fixed.updates], [640 / 360, 'fixed', [{ name: 'aspectRatioMode', value: 'fixed' }]]);
  assert.ok(!('aspectRatioLock' in applyPanelChange(locked, 'aspectRatioMode', 'free').values));
  assert.deepEqual(applyPanelChange({}, 'anchor', { x: 0.5, y: 1 }).values.anchorY, 1);
});

test('the slider value widens min and max only when the default needs it', () => {
  const speed = applyPanelChange({ min: 0, max: 100 }, 'sliderRuntimeValueId', 'dialogueTextSpeed');
  assert.deepEqual(speed.updates, [{ name: 'initialValue', value: '${runtime.dialogueTextSpeed}' }]);
  const volume = applyPanelChange({ min: 0, max: 100 }, 'sliderRuntimeValueId', 'musicVolume');
  assert.deepEqual(volume.updates, [{ name: 'max', value: 500 }, { name: 'initialValue', value: '${runtime.musicVolume}' }]);
  const unset = applyPanelChange({}, 'sliderRuntimeValueId', 'dialogueTextSpeed');
  assert.deepEqual(unset.updates.map((u) => u.name), ['min', 'max', 'initialValue'], 'absent bounds start from 0 and 100 and are written');
  assert.deepEqual(applyPanelChange({ sliderManualInitialValue: 7 }, 'sliderRuntimeValueId', '').updates, [{ name: 'initialValue', value: 7 }]);
  assert.deepEqual(applyPanelChange({}, 'sliderManualInitialValue', '12').updates, [{ name: 'initialValue', value: 12 }]);
});

test('width and height modes', () => {
  const res = { width: 1920, height: 1080 };
  assert.deepEqual(sizeModeChange({ values: { type: 'container' }, name: 'heightMode', mode: 'fixed', isText: false, metrics: { height: 240.4 } }), { name: 'height', value: 240 });
  assert.deepEqual(sizeModeChange({ values: { height: 50 }, name: 'heightMode', mode: 'fixed', isText: false }), { name: 'height', value: 50 });
  assert.deepEqual(sizeModeChange({ values: {}, name: 'widthMode', mode: 'fixed', isText: false }), { name: 'width', value: 100 });
  assert.deepEqual(sizeModeChange({ values: { width: 80 }, name: 'widthMode', mode: 'auto', isText: false }), { name: 'width', value: 0 });
  assert.deepEqual(sizeModeChange({ values: { width: 80 }, name: 'widthMode', mode: 'auto', isText: true }), { name: 'width', value: undefined });
  assert.deepEqual(sizeModeChange({ values: {}, name: 'widthMode', mode: 'fixed', isText: true, metrics: { measuredWidth: 123.6, width: 5 } }).value, 124);
  assert.deepEqual(sizeModeChange({ values: {}, name: 'widthMode', mode: 'fixed', isText: true, projectResolution: res }).value, 300);
  assert.deepEqual(sizeModeChange({ values: {}, name: 'widthMode', mode: 'fixed', isText: true, projectResolution: { width: 240, height: 400 } }).value, 240);
  assert.deepEqual(sizeModeChange({ values: { textStyle: { wordWrapWidth: 420 } }, name: 'widthMode', mode: 'fixed', isText: true }).value, 420);
});

test('x and y: range, presets, wheel', () => {
  assert.deepEqual(positionRange({ projectResolution: { width: 1920, height: 1080 }, x: 10, y: 20 }), { d: 1920, min: -1920, max: 3840 });
  assert.deepEqual(positionRange({ projectResolution: { width: 1280, height: 720 }, x: -3000.5, y: 0, editing: 9000.2 }), { d: 1280, min: -3001, max: 9001 });
  assert.equal(presetValue(1920, '1/2'), 960, 'the same D for x and y');
  assert.equal(presetValue(1920, '1/3'), 640);
  const table = [
    ['opacity', 0.95, -1, true, 1], ['opacity', undefined, 1, false, 0.99], ['opacity', 0.05, 3, true, 0], ['x', 5, -1, false, 6],
    ['width', 5, 2, true, -5], ['x', 'abc', -1, false, undefined], ['text', 3, -1, false, undefined], ['x', 5, 0, false, undefined],
  ];
  for (const [name, current, delta, shift, expected] of table) assert.equal(wheelValue(name, current, delta, shift), expected, `${name} ${current} ${delta}`);
});
