import { test } from 'node:test';
import assert from 'node:assert/strict';
import fc from 'fast-check';
import {
  BASE58_ALPHABET, createMainViewDefinition, findSceneIdByPartition, fnv1a32, mergePartitions, scenePartition,
  scenePartitionToken, storyScenePartition, stripSceneLines, toBase58Token,
} from './partitions.js';

test('scene tokens are FNV-1a 32 in base 58, six characters, stable', () => {
  // Reference values of FNV-1a 32 over UTF-16 code units.
  assert.equal(fnv1a32(''), 2166136261);
  assert.equal(fnv1a32('a'), 0xe40c292c);
  assert.equal(fnv1a32('foobar'), 0xbf9cf968);
  assert.equal(toBase58Token(0), '1');
  assert.equal(toBase58Token(57), 'z');
  assert.equal(toBase58Token(58), '21');
  assert.equal(scenePartitionToken('a'), toBase58Token(0xe40c292c).padStart(6, '1'));
  assert.throws(() => scenePartitionToken(''), { message: 'sceneId is required to build a partition token' });
  assert.throws(() => scenePartitionToken(5), { message: 'sceneId is required to build a partition token' });
  fc.assert(
    fc.property(fc.string({ minLength: 1, unit: 'binary' }), (id) => {
      const token = scenePartitionToken(id);
      assert.equal(token.length, 6);
      for (const ch of token) assert.ok(BASE58_ALPHABET.includes(ch));
      assert.equal(token, scenePartitionToken(String(id)));
      // Decoding the token gives the hash back: nothing was cut.
      const value = [...token].reduce((n, ch) => n * 58 + BASE58_ALPHABET.indexOf(ch), 0);
      assert.equal(value, fnv1a32(id));
      assert.equal(storyScenePartition(id), `m:s:${token}`);
      assert.equal(scenePartition(id), `s:${token}`);
    }),
  );
});

test('mergePartitions', () => {
  const a = storyScenePartition('sceneA');
  const as = scenePartition('sceneA');
  const bs = scenePartition('sceneB');
  const cases = [
    [['m'], 'm'],
    [['m', a], a],
    [['m', as], as],
    [[as, a], a],
    [[as, bs], 'm'],
    [['m', [as, [bs]]], 'm'],
    [[a, 'm', as, '', null, 3, a], a],
    [['x', 'y'], 'x'],
  ];
  for (const [args, want] of cases) assert.equal(mergePartitions(...args), want, JSON.stringify(args));
  assert.throws(() => mergePartitions(), { message: 'partition is required' });
  assert.throws(() => mergePartitions([], '', null), { message: 'partition is required' });
});

test('findSceneIdByPartition takes the first non-folder scene in key order with the token', () => {
  // Find two ids with one token (a collision) by search over a small space.
  const byToken = new Map();
  let pair;
  for (let i = 0; !pair; i++) {
    const id = `s${i}`;
    const t = scenePartitionToken(id);
    if (byToken.has(t)) pair = [byToken.get(t), id];
    else byToken.set(t, id);
  }
  const [first, second] = pair;
  const state = { scenes: { items: { folder: { type: 'folder' }, [first]: { type: 'scene' }, [second]: { type: 'scene' } } } };
  assert.equal(findSceneIdByPartition(state, scenePartition(second)), first);
  assert.equal(findSceneIdByPartition(state, storyScenePartition(first)), first);
  assert.equal(findSceneIdByPartition({ scenes: { items: { [second]: { type: 'scene' } } } }, scenePartition(first)), second);
  assert.equal(findSceneIdByPartition(state, 'm'), undefined);
  assert.equal(findSceneIdByPartition(state, scenePartition('folder')), undefined, 'folders are skipped');
});

test('findSceneIdByPartition after scenes were replaced, added, removed, reordered or made folders', () => {
  const scene = (name, type = 'scene') => Object.freeze({ type, name });
  const scenes = (entries) => ({ scenes: { items: Object.freeze(Object.fromEntries(entries)) } });
  const base = [['a', scene('A')], ['b', scene('B')], ['c', scene('C')]];
  const lookups = (state) => ['a', 'b', 'c', 'd'].map((id) => findSceneIdByPartition(state, scenePartition(id)));
  assert.deepEqual(lookups(scenes(base)), ['a', 'b', 'c', undefined]);
  const cases = [
    ['a scene replaced (moved on the map)', [base[0], ['b', scene('B2')], base[2]], ['a', 'b', 'c', undefined]],
    ['a scene made a folder', [base[0], ['b', scene('B', 'folder')], base[2]], ['a', undefined, 'c', undefined]],
    ['a scene added', [...base, ['d', scene('D')]], ['a', 'b', 'c', 'd']],
    ['a scene removed', [base[0], base[2]], ['a', undefined, 'c', undefined]],
    ['a key renamed', [base[0], ['d', scene('B')], base[2]], ['a', undefined, 'c', 'd']],
    ['the same keys in another order', [base[2], base[0], base[1]], ['a', 'b', 'c', undefined]],
  ];
  for (const [label, entries, expected] of cases) {
    assert.deepEqual(lookups(scenes(base)), ['a', 'b', 'c', undefined], `${label}: before`);
    assert.deepEqual(lookups(scenes(entries)), expected, label);
  }
  // an object that is not frozen may change after a lookup: it is indexed again every time
  const open = { a: scene('A') };
  assert.equal(findSceneIdByPartition({ scenes: { items: open } }, scenePartition('b')), undefined);
  open.b = scene('B');
  assert.equal(findSceneIdByPartition({ scenes: { items: open } }, scenePartition('b')), 'b');
});

test('stripSceneLines empties lines of real sections only, on a copy', () => {
  const lines = { items: { l1: { id: 'l1' } }, tree: [{ id: 'l1' }] };
  const state = {
    scenes: {
      items: {
        f: { type: 'folder' },
        s1: { type: 'scene', sections: { items: { a: { lines }, b: { type: 'folder', lines } } } },
        s2: { type: 'scene', sections: { items: { c: { lines } } } },
      },
    },
  };
  const out = stripSceneLines(state, new Set(['s2']));
  assert.deepEqual(out.scenes.items.s1.sections.items.a.lines, { items: {}, tree: [] });
  assert.deepEqual(out.scenes.items.s1.sections.items.b.lines, lines);
  assert.deepEqual(out.scenes.items.s2.sections.items.c.lines, lines);
  assert.deepEqual(state.scenes.items.s1.sections.items.a.lines, lines, 'input untouched');
});

test('the main view folds "m" and "m:s:" events into a state without lines', () => {
  const def = createMainViewDefinition({
    createInitialState: () => ({ scenes: { items: {} } }),
    reduceEventToState: ({ repositoryState, event }) => ({ ...repositoryState, ...event.payload }),
  });
  assert.deepEqual([def.name, def.version, def.checkpoint], ['project_repository_main_state', '1', { mode: 'debounce', debounceMs: 1000, maxDirtyEvents: 100 }]);
  const match = (loadedPartition, eventPartition) => def.matchPartition({ loadedPartition, eventPartition });
  assert.deepEqual([match('m', 'm'), match('m', 'm:s:abcdef'), match('m', 's:abcdef'), match('s:abcdef', 'm')], [true, true, false, false]);
  const next = def.reduce({ state: def.initialState(), event: { payload: { scenes: { items: { s: { type: 'scene', sections: { items: { x: { lines: { items: { l: {} }, tree: [] } } } } } } } } } });
  assert.deepEqual(next.scenes.items.s.sections.items.x.lines, { items: {}, tree: [] });
});
