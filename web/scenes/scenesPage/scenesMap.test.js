import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildWhiteboardItems, createSceneDefaults, createSceneForm, initialLineActions, newSceneName, positionOf,
  projectSettingKeys, restoreViewport, sceneEditorPayload, sectionRows,
} from './scenesMap.js';

test('settings keys only for ids of the id alphabet', () => {
  const cases = [
    ['Ab3xYz9kLmNp', true],
    ['', false],
    ['a.b', false],
    ['__proto__', false],
    ['constructor', true],
    ['abc0', false], // "0" is not in the alphabet
    ['abcl', false], // nor is "l"
    ['ab cd', false],
    [undefined, false],
    [42, false],
  ];
  for (const [id, ok] of cases) assert.equal(projectSettingKeys(id) !== null, ok, String(id));
  assert.deepEqual(projectSettingKeys('Ab3'), {
    zoomLevel: 'scenesMap.viewportByProject.Ab3.zoomLevel',
    panX: 'scenesMap.viewportByProject.Ab3.panX',
    panY: 'scenesMap.viewportByProject.Ab3.panY',
    selectedSceneId: 'scenesMap.selectedSceneIdByProject.Ab3',
  });
});

test('boxes: story order then other scenes, no folders, name and position fallbacks, arrows from overviews', () => {
  const repositoryScenes = {
    items: {
      f: { type: 'folder', name: 'Act' },
      a: { type: 'scene', name: 'Repo A', position: { x: 1, y: 2 } },
      b: { type: 'scene', name: 'Repo B' },
      c: { type: 'scene' },
      d: { type: 'scene', position: { x: 'x', y: 3 } },
    },
    tree: [],
  };
  const domainState = {
    story: { sceneOrder: ['f', 'b', 'a'], initialSceneId: 'a' },
    scenes: { f: { type: 'folder' }, a: { type: 'scene', name: 'Dom A', position: { x: 10, y: 20 } }, b: { type: 'scene', name: '' } },
  };
  const items = buildWhiteboardItems({
    repositoryScenes, domainState,
    overviewsById: { a: { outgoingSceneIds: ['b'] }, b: { outgoingSceneIds: 'bad' } },
    currentItems: [{ id: 'c', x: 7, y: 8 }],
  });
  assert.deepEqual(items, [
    { id: 'b', name: 'Repo B', x: 200, y: 200, isInit: false, transitions: [] },
    { id: 'a', name: 'Dom A', x: 10, y: 20, isInit: true, transitions: ['b'] },
    { id: 'c', name: 'Scene c', x: 7, y: 8, isInit: false, transitions: [] },
    { id: 'd', name: 'Scene d', x: 200, y: 200, isInit: false, transitions: [] },
  ]);
  // the transitions are a copy: the overview is never shared with the map
  const overview = { outgoingSceneIds: ['b'] };
  const [, a] = buildWhiteboardItems({ repositoryScenes, domainState, overviewsById: { a: overview } });
  a.transitions.push('x');
  assert.deepEqual(overview.outgoingSceneIds, ['b']);
});

test('viewport: clamped zoom, defaults for values that are not finite numbers, reset when every box is out of view', () => {
  const items = [{ x: 200, y: 200 }];
  const size = { width: 1000, height: 700 };
  const cases = [
    ['saved', { zoomLevel: 1.5, panX: 10, panY: -20 }, { zoomLevel: 1.5, panX: 10, panY: -20, reset: false }],
    ['zoom clamped low', { zoomLevel: 0.01, panX: 0, panY: 0 }, { zoomLevel: 0.2, panX: 0, panY: 0, reset: false }],
    ['zoom clamped high', { zoomLevel: 9, panX: 0, panY: 0 }, { zoomLevel: 2, panX: 0, panY: 0, reset: false }],
    ['nothing saved', {}, { zoomLevel: 1, panX: -80, panY: -40, reset: false }],
    ['bad values', { zoomLevel: 'big', panX: NaN, panY: Infinity }, { zoomLevel: 1, panX: -80, panY: -40, reset: false }],
    ['text numbers are not numbers', { zoomLevel: '2', panX: '5', panY: null }, { zoomLevel: 1, panX: -80, panY: -40, reset: false }],
    ['box off to the right', { zoomLevel: 1, panX: 801, panY: 0 }, { zoomLevel: 1, panX: -80, panY: -40, reset: true }],
    ['box edge still shows', { zoomLevel: 1, panX: 800, panY: 0 }, { zoomLevel: 1, panX: 800, panY: 0, reset: false }],
    ['box off to the left', { zoomLevel: 1, panX: -381, panY: 0 }, { zoomLevel: 1, panX: -80, panY: -40, reset: true }],
    ['box above, zoomed', { zoomLevel: 2, panX: 0, panY: -601 }, { zoomLevel: 1, panX: -80, panY: -40, reset: true }],
  ];
  for (const [name, saved, expected] of cases) assert.deepEqual(restoreViewport(saved, items, size), expected, name);
  assert.equal(restoreViewport({ panX: 99999 }, [], size).reset, false, 'an empty map is never reset');
  // no usable window size: 1200 × 800
  assert.equal(restoreViewport({ zoomLevel: 1, panX: 900, panY: 0 }, items, undefined).reset, false);
  assert.equal(restoreViewport({ zoomLevel: 1, panX: 1001, panY: 0 }, items, { width: 0, height: 0 }).reset, true);
});

test('section rows: the overview with dead ends, else the tree order without marks', () => {
  const overview = { sections: [{ sectionId: 's1', name: 'Start', isDeadEnd: true }, { sectionId: 's2', name: '' }, { name: 'no id' }] };
  assert.deepEqual(sectionRows(overview, {}), [
    { sectionId: 's1', name: 'Start', isDeadEnd: true },
    { sectionId: 's2', name: 'Section 2', isDeadEnd: false },
  ]);
  const scene = { sections: { items: { x: { name: 'X' }, g: { type: 'folder' }, y: {} }, tree: [{ id: 'y' }, { id: 'g', children: [{ id: 'x' }] }] } };
  assert.deepEqual(sectionRows(undefined, scene), [
    { sectionId: 'y', name: 'Section 1', isDeadEnd: false },
    { sectionId: 'x', name: 'X', isDeadEnd: false },
  ]);
  assert.deepEqual(sectionRows(undefined, {}), []);
});

test('create form: folder field only with folders; defaults keep a folder that still exists', () => {
  assert.deepEqual(createSceneForm([]).fields.map((f) => f.name), ['name']);
  const folders = [{ id: 'f1', name: 'Act 1' }, { id: 'f2' }];
  const field = createSceneForm(folders).fields[1];
  assert.deepEqual(field.options, [{ label: 'Act 1', value: 'f1' }, { label: 'f2', value: 'f2' }]);
  assert.equal(field.clearable, false);
  assert.deepEqual(createSceneDefaults({ name: 'N', folderId: 'f2' }, folders), { name: 'N', folderId: 'f2' });
  assert.deepEqual(createSceneDefaults({ name: 'N', folderId: 'gone' }, folders), { name: 'N', folderId: 'f1' });
  assert.deepEqual(createSceneDefaults({ folderId: 'f2' }, []), { name: '' });
});

test('new scene names: trimmed, a blank one counts as none', () => {
  const at = new Date(2026, 0, 2, 13, 4, 5);
  const time = at.toLocaleTimeString();
  for (const [given, expected] of [['  Hall ', 'Hall'], ['', `Scene ${time}`], ['   ', `Scene ${time}`], [undefined, `Scene ${time}`]]) {
    assert.equal(newSceneName(given, at), expected, JSON.stringify(given));
  }
});

test('first line: the first ADV dialogue layout and the first control, in tree order', () => {
  const state = {
    layouts: { items: { n: { layoutType: 'dialogue-nvl' }, a2: { layoutType: 'dialogue-adv' }, a1: { layoutType: 'dialogue-adv' } }, tree: [{ id: 'n' }, { id: 'a1' }, { id: 'a2' }] },
    controls: { items: { f: { type: 'folder' }, c: { type: 'control' } }, tree: [{ id: 'f', children: [{ id: 'c' }] }] },
  };
  assert.deepEqual(initialLineActions(state), {
    dialogue: { mode: 'adv', content: [{ text: '' }], ui: { resourceId: 'a1' } },
    control: { resourceId: 'c', resourceType: 'control' },
  });
  assert.deepEqual(initialLineActions({}), { dialogue: { mode: 'adv', content: [{ text: '' }] } });
});

test('scene editor payload and position payloads', () => {
  assert.deepEqual(sceneEditorPayload({ p: 'P', sceneId: 'old', sectionId: 'old' }, 'S'), { p: 'P', s: 'S' });
  assert.deepEqual(sceneEditorPayload({ p: 'P' }, 'S', 'sec'), { p: 'P', s: 'S', sectionId: 'sec' });
  assert.deepEqual(sceneEditorPayload(undefined, 'S'), { s: 'S' });
  const positions = [[{ x: 1, y: 2 }, { x: 1, y: 2 }], [{ x: '1', y: 2 }, null], [{ x: NaN, y: 2 }, null], [{ x: 1 }, null], [null, null]];
  for (const [given, expected] of positions) assert.deepEqual(positionOf(given), expected, JSON.stringify(given));
});

test('the explorer rows stay one frozen list across a drop, so a render after it serialises none of them', async () => {
  const { produce } = await import('immer');
  const page = await import('./scenesPage.store.js');
  const { isDeepFrozen } = await import('../../values/values.js');
  const scene = (id, x) => ({ id, type: 'scene', name: id, position: { x, y: 0 }, sections: { items: {}, tree: [] } });
  const scenes = { items: { a: scene('a', 1), b: scene('b', 2) }, tree: [{ id: 'a' }, { id: 'b' }] };
  const repositoryState = { scenes, layouts: { items: {}, tree: [] } };
  const domainState = { scenes: {}, story: { sceneOrder: ['a', 'b'], initialSceneId: null } };
  let state = produce(page.createInitialState(), (draft) => page.setProjectData({ state: draft }, { repositoryState, domainState }));
  const before = page.selectViewData({ state }).flatItems;
  assert.deepEqual(before.map((row) => row.id), ['a', 'b']);
  assert.ok(isDeepFrozen(before));
  state = produce(state, (draft) => {
    page.setItemPosition({ state: draft }, { itemId: 'a', x: 40, y: 5 });
    page.setScenePosition({ state: draft }, { itemId: 'a', x: 40, y: 5 });
  });
  assert.equal(page.selectViewData({ state }).flatItems, before);
  assert.deepEqual(state.scenesData.items.a.position, { x: 40, y: 5 });
});
