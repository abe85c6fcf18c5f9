import { test } from 'node:test';
import assert from 'node:assert/strict';
import { assetKeysOf, createPlayerAssets, firstLineActions, nextSceneIds } from './playerAssets.js';

const THUMB = 'data:image/jpeg;base64,AAAA';

// Title (layout with a Start button into the Prologue) -> Prologue -> Later; Later's
// background is only in Later, the box is shared.
const projectData = {
  story: {
    initialSceneId: 'title',
    scenes: {
      title: { sections: { t1: { lines: [{ id: 'l', actions: { background: { resourceId: 'titleLayout' } } }] } } },
      prologue: { sections: { p1: { lines: [
        { id: 'a', actions: { dialogue: { ui: { resourceId: 'box' } } } },
        { id: 'b', actions: { sectionTransition: { sceneId: 'later', sectionId: 'x1' } } },
      ] } } },
      later: { sections: { x1: { lines: [{ id: 'c', actions: { background: { resourceId: 'farImage' } } }] } } },
    },
  },
  resources: {
    images: { titleImage: { fileId: 'titleFile' }, boxImage: { fileId: 'boxFile' }, farImage: { fileId: 'farFile' } },
    layouts: {
      titleLayout: { elements: [
        { type: 'sprite', imageId: 'titleImage' },
        { type: 'text', click: { payload: { actions: { sectionTransition: { sceneId: 'prologue', sectionId: 'p1' } } } } },
      ] },
      box: { elements: [{ type: 'sprite', imageId: 'boxImage' }] },
    },
  },
};

const packageOf = (ids) => {
  const asked = [];
  return {
    asked,
    has: (id) => ids.includes(id),
    async entry(id) {
      asked.push(id);
      if (id === 'brokenFile') throw new Error('damaged');
      return { source: 'buffer', type: 'image/png', buffer: new Uint8Array([1]) };
    },
  };
};

const graphicsStub = () => {
  const maps = [];
  return { maps, async loadAssets(map) { maps.push(Object.keys(map)); } };
};

const quiet = { errors: [], error(...args) { this.errors.push(args.join(' ')); } };

test('a render state names its assets under the asset fields and in texture lists, once each', () => {
  const isAsset = (key) => ['a', 'b', 'c', 'f', THUMB].includes(key);
  const state = {
    elements: [
      { type: 'sprite', src: 'a', hover: { src: 'b' }, children: [{ type: 'text', style: { fontFamily: 'f' } }, { src: 'a' }] },
      { type: 'particles', textures: ['c', 'unknown', 7] },
      { type: 'sprite', src: THUMB, label: 'a' },
    ],
    audio: [{ src: 'not-in-the-package' }],
  };
  assert.deepEqual(assetKeysOf(state, isAsset).sort(), ['a', 'b', 'c', 'f', THUMB].sort());
  assert.deepEqual(assetKeysOf(null, isAsset), []);
});

test('the scenes a scene leads to include jumps in the layouts it shows', () => {
  assert.deepEqual(nextSceneIds(projectData, 'title'), ['prologue']);
  assert.deepEqual(nextSceneIds(projectData, 'prologue'), ['later']);
  assert.deepEqual(nextSceneIds(projectData, 'later'), []);
  assert.deepEqual(nextSceneIds(projectData, 'missing'), []);
});

test('assets load once each, the first scene by its preload list, the next scenes warmed in the background', async () => {
  const pkg = packageOf(['titleFile', 'boxFile', 'farFile']);
  const graphics = graphicsStub();
  const assets = createPlayerAssets({ packageAssets: pkg, graphics, projectData, logger: quiet });
  await assets.loadScene('title');
  assert.deepEqual(graphics.maps, [['titleFile']], 'the title needs its own image only');
  assert.deepEqual(assets.missing({ elements: [{ src: 'titleFile' }, { src: 'boxFile' }, { src: THUMB }] }), ['boxFile', THUMB]);

  // two overlapping loads share the pending one
  await Promise.all([assets.load(['boxFile', THUMB]), assets.load(['boxFile'])]);
  assert.deepEqual(graphics.maps.slice(1).map((keys) => keys.sort()), [['boxFile', THUMB].sort()]);
  assert.equal(pkg.asked.filter((id) => id === 'boxFile').length, 1);

  assets.warmFrom('prologue');
  await new Promise((resolve) => { setTimeout(resolve, 0); });
  await assets.load(['farFile']);
  assert.deepEqual(graphics.maps.slice(2), [['farFile']], 'the later scene is warmed from the prologue');
  assets.warmFrom('prologue');
  assert.equal(graphics.maps.length, 3, 'a scene is warmed once');
  assert.deepEqual(assets.missing({ src: 'farFile' }), []);
});

test('an asset the package cannot give is logged, tried once, and does not hold up the others', async () => {
  const pkg = packageOf(['brokenFile', 'boxFile']);
  const graphics = graphicsStub();
  const logger = { errors: [], error(...args) { this.errors.push(String(args[0])); } };
  const assets = createPlayerAssets({ packageAssets: pkg, graphics, projectData, logger });
  await assets.load(['brokenFile', 'boxFile']);
  assert.deepEqual(graphics.maps, [['boxFile']]);
  assert.deepEqual(logger.errors, ['Failed to read asset brokenFile from the package:']);
  await assets.load(['brokenFile']);
  assert.equal(pkg.asked.length, 2, 'not tried again');
  assert.deepEqual(assets.missing({ src: 'brokenFile' }), []);

  const failing = createPlayerAssets({ packageAssets: pkg, graphics: { loadAssets: async () => { throw new Error('no GPU'); } }, projectData, logger });
  await failing.load(['boxFile']);
  assert.equal(logger.errors.at(-1), 'Failed to load assets:');
});

test('the first screen of a scene is its first line without what a click there opens', () => {
  const data = {
    story: { scenes: {
      menu: { initialSectionId: 's', sections: { s: { initialLineId: 'second', lines: [
        { id: 'first', actions: { background: { resourceId: 'farImage' } } },
        { id: 'second', actions: { background: { resourceId: 'menuLayout' } } },
      ] } } },
      plain: { initialSectionId: 'p', sections: { p: { lines: [{ id: 'x', actions: { background: { resourceId: 'boxImage' } } }] } } },
      unstarted: { sections: { p: { lines: [{ id: 'y', actions: {} }] } } },
    } },
    resources: {
      ...projectData.resources,
      layouts: { menuLayout: { elements: [
        { type: 'sprite', imageId: 'titleImage' },
        { type: 'text', click: { payload: { actions: { pushOverlay: { resourceId: 'box' } } } } },
      ] }, box: projectData.resources.layouts.box },
    },
  };
  const assets = createPlayerAssets({ packageAssets: packageOf(['titleFile', 'boxFile', 'farFile']), graphics: graphicsStub(), projectData: data, logger: quiet });
  assert.deepEqual(assets.firstScreenKeys('menu'), ['titleFile'], 'the initial line, not the first listed; the box opens on a click');
  assert.deepEqual(assets.sceneKeys('menu').sort(), ['boxFile', 'farFile', 'titleFile']);
  assert.equal(firstLineActions(data, 'plain'), data.story.scenes.plain.sections.p.lines[0].actions, 'no initial line: the first one');
  for (const sceneId of ['missing', '__proto__', 'unstarted']) assert.equal(firstLineActions(data, sceneId), null);
  assert.deepEqual(assets.firstScreenKeys('missing'), []);
});

test('warming a scene loads the first screens it leads to before the rest of its own list', async () => {
  const data = {
    story: { scenes: {
      start: { initialSectionId: 's1', sections: { s1: { lines: [{ id: 'l', actions: { background: { resourceId: 'startLayout' } } }] } } },
      next: { initialSectionId: 'n1', sections: { n1: { lines: [{ id: 'm', actions: { background: { resourceId: 'farImage' } } }] } } },
    } },
    resources: {
      ...projectData.resources,
      layouts: { startLayout: { elements: [
        { type: 'sprite', imageId: 'titleImage' },
        { type: 'text', click: { payload: { actions: { pushOverlay: { resourceId: 'box' }, sectionTransition: { sceneId: 'next', sectionId: 'n1' } } } } },
      ] }, box: projectData.resources.layouts.box },
    },
  };
  const graphics = graphicsStub();
  const assets = createPlayerAssets({ packageAssets: packageOf(['titleFile', 'boxFile', 'farFile']), graphics, projectData: data, logger: quiet });
  await assets.load(assets.firstScreenKeys('start'));
  assets.warmFrom('start');
  for (let i = 0; i < 20 && graphics.maps.length < 3; i += 1) await new Promise((resolve) => { setTimeout(resolve, 0); });
  assert.deepEqual(graphics.maps, [['titleFile'], ['farFile'], ['boxFile']]);
});
