import { test } from 'node:test';
import assert from 'node:assert/strict';
import { produce } from 'immer';
import * as store from './vnPreview.store.js';
import { applyStartOverride, collectIdsUnder, findMissingSceneData } from './sceneData.js';

// Runs a store setter the way the framework does: on an immutable draft.
const apply = (state, setter, payload) => produce(state, (draft) => { store[setter]({ state: draft }, payload); });

test('preview store: flags, the asset cache, the resolution and the view data', () => {
  let s = store.createInitialState();
  assert.deepEqual(s, { isAssetLoading: false, isPreviewReady: false, assetLoadCache: { sceneIds: [], fileIds: [] }, projectResolution: { width: 1920, height: 1080 } });
  for (const [value, expected] of [[true, true], ['true', false], [1, false], [false, false]]) {
    assert.equal(apply(s, 'setPreviewReady', { isPreviewReady: value }).isPreviewReady, expected, String(value));
  }
  s = apply(s, 'markAssetFileIdsLoaded', { fileIds: ['a', '', 'b', 'a', 7] });
  s = apply(s, 'markAssetSceneIdsLoaded', { sceneIds: ['s1'] });
  s = apply(s, 'markAssetSceneIdsLoaded', { sceneIds: ['s1', 's2'] });
  assert.deepEqual(store.selectAssetLoadCache({ state: s }), { sceneIds: ['s1', 's2'], fileIds: ['a', 'b'] });
  assert.equal(store.selectHasLoadedAssetFileId({ state: s }, { fileId: 'b' }), true);
  assert.equal(store.selectHasLoadedAssetSceneId({ state: s }, { sceneId: 's3' }), false);
  // A malformed cache is replaced by an empty one before marking.
  const broken = { ...s, assetLoadCache: { sceneIds: 'x' } };
  assert.deepEqual(apply(broken, 'markAssetFileIdsLoaded', { fileIds: ['c'] }).assetLoadCache, { sceneIds: [], fileIds: ['c'] });
  assert.deepEqual(store.selectAssetLoadCache({ state: broken }), { sceneIds: [], fileIds: [] });
  assert.deepEqual(apply(s, 'resetAssetLoadCache').assetLoadCache, { sceneIds: [], fileIds: [] });

  s = apply(s, 'setProjectResolution', { projectResolution: { width: '1280', height: 720 } });
  assert.deepEqual(s.projectResolution, { width: 1280, height: 720 });
  assert.throws(() => apply(s, 'setProjectResolution', { projectResolution: { width: 0, height: 720 } }),
    { message: 'Project resolution is required and must include positive integer width and height values.' });
  s = apply(s, 'setAssetLoading', { isLoading: true });
  assert.deepEqual(store.selectViewData({ state: s, props: { sceneId: 'sc', lineId: 'l' } }), {
    sceneId: 'sc', sectionId: '', lineId: 'l', isAssetLoading: true, isPreviewReady: false, canvasAspectRatio: '1280 / 720',
  });
});

// Two scenes; the second arrived without its lines.
const projectData = () => ({
  story: {
    initialSceneId: 'a',
    scenes: {
      a: { initialSectionId: 'a1', sections: { a1: { lines: [{ id: 'l1' }, { id: 'l2' }] }, a2: { lines: [{ id: 'm1' }] } } },
      b: { initialSectionId: 'b1', sections: { b1: { lines: [] }, b2: { lines: [] } } },
    },
  },
});

test('missing scene data: scenes not loaded or without lines, and sections by the scene that holds them', () => {
  const pd = projectData();
  const cases = [
    // [loaded, request, missing]
    [['a'], { sceneIds: ['a'] }, { sceneIds: [], sectionIds: [] }],
    [[], { sceneIds: ['a'] }, { sceneIds: ['a'], sectionIds: [] }],
    [['a', 'b'], { sceneIds: ['b'] }, { sceneIds: ['b'], sectionIds: [] }],
    [['a'], { sectionIds: ['a2'] }, { sceneIds: [], sectionIds: [] }],
    [['a'], { sectionIds: ['b2'] }, { sceneIds: [], sectionIds: ['b2'] }],
    [['a', 'b'], { sectionIds: ['b2'] }, { sceneIds: ['b'], sectionIds: ['b2'] }],
    [['a'], { sceneIds: ['', 'undefined'], sectionIds: [''] }, { sceneIds: [], sectionIds: [] }],
  ];
  for (const [loaded, request, missing] of cases) {
    assert.deepEqual(findMissingSceneData(pd, new Set(loaded), request), missing, `${loaded} ${JSON.stringify(request)}`);
  }
});

test('start override: the scene, then its section and a line of that section; "undefined" and strangers are ignored', () => {
  const cases = [
    [{ sceneId: 'a', sectionId: 'a2', lineId: 'm1' }, { scene: 'a', section: 'a2', line: 'm1' }],
    [{ sceneId: 'a', sectionId: 'undefined', lineId: 'l2' }, { scene: 'a', section: 'a1', line: undefined }],
    [{ sceneId: 'a', sectionId: 'a2', lineId: 'l2' }, { scene: 'a', section: 'a2', line: undefined }],
    [{ sceneId: 'a', sectionId: 'b1' }, { scene: 'a', section: 'a1', line: undefined }],
    [{ sceneId: 'a', sectionId: 'a2', lineId: 'undefined' }, { scene: 'a', section: 'a2', line: undefined }],
    [{ sceneId: 'b' }, { scene: 'b', section: 'b1', line: undefined }],
    [{ sceneId: 'zz', sectionId: 'a2' }, { scene: 'a', section: 'a1', line: undefined }],
  ];
  const original = projectData();
  for (const [props, expected] of cases) {
    const pd = applyStartOverride(original, props);
    const scene = pd.story.scenes[pd.story.initialSceneId];
    const section = scene.sections[scene.initialSectionId];
    assert.deepEqual({ scene: pd.story.initialSceneId, section: scene.initialSectionId, line: section.initialLineId }, expected, JSON.stringify(props));
  }
  assert.deepEqual(original, projectData(), 'the given project data is not changed');
});

test('ids named by actions and event data, at any depth', () => {
  const actions = { sectionTransition: { sceneId: 's1', sectionId: 'x' }, conditional: { branches: [{ actions: { sectionTransition: { sectionId: 'y' } } }] } };
  assert.deepEqual(collectIdsUnder('sectionId', actions, { sectionId: 'z', other: { sectionId: '' } }).sort(), ['x', 'y', 'z']);
  assert.deepEqual(collectIdsUnder('sceneId', actions, undefined), ['s1']);
});
