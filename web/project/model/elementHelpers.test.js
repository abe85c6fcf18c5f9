import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  BUILT_IN_PARTICLE_TEXTURES, isBuiltInParticleTexture, resolveParticleTextures, collectParticleTextureImageIds,
  getParticleOptions, getFirstParticleId, getImageOptions, getParticleSize,
} from './particleTextures.js';
import {
  DEFAULT_SPRITESHEET_FPS, toPositiveNumber, formatFps, getClipFps, normalizeClipFps, makeSpritesheetAnimationKey,
  parseSpritesheetAnimationKey, getSpritesheetAnimationOptions, getFirstSpritesheetAnimationKey,
  getSpritesheetAnimationPreview, getSpritesheetSize, getSpritesheetAnimationNames,
} from './spritesheetClips.js';
import { findFirstTextStyleId, countTextStyles, countTextStylesUnder } from './textStyleLookup.js';
import { normalizeSliderDirection, sanitizeSliderVariableId, switchSliderDirection } from './sliderDirection.js';
import { getElementTypeDefinition } from './elementCatalogue.js';

const images = {
  i1: { id: 'i1', type: 'image', name: 'One', fileId: 'f1' },
  i2: { id: 'i2', type: 'image', name: 'Two' },
};

test('particle textures resolve to files, built-ins stay, the rest goes', () => {
  assert.deepEqual(BUILT_IN_PARTICLE_TEXTURES, ['circle', 'snowflake', 'raindrop']);
  assert.equal(isBuiltInParticleTexture('raindrop'), true);
  assert.equal(isBuiltInParticleTexture('square'), false);
  const withTexture = (texture) => ({ type: 'particle', modules: { emission: {}, appearance: { texture, size: 2 } } });
  const table = [
    ['snowflake', 'snowflake'], ['i1', 'f1'], ['i2', undefined], ['missing', undefined],
    [{ items: [{ src: 'i1', weight: 2 }, { src: 'circle' }, { src: 'i2' }, { weight: 1 }] }, { items: [{ src: 'f1', weight: 2 }, { src: 'circle' }, { weight: 1 }] }],
    [{ items: [{ src: 'nope' }] }, undefined],
    [{ other: true }, { other: true }],
  ];
  for (const [texture, expected] of table) {
    const input = withTexture(texture);
    const before = structuredClone(input);
    const out = resolveParticleTextures(input, images);
    assert.deepEqual(out.modules.appearance.texture, expected, JSON.stringify(texture));
    assert.equal('texture' in out.modules.appearance, expected !== undefined);
    assert.deepEqual(input, before);
  }
  assert.deepEqual(collectParticleTextureImageIds(withTexture({ items: [{ src: 'i1' }, { src: 'circle' }, { src: 'i2' }, { src: 'zz' }, { src: 'i1' }] }), { items: images }), ['i1', 'i2']);
  assert.deepEqual(collectParticleTextureImageIds({}, images), []);
});

test('particle and image options follow the tree', () => {
  const particles = { items: { a: { id: 'a', type: 'particle', name: 'A', width: 5, height: 6 }, f: { id: 'f', type: 'folder', name: 'F' }, b: { id: 'b', type: 'particle', name: 'B' } }, tree: [{ id: 'f', children: [{ id: 'b' }] }, { id: 'a' }] };
  assert.deepEqual(getParticleOptions(particles), [{ label: 'B', value: 'b' }, { label: 'A', value: 'a' }]);
  assert.equal(getFirstParticleId(particles), 'b');
  assert.equal(getFirstParticleId({ items: {}, tree: [] }), '');
  assert.deepEqual(getParticleSize(particles, 'a'), { width: 5, height: 6 });
  assert.deepEqual(getParticleSize(particles, 'f'), { width: undefined, height: undefined });
  assert.deepEqual(getImageOptions({ items: images, tree: [{ id: 'i2' }] }), [{ label: 'Two', value: 'i2' }, { label: 'One', value: 'i1' }]);
});

test('clip frame rates and keys', () => {
  assert.equal(DEFAULT_SPRITESHEET_FPS, 24);
  const fps = [[{ fps: 12 }, 12], [{ animationSpeed: 0.5 }, 30], [{ fps: 0, animationSpeed: 0.25 }, 15], [{}, 24], [null, 24], [{ fps: -1 }, 24]];
  for (const [clip, expected] of fps) assert.equal(getClipFps(clip), expected);
  assert.equal(getClipFps({}, 10), 10);
  assert.equal(getClipFps({}, -3), 24);
  for (const [value, text] of [[12.5, '12.5'], [24, '24'], [0, ''], [12.345, '12.35'], [12.1, '12.1'], ['8', '8'], [null, ''], ['', '']]) assert.equal(formatFps(value), text, String(value));
  assert.equal(toPositiveNumber(null), undefined);
  assert.deepEqual(normalizeClipFps({ walk: { frames: [0], animationSpeed: 0.2, loop: false }, run: { frames: [1], fps: 8 } }),
    { walk: { frames: [0], loop: false, fps: 12 }, run: { frames: [1], fps: 8 } });
  assert.equal(makeSpritesheetAnimationKey('sheet', 'walk'), 'sheet::walk');
  assert.equal(makeSpritesheetAnimationKey('', 'walk'), '');
  assert.deepEqual(parseSpritesheetAnimationKey('sheet::walk::fast'), { resourceId: 'sheet', animationName: 'walk::fast' });
  assert.deepEqual(parseSpritesheetAnimationKey('::walk'), {});
  assert.deepEqual(parseSpritesheetAnimationKey('sheet::'), {});
  assert.deepEqual(parseSpritesheetAnimationKey('plain'), {});
});

test('spritesheet options, previews and sizes', () => {
  const sheets = { items: {
    s: { id: 's', type: 'spritesheet', name: 'Hero', fileId: 'fs', jsonData: { frames: {} }, animations: { walk: { frames: [0] }, run: { frames: [1] } }, width: 32, height: 48 },
    t: { id: 't', type: 'spritesheet', name: 'Bare', animations: { idle: { frames: [] } } },
  }, tree: [{ id: 't' }, { id: 's' }] };
  assert.deepEqual(getSpritesheetAnimationOptions(sheets).map((o) => o.value), ['t::idle', 's::walk', 's::run']);
  assert.deepEqual(getSpritesheetAnimationOptions(sheets)[1], { label: 'Hero / walk', value: 's::walk', resourceId: 's', animationName: 'walk' });
  assert.equal(getFirstSpritesheetAnimationKey(sheets), 't::idle');
  assert.deepEqual(getSpritesheetAnimationPreview(sheets, 's', 'run'), { fileId: 'fs', atlas: { frames: {} }, animation: { frames: [1] } });
  assert.deepEqual(getSpritesheetAnimationPreview(sheets, 't', 'idle'), {});
  assert.deepEqual(getSpritesheetSize(sheets, 's'), { width: 32, height: 48 });
  assert.deepEqual(getSpritesheetSize(sheets, 'zz'), {});
  assert.deepEqual(getSpritesheetAnimationNames(sheets.items.s), ['walk', 'run']);
});

test('text style lookups', () => {
  const styles = { items: {
    f: { id: 'f', type: 'folder', name: 'F' }, g: { id: 'g', type: 'folder', name: 'G' },
    a: { id: 'a', type: 'textStyle' }, b: { id: 'b', type: 'textStyle' }, c: { id: 'c', type: 'textStyle' },
  }, tree: [{ id: 'f', children: [{ id: 'g', children: [{ id: 'b' }] }, { id: 'c' }] }] };
  assert.equal(findFirstTextStyleId(styles), 'b');
  assert.equal(findFirstTextStyleId({ items: { x: { type: 'folder' }, y: { type: 'textStyle' } }, tree: [] }), 'y');
  assert.equal(findFirstTextStyleId({ items: {}, tree: [] }), undefined);
  assert.equal(countTextStyles(styles), 3);
  assert.deepEqual(['f', 'g', 'a', 'zz'].map((id) => countTextStylesUnder(styles, id)), [2, 1, 1, 0]);
});

test('slider variable ids and the direction switch', () => {
  assert.equal(sanitizeSliderVariableId('vol-ume_1'), 'volume1');
  assert.equal(sanitizeSliderVariableId('---'), 'sliderUpdate');
  assert.equal(sanitizeSliderVariableId('---', 'sliderab1update'), 'sliderab1update');
  assert.equal(sanitizeSliderVariableId(undefined), 'sliderUpdate');
  assert.equal(normalizeSliderDirection('sideways'), 'horizontal');

  const library = { items: {
    h: { id: 'h', type: 'image', name: 'slider_bar' }, v: { id: 'v', type: 'image', name: 'slider_bar_vertical' },
    vh: { id: 'vh', type: 'image', name: 'slider_bar_vertical_hover' }, t: { id: 't', type: 'image', name: 'slider_thumb' },
  }, tree: [] };
  const horizontal = { id: 's', type: 'slider', direction: 'horizontal', width: 400, height: 20, barImageId: 'h', thumbImageId: 'custom', hoverBarImageId: 'hh' };
  const apply = getElementTypeDefinition('slider').typeRules.applyFieldChange;
  const first = apply({ field: 'direction', current: horizontal, next: { ...horizontal }, value: 'vertical', images: library });
  assert.deepEqual(first.element, { id: 's', type: 'slider', direction: 'vertical', width: 20, height: 400, barImageId: 'v', hoverBarImageId: 'vh', thumbImageId: 't' });
  assert.deepEqual(first.stash._savedHorizontal, { barImageId: 'h', hoverBarImageId: 'hh', thumbImageId: 'custom', hoverThumbImageId: undefined, width: 400, height: 20 });
  const back = switchSliderDirection({ current: first.element, next: { ...first.element }, value: 'horizontal', images: library, stash: first.stash });
  assert.deepEqual(back.element, horizontal);
  assert.ok(!('_savedHorizontal' in back.element) && !('_savedVertical' in back.element), 'the stash never lands on the element');
  assert.equal(back.stash._savedVertical.barImageId, 'v');
  const same = switchSliderDirection({ current: horizontal, next: { ...horizontal }, value: 'horizontal', images: library });
  assert.equal(same.element.width, 400, 'no swap when the direction stays');
  const cleared = switchSliderDirection({ current: { ...horizontal, direction: 'vertical' }, next: { ...horizontal }, value: null, images: { items: {} } });
  assert.equal('direction' in cleared.element, false);
  assert.equal(cleared.element.barImageId, 'h', 'no image by that name keeps the current one');
  assert.equal(apply({ field: 'min', current: horizontal, next: horizontal, value: 1 }), undefined);
});
