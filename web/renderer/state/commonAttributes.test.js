import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseCommonAttributes } from './commonAttributes.js';

const shader = (id) => ({
  type: 'shader', id,
  source: { webgl: { fragment: 'void main(){}' }, webgpu: { source: 'fn mainVertex() {} fn mainFragment() {}' } },
});

test('geometry: scale, anchor, origin and rounding', () => {
  const geometry = (p) => ({ width: p.width, height: p.height, x: p.x, y: p.y, originX: p.originX, originY: p.originY });
  const cases = [
    // [input, expected {width, height, x, y, originX, originY}]
    [{ type: 'sprite', width: 100, height: 50 }, { width: 100, height: 50, x: 0, y: 0, originX: 0, originY: 0 }],
    [{ type: 'sprite', width: 100, height: 50, x: 300, scaleX: 2, anchorX: 0.5 }, { width: 200, height: 50, x: 200, y: 0, originX: 100, originY: 0 }],
    [{ type: 'sprite', width: 100, height: 50, scaleX: 0, scaleY: 'big' }, { width: 100, height: 50, x: 0, y: 0, originX: 0, originY: 0 }],
    [{ type: 'rect', width: 10, height: 10, x: 20, y: 20, anchorX: 1, anchorY: 1, scaleY: -1 }, { width: 10, height: -10, x: 10, y: 30, originX: 10, originY: -10 }],
    // halves go up, also for negatives; the anchor offset uses the unrounded scaled size
    [{ type: 'rect', width: 5, height: 3, x: 0, y: 0, anchorX: 0.5, anchorY: 0.5 }, { width: 5, height: 3, x: -2, y: -1, originX: 3, originY: 2 }],
    [{ type: 'rect', width: 2.5, height: 1.5, scaleX: 1.5, anchorX: 1 }, { width: 4, height: 2, x: -4, y: 0, originX: 4, originY: 0 }],
    [{ type: 'rect', width: 10, height: 10, anchorX: 0.5, originX: 2.5, originY: -0.5 }, { width: 10, height: 10, x: -5, y: 0, originX: 3, originY: 0 }],
    // a container keeps its own size whatever its scale
    [{ type: 'container', width: 300, height: 100, scaleX: 2, scaleY: 3, anchorX: 0.5 }, { width: 300, height: 100, x: -150, y: 0, originX: 150, originY: 0 }],
  ];
  for (const [input, expected] of cases) {
    assert.deepEqual(geometry(parseCommonAttributes({ id: 'e', ...input })), expected, JSON.stringify(input));
  }
});

test('parsed form: alpha default, events only when present, validated filters', () => {
  const hover = { payload: { a: 1 }, cursor: 'pointer' };
  const parsed = parseCommonAttributes({ id: 'b', type: 'rect', width: 1, height: 1, alpha: 0.25, hover, fill: 'red', filters: [shader('glow')] });
  assert.equal(parsed.alpha, 0.25);
  assert.equal(parsed.hover, hover);
  assert.equal(Object.hasOwn(parsed, 'click'), false);
  assert.equal(Object.hasOwn(parsed, 'fill'), false);
  assert.equal(parsed.filters[0].id, 'glow');
  assert.deepEqual(parsed.filters[0].pipeline, { blend: 'normal', textureWrap: 'clamp', mipmap: false });
  assert.equal(parseCommonAttributes({ id: 'b', type: 'rect', width: 1, height: 1 }).alpha, 1);
});

test('self-measuring types may leave their size out; the measured size is used', () => {
  for (const type of ['container', 'text', 'text-revealing']) {
    const p = parseCommonAttributes({ id: 't', type, anchorX: 0.5 }, { width: 40, height: 20 });
    assert.deepEqual([p.width, p.height, p.x, p.originX], [40, 20, -20, 20], type);
    assert.deepEqual([parseCommonAttributes({ id: 't', type, width: 30 }).width, parseCommonAttributes({ id: 't', type }).height], [30, 0]);
  }
});

test('invalid elements: size, then type, then id, then filters', () => {
  const size = 'Input Error: Width or height is missing';
  const type = 'Input Error: Type must be one of rect, text, input, container, sprite, text-revealing, slider, particles, spritesheet-animation, video';
  const id = 'Input Error: Id is missing';
  const cases = [
    [{ type: 'rect', width: '10', height: 10 }, size],
    [{ type: 'sprite', width: 10 }, size],
    [{ type: 'rect', width: NaN, height: 1, id: 'r' }, size],
    [{ type: 'nope', height: 1 }, size],
    // computed sizes: absent passes, present non-numbers still fail before type and id
    [{ type: 'container', width: 'auto' }, size],
    [{ type: 'text', height: null }, size],
    [{ type: 'text-revealing', width: {} }, size],
    [{ type: 'container' }, id],
    [{ type: 'nope', width: 1, height: 1 }, type],
    [{ type: 'nope', width: 1, height: 1, id: '' }, type],
    [{ width: 1, height: 1, id: 'x' }, type],
    [{ type: 'rect', width: 1, height: 1, id: '' }, id],
    [{ type: 'rect', width: 1, height: 1, id: 3 }, id],
    [{ type: 'slider', width: 1, height: 1, id: 's', filters: [] }, 'Input Error: filters are not supported on slider elements'],
    [{ type: 'text-revealing', id: 't', filters: [] }, 'Input Error: filters are not supported on text-revealing elements'],
    [{ type: 'input', width: 1, height: 1, filters: 'x' }, id],
    [{ type: 'sprite', width: 1, height: 1, id: 's', filters: {} }, 'Input Error: filters must be an array'],
    [{ type: 'video', width: 1, height: 1, id: 'v', filters: [shader('a'), shader('a')] }, 'Input Error: filters[1].id must be unique within filters'],
  ];
  for (const [element, message] of cases) {
    assert.throws(() => parseCommonAttributes(element), { message }, JSON.stringify(element));
  }
});
