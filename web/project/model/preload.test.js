import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  collectAssetsFromResources, collectResourceDependencies, collectSceneAssets, collectActionAssets, collectLayoutAssets, collectShownActionAssets,
  collectScenesAssets, uniqueAssetsByUrl, getLinkedSceneIds, getActionLinkedSceneIds, getSceneIdsToLoad,
  getReferencedSceneIds, getReferencedLayoutIds, resolveEventPlaceholders, isProjectFileName,
} from './preload.js';
import { KEYBOARD_KEY_ALIASES, KEYBOARD_KEY_LABELS, buildKeyboardActionsMap, buildControlKeyboardBindings, applyKeyboardBindings } from './keyboardBindings.js';
import { toEngineProjectData } from './engineData.js';
import { smallDocument } from './fixtures.testdata.js';

test('asset collection: types, built-ins, dynamic and foreign values', () => {
  const assets = collectAssetsFromResources({
    a: { fileId: 'f1' },
    b: { soundSrc: 'f1', fileType: 'image/png' },
    c: [{ src: 'circle' }, { texture: 'raindrop' }, { src: 'file:f2' }, 'file:f3', { textures: ['f4', 'snowflake', 'f4'], fileType: 'image/webp' }],
    d: { url: '${item.image}', src: 'data:image/png;base64,AA', thumbSrc: 'blob:xyz', barSrc: 'http://example.invalid/x.png', hoverUrl: 'HTTPS://x/y', clickUrl: '' },
    e: { src: '../../etc/passwd', url: '/abs/file', texture: 'C:evil', fontFileId: 'dir/file', fileId: 'a\\b', soundSrc: 'javascript:alert(1)' },
    f: { soundSrc: 'f5', soundFileType: 'audio/mpeg' },
    g: { fileId: 'f5' },
  });
  assert.deepEqual(assets, [
    { url: 'f1', type: 'image/png' }, { url: 'f2', type: 'image/png' }, { url: 'f3', type: 'image/png' }, { url: 'f4', type: 'image/webp' },
    { url: 'f5', type: 'audio/mpeg' },
  ]);
  const sound = (first) => collectAssetsFromResources(first ? [{ fileId: 'x' }, { soundSrc: 'x' }] : [{ soundSrc: 'x' }, { fileId: 'x' }]);
  assert.deepEqual(sound(true), [{ url: 'x', type: 'audio/*' }], 'the default image type yields to a specific one');
  assert.deepEqual(sound(false), [{ url: 'x', type: 'audio/*' }]);
  assert.deepEqual(collectAssetsFromResources([{ fileId: 'x', fileType: 'image/webp' }, { soundSrc: 'x' }]), [{ url: 'x', type: 'image/webp' }]);
  for (const [name, ok] of [['abc', true], ['bg.png', true], ['..', false], ['a..b', false], ['a/b', false], ['', false], ['mailto:x', false], ['x\u0000', false]]) {
    assert.equal(isProjectFileName(name), ok, name);
  }
  assert.deepEqual(uniqueAssetsByUrl([{ url: 'a', type: '1' }, { url: 'a', type: '2' }, null, { url: 'b' }]), [{ url: 'a', type: '1' }, { url: 'b' }]);
});

test('scene, action and layout assets follow layouts, controls and text styles', () => {
  const data = toEngineProjectData(smallDocument());
  assert.deepEqual(collectSceneAssets(data, 'intro').map((a) => a.url).sort(), ['fbg', 'fbutton', 'ffont', 'fmusic'], 'no thumbnails');
  assert.deepEqual(collectSceneAssets(data, 'later'), [{ url: 'fsprite', type: 'image/avif' }]);
  assert.deepEqual(collectSceneAssets(data, 'missing'), []);
  assert.deepEqual(collectActionAssets(data, { bgm: { resourceId: 'music' } }), [{ url: 'fmusic', type: 'audio/ogg' }]);
  assert.deepEqual(collectLayoutAssets(data, ['nvlbox', 'nope']), [{ url: 'ffont', type: 'font/woff2' }]);
  assert.deepEqual(collectScenesAssets(data, ['later', 'intro']).map((a) => a.url)[0], 'fsprite');
  const deps = collectResourceDependencies(data, { control: { resourceId: 'menu' } });
  assert.deepEqual([...deps.controls], ['menu']);
  assert.deepEqual([...deps.images], ['button']);
  const nested = { resources: {
    layouts: { outer: { elements: [{ layoutId: 'inner' }] }, inner: { elements: [{ imageId: 'i', textStyleId: 's' }] } },
    images: { i: { fileId: 'fi' } }, textStyles: { s: { fontId: 'fo', colorId: 'c' } }, fonts: { fo: { fileId: 'ffo' } }, colors: { c: { hex: '#000000' } },
  }, story: { scenes: { sc: { sections: { x: { lines: [{ id: 'l', actions: { background: { resourceId: 'outer' }, character: { items: [{ id: 'ch' }] } } }] } } } } } };
  nested.resources.characters = { ch: { name: 'C' } };
  assert.deepEqual(collectSceneAssets(nested, 'sc').map((a) => a.url), ['fi', 'ffo']);
  assert.deepEqual([...collectResourceDependencies(nested, nested.story.scenes.sc).characters], ['ch']);
});

test('the files actions show before any interaction leave out what clicks, hovers, changes and keys would run', () => {
  const data = { resources: {
    layouts: {
      title: { elements: [
        { type: 'sprite', imageId: 'bg', hover: { imageId: 'lit' } },
        { type: 'text', textStyleId: 'st', click: { payload: { actions: { pushOverlay: { resourceId: 'menu' } } } } },
        { type: 'slider', change: { payload: { actions: { bgm: { resourceId: 'tune' } } } } },
        { type: 'container', layoutId: 'part' },
      ] },
      menu: { elements: [{ type: 'sprite', imageId: 'menuBg' }] },
      part: { elements: [{ type: 'sprite', imageId: 'partImage' }] },
    },
    controls: { keys: { keyboard: { space: { actions: { pushOverlay: { resourceId: 'menu' } } } }, elements: [{ imageId: 'hint' }] } },
    images: { bg: { fileId: 'fbg' }, lit: { fileId: 'flit' }, menuBg: { fileId: 'fmenu' }, partImage: { fileId: 'fpart' }, hint: { fileId: 'fhint' } },
    textStyles: { st: { fontId: 'fo' } },
    fonts: { fo: { fileId: 'ffont' } },
    sounds: { tune: { fileId: 'ftune' } },
  } };
  const shown = (actions) => collectShownActionAssets(data, actions).map((a) => a.url).sort();
  for (const [actions, want] of [
    [{ background: { resourceId: 'title' } }, ['fbg', 'ffont', 'flit', 'fpart']],
    [{ control: { resourceId: 'keys' } }, ['fhint']],
    // the line's own actions run now, its conditional branches included
    [{ conditional: { branches: [{ actions: { background: { resourceId: 'menu' } } }] } }, ['fmenu']],
    [{ bgm: { resourceId: 'tune' } }, ['ftune']],
    [{}, []],
    [null, []],
  ]) assert.deepEqual(shown(actions), want, JSON.stringify(actions));
  // everything a click could open stays in the full list
  assert.deepEqual(collectActionAssets(data, { background: { resourceId: 'title' } }).map((a) => a.url).sort(),
    ['fbg', 'ffont', 'flit', 'fmenu', 'fpart', 'ftune']);
});

test('scene links and referenced ids', () => {
  const data = { story: { scenes: {
    a: { sections: { a1: { lines: [{ id: 'l', actions: { sectionTransition: { sectionId: 'b1' }, x: { resetStoryAtSection: { sceneId: 'c', sectionId: 'zz' } } } }, { id: 'm', actions: { sectionTransition: { sectionId: 'b1' } } }] } } },
    b: { sections: { b1: { lines: [] } } },
    c: { sections: {} },
  } }, resources: { layouts: { L: {} } } };
  assert.deepEqual(getLinkedSceneIds(data, 'a'), ['b', 'c']);
  assert.deepEqual(getSceneIdsToLoad(data, 'a'), ['a', 'b', 'c']);
  assert.deepEqual(getSceneIdsToLoad(data, ''), []);
  assert.deepEqual(getActionLinkedSceneIds({ sectionTransition: { sceneId: 'nope', sectionId: 'nope' } }, data), []);
  assert.deepEqual(getReferencedSceneIds({ a: { sceneId: 'b' }, b: [{ sceneId: 'zz' }, { sceneId: 'c' }] }, data), ['b', 'c']);
  assert.deepEqual(getReferencedLayoutIds([{ layoutId: 'L' }, { resourceId: 'L', resourceType: 'image' }, { resourceId: 'L', resourceType: 'control' }, { resourceId: 'Q' }], data), ['L']);
});

test('frozen lines give the lists an unfrozen copy gives, before and after one of them changes', () => {
  const freeze = (v) => { if (v && typeof v === 'object' && !Object.isFrozen(v)) { Object.freeze(v); Object.values(v).forEach(freeze); } return v; };
  const base = toEngineProjectData(smallDocument());
  const shared = freeze({ sectionTransition: { sectionId: 'b1' }, background: { resourceId: 'outer' } });
  const lines = [
    { id: 'j', actions: { sectionTransition: { sectionId: 'b1' } } },
    { id: 's1', actions: shared },
    { id: 's2', actions: shared },
    { id: 'c', actions: { character: { items: [{ id: 'ch' }] }, x: { resetStoryAtSection: { sceneId: 'c', sectionId: 'zz' } } } },
  ];
  const projectWith = (sectionLines) => ({
    resources: {
      ...base.resources,
      layouts: { ...base.resources.layouts, outer: { elements: [{ imageId: 'i' }] } },
      images: { ...base.resources.images, i: { fileId: 'fi' } },
      characters: { ch: { name: 'C', sprites: { s: { fileId: 'fch' } } } },
    },
    story: { scenes: { ...base.story.scenes, a: { sections: { a1: { lines: sectionLines } } }, b: { sections: { b1: { lines: [] } } }, c: { sections: {} } } },
  });
  const lists = (data) => ({
    ids: getSceneIdsToLoad(data, 'a'),
    linked: getLinkedSceneIds(data, 'a'),
    assets: collectScenesAssets(data, ['a', 'intro']),
    deps: Object.fromEntries(Object.entries(collectResourceDependencies(data, data.story.scenes.a)).map(([k, v]) => [k, [...v]])),
  });
  const frozenLines = freeze(structuredClone(lines));
  const edits = [
    ['as written', (ls) => ls],
    ['a jump to another scene added', (ls) => [freeze({ id: 'n', actions: { sectionTransition: { sceneId: 'c' } } }), ...ls]],
    ['the jump line dropped', (ls) => ls.filter((l) => l.id !== 'j')],
    ['the character line changed', (ls) => ls.map((l) => (l.id === 'c' ? freeze({ id: 'c', actions: { bgm: { resourceId: 'music' } } }) : l))],
  ];
  let current = frozenLines;
  for (const [name, edit] of edits) {
    current = edit(current);
    const data = projectWith(current);
    assert.deepEqual(lists(data), lists(structuredClone(data)), name);
  }
  assert.deepEqual(lists(projectWith(frozenLines)).ids, ['a', 'b', 'c']);
});

test('event placeholders follow own properties only', () => {
  const event = { id: 'btn', value: 3, nested: { deep: [1] } };
  const input = { a: '_event', b: '_event.value', c: ['_event.nested.deep', '_event.missing', '_event.constructor', '_event.__proto__'], d: 'x_event' };
  assert.deepEqual(resolveEventPlaceholders(input, event), { a: event, b: 3, c: [[1], '_event.missing', '_event.constructor', '_event.__proto__'], d: 'x_event' });
  assert.equal(resolveEventPlaceholders('_event.id', null), '_event.id');
});

test('keyboard maps and bindings', () => {
  assert.equal(KEYBOARD_KEY_ALIASES.esc, 'escape');
  assert.equal(KEYBOARD_KEY_LABELS.left, 'Left Arrow');
  assert.deepEqual(buildKeyboardActionsMap({ esc: { payload: { actions: { dialogue: { content: 'x' } } } }, Escape: {}, left: 'bad' }),
    { escape: { actions: { dialogue: { content: [{ text: 'x' }] } } }, Escape: { actions: {} }, arrowleft: { actions: {} } });
  assert.deepEqual(buildKeyboardActionsMap(null), {});
  assert.deepEqual(buildControlKeyboardBindings({ esc: { payload: { actions: { a: 1 } } }, space: { actions: { b: 2 } } }, { escape: { payload: { actions: { c: 3 } } } }), {
    escape: { keydown: { payload: { actions: { a: 1 } } }, actions: { a: 1 }, keyup: { payload: { actions: { c: 3 } } } },
    space: { keydown: { payload: { actions: { b: 2 } } }, actions: { b: 2 } },
  });
  assert.deepEqual(buildControlKeyboardBindings(null, 3), {});
  const bare = { elements: [] };
  assert.equal(applyKeyboardBindings({ renderState: bare, enableGlobalKeyboardBindings: false }), bare);
  assert.equal(applyKeyboardBindings({ renderState: bare }), bare);
  const state = { elements: [], global: { cursorStyles: {}, keyboard: { esc: { keydown: { actions: { a: 1 } } }, up: { payload: { b: 1 } }, enter: { keyup: { payload: { c: 1 } } } } } };
  assert.deepEqual(applyKeyboardBindings({ renderState: state }).global.keyboard, {
    escape: { keydown: { payload: { actions: { a: 1 } } } }, arrowup: { keydown: { payload: { b: 1 } } }, enter: { keyup: { payload: { c: 1 } } },
  });
  assert.deepEqual(applyKeyboardBindings({ renderState: state, enableGlobalKeyboardBindings: false }), { elements: [], global: { cursorStyles: {} } });
});
