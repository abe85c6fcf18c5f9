import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseRect, parseSprite, parseVideo, spriteLook } from './leafParsers.js';

const base = { id: 'e', width: 100, height: 40, x: 10, y: 20 };
const common = { id: 'e', width: 100, height: 40, x: 10, y: 20, originX: 0, originY: 0, alpha: 1 };

test('rect, sprite and video parse to their own attributes with defaults', () => {
  const drag = { start: { payload: {} } };
  assert.deepEqual(parseRect({ state: { ...base, type: 'rect', fill: 'red', border: { width: 2.6 }, scaleX: 2, drag, extra: 1 } }), {
    ...common, type: 'rect', width: 200, fill: 'red', border: { width: 2.6, color: 'black', alpha: 1 }, scaleX: 2, rotation: 0, drag,
  });
  assert.equal(Object.hasOwn(parseRect({ state: { ...base, type: 'rect', border: { width: 0, color: 'red' } } }), 'border'), false);
  assert.equal(Object.hasOwn(parseRect({ state: { ...base, type: 'rect', border: { width: '3' } } }), 'border'), false);
  assert.deepEqual(parseSprite({ state: { ...base, type: 'sprite', rotation: 45, blur: { x: 4, y: 0 }, scrollUp: { payload: {} } } }), {
    ...common, type: 'sprite', src: '', rotation: 45, blur: { x: 4, y: 0, quality: 4, kernelSize: 5, repeatEdgePixels: false }, scrollUp: { payload: {} },
  });
  assert.deepEqual(parseVideo({ state: { ...base, type: 'video', src: 'v.mp4', volume: 150 } }), {
    ...common, type: 'video', src: 'v.mp4', volume: 150, loop: false,
  });
  assert.throws(() => parseVideo({ state: { ...base, type: 'video', blur: { x: 1, y: 1, kernelSize: 6 } } }), { message: 'Input Error: blur.kernelSize must be one of 5, 7, 9, 11, 13, 15' });
  assert.throws(() => parseSprite({ state: { ...base, type: 'sprite', id: '' } }), { message: 'Input Error: Id is missing' });
});

test('sprite looks: right press, then press, then hover, each only with a src', () => {
  const sprite = { src: 'base', hover: { src: 'hover' }, click: { src: 'down' }, rightClick: { payload: {} } };
  const cases = [
    [{}, 'base'],
    [{ hovered: true }, 'hover'],
    [{ hovered: true, pressed: true }, 'down'],
    [{ hovered: true, rightPressed: true }, 'hover'],
    [{ pressed: true, rightPressed: true }, 'down'],
  ];
  for (const [state, expected] of cases) {
    assert.equal(spriteLook(sprite, { hovered: false, pressed: false, rightPressed: false, ...state }), expected, JSON.stringify(state));
  }
  assert.equal(spriteLook({ ...sprite, rightClick: { src: 'menu' } }, { hovered: true, pressed: true, rightPressed: true }), 'menu');
});

test('a rect or sprite told that only x or y changed parses as it would in full (property)', async () => {
  const { default: fc } = await import('fast-check');
  const maybe = (arb) => fc.option(arb, { nil: undefined });
  const input = fc.record({
    type: fc.constantFrom('rect', 'sprite'),
    id: fc.constant('e'),
    width: fc.integer({ min: 0, max: 50 }),
    height: fc.integer({ min: 0, max: 50 }),
    x: maybe(fc.double({ min: -100, max: 100, noNaN: true })),
    y: maybe(fc.double({ min: -100, max: 100, noNaN: true })),
    anchorX: maybe(fc.constantFrom(0, 0.5, 1)),
    anchorY: maybe(fc.constantFrom(0, 0.5, 1)),
    scaleX: maybe(fc.constantFrom(0, 0.5, 2)),
    scaleY: maybe(fc.constantFrom(0, 0.5, 2)),
    originX: maybe(fc.integer({ min: 0, max: 9 })),
  }, { requiredKeys: ['type', 'id', 'width', 'height'] });
  const coordinate = fc.oneof(fc.double({ min: -100, max: 100, noNaN: true }), fc.constant(undefined), fc.constant('3'));
  fc.assert(fc.property(input, coordinate, coordinate, (before, x, y) => {
    const parse = before.type === 'rect' ? parseRect : parseSprite;
    const after = { ...before, x, y };
    const parsed = parse({ state: before });
    const moved = parse({ state: after, previous: { input: before, parsed, changed: ['x', 'y'] } });
    assert.deepEqual(moved, parse({ state: after }));
    if (moved.x === parsed.x && moved.y === parsed.y) assert.equal(moved, parsed);
    // any other key changed: parsed in full
    const sized = { ...after, width: before.width + 1 };
    assert.deepEqual(parse({ state: sized, previous: { input: before, parsed, changed: ['x', 'width'] } }), parse({ state: sized }));
  }));
});
