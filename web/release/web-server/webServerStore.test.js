import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../framework/component/modules.js';
import { displayRootPath, serverItemFromInfo, serverItemName, startFailureMessage, webServerStore } from './webServerStore.js';

test('item names and display paths', () => {
  const names = [
    ['/home/a/release', 'release'], ['/home/a/release///', 'release'], ['C:\\Games\\Tale\\', 'Tale'],
    ['\\\\?\\C:\\Games\\Tale', 'Tale'], ['/', '/'], ['relative', 'relative'], ['', ''], [undefined, ''],
  ];
  for (const [path, name] of names) assert.equal(serverItemName(path), name, String(path));
  const shown = [['\\\\?\\C:\\Games\\Tale', 'C:\\Games\\Tale'], ['/srv/\\\\?\\x', '/srv/\\\\?\\x'], ['/srv/site', '/srv/site'], [null, '']];
  for (const [path, display] of shown) assert.equal(displayRootPath(path), display, String(path));
});

test('start failures: the host texts as they are, other texts by their words', () => {
  const cases = [
    ['Please select a valid folder.', 'Please select a valid folder.'],
    ['Selected folder must contain an index.html file.', 'Selected folder must contain an index.html file.'],
    ['Failed to manage the web server.', 'Failed to manage the web server.'],
    ['Failed to start the web server.', 'Failed to start the web server.'],
    ['no index.html under /x', 'Selected folder must contain an index.html file.'],
    ['not a directory', 'Please select a valid folder.'],
    ['pick a valid folder first', 'Please select a valid folder.'],
    ['address in use', 'Failed to start the web server.'],
    ['', 'Failed to start the web server.'],
  ];
  for (const [text, shown] of cases) assert.equal(startFailureMessage(text), shown, text);
});

const info = (serverId, rootPath, port) => ({ serverId, rootPath, url: `http://127.0.0.1:${port}` });

test('store: items merge by id or root path, stopped items stay, selection follows', () => {
  const s = bindStore(webServerStore);
  s.setServers({ servers: [serverItemFromInfo(info('s1', '/srv/one', 38181))] });
  s.addServer({ server: serverItemFromInfo(info('s2', '/srv/two', 38182)) });
  assert.deepEqual(s.selectServers().map((i) => i.id), ['s2', 's1'], 'a new item goes first');
  assert.equal(s.getState().selectedItemId, 's2');

  s.stopServer({ itemId: 's1' });
  assert.deepEqual(s.selectServer('s1'), { id: 's1', name: 'one', rootPath: '/srv/one', url: '', status: 'stopped' });
  // Restarted: the host gives a new server id; the item keeps its id and place.
  s.addServer({ server: serverItemFromInfo(info('s9', '/srv/one', 38183), 's1') });
  assert.deepEqual(s.selectServers().map((i) => [i.id, i.serverId, i.url, i.status]),
    [['s2', 's2', 'http://127.0.0.1:38182', 'running'], ['s1', 's9', 'http://127.0.0.1:38183', 'running']]);
  assert.equal(s.getState().selectedItemId, 's1');
  // The same folder under another id merges into the item of that folder.
  s.addServer({ server: serverItemFromInfo(info('s7', '/srv/two', 38184)) });
  assert.equal(s.selectServers().length, 2);
  assert.equal(s.selectServerByRootPath('/srv/two').url, 'http://127.0.0.1:38184');
  assert.equal(s.selectServerByRootPath({ rootPath: '/srv/none' }), undefined);
  assert.equal(s.selectServer('__proto__'), undefined);

  assert.equal(s.getState().selectedItemId, 's2');
  s.setServers({ servers: [serverItemFromInfo(info('s1', '/srv/one', 1))] });
  assert.equal(s.getState().selectedItemId, undefined, 'the selected item is gone');
  s.setServers({ servers: null });
  assert.deepEqual([s.selectServers(), s.getState().selectedItemId], [[], undefined]);
  s.setPlatform({});
  assert.equal(s.getState().platform, 'hostkit');
});

test('view data: flags per item and for the selection, empty states by platform', () => {
  const s = bindStore(webServerStore);
  let view = s.selectViewData();
  assert.deepEqual([view.canAdd, view.emptyStateTitle, view.emptyStateDescription, view.hasSelection],
    [true, 'No web servers', 'Add a static site folder with an index.html file to serve it over localhost.', false]);
  assert.deepEqual([view.resourceCategory, view.selectedResourceId], ['releases', 'webServer']);

  s.setServers({ servers: [
    serverItemFromInfo(info('s1', '\\\\?\\C:\\site', 38181)),
    { id: 'x', rootPath: '/srv/x', status: 'stopped', url: '' },
    { id: 'y', rootPath: '', status: 'stopped', url: '' },
    { id: 'z', rootPath: '/srv/z', status: 'starting' },
  ] });
  s.setSelectedItemId({ itemId: 's1' });
  view = s.selectViewData();
  const flags = view.servers.map((i) => [i.id, i.statusText, i.canCopyUrl, i.canStartServer, i.canStopServer, i.bc]);
  assert.deepEqual(flags, [
    ['s1', 'Running', true, false, true, 'pr'],
    ['x', 'Stopped', false, true, false, 'bo'],
    ['y', 'Stopped', false, false, false, 'bo'],
    ['z', 'Running', false, false, false, 'bo'],
  ]);
  assert.equal(view.servers[0].displayRootPath, 'C:\\site');
  assert.deepEqual(view.detailFields, [
    { type: 'description', value: 'Items live only in memory.' },
    { type: 'text', label: 'Folder', value: 'C:\\site' },
    { type: 'text', label: 'URL', value: 'http://127.0.0.1:38181' },
    { type: 'text', label: 'Status', value: 'Running' },
    { type: 'slot', slot: 'actions', label: 'Actions' },
  ]);
  assert.deepEqual([view.canCopySelectedServerUrl, view.canStartSelectedServer, view.canStopSelectedServer], [true, false, true]);
  s.setSelectedItemId({ itemId: 'x' });
  view = s.selectViewData();
  assert.deepEqual([view.selectedItemName, view.canCopySelectedServerUrl, view.canStartSelectedServer, view.canStopSelectedServer], ['x', false, true, false]);

  s.setPlatform({ platform: 'web' });
  view = s.selectViewData();
  assert.deepEqual([view.canAdd, view.emptyStateTitle, view.emptyStateDescription],
    [false, 'Desktop only', 'This release tool needs the Hostkit desktop app because it starts a local server.']);
});
