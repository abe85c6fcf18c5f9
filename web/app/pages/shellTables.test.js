import { test } from 'node:test';
import assert from 'node:assert/strict';
import { selectSidebarItemId, selectResourceTypeRows, getResourceCategory } from './shellTables.js';
import { createAppState, selectAppViewData, routeStateAdapter, appStoreActions } from './appViewData.js';

test('sidebar selection follows the location path', () => {
  const cases = [
    ['/project', ''], ['/project/images', '/project/images'], ['/project/videos', '/project/images'],
    ['/project/character-sprites', '/project/images'], ['/project/transforms', '/project/images'],
    ['/project/spritesheets', '/project/animations'], ['/project/animation-editor', '/project/animations'],
    ['/project/fonts', '/project/colors'], ['/project/layout-editor', '/project/colors'], ['/project/text-styles', '/project/colors'],
    ['/project/variables', '/project/controls'], ['/project/scenes', '/project/scenes'], ['/project/scene-editor', '/project/scenes'],
    ['/project/about', '/project/about'], ['/project/user', '/project/about'],
    ['/project/releases', '/project/releases/versions'], ['/project/releases/web-server', '/project/releases/versions'],
    ['/projects', ''], ['/project/nothing', ''], ['/projectx/images', ''],
  ];
  for (const [path, selected] of cases) assert.equal(selectSidebarItemId(path), selected, path);
});

test('category rows: labels, the mapped selection and unknown categories', () => {
  const picked = (category, id) => selectResourceTypeRows(category, id).filter((r) => r.selected).map((r) => r.id);
  const cases = [
    ['assets', 'character-sprites', ['characters']], ['userInterface', 'layout-editor', ['layouts']],
    ['animatedAssets', 'animation-editor', ['animations']], ['settings', 'about', ['about']],
    ['settings', 'user', []], ['releases', 'webServer', ['webServer']], ['nope', 'images', []], ['__proto__', 'x', []],
  ];
  for (const [category, id, rows] of cases) assert.deepEqual(picked(category, id), rows, `${category}/${id}`);
  assert.deepEqual(getResourceCategory('nope'), { label: '', items: [] });
  assert.equal(getResourceCategory('systemConfig').label, 'System');
  assert.deepEqual(selectResourceTypeRows('assets').map((r) => r.path),
    ['/project/images', '/project/sounds', '/project/videos', '/project/characters', '/project/transforms']);
});

test('app view data: layout per route and the loading text', () => {
  const view = (patch) => selectAppViewData({ state: { ...createAppState(), ...patch } });
  const cases = [
    [{ currentRoute: '/projects' }, { showSidebar: false, contentWidth: '100vw' }],
    [{ currentRoute: '/authenticate' }, { showSidebar: false, contentWidth: '100vw' }],
    [{ currentRoute: '/project' }, { showSidebar: true, contentWidth: 'calc(100vw - 64px)', currentPageElement: 'qmw-project' }],
    [{ currentRoute: '/project/unknown' }, { showSidebar: true, currentPageElement: '' }],
    [{ currentRoute: '/project/images/' }, { currentPageElement: 'qmw-images' }],
    [{ currentRoute: '/project/images//' }, { currentPageElement: '' }],
    [{ currentRoute: '/project', isTouchMode: true }, { showSidebar: false, showMobileTabBar: true, appShellDirection: 'v' }],
    [{ isRepositoryLoading: true, repositoryLoadingCurrent: 3, repositoryLoadingTotal: 4 }, { repositoryLoadingStatusText: 'Loading project... 75%' }],
    [{ isRepositoryLoading: true }, { repositoryLoadingStatusText: 'Loading project...' }],
    [{ isRepositoryLoading: false, repositoryLoadingCurrent: 3, repositoryLoadingTotal: 4 }, { repositoryLoadingStatusText: '' }],
  ];
  for (const [state, expected] of cases) {
    const data = view(state);
    for (const [k, v] of Object.entries(expected)) assert.equal(data[k], v, `${JSON.stringify(state)} ${k}`);
  }
});

test('the route handler\'s patches land in the app store; the loading flag resets the progress', () => {
  let state = createAppState();
  const store = { getState: () => state };
  for (const [name, fn] of Object.entries(appStoreActions)) {
    store[name] = (payload = {}) => {
      const draft = structuredClone(state);
      fn({ state: draft }, payload);
      state = draft;
    };
  }
  const adapter = routeStateAdapter(store);
  adapter.setState({ currentRoute: '/project', isLoading: true, isMobileSheetOpen: false });
  adapter.setState({ progress: { current: 3, total: 4 } });
  assert.deepEqual(adapter.getState().progress, { current: 3, total: 4 });
  assert.equal(selectAppViewData({ state }).repositoryLoadingStatusText, 'Loading project... 75%');
  adapter.setState({ isLoading: false });
  assert.deepEqual(adapter.getState().progress, { current: 0, total: 0 });
  assert.equal(state.currentRoute, '/project');
});

test('the app page can show the element of every route', async () => {
  const { readFile } = await import('node:fs/promises');
  const { ROUTE_PATTERNS } = await import('../routing/routes.js');
  const text = await readFile(new URL('./app/app.view.yaml', import.meta.url), 'utf8');
  for (const { element } of ROUTE_PATTERNS) assert.ok(text.includes(`currentPageElement == "${element}"`), element);
});

test('touch sidebar: sections per variant, the highlight and the opened query', async () => {
  const { mobileSidebarSections, mobileSelectedKey, mobileEntryPayload } = await import('./shellTables.js');
  assert.deepEqual(mobileSidebarSections('assets')[0].items.map((i) => i.key), ['images', 'sounds', 'characters', 'transforms']);
  assert.deepEqual(mobileSidebarSections('nope'), []);
  const [sceneMap, scene] = mobileSidebarSections('scene-map', [{ id: 'sc1', name: '' }])[0].items;
  assert.equal(scene.label, 'Scene');
  assert.deepEqual(mobileEntryPayload(sceneMap, { p: 'x', s: 'sc0', sectionId: 'q' }), { p: 'x' });
  assert.deepEqual(mobileEntryPayload(scene, { p: 'x', s: 'sc0', sceneId: 'z' }), { p: 'x', s: 'sc1' });
  const cases = [
    ['/project', {}, 'project'], ['/project/releases', {}, 'versions'], ['/project/releases/web-server', {}, 'webServer'],
    ['/project/scenes', {}, 'scene-map'], ['/project/scene-editor', { s: 'sc1' }, 'scene:sc1'],
    ['/project/character-sprites', {}, 'characters'], ['/project/text-styles', {}, 'textStyles'], ['/projects', {}, ''],
  ];
  for (const [path, query, key] of cases) assert.equal(mobileSelectedKey(path, query), key, path);
});
