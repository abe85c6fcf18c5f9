import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../../framework/index.js';
import { store as transformsStore } from './transformsPage.store.js';
import { handlers as transformsHandlers } from './transformsPage.handlers.js';
import { store as animationsStore } from '../../animation/animations/animationsPage.store.js';
import { handlers as animationsHandlers } from '../../animation/animations/animationsPage.handlers.js';

// The transforms and animations pages delete from a card only what no scene
// or layout uses; both are driven here over their real stores.
const PAGES = [
  ['transforms', transformsStore, transformsHandlers, 'transform', 'deleteTransforms', 'transformIds'],
  ['animations', animationsStore, animationsHandlers, 'animation', 'deleteAnimations', 'animationIds'],
];

test('a card delete asks scenes and layouts; a used item stays, an unanswered check alerts, a free one goes', async (t) => {
  t.mock.method(console, 'error', () => {});
  for (const [name, storeModule, handlers, itemType, deleteCommand, idsKey] of PAGES) {
    const state = { [name]: { items: { used: { type: itemType, name: 'Used' }, free: { type: itemType, name: 'Free' }, odd: { type: itemType, name: 'Odd' } }, tree: [{ id: 'used' }, { id: 'free' }, { id: 'odd' }] } };
    const asked = [];
    const deleted = [];
    const projectService = {
      getState: () => state,
      getRepositoryState: () => state,
      subscribeProjectState: () => () => {},
      checkResourceUsage: async (args) => {
        asked.push(args);
        if (args.itemId === 'odd') throw new Error('bridge closed');
        return { isUsed: args.itemId === 'used' };
      },
      [deleteCommand]: async (args) => {
        deleted.push(...args[idsKey]);
        return { valid: true };
      },
    };
    const alerts = [];
    const store = bindStore(storeModule);
    store.setItems({ data: state[name] });
    const deps = { store, projectService, appService: { showAlert: async (a) => { alerts.push(a.message); } }, render() {}, refs: {} };
    for (const itemId of ['gone', 'used', 'odd', 'free']) await handlers.handleItemDelete(deps, { _event: { detail: { itemId } } });
    assert.deepEqual(asked.map((a) => [a.itemId, a.checkTargets]), [['used', ['scenes', 'layouts']], ['odd', ['scenes', 'layouts']], ['free', ['scenes', 'layouts']]], name);
    assert.deepEqual(alerts, ['Cannot delete resource, it is currently in use.', 'Failed to delete resource.'], name);
    assert.deepEqual(deleted, ['free'], name);
  }
});
