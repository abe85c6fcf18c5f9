import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../framework/index.js';
import { createCatalogPageHandlers, createMediaPageHandlers } from './pageHandlers.js';
import { createCatalogPageStore, createMediaPageStore } from './pageStore.js';
import { observeProjectState } from './observeProjectState.js';

// A project-state source that the test advances by hand: the subscription
// side of projectService, which these handlers read.
function stateSource(initial) {
  let current = initial;
  const listeners = new Set();
  return {
    listeners,
    getRepositoryState: () => current,
    subscribeProjectState(listener, { emitCurrent = true } = {}) {
      listeners.add(listener);
      if (emitCurrent) listener({ repositoryState: current });
      return () => listeners.delete(listener);
    },
    push(next) {
      current = next;
      for (const l of [...listeners]) l({ repositoryState: next });
    },
  };
}
const images = (ids) => ({ images: { items: Object.fromEntries(ids.map((id) => [id, { type: 'image', name: id }])), tree: ids.map((id) => ({ id })) } });
const pageDeps = (store, projectService, extra = {}) => {
  const selected = [];
  return { store, projectService, render() {}, refs: { fileExplorer: { selectItem: ({ itemId }) => selected.push(itemId) } }, selected, ...extra };
};

test('observeProjectState unsubscribes from projectService with the stream', () => {
  const source = stateSource(images(['a']));
  const seen = [];
  const sub = observeProjectState(source).subscribe((s) => seen.push(Object.keys(s.repositoryState.images.items)));
  source.push(images(['a', 'b']));
  sub.unsubscribe();
  source.push(images(['c']));
  assert.deepEqual([seen, source.listeners.size], [[['a'], ['a', 'b']], 0]);
  const quiet = [];
  observeProjectState(source, false).subscribe((s) => quiet.push(s)).unsubscribe();
  assert.deepEqual(quiet, []);
});

test('a media refresh waits for the change to reach the state, at most 250 ms', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const settle = async () => { for (let i = 0; i < 20; i++) await Promise.resolve(); };
  const cases = [
    // [name, refresh options, state pushed while waiting (or none), items shown, selection]
    ['a created item arrives', { selectedItemId: 'b' }, images(['a', 'b']), ['a', 'b'], 'b'],
    ['a deleted item leaves', { deletedItemId: 'a' }, images([]), [], undefined],
    ['an unrelated change does not end the wait', { selectedItemId: 'zz' }, images(['a', 'c']), ['a', 'c'], undefined],
    ['nothing arrives', { selectedItemId: 'zz' }, undefined, ['a'], undefined],
  ];
  for (const [name, options, pushed, shown, selection] of cases) {
    const source = stateSource(images(['a']));
    const store = bindStore(createMediaPageStore({ itemType: 'image', resourceType: 'images' }));
    const deps = pageDeps(store, source);
    let done = false;
    const refreshing = createMediaPageHandlers({ resourceType: 'images' }).refreshData(deps, options).then(() => { done = true; });
    if (pushed) source.push(pushed);
    await settle();
    const qualifies = name.startsWith('a ');
    assert.equal(done, qualifies, `${name}: ended by the change`);
    if (!qualifies) {
      t.mock.timers.tick(249);
      await settle();
      assert.equal(done, false, `${name}: still waiting at 249 ms`);
      t.mock.timers.tick(1);
    }
    await refreshing;
    assert.deepEqual(Object.keys(store.getState().data.items), shown, name);
    assert.equal(store.selectSelectedItemId(), selection, name);
    assert.equal(source.listeners.size, 0, `${name}: the wait unsubscribes`);
    assert.deepEqual(deps.selected, selection ? [selection] : [], name);
  }
});

test('catalog mount follows the project state until unmounted; the folder form refuses empty names', async () => {
  const source = stateSource({ colors: { items: { f: { type: 'folder', name: 'Old' } }, tree: [{ id: 'f' }] } });
  const store = bindStore(createCatalogPageStore({ itemType: 'color', resourceType: 'colors' }));
  const alerts = [];
  const actions = [];
  const renders = [];
  const deps = { ...pageDeps(store, source), render: () => renders.push(1), appService: { showAlert: (a) => alerts.push(a) } };
  const handlers = createCatalogPageHandlers({
    resourceType: 'colors',
    createExplorerHandlers: () => ({ handleFileExplorerAction: async (d, e) => actions.push(e.detail), handleFileExplorerTargetChanged: async () => {} }),
  });
  const cleanup = handlers.handleBeforeMount(deps);
  assert.equal(store.selectFolderById({ folderId: 'f' }).name, 'Old');
  await handlers.handleFolderNameFormAction(deps, { _event: { detail: { actionId: 'cancel', values: { name: 'x' } } } });
  handlers.openFolderNameDialogWithValues(deps, { folderId: 'f' });
  await handlers.handleFolderNameFormAction(deps, { _event: { detail: { actionId: 'submit', values: { name: '  ' } } } });
  assert.equal(store.getState().isFolderNameDialogOpen, true);
  await handlers.handleFolderNameFormAction(deps, { _event: { detail: { actionId: 'submit', values: { name: ' New ' } } } });
  assert.deepEqual([alerts, actions, store.getState().isFolderNameDialogOpen], [
    [{ message: 'Folder name is required.', title: 'Warning' }], [{ value: 'rename-item-confirmed', itemId: 'f', newName: 'New' }], false,
  ]);
  cleanup();
  const count = renders.length;
  source.push({ colors: { items: {}, tree: [] } });
  assert.equal(renders.length, count, 'an unmounted page never renders');
});

test('tag updates go to the page unchanged, the empty list included; a refusal keeps the saved tags', async (t) => {
  t.mock.method(console, 'error', () => {});
  const tags = { items: { t1: { type: 'tag', name: 'One' } }, tree: [{ id: 't1' }] };
  const state = { variables: { items: { v: { type: 'variable', name: 'Score', tagIds: ['t1'] } }, tree: [{ id: 'v' }] }, tags: { variables: tags } };
  const source = stateSource(state);
  const calls = [];
  const alerts = [];
  let refuse = false;
  const handlers = createCatalogPageHandlers({
    resourceType: 'variables',
    tagging: {
      scopeKey: 'variables',
      updateItemTagIds: async (deps, itemId, tagIds) => {
        calls.push([itemId, tagIds]);
        return refuse ? { valid: false, error: { message: 'At least one tag is required.' } } : { valid: true };
      },
    },
  });
  const store = bindStore(createCatalogPageStore({ itemType: 'variable', resourceType: 'variables', tagging: {} }));
  const deps = { ...pageDeps(store, source), appService: { showAlert: (a) => alerts.push(a) } };
  handlers.handleBeforeMount(deps);
  store.setSelectedItemId({ itemId: 'v' });
  const change = (value) => handlers.handleDetailTagValueChange(deps, { _event: { detail: { value } } });
  await change([]);
  refuse = true;
  store.setDetailTagIds({ tagIds: [] });
  await change([]);
  assert.deepEqual(calls, [['v', []], ['v', []]]);
  assert.deepEqual(alerts, [{ message: 'At least one tag is required.', title: 'Error' }]);
  assert.deepEqual([store.getState().detailTagIds, store.getState().detailTagIdsDirty], [['t1'], false]);
});
