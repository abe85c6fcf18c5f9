import { test } from 'node:test';
import assert from 'node:assert/strict';
import { availableFrames, frameSpeed, frameTagFrames, mergeClips, normaliseAtlas, parseSpritesheetAnimation, resolvePlayback } from './spritesheetAtlas.js';

const box = (x, y, w, h) => ({ x, y, w, h });

test('atlas frames: lists by filename or name, maps, nested and flat rectangles, anchors', () => {
  const list = normaliseAtlas({
    frames: [
      { filename: 'a', frame: box(0, 0, 8, 8), trimmed: true, spriteSourceSize: { x: 1 }, pivot: { x: 0.5 } },
      { name: 'b', x: 8, width: 4, h: 6, offsetX: 2, sourceWidth: 10, anchor: { y: 1 }, borders: { left: 1 } },
      { filename: '', name: '' },
      { frame: box(0, 0, 1, 1) },
      null,
    ],
  });
  assert.deepEqual(list.frames, {
    a: { frame: box(0, 0, 8, 8), rotated: false, trimmed: true, spriteSourceSize: box(1, 0, 8, 8), sourceSize: { w: 8, h: 8 }, anchor: { x: 0.5, y: 0 } },
    b: { frame: box(8, 0, 4, 6), rotated: false, trimmed: false, spriteSourceSize: box(2, 0, 4, 6), sourceSize: { w: 10, h: 6 }, anchor: { x: 0, y: 1 }, borders: { left: 1 } },
  });
  assert.equal(list.animations, undefined, 'no animations key without animations');
  assert.deepEqual(list.meta, { scale: '1' });

  const map = normaliseAtlas({ frames: JSON.parse('{"__proto__": {"frame": {"x": 1}}, "z": {}}'), animations: { run: ['z', 3], bad: 'z' }, scale: 2, width: 64, meta: { app: 'x', size: { w: 9, h: 7 } } });
  assert.deepEqual(Object.keys(map.frames), ['__proto__', 'z']);
  assert.equal(Object.getPrototypeOf(map.frames), Object.prototype, 'a frame name never becomes a prototype');
  assert.deepEqual(map.frames.z.frame, box(0, 0, 0, 0));
  assert.deepEqual(map.animations, { run: ['z', '3'], bad: [] });
  assert.deepEqual(map.meta, { app: 'x', size: { w: 64, h: 7 }, scale: '2' });
  assert.deepEqual(normaliseAtlas({ meta: { scale: 0.5 } }).meta, { scale: '0.5' });
  assert.deepEqual(normaliseAtlas('nope'), { frames: {}, meta: { scale: '1' } });
});

test('frame tags in their directions', () => {
  const names = ['f0', 'f1', 'f2', 'f3', 'f4', 'f5', 'f6'];
  const cases = [
    [{ from: 2, to: 5, direction: 'pingpong' }, ['f2', 'f3', 'f4', 'f5', 'f4', 'f3']],
    [{ from: 2, to: 5 }, ['f2', 'f3', 'f4', 'f5']],
    [{ from: 2, to: 4, direction: 'Reverse' }, ['f4', 'f3', 'f2']],
    [{ from: 2, to: 4, direction: 'backward' }, ['f4', 'f3', 'f2']],
    [{ from: 1, to: 4, direction: 'pingpong_reverse' }, ['f4', 'f3', 'f2', 'f1', 'f2', 'f3']],
    [{ from: 3 }, ['f3']],
    [{}, ['f0']],
    [{ from: -2, to: 1 }, ['f0', 'f1']],
    [{ from: 5, to: 99 }, ['f5', 'f6']],
    [{ from: 4, to: 2 }, []],
    [{ from: 'a', to: 3 }, []],
    [{ from: 0, to: Infinity }, []],
    [{ from: 0, to: 2, direction: 'sideways' }, ['f0', 'f1', 'f2']],
    [{ from: 0, to: 1, direction: 'pingpong' }, ['f0', 'f1']],
  ];
  for (const [tag, expected] of cases) assert.deepEqual(frameTagFrames(tag, names), expected, JSON.stringify(tag));
  assert.deepEqual(frameTagFrames({ from: 0, to: 3 }, []), []);
});

test('clips merge frame tags, then atlas animations, then element clips', () => {
  const atlas = normaliseAtlas({
    frames: { a: {}, b: {}, c: {} },
    animations: { walk: ['a', 'b'], idle: ['c'] },
    meta: { frameTags: [{ name: 'walk', from: 0, to: 2 }, { name: 'jump', from: 1, to: 2, direction: 'reverse' }, { from: 0 }] },
  });
  assert.deepEqual(mergeClips(atlas, { idle: ['b', 'a'], extra: 'x' }), { walk: ['a', 'b'], jump: ['c', 'b'], idle: ['b', 'a'], extra: [] });
});

test('playback resolution', () => {
  const atlas = normaliseAtlas({ frames: { a: {}, b: {}, c: {} } });
  const clips = { walk: ['c', 'a'] };
  const cases = [
    [undefined, { fps: 30, loop: true, autoplay: true, frames: [] }],
    [{ clip: 'walk', loop: false }, { fps: 30, loop: false, autoplay: true, clip: 'walk', frames: ['c', 'a'] }],
    [{ clip: 'run' }, { fps: 30, loop: true, autoplay: true, clip: 'run', frames: [] }],
    [{ clip: '', animationSpeed: 0.25 }, { fps: 15, loop: true, autoplay: true, frames: [] }],
    [{ fps: 12, animationSpeed: 1, autoplay: false }, { fps: 12, loop: true, autoplay: false, frames: [] }],
    [{ frames: [0, 2, 'b', 7, '', null], clip: 'walk' }, { fps: 30, loop: true, autoplay: true, clip: 'walk', frames: ['a', 'c', 'b'] }],
  ];
  for (const [playback, expected] of cases) assert.deepEqual(resolvePlayback(playback, atlas, clips), expected, JSON.stringify(playback));
  assert.deepEqual([frameSpeed(30), frameSpeed(60), frameSpeed('fast')], [0.5, 1, 0.5]);
  assert.deepEqual(availableFrames(['a', 'zz', 'toString', 'c'], atlas), ['a', 'c']);
});

test('parsed element: common attributes and the resolved parts', () => {
  const parsed = parseSpritesheetAnimation({ state: {
    id: 's', type: 'spritesheet-animation', x: 10, y: 5, width: 20, height: 20, src: 'sheet',
    atlas: { frames: [{ filename: 'one', frame: box(0, 0, 4, 4) }] }, clips: { go: ['one', 'one'] }, playback: { clip: 'go' },
  } });
  assert.deepEqual(parsed.playback.frames, ['one', 'one']);
  assert.equal(parsed.src, 'sheet');
  assert.equal(parsed.alpha, 1);
  assert.throws(() => parseSpritesheetAnimation({ state: { id: 's', type: 'spritesheet-animation', width: 1 } }), /Width or height is missing/);
});
