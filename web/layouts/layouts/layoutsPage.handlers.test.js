import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../framework/index.js';
import { store as storeModule } from './layoutsPage.store.js';
import { handlers } from './layoutsPage.handlers.js';

const LAST_NVL = 'Cannot delete the last Dialogue NVL layout. At least one Dialogue NVL layout must remain.';
const IN_USE = 'Cannot delete resource, it is currently in use.';

function project(items, used = []) {
  const state = { layouts: { items: structuredClone(items), tree: Object.keys(items).map((id) => ({ id, children: [] })) } };
  const deleted = [];
  return {
    deleted,
    getState: () => state,
    getRepositoryState: () => state,
    subscribeProjectState: () => () => {},
    ensureRepository: async () => {},
    checkResourceUsage: async ({ itemId }) => ({ isUsed: used.includes(itemId) }),
    deleteLayoutItem: async ({ layoutIds }) => {
      deleted.push(...layoutIds);
      const items = Object.fromEntries(Object.entries(state.layouts.items).filter(([id]) => !layoutIds.includes(id)));
      state.layouts = { items, tree: state.layouts.tree.filter((n) => !layoutIds.includes(n.id)) };
      return { valid: true };
    },
  };
}

function page(projectService) {
  const alerts = [];
  const store = bindStore(storeModule);
  store.setItems({ data: projectService.getRepositoryState().layouts });
  const deps = { store, projectService, appService: { showAlert: async (a) => { alerts.push(a.message); } }, render() {}, refs: {} };
  return { deps, alerts };
}

const LAYOUTS = {
  nvl: { type: 'layout', name: 'Default NVL', layoutType: 'dialogue-nvl' },
  adv: { type: 'layout', name: 'Default ADV', layoutType: 'dialogue-adv' },
  used: { type: 'layout', name: 'Title', layoutType: 'general' },
  menu: { type: 'layout', name: 'Menu', layoutType: 'general' },
};

test('both delete paths keep the last NVL layout and a used one', async () => {
  for (const path of ['card', 'tree']) {
    const ps = project(LAYOUTS, ['used']);
    const { deps, alerts } = page(ps);
    const remove = (itemId) => (path === 'card'
      ? handlers.handleItemDelete(deps, { _event: { detail: { itemId } } })
      : handlers.handleFileExplorerAction(deps, { _event: { detail: { value: 'delete-item', itemId } } }));
    await remove('nvl');
    await remove('used');
    await remove('menu');
    assert.deepEqual(alerts, [LAST_NVL, IN_USE], path);
    assert.deepEqual(ps.deleted, ['menu'], `${path}: the last General layout can go`);
  }
});

test('after a copy exists either NVL layout can go, but not both', async () => {
  for (const path of ['card', 'tree']) {
    const ps = project({ ...LAYOUTS, copy: { type: 'layout', name: 'Default NVL', layoutType: 'dialogue-nvl' } });
    const { deps, alerts } = page(ps);
    const remove = (itemId) => (path === 'card'
      ? handlers.handleItemDelete(deps, { _event: { detail: { itemId } } })
      : handlers.handleFileExplorerAction(deps, { _event: { detail: { value: 'delete-item', itemId } } }));
    await remove('nvl');
    deps.store.setItems({ data: ps.getRepositoryState().layouts });
    await remove('copy');
    assert.deepEqual([ps.deleted, alerts], [['nvl'], [LAST_NVL]], path);
  }
});

test('add, edit and duplicate: a blank name warns, a refused command alerts and keeps the dialog, a done one closes it and selects the item', async (t) => {
  t.mock.method(console, 'error', () => {});
  const ps = project(LAYOUTS);
  const calls = [];
  let refuse = false;
  const answer = (name, args, result) => {
    calls.push([name, args]);
    return refuse ? { valid: false, error: { message: `${name} refused` } } : result;
  };
  Object.assign(ps, {
    createLayoutItem: async (args) => answer('create', args, { valid: true }),
    updateLayoutItem: async (args) => answer('update', args, { valid: true }),
    duplicateLayoutItem: async (args) => answer('duplicate', args, 'menu'),
  });
  const { deps } = page(ps);
  const selected = [];
  deps.refs = { fileExplorer: { selectItem: ({ itemId }) => selected.push(itemId) } };
  const alerts = [];
  deps.appService = { showAlert: async (a) => { alerts.push(a); } };
  const submit = (handler, values) => handlers[handler](deps, { _event: { detail: { actionId: 'submit', values } } });
  const state = () => deps.store.getState();

  deps.store.openAddDialog({ groupId: '_root' });
  assert.deepEqual([state().targetGroupId, state().addDefaultValues.layoutType], [undefined, 'general']);
  assert.equal(await handlers.handleLayoutFormActionClick(deps, { _event: { detail: { actionId: 'cancel' } } }), undefined);
  await submit('handleLayoutFormActionClick', { name: '  ', layoutType: 'general' });
  refuse = true;
  const refused = await submit('handleLayoutFormActionClick', { name: 'Pause', layoutType: 'general' });
  assert.deepEqual([refused.ok, state().isAddDialogOpen], [false, true]);
  refuse = false;
  deps.store.openAddDialog({ groupId: 'folder-1' });
  assert.equal((await submit('handleLayoutFormActionClick', { name: ' Pause ', layoutType: 'general', tagIds: ['t'] })).ok, true);
  assert.equal(state().isAddDialogOpen, false);

  deps.store.openEditDialog({ itemId: 'menu', defaultValues: { name: 'Menu' } });
  assert.deepEqual(state().editDefaultValues, { name: 'Menu', description: '', tagIds: [], isFragment: false });
  await submit('handleEditFormActionClick', { name: '' });
  refuse = true;
  await submit('handleEditFormActionClick', { name: 'Main Menu' });
  assert.equal(state().isEditDialogOpen, true);
  refuse = false;
  assert.equal((await submit('handleEditFormActionClick', { name: 'Main Menu', isFragment: 'true' })).ok, true);
  assert.deepEqual([state().isEditDialogOpen, state().editItemId, state().selectedItemId], [false, undefined, 'menu']);
  deps.store.openEditDialog({ itemId: 'gone' });
  assert.equal(await submit('handleEditFormActionClick', { name: 'Gone' }), undefined);
  assert.equal(state().isEditDialogOpen, false, 'an item gone meanwhile only closes the dialog');

  await handlers.handleItemDuplicate(deps, { _event: { detail: { itemId: 'gone' } } });
  refuse = true;
  await handlers.handleItemDuplicate(deps, { _event: { detail: { itemId: 'used' } } });
  refuse = false;
  deps.store.setSelectedItemId({ itemId: 'nvl' });
  await handlers.handleItemDuplicate(deps, { _event: { detail: { itemId: 'used' } } });
  assert.equal(state().selectedItemId, 'menu', 'the copy the command names is selected');

  const parentOf = (args) => args.parentId;
  assert.deepEqual(calls.map(([name, args]) => [name, name === 'create' ? [args.name, parentOf(args), args.position, args.data.tagIds, typeof args.layoutId] : args]), [
    ['create', ['Pause', null, 'last', undefined, 'string']],
    ['create', ['Pause', 'folder-1', 'last', ['t'], 'string']],
    ['update', { layoutId: 'menu', data: { name: 'Main Menu', description: '', isFragment: false } }],
    ['update', { layoutId: 'menu', data: { name: 'Main Menu', description: '', isFragment: true } }],
    ['duplicate', { layoutId: 'used' }],
    ['duplicate', { layoutId: 'used' }],
  ]);
  assert.deepEqual(alerts, [
    { message: 'Please enter a layout name', title: 'Warning' }, { message: 'create refused', title: 'Error' },
    { message: 'Please enter a layout name', title: 'Warning' }, { message: 'update refused', title: 'Error' },
    { message: 'duplicate refused', title: 'Error' },
  ]);
  assert.deepEqual(selected, ['menu', 'menu']);
});
