// The versions page's handlers over a bound store and a scripted projectService.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../framework/component/modules.js';
import { versionsStore } from './versionsStore.js';
import { handlers } from './versionsHandlers.js';

const saved = [{ id: 'v1', name: 'One', notes: '', actionIndex: 2, createdAt: '2026-01-01T00:00:00.000Z' }];

function page(service = {}) {
  const shown = [];
  let stored = structuredClone(saved);
  const deps = {
    store: bindStore(versionsStore),
    render: () => {},
    refs: {},
    appService: {
      getPayload: () => ({ p: 'proj1' }),
      getCurrentProjectEntry: () => ({ id: 'proj1', name: 'Tale' }),
      showAlert: async (o) => { shown.push([o.title, o.message]); },
      closeAll: () => shown.push(['closeAll']),
      getAppVersion: () => '1.0.0',
    },
    projectService: {
      ensureRepository: async () => ({}),
      getAdapterById: () => ({ app: { get: async () => stored } }),
      getRepositoryRevision: () => 7,
      addVersionToProject: async (p, v) => { stored = [v, ...stored]; },
      updateVersionInProject: async () => {},
      deleteVersionFromProject: async () => {},
      promptDistributionZipPath: async () => null,
      ...service,
    },
  };
  const event = (detail, versionId) => ({ _event: { detail, currentTarget: { dataset: { versionId } }, stopPropagation() {}, preventDefault() {} } });
  return { deps, shown, event, stored: () => stored };
}

test('failed create, update and delete leave the list as it was', async (t) => {
  t.mock.method(console, 'error', () => {});
  const fail = async () => { throw new Error('disk'); };
  const { deps, shown, event } = page({ addVersionToProject: fail, updateVersionInProject: fail, deleteVersionFromProject: fail });
  await handlers.handleAfterMount(deps);
  handlers.handleSaveVersionClick(deps);
  await handlers.handleVersionFormAction(deps, event({ actionId: 'submit', values: { name: 'Two' } }));
  deps.store.openVersionDialog({ versionId: 'v1' });
  await handlers.handleVersionFormAction(deps, event({ actionId: 'submit', values: { name: 'Renamed' } }));
  deps.store.openDropdownMenu({ x: 0, y: 0, versionId: 'v1' });
  await handlers.handleDropdownMenuClickItem(deps, event({ item: { value: 'delete' } }));
  assert.deepEqual(shown, [['Error', 'Failed to create version.'], ['Error', 'Failed to update version.'], ['Error', 'Failed to delete version.']]);
  assert.deepEqual(deps.store.selectVersions(), saved);
});

test('blank names warn and keep the dialog; an edited version that is gone just closes it', async () => {
  const { deps, shown, event } = page();
  await handlers.handleAfterMount(deps);
  handlers.handleSaveVersionClick(deps);
  await handlers.handleVersionFormAction(deps, event({ actionId: 'submit', values: { name: ' \t ' } }));
  assert.deepEqual(shown, [['Warning', 'Version name is required.']]);
  assert.equal(deps.store.getState().isVersionDialogOpen, true);
  await handlers.handleVersionFormAction(deps, event({ actionId: 'submit', values: { name: ' Two ', description: 'notes' } }));
  const [created] = deps.store.selectVersions();
  assert.deepEqual([created.name, created.notes, created.actionIndex, deps.store.selectSelectedItemId()], ['Two', 'notes', 7, created.id]);
  deps.store.openVersionDialog({ versionId: 'gone' });
  deps.store.setVersions({ versions: deps.store.selectVersions() });
  deps.store.openVersionDialog({ versionId: 'gone' });
  await handlers.handleVersionFormAction(deps, event({ actionId: 'submit', values: { name: 'X' } }));
  assert.equal(deps.store.getState().isVersionDialogOpen, false);
});

test('export: an unknown id, a failing dialog with a plain-text rejection, a cancelled dialog', async () => {
  const rejecting = page({ promptDistributionZipPath: async () => { throw 'Failed to open dialog: busy'; } });
  await handlers.handleAfterMount(rejecting.deps);
  await handlers.handleDownloadZipClick(rejecting.deps, rejecting.event(undefined, 'nope'));
  await handlers.handleDownloadZipClick(rejecting.deps, rejecting.event(undefined, 'v1'));
  assert.deepEqual(rejecting.shown, [['Error', 'Version not found.'], ['Error', 'Failed to open save dialog: Failed to open dialog: busy']]);

  let asked;
  const cancelled = page({ promptDistributionZipPath: async (name) => { asked = name; return null; } });
  await handlers.handleAfterMount(cancelled.deps);
  await handlers.handleDownloadZipClick(cancelled.deps, cancelled.event(undefined, 'v1'));
  assert.equal(asked, 'Tale_One');
  assert.deepEqual(cancelled.shown, [['closeAll']]);
});
