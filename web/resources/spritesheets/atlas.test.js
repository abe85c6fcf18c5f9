import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  ATLAS_MESSAGES, normalizeSpritesheetAtlas, parseSpritesheetAtlas, parseSpritesheetAtlasText, readSpritesheetSources,
} from './atlas.js';
import { mergeClips, normaliseAtlas } from '../../renderer/elements/spritesheetAtlas.js';

const hashFrame = (x) => ({ frame: { x, y: 0, w: 32, h: 48 }, rotated: false, trimmed: false, spriteSourceSize: { x: 0, y: 0, w: 32, h: 48 }, sourceSize: { w: 32, h: 48 } });
const hashAtlas = (frameTags, extra = {}) => ({
  frames: { 'walk 0': hashFrame(0), 'walk 1': hashFrame(32), 'walk 2': hashFrame(64), 'walk 3': hashFrame(96) },
  meta: { app: 'packer', size: { w: 128, h: 48 }, frameTags },
  ...extra,
});
const parse = (atlas) => parseSpritesheetAtlasText(JSON.stringify(atlas), 'walk.json');
const failsWith = (fn, message) => assert.throws(fn, (e) => e.message === message && e.code === 'spritesheet_import');

test('hash layout with a pingpong walk tag: frames 0 1 2 3 2 1 at 24 fps, looping; the default size is the first frame\'s source size', () => {
  const got = parse(hashAtlas([{ name: 'walk', from: 0, to: 3, direction: 'pingpong' }]));
  assert.deepEqual(got.animations, { walk: { frames: [0, 1, 2, 3, 2, 1], fps: 24, loop: true } });
  assert.deepEqual(got.clipSummaries, [{ name: 'walk', frameCount: 6, fps: 24, loop: true }]);
  assert.deepEqual([got.frameCount, got.defaultWidth, got.defaultHeight, got.atlasFileName], [4, 32, 48, 'walk.json']);
  assert.deepEqual(got.jsonData.frames['walk 1'], hashFrame(32));
  assert.equal(got.jsonData.meta.app, 'packer');
  // the renderer walks the same tag to the same frames
  const names = Object.keys(got.jsonData.frames);
  const rendered = mergeClips(normaliseAtlas(got.jsonData), {}).walk;
  assert.deepEqual(got.animations.walk.frames.map((i) => names[i]), rendered);
});

test('frame tags: directions, ends cut at the frame list, unusable tags', () => {
  const cases = [
    [{ from: 0, to: 3 }, [0, 1, 2, 3]],
    [{ from: 1, to: 3, direction: 'reverse' }, [3, 2, 1]],
    [{ from: 0, to: 2, direction: 'Backward' }, [2, 1, 0]],
    [{ from: 0, to: 3, direction: 'pingpong_reverse' }, [3, 2, 1, 0, 1, 2]],
    [{ from: 2, to: 99 }, [2, 3]],
    [{ from: -4, to: 1 }, [0, 1]],
    [{ from: 2 }, [2]],
    [{ from: 1.9, to: 2.7 }, [1, 2]],
    [{ from: 0, to: 3, direction: 7 }, [0, 1, 2, 3]],
    [{ from: 3, to: 1 }, undefined],
    [{ from: 'x', to: 2 }, undefined],
    [{ from: null, to: 2 }, [0, 1, 2]],
    [{ from: 9, to: 12 }, undefined],
  ];
  for (const [tag, frames] of cases) {
    // a second, plain tag keeps the import alive when the first gives nothing
    const got = parse(hashAtlas([{ name: 'probe', ...tag }, { name: 'idle', from: 0, to: 0 }]));
    assert.deepEqual(got.animations.probe?.frames, frames, JSON.stringify(tag));
  }
  failsWith(() => parse(hashAtlas([{ name: 'walk', from: 3, to: 1 }])), ATLAS_MESSAGES.noAnimations);
});

test('array layout, the "default" clip, animations over tags, unknown names and "__proto__"', () => {
  const flat = parse({ frames: [{ filename: 'a', x: 1, y: 2, w: 10, h: 20 }, { name: 'b', x: 11, y: 2, w: 10, h: 20 }, { w: 5 }, { filename: '', name: '' }] });
  assert.deepEqual(flat.jsonData.frames.a, { frame: { x: 1, y: 2, w: 10, h: 20 }, rotated: false, trimmed: false, spriteSourceSize: { x: 0, y: 0, w: 10, h: 20 }, sourceSize: { w: 10, h: 20 } });
  assert.deepEqual(Object.keys(flat.jsonData.frames), ['a', 'b']);
  assert.deepEqual(flat.animations, { default: { frames: [0, 1], fps: 24, loop: true } });
  assert.deepEqual([flat.defaultWidth, flat.defaultHeight], [10, 20]);

  const mixed = parse(hashAtlas([{ name: 'walk', from: 0, to: 3 }, { name: 'jump', from: 0, to: 1 }], {
    animations: { walk: ['walk 3', 'nope', 'walk 0'], ghost: ['nope', 'missing'], '': ['walk 0'], __proto__: ['walk 1'] },
  }));
  assert.deepEqual(Object.keys(mixed.animations), ['walk', 'jump']);
  assert.deepEqual(mixed.animations.walk.frames, [3, 0]);
  assert.deepEqual(Object.keys(mixed.jsonData.animations), ['walk', 'ghost']);

  const hostile = JSON.parse('{"frames":{"__proto__":{"frame":{"x":0,"y":0,"w":1,"h":1}},"ok":{"frame":{"x":0,"y":0,"w":4,"h":4}}},"meta":{"frameTags":[{"name":"__proto__","from":0,"to":0}],"extra":{"__proto__":{"polluted":true}}}}');
  const safe = parseSpritesheetAtlasText(JSON.stringify(hostile));
  assert.deepEqual(Object.keys(safe.jsonData.frames), ['ok']);
  assert.deepEqual(Object.keys(safe.animations), ['default']);
  assert.equal(Object.hasOwn(safe.jsonData.meta.extra, '__proto__'), false);
  assert.equal({}.polluted, undefined);
});

test('frame records: flat offsets, anchors and pivots, borders copied, numbers cut to whole and finite', () => {
  const { frames } = normalizeSpritesheetAtlas({
    frames: {
      flat: { x: 3.7, y: 'no', width: 10.9, height: 8, offsetX: 2, offsetY: 1, sourceWidth: 12, sourceHeight: 9, pivot: { x: 0.5 } },
      nested: { frame: { x: -1, w: -5, h: 6 }, rotated: true, trimmed: 'yes', spriteSourceSize: { x: 10, y: 20, w: null }, sourceSize: { w: 100, h: 100 }, anchor: { x: 1, y: 1 }, borders: { left: 2, top: [1] } },
    },
  });
  assert.deepEqual(frames.flat, {
    frame: { x: 3, y: 0, w: 10, h: 8 }, rotated: false, trimmed: false, spriteSourceSize: { x: 2, y: 1, w: 10, h: 8 }, sourceSize: { w: 12, h: 9 }, anchor: { x: 0, y: 0 },
  });
  assert.deepEqual(frames.nested, {
    frame: { x: -1, y: 0, w: 0, h: 6 }, rotated: true, trimmed: false, spriteSourceSize: { x: 10, y: 20, w: 0, h: 6 }, sourceSize: { w: 100, h: 100 },
    anchor: { x: 1, y: 1 }, borders: { left: 2, top: [1] },
  });
});

test('meta: scale always text, size only with a top-level width or height', () => {
  const cases = [
    [{ scale: 0.5 }, '0.5', undefined],
    [{ meta: { scale: '2' } }, '2', undefined],
    [{}, '1', undefined],
    [{ width: 256, meta: { size: { w: 9, h: 64 } } }, '1', { w: 256, h: 64 }],
    [{ height: 32 }, '1', { w: 0, h: 32 }],
  ];
  for (const [extra, scale, sizeWant] of cases) {
    const { meta } = normalizeSpritesheetAtlas({ frames: { a: { w: 1, h: 1 } }, ...extra });
    assert.equal(meta.scale, scale, JSON.stringify(extra));
    assert.deepEqual(meta.size, sizeWant ?? (extra.meta?.size), JSON.stringify(extra));
  }
});

test('import failures, in the order they are checked', async () => {
  await assert.rejects(parseSpritesheetAtlas(undefined), { message: ATLAS_MESSAGES.jsonRequired });
  failsWith(() => parseSpritesheetAtlasText('{"frames": '), ATLAS_MESSAGES.invalidJson);
  failsWith(() => parseSpritesheetAtlasText('{"frames": []}'), ATLAS_MESSAGES.noFrames);
  failsWith(() => parseSpritesheetAtlasText('[1, 2]'), ATLAS_MESSAGES.noFrames);
  failsWith(() => parseSpritesheetAtlasText('{"frames": {"a": {}}, "animations": {"x": ["b"]}}'), ATLAS_MESSAGES.noAnimations);

  const json = new File([JSON.stringify({ frames: [{ filename: 'a', w: 0, h: 0 }] })], 'hero.json');
  const png = new File([new Uint8Array([1])], '  Hero Walk .png');
  await assert.rejects(readSpritesheetSources(undefined, json), { message: ATLAS_MESSAGES.pngRequired });
  await assert.rejects(readSpritesheetSources(png, json, { readImageSize: async () => { throw new Error('bad'); } }), { message: ATLAS_MESSAGES.dimensions });
  await assert.rejects(readSpritesheetSources(png, new File(['nope'], 'x.json'), { readImageSize: async () => { throw new Error('bad'); } }), { message: ATLAS_MESSAGES.invalidJson });
  const got = await readSpritesheetSources(png, json, { readImageSize: async () => ({ width: 64, height: 16 }) });
  assert.deepEqual([got.sheetWidth, got.sheetHeight, got.defaultWidth, got.defaultHeight, got.suggestedName, got.atlasFileName], [64, 16, 64, 16, 'Hero Walk', 'hero.json']);
  const unnamed = await readSpritesheetSources(new File([new Uint8Array([1])], '.png'), json, { readImageSize: async () => ({ width: 1, height: 1 }) });
  assert.equal(unnamed.suggestedName, 'Spritesheet');
});
