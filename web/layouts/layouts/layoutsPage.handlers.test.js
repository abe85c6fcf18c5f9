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
