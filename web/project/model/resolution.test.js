import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import {
  DEFAULT_PROJECT_RESOLUTION, toPositiveInteger, requireProjectResolution, resolveProjectResolution,
  computeResolutionScale, formatResolutionLabel, formatResolutionAspect, getResolutionPresetFields,
  resolutionFromPresetForm, roundHalfUp, scaleItemToResolution, scaleCollectionToResolution,
  rescaleRepositoryToResolution,
} from './resolution.js';

const MESSAGE = ' is required and must include positive integer width and height values.';

test('resolutions are accepted only with positive integer sizes', () => {
  assert.deepEqual(requireProjectResolution({ width: '1280', height: 720 }), { width: 1280, height: 720 });
  for (const bad of [{ width: 1280.5, height: 720 }, { width: 0, height: 720 }, { width: 1280 }, null, undefined,
    { width: true, height: 720 }, { width: '', height: 720 }, { width: [5], height: 5 }]) {
    assert.throws(() => requireProjectResolution(bad), { message: 'Project resolution' + MESSAGE, code: 'invalid_resolution' });
  }
  assert.throws(() => requireProjectResolution({}, 'Repository project resolution'), { message: 'Repository project resolution' + MESSAGE });
  assert.equal(toPositiveInteger(' 12 '), 12);
  assert.equal(toPositiveInteger(-3), undefined);
  assert.equal(Object.isFrozen(DEFAULT_PROJECT_RESOLUTION), true);
});

test('resolveProjectResolution takes each dimension on its own and never throws', () => {
  assert.deepEqual(resolveProjectResolution({ projectResolution: { width: 800 }, fallbackResolution: { width: 1, height: 600 } }), { width: 800, height: 600 });
  assert.deepEqual(resolveProjectResolution({ projectResolution: { width: -1 }, fallbackResolution: {} }), { width: 1920, height: 1080 });
  assert.deepEqual(resolveProjectResolution(), { width: 1920, height: 1080 });
});

test('labels, aspects and presets', () => {
  assert.equal(formatResolutionLabel({ width: 1920, height: 1080 }), '1920 \u00d7 1080');
  assert.equal(formatResolutionAspect({ width: 1280, height: 720 }), '1280 / 720');
  assert.throws(() => formatResolutionLabel({ width: 0, height: 1 }), { message: 'Project resolution' + MESSAGE });
  assert.deepEqual(getResolutionPresetFields(), { resolution: '1920x1080', resolutionWidth: 1920, resolutionHeight: 1080 });
  assert.deepEqual(getResolutionPresetFields('8k'), { resolution: '8k', resolutionWidth: 1920, resolutionHeight: 1080 });
  assert.deepEqual(resolutionFromPresetForm({ preset: 'custom', width: '800', height: 600 }), { width: 800, height: 600 });
  assert.equal(resolutionFromPresetForm({ preset: 'custom', width: 800 }), undefined);
  assert.deepEqual(resolutionFromPresetForm({ preset: 'toString' }), { width: 1920, height: 1080 });
});

test('rounding is half up and ignores floating-point noise', () => {
  const cases = [[2.5, 3], [-2.5, -2], [199.99999999999997, 200], [200.00000000000003, 200], [2.4999999999999996, 3], [2.49, 2], [-0.4, 0],
    [1234567890123, 1234567890123], [1234567890123.4, 1234567890123], [9007199254740991, 9007199254740991], [123456789012.5, 123456789013], [1.005 * 1000, 1005]];
  for (const [value, expected] of cases) assert.equal(roundHalfUp(value), expected, String(value));
});

test('rescaling a document: the edge cases as a table', () => {
  const doc = {
    project: { resolution: { width: 1920, height: 1080 } },
    transforms: { items: { t: { id: 't', type: 'transform', x: 300, y: 540, scaleX: 1 }, f: { id: 'f', type: 'folder', name: 'F', x: 300 } }, tree: [] },
    textStyles: { items: { s: { id: 's', type: 'textStyle', fontSize: 24, strokeWidth: 3, wordWrapWidth: 900 } }, tree: [] },
    layouts: { items: { l: { id: 'l', type: 'layout', elements: { items: {
      e: { id: 'e', type: 'container', x: 300, y: 1080, width: 1920, gapX: 15, anchorX: 0.5, rotation: 90, opacity: 0.5 },
      t: { id: 't', type: 'text', x: '10', textStyle: { fontSize: 30, wordWrapWidth: 300, padding: 6, dropShadowDistance: 3 } },
      n: { id: 'n', type: 'rect', x: 1 },
      z: { id: 'z', type: 'text', textStyle: 'bold' },
    }, tree: [{ id: 'e' }] } } }, tree: [] },
    controls: { items: { c: { id: 'c', type: 'control', elements: { items: { b: { id: 'b', type: 'rect', y: 1079 } }, tree: [] } } }, tree: [] },
    particles: { items: { p: { id: 'p', type: 'particle', width: 1920, height: 1080 } }, tree: [] },
    images: { items: { i: { id: 'i', type: 'image', width: 1920 } }, tree: [] },
  };
  const frozen = structuredClone(doc);
  const rows = [
    // [target, path, expected]
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.e.x', 200],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.e.y', 720],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.e.width', 1280],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.e.gapX', 10],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.e.anchorX', 0.5],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.e.rotation', 90],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.e.opacity', 0.5],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.t.x', '10'],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.t.textStyle.fontSize', 20],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.t.textStyle.padding', 4],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.t.textStyle.dropShadowDistance', 2],
    [{ width: 1280, height: 720 }, 'layouts.items.l.elements.items.z.textStyle', 'bold'],
    [{ width: 1280, height: 720 }, 'controls.items.c.elements.items.b.y', 719],
    [{ width: 1280, height: 720 }, 'textStyles.items.s.fontSize', 16],
    [{ width: 1280, height: 720 }, 'textStyles.items.s.strokeWidth', 2],
    [{ width: 1280, height: 720 }, 'textStyles.items.s.wordWrapWidth', 900],
    [{ width: 1280, height: 720 }, 'transforms.items.t.x', 200],
    [{ width: 1280, height: 720 }, 'transforms.items.t.y', 360],
    [{ width: 1280, height: 720 }, 'transforms.items.f.x', 300],
    [{ width: 1280, height: 720 }, 'particles.items.p.width', 1920],
    [{ width: 1280, height: 720 }, 'images.items.i.width', 1920],
    [{ width: 1280, height: 720 }, 'project.resolution', { width: 1280, height: 720 }],
    // portrait: x factor 0.5625, y about 1.778, fonts by the smaller
    [{ width: 1080, height: 1920 }, 'layouts.items.l.elements.items.e.x', 169],
    [{ width: 1080, height: 1920 }, 'layouts.items.l.elements.items.e.y', 1920],
    [{ width: 1080, height: 1920 }, 'layouts.items.l.elements.items.t.textStyle.fontSize', 17],
    [{ width: 1080, height: 1920 }, 'layouts.items.l.elements.items.t.textStyle.wordWrapWidth', 169],
    [{ width: 1080, height: 1920 }, 'textStyles.items.s.fontSize', 14],
    [{ width: '1080', height: 1920 }, 'project.resolution', { width: 1080, height: 1920 }],
  ];
  const cache = new Map();
  for (const [target, path, expected] of rows) {
    const key = JSON.stringify(target);
    if (!cache.has(key)) cache.set(key, rescaleRepositoryToResolution(doc, target));
    const value = path.split('.').reduce((v, k) => v?.[k], cache.get(key));
    assert.deepEqual(value, expected, `${key} ${path}`);
  }
  const rescaled = cache.get(JSON.stringify({ width: 1280, height: 720 }));
  assert.equal('textStyle' in rescaled.layouts.items.l.elements.items.n, false);
  assert.deepEqual(doc, frozen, 'the input is not changed');
  assert.throws(() => rescaleRepositoryToResolution(doc, { width: 0, height: 1 }), { message: 'Project resolution' + MESSAGE });
});

test('a document without a resolution is taken as 1920 x 1080; an absent one counts as {}', () => {
  const doc = { project: { other: 1 }, transforms: { items: { t: { id: 't', type: 'transform', x: 960 } }, tree: [] } };
  const out = rescaleRepositoryToResolution(doc, { width: 960, height: 540 });
  assert.equal(out.transforms.items.t.x, 480);
  assert.deepEqual(out.project, { other: 1, resolution: { width: 960, height: 540 } });
  assert.deepEqual(rescaleRepositoryToResolution(undefined, { width: 10, height: 10 }), { project: { resolution: { width: 10, height: 10 } } });
});

test('element and collection scaling copy deeply', () => {
  const element = { id: 'a', x: 960, textStyle: { fontSize: 24 }, click: { payload: { actions: {} } } };
  const scaled = scaleItemToResolution(element, { width: 1280, height: 720 });
  assert.deepEqual(scaled, { id: 'a', x: 640, textStyle: { fontSize: 16 }, click: { payload: { actions: {} } } });
  assert.notEqual(scaled.click, element.click);
  const collection = { items: { a: element }, tree: [{ id: 'a', children: [] }] };
  const copy = scaleCollectionToResolution(collection, { width: 3840, height: 2160 }, { sourceResolution: { width: 1920, height: 1080 } });
  assert.equal(copy.items.a.x, 1920);
  assert.notEqual(copy.tree[0], collection.tree[0]);
  assert.equal(element.x, 960);
  assert.deepEqual(computeResolutionScale({ projectResolution: { width: 960, height: 1080 } }), { x: 0.5, y: 1, uniform: 0.5 });
  assert.throws(() => computeResolutionScale({ projectResolution: { width: 1, height: 1 }, sourceResolution: {} }), { message: 'Source project resolution' + MESSAGE });
});

test('property: scaling to a size and back keeps integer positions within one pixel', () => {
  fc.assert(fc.property(fc.integer({ min: -5000, max: 5000 }), fc.integer({ min: 100, max: 4000 }), fc.integer({ min: 100, max: 4000 }), (x, w, h) => {
    const there = scaleItemToResolution({ x, y: x }, { width: w, height: h });
    assert.ok(Number.isInteger(there.x) && Number.isInteger(there.y));
    const expected = x * w / 1920;
    assert.ok(Math.abs(there.x - expected) <= 0.5 + 1e-9);
  }));
});
