// The web server page's handlers over a bound store and a scripted appService.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../framework/component/modules.js';
import { webServerStore } from './webServerStore.js';
import { handlers } from './webServerHandlers.js';

function page({ platform = 'hostkit', start, stop, list = async () => [], copy = async () => {}, folder = '/srv/site' } = {}) {
  const shown = [];
  const deps = {
    store: bindStore(webServerStore),
    render: () => {},
    appService: {
      getPlatform: () => platform,
      listStaticWebServers: list,
      startStaticWebServer: start ?? (async ({ rootPath }) => ({ serverId: `id-${rootPath}`, rootPath, url: 'http://127.0.0.1:38181' })),
      stopStaticWebServer: stop ?? (async () => true),
      openFolderPicker: async () => folder,
      copyText: copy,
      showAlert: async (o) => { shown.push(['alert', o.title, o.message]); },
      showToast: (o) => { shown.push(['toast', o.message]); },
    },
  };
  const click = (name, itemId) => handlers[name](deps, { _event: { currentTarget: { dataset: { serverId: itemId } }, stopPropagation() {} } });
  return { deps, shown, click };
}

const quiet = (t) => { t.mock.method(console, 'error', () => {}); };

test('outside the desktop host: an empty list and "Add" refused', async () => {
  const { deps, shown } = page({ platform: 'web', list: async () => { throw new Error('never asked'); } });
  handlers.handleBeforeMount(deps);
  await handlers.handleAfterMount(deps);
  await handlers.handleAddServerClick(deps);
  assert.deepEqual(deps.store.selectServers(), []);
  assert.deepEqual(shown, [['alert', 'Unsupported', 'The web server page is only available in the desktop app.']]);
});

test('start failures: plain-text rejections mapped, nothing added', async (t) => {
  quiet(t);
  const cases = [
    ['Please select a valid folder.', 'Please select a valid folder.'],
    ['Selected folder must contain an index.html file.', 'Selected folder must contain an index.html file.'],
    [new Error('Failed to start: not a directory'), 'Please select a valid folder.'],
    [new Error('bind: address in use'), 'Failed to start the web server.'],
  ];
  for (const [failure, message] of cases) {
    const { deps, shown } = page({ start: async () => { throw failure; } });
    await handlers.handleAddServerClick(deps);
    assert.deepEqual(shown, [['alert', 'Error', message]], String(failure));
    assert.deepEqual(deps.store.selectServers(), []);
  }
});

test('load failure toasts; a failed stop keeps the item; copy and start checks', async (t) => {
  quiet(t);
  const failing = page({ list: async () => { throw new Error('gone'); } });
  await handlers.handleAfterMount(failing.deps);
  assert.deepEqual(failing.shown, [['toast', 'Failed to load running web servers.']]);

  const { deps, shown, click } = page({
    list: async () => [{ serverId: 's1', rootPath: '/srv/one', url: 'http://127.0.0.1:38181' }],
    stop: async () => { throw 'Failed to manage the web server.'; },
    copy: async () => { throw new Error('no clipboard'); },
  });
  await handlers.handleAfterMount(deps);
  await click('handleStopServerClick', 's1');
  assert.equal(deps.store.selectServer('s1').status, 'running', 'the item stays as it was');
  await click('handleCopyUrlClick', 's1');
  await click('handleStartServerClick', 's1');
  await click('handleStartServerClick', 'unknown');
  assert.deepEqual(shown, [
    ['alert', 'Error', 'Failed to stop the web server.'],
    ['alert', 'Error', 'Failed to copy the server URL.'],
    ['toast', 'Web server is already running.'],
  ]);
  shown.length = 0;
  // An item the host no longer runs is marked stopped locally; copying it warns.
  deps.store.addServer({ server: { id: 's1', serverId: undefined, status: 'running', url: 'http://127.0.0.1:38181' } });
  await click('handleStopServerClick', 's1');
  assert.deepEqual([deps.store.selectServer('s1').status, deps.store.selectServer('s1').url], ['stopped', '']);
  await click('handleCopyUrlClick', 's1');
  assert.deepEqual(shown, [['alert', 'Error', 'Server URL is missing.']]);
});
