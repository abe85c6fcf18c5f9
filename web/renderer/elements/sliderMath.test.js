import { test } from 'node:test';
import assert from 'node:assert/strict';
import { barMaskRect, parseSlider, sliderPictures, sliderRatio, snapValue, thumbPosition, thumbScale, valueAt } from './sliderMath.js';

const slider = (over = {}) => ({ id: 's', type: 'slider', x: 0, y: 0, width: 200, height: 20, initialValue: 0, ...over });
const parse = (over) => parseSlider({ state: slider(over) });
const message = (over) => { try { parse(over); return null; } catch (e) { return e.message; } };

test('slider checks come after the common ones, in order', () => {
  const cases = [
    [{ width: undefined, max: 0 }, 'Input Error: Width or height is missing'],
    [{ max: 0, initialValue: undefined }, 'Input error: the max value of a slider must be larger than the min value'],
    [{ min: 5, max: 5 }, 'Input error: the max value of a slider must be larger than the min value'],
    [{ min: 0, max: 'x' }, 'Input error: the max value of a slider must be larger than the min value'],
    [{ initialValue: undefined }, 'Input error: slider initialValue is required'],
    [{ initialValue: '5' }, 'Input error: slider initialValue must be a valid number'],
    [{ initialValue: NaN }, 'Input error: slider initialValue must be a valid number'],
    [{ initialValue: Infinity }, 'Input error: slider initialValue must be a valid number'],
    [{ initialValue: 150 }, null],
  ];
  for (const [over, expected] of cases) assert.equal(message(over), expected, JSON.stringify(over));
  const parsed = parse({ initialValue: 150, direction: 'up', inactiveBarSrc: '', hover: { thumbSrc: '' } });
  assert.deepEqual([parsed.initialValue, parsed.direction, parsed.step, parsed.thumbSrc, parsed.inactiveBarSrc], [100, 'vertical', 1, '', '']);
  assert.equal(parse({ initialValue: -3 }).initialValue, 0);
  assert.equal('inactiveBarSrc' in parse({}), false);
});

test('value under the pointer, snapped, and the ratio of a value', () => {
  const horizontal = parse({ step: 10 });
  const thumb = { width: 20, height: 20 };
  // free track 180 pixels starting half a thumb in
  const cases = [
    [horizontal, { x: 10 + 0.47 * 180, y: 0 }, 50],
    [horizontal, { x: 10 + 0.44 * 180, y: 0 }, 40],
    [horizontal, { x: -50, y: 0 }, 0],
    [horizontal, { x: 999, y: 0 }, 100],
    [parse({ step: 0 }), { x: 10 + 0.333 * 180, y: 0 }, 33.3],
    [parse({ min: -1, max: 1, step: 0.5 }), { x: 10 + 0.7 * 180, y: 0 }, 0.5],
    [parse({ min: 0, max: 10, step: 3 }), { x: 999, y: 0 }, 9],
    [parse({ direction: 'vertical', width: 20, height: 200 }), { x: 0, y: 10 + 0.25 * 180 }, 25],
    [parse({ width: 20 }), { x: 15, y: 0 }, 100],
  ];
  for (const [element, point, expected] of cases) assert.ok(Math.abs(valueAt(point, element, thumb) - expected) < 1e-9, `${JSON.stringify(point)} → ${valueAt(point, element, thumb)}`);
  assert.deepEqual([sliderRatio(25, { min: 0, max: 50 }), sliderRatio(-5, { min: 0, max: 50 }), sliderRatio(3, { min: 1, max: 1 })], [0.5, 0, 0]);
  assert.equal(snapValue(99, { min: 0, max: 100, step: 30 }), 90);
});

test('thumb fit, thumb position and the filled bar', () => {
  const h = parse({});
  const v = parse({ direction: 'vertical', width: 30, height: 200 });
  assert.deepEqual([thumbScale({ width: 8, height: 4 }, h), thumbScale({ width: 0, height: 0 }, h), thumbScale({ width: 60, height: 10 }, v)], [2.5, 1.25, 0.5]);
  assert.deepEqual(thumbPosition(0.5, h, { width: 20, height: 10 }), { x: 90, y: 5 });
  assert.deepEqual(thumbPosition(0, v, { width: 10, height: 10 }), { x: 10, y: 0 }, 'vertical minimum at the top');
  assert.deepEqual(barMaskRect(0.333, h), { x: 0, y: 0, width: 67, height: 20 });
  assert.deepEqual(barMaskRect(0.5, v), { x: 0, y: 0, width: 30, height: 100 });
  assert.equal(barMaskRect(0, v), null);
  assert.equal(barMaskRect(0.001, h), null, 'less than half a pixel shows nothing');
  const pictures = { thumbSrc: 't', barSrc: 'b', inactiveBarSrc: 'i', hover: { thumbSrc: '', barSrc: 'hb' } };
  assert.deepEqual(sliderPictures(pictures, true), { thumbSrc: '', barSrc: 'hb', inactiveBarSrc: 'i' });
  assert.deepEqual(sliderPictures(pictures, false), { thumbSrc: 't', barSrc: 'b', inactiveBarSrc: 'i' });
});
