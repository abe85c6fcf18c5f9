// The user configuration over the real app.db of a real host (--bridge-stdio):
// defaults under a stored value, one write per burst, the failure toast, dotted
// keys and the keys that could reach a prototype.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startBridgeStdio } from '../../../tests/e2e/lib/host.js';
import { createKeyValueStore } from '../../host/keyValueStore.js';
import { DEFAULT_USER_CONFIG, createUserConfigStore } from './userConfigStore.js';

let host;
let store;
const writes = [];
const invoke = (cmd, args) => {
  if (cmd === 'plugin:sql|execute' && /INSERT OR REPLACE INTO kv/.test(args.query) && args.values[0] === 'userConfig') writes.push(JSON.parse(args.values[1]));
  return host.invoke(cmd, args);
};
const sql = (query) => host.invoke('plugin:sql|execute', { db: 'sqlite:app.db', query, values: [] });
const stored = async () => JSON.parse((await host.invoke('plugin:sql|select', { db: 'sqlite:app.db', query: "SELECT value FROM kv WHERE key = 'userConfig'", values: [] }))[0]?.value ?? 'null');
const quiet = { error() {}, warn() {} };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

before(async () => {
  host = startBridgeStdio();
  store = createKeyValueStore({ invoke });
  await store.init();
});
after(async () => {
  await host.close();
});

test('a stored configuration is merged over the defaults; anything but an object gives the defaults', async () => {
  const light = { appearance: { theme: 'light' }, groupImagesView: { itemsPerRow: 3 } };
  const cases = [
    [light, { ...structuredClone(DEFAULT_USER_CONFIG), appearance: { theme: 'light' }, groupImagesView: { itemsPerRow: 3 } }],
    [{ groupColorsView: [1, 2], extra: { a: { b: 1 } } }, { ...structuredClone(DEFAULT_USER_CONFIG), groupColorsView: [1, 2], extra: { a: { b: 1 } } }],
    ['just text', structuredClone(DEFAULT_USER_CONFIG)],
    [[{ appearance: { theme: 'light' } }], structuredClone(DEFAULT_USER_CONFIG)],
    [null, structuredClone(DEFAULT_USER_CONFIG)],
  ];
  for (const [value, expected] of cases) {
    await store.set('userConfig', value);
    const config = createUserConfigStore({ keyValueStore: store, logger: quiet });
    const loaded = await config.initUserConfig();
    assert.deepEqual(loaded, expected, JSON.stringify(value));
    assert.equal(config.getUserConfig('groupTextStylesView.itemsPerRow'), 2);
  }

  // A stored "__proto__" member (JSON makes it an own key) never becomes a prototype.
  await sql(`INSERT OR REPLACE INTO kv (key, value) VALUES ('userConfig', '{"__proto__":{"polluted":true},"appearance":{"__proto__":{"polluted":true},"theme":"light"}}')`);
  const config = createUserConfigStore({ keyValueStore: store, logger: quiet });
  const loaded = await config.initUserConfig();
  assert.equal(loaded.appearance.theme, 'light');
  assert.equal({}.polluted, undefined);
  assert.equal(Object.getPrototypeOf(loaded.appearance), Object.prototype);
  assert.equal(config.getUserConfig('appearance.polluted'), undefined);
});

test('ten changes within the delay give one write of the whole configuration', async () => {
  await store.set('userConfig', {});
  const config = createUserConfigStore({ keyValueStore: store, logger: quiet });
  await config.initUserConfig();
  writes.length = 0;
  for (let i = 0; i < 10; i++) config.setUserConfig('resizablePanel.detailPanelWidth', 300 + i);
  config.setUserConfig('scenesMap.viewportByProject.p1.zoomLevel', 2);
  await sleep(80);
  assert.equal(writes.length, 0, 'nothing is written before the delay');
  await sleep(400);
  assert.equal(writes.length, 1);
  assert.deepEqual(await stored(), config.getAllUserConfig());
  assert.equal((await stored()).resizablePanel.detailPanelWidth, 309);

  // Removing the only leaf of a three-part key prunes both parents.
  config.setUserConfig('scenesMap.viewportByProject.p1.zoomLevel', undefined);
  config.setUserConfig('sceneEditor.isMuted', true);
  const flushed = await config.flushUserConfig();
  assert.equal('scenesMap' in flushed, false);
  assert.deepEqual(await stored(), flushed);
  assert.equal(writes.length, 2);
});

test('a failing write toasts once until a write succeeds; nothing stored is lost', async () => {
  await store.set('userConfig', { appearance: { theme: 'light' } });
  const toasts = [];
  const config = createUserConfigStore({ keyValueStore: store, showToast: (o) => toasts.push(o), logger: quiet });
  await config.initUserConfig();
  await sql('ALTER TABLE kv RENAME TO kv_away');
  config.setUserConfig('sceneEditor.showLineNumbers', true);
  await config.flushUserConfig();
  config.setUserConfig('sceneEditor.showLineNumbers', false);
  await config.flushUserConfig();
  assert.deepEqual(toasts, [{ title: 'Error', message: 'Failed to save app settings.', status: 'error' }]);
  await sql('ALTER TABLE kv_away RENAME TO kv');
  await config.flushUserConfig();
  assert.equal((await stored()).sceneEditor.showLineNumbers, false);
  await sql('ALTER TABLE kv RENAME TO kv_away');
  await config.flushUserConfig();
  assert.equal(toasts.length, 2, 'a failure after a success toasts again');
  await sql('ALTER TABLE kv_away RENAME TO kv');

  // A failing read: the defaults and the load toast.
  const broken = createUserConfigStore({ keyValueStore: { get: async () => { throw 'disk I/O error'; }, set: async () => {} }, showToast: (o) => toasts.push(o), logger: quiet });
  assert.deepEqual(await broken.initUserConfig(), structuredClone(DEFAULT_USER_CONFIG));
  assert.deepEqual(toasts[2], { title: 'Error', message: 'Failed to load app settings. Using defaults.', status: 'error' });
});

test('keys that could reach a prototype, and sessions, are refused and change nothing; walks read own properties only', async () => {
  await store.set('userConfig', { scenesMap: { selectedSceneIdByProject: { p1: 's1' } } });
  const config = createUserConfigStore({ keyValueStore: store, logger: quiet });
  await config.initUserConfig();
  const before = config.getAllUserConfig();
  writes.length = 0;
  for (const p of ['__proto__', 'constructor', 'prototype']) {
    assert.throws(() => config.setUserConfig(`scenesMap.selectedSceneIdByProject.${p}`, 'x'), { code: 'invalid_config_key' });
    assert.throws(() => config.setUserConfig(`${p}.polluted`, true), { code: 'invalid_config_key' });
    assert.equal(config.getUserConfig(`scenesMap.selectedSceneIdByProject.${p}`), undefined);
  }
  assert.equal({}.polluted, undefined);
  assert.equal(config.getUserConfig('toString'), undefined);
  assert.equal(config.getUserConfig('scenesMap.selectedSceneIdByProject.hasOwnProperty'), undefined);
  assert.equal(config.getUserConfig('scenesMap..selectedSceneIdByProject.p1'), 's1', 'empty parts are dropped');
  assert.equal(config.getUserConfig('scenesMap.selectedSceneIdByProject.p1.deeper'), undefined);
  // Sessions carry tokens and app.db is plain text: refused however they are set.
  for (const [key, value] of [['auth.session', { token: 't' }], ['auth.session.token', 't'], ['auth', { session: { token: 't' } }]]) {
    assert.throws(() => config.setUserConfig(key, value), { code: 'secret_not_allowed' }, key);
  }
  assert.deepEqual(config.getAllUserConfig(), before);
  await sleep(250);
  assert.equal(writes.length, 0, 'a refusal schedules no write');
  config.setUserConfig('auth.user', { name: 'Ada' });
  assert.equal((await config.flushUserConfig()).auth.user.name, 'Ada', 'the signed-in user is no secret');

  await store.set('userConfig', { auth: { user: { name: 'Ada' }, session: { token: 'old' } } });
  const loaded = await createUserConfigStore({ keyValueStore: store, logger: quiet }).initUserConfig();
  assert.deepEqual(loaded.auth, { user: { name: 'Ada' } }, 'a session stored by an older build is not kept');
});
