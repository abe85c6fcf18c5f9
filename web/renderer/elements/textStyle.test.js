import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TEXT_DEFAULTS, mergeTextStyle, pixelStyle, pixiTextStyleOptions } from './textStyle.js';

test('style merging: plain keys replace, shadow has its own rule', () => {
  const shadowed = { fill: 'red', shadow: { color: 'blue', offsetX: 4 } };
  const cases = [
    ['plain keys replace', { fill: 'red', fontSize: 10 }, { fontSize: 20, fontWeight: 'bold' }, { fill: 'red', fontSize: 20, fontWeight: 'bold' }],
    ['no shadow key keeps the base shadow', shadowed, { fill: 'green' }, { fill: 'green', shadow: { color: 'blue', offsetX: 4 } }],
    ['an undefined shadow keeps the base shadow', shadowed, { shadow: undefined }, shadowed],
    ['null switches it off', shadowed, { shadow: null }, { fill: 'red', shadow: null }],
    ['false switches it off', shadowed, { shadow: false }, { fill: 'red', shadow: null }],
    ['an object overlays the base fields', shadowed, { shadow: { offsetX: 1, blur: 3 } }, { fill: 'red', shadow: { color: 'blue', offsetX: 1, blur: 3 } }],
    ['an object over no base shadow', { fill: 'red', shadow: null }, { shadow: { blur: 3 } }, { fill: 'red', shadow: { blur: 3 } }],
    ['anything else replaces', shadowed, { shadow: 'soft' }, { fill: 'red', shadow: 'soft' }],
    ['no override', shadowed, undefined, shadowed],
  ];
  for (const [name, base, override, expected] of cases) assert.deepEqual(mergeTextStyle(base, override), expected, name);
  assert.deepEqual(shadowed, { fill: 'red', shadow: { color: 'blue', offsetX: 4 } }, 'the base is not changed');
});

test('pixel line height and fixed wrap width', () => {
  assert.equal(pixelStyle({ ...TEXT_DEFAULTS, fontSize: 20, lineHeight: 1.5 }).lineHeight, 30);
  assert.equal(pixelStyle({ ...TEXT_DEFAULTS, fontSize: 15 }).lineHeight, 18);
  const fixed = pixelStyle({ ...TEXT_DEFAULTS }, 300);
  assert.deepEqual([fixed.wordWrap, fixed.wordWrapWidth, fixed.lineHeight], [true, 300, 19]);
  assert.equal(pixelStyle({ ...TEXT_DEFAULTS }).wordWrap, false);
});

test('mapping onto the display library: one stroke, drop shadow by angle and distance, padding', () => {
  const style = { ...TEXT_DEFAULTS, strokeColor: 'white', strokeWidth: 2, shadow: { offsetX: 3, offsetY: 4, blur: 2 } };
  const options = pixiTextStyleOptions(style);
  assert.deepEqual(options.stroke, { color: 'white', width: 2 });
  assert.deepEqual(options.dropShadow, { alpha: 1, angle: Math.atan2(4, 3), blur: 2, color: 'black', distance: 5 });
  assert.equal(options.padding, 7);
  assert.ok(!('strokeColor' in options) && !('shadow' in options));
  const cases = [
    ['stroke fields from a stroke object', { stroke: { color: 'red', width: 5, join: 'round' } }, { stroke: { color: 'red', width: 5, join: 'round' } }],
    ['strokeColor and strokeWidth win over the object', { stroke: { color: 'red', width: 5 }, strokeColor: 'blue', strokeWidth: 1 }, { stroke: { color: 'blue', width: 1 } }],
    ['nothing: transparent and 0', {}, { stroke: { color: 'transparent', width: 0 } }],
    ['no shadow key: no drop-shadow setting', { padding: 3 }, { stroke: { color: 'transparent', width: 0 }, padding: 3 }],
    ['shadow null: none, padding kept', { shadow: null, padding: 3 }, { stroke: { color: 'transparent', width: 0 }, dropShadow: null, padding: 3 }],
    ['zero offsets: angle 0, padding from the blur', { shadow: { offsetX: 0, offsetY: 0, blur: 2.5 } }, { stroke: { color: 'transparent', width: 0 }, dropShadow: { alpha: 1, angle: 0, blur: 2.5, color: 'black', distance: 0 }, padding: 3 }],
    ['a larger padding stays', { shadow: {}, padding: 10 }, { stroke: { color: 'transparent', width: 0 }, dropShadow: { alpha: 1, angle: Math.PI / 4, blur: 0, color: 'black', distance: Math.SQRT2 * 2 }, padding: 10 }],
  ];
  for (const [name, input, expected] of cases) assert.deepEqual(pixiTextStyleOptions(input), expected, name);
  const measured = pixiTextStyleOptions(style, { shadow: false });
  assert.ok(!('dropShadow' in measured) && !('padding' in measured), 'measurement leaves the shadow out');
});
