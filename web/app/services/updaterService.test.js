// The updater against the real host's updater plug-in (--bridge-stdio, calls
// recorded) under a fake clock. This build has no public key, so the real
// plug-in never offers an update; the offered-update paths use a scripted host.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startBridgeStdio } from '../../../tests/e2e/lib/host.js';
import { createKeyValueStore } from '../../host/keyValueStore.js';
import { createUpdaterService } from './updaterService.js';

const HOUR = 3600000;
let host;
let store;
let calls;
const quiet = { error() {}, warn() {} };
const recorded = (cmd, args) => {
  calls.push([cmd, args]);
  return host.invoke(cmd, JSON.parse(JSON.stringify(args ?? {})));
};
let nextChannel = 1;
const channelStandIn = (onmessage) => {
  const id = nextChannel++;
  return { onmessage, close() {}, toJSON: () => `__CHANNEL__:${id}` };
};
const recordingUI = (confirm = false) => {
  const shown = [];
  return { shown, showAlert: async (o) => shown.push(['alert', o]), showConfirm: async (o) => (shown.push(['confirm', o]), confirm) };
};

before(async () => {
  host = startBridgeStdio();
  store = createKeyValueStore({ invoke: host.invoke });
  await store.init();
});
after(async () => {
  await host.close();
});

test('automatic checks: a recent check does nothing; an old or missing one checks silently and records the time', async () => {
  const start = 1_800_000_000_000;
  const cases = [
    { name: '5 hours old', stored: start - 5 * HOUR, checks: 0, written: start - 5 * HOUR },
    { name: '7 hours old', stored: start - 7 * HOUR, checks: 1, written: start },
    { name: 'missing', stored: undefined, checks: 1, written: start },
    { name: 'not a time', stored: 'yesterday', checks: 1, written: start },
  ];
  for (const c of cases) {
    if (c.stored === undefined) await store.remove('lastCheckTime');
    else await store.set('lastCheckTime', c.stored);
    calls = [];
    let clock = start;
    const intervals = [];
    const ui = recordingUI();
    const updater = createUpdaterService({
      globalUI: ui, keyValueStore: store, invoke: recorded, createChannel: channelStandIn, logger: quiet,
      now: () => clock, setInterval: (fn, ms) => intervals.push([fn, ms]), platform: () => 'Linux x86_64',
    });
    await updater.startAutomaticChecks();
    await updater.startAutomaticChecks();
    assert.equal(calls.filter(([cmd]) => cmd === 'plugin:updater|check').length, c.checks, c.name);
    assert.equal(await store.get('lastCheckTime'), c.written, c.name);
    assert.deepEqual(ui.shown, [], `${c.name}: a failed silent check shows nothing`);
    assert.deepEqual(intervals.map(([, ms]) => ms), [600000], `${c.name}: one interval of ten minutes`);
    // Ten minutes later the interval's step finds a recent check (or the same old one).
    clock += 600000;
    await intervals[0][0]();
    assert.equal(calls.filter(([cmd]) => cmd === 'plugin:updater|check').length, c.checks, `${c.name}: no second check`);
  }
});

test('a check the user asks for on a build without an update key says updates are not available; macOS asks for the universal build', async () => {
  for (const [platform, args] of [['Linux x86_64', {}], ['MacIntel', { target: 'macos-universal' }], ['macOS', { target: 'macos-universal' }]]) {
    calls = [];
    const ui = recordingUI();
    const updater = createUpdaterService({ globalUI: ui, keyValueStore: store, invoke: recorded, createChannel: channelStandIn, logger: quiet, platform: () => platform });
    assert.equal(await updater.checkForUpdates(), null);
    assert.deepEqual(calls, [['plugin:updater|check', args]]);
    await new Promise((r) => setImmediate(r));
    // the host refuses in plain text ("Updater public key is not configured"): the author reads what it means
    assert.deepEqual(ui.shown, [['alert', { title: 'Check for Updates', message: 'Updates are not available for this build.' }]]);
    assert.equal(updater.isUpdateAvailable(), false);
  }
});

test('a failed install alerts and never restarts; a finished one reports progress and then restarts', async () => {
  calls = [];
  const ui = recordingUI();
  const updater = createUpdaterService({ globalUI: ui, keyValueStore: store, invoke: recorded, createChannel: channelStandIn, logger: quiet });
  assert.equal(await updater.downloadAndInstall({ rid: 424242, version: '9.9.9' }), false);
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(ui.shown, [['alert', { title: 'Error', message: 'Failed to install update: unknown update resource id 424242' }]]);
  assert.deepEqual(calls.map(([cmd]) => cmd), ['plugin:updater|download_and_install']);

  // Scripted host: an update is offered, accepted and installed.
  const update = { rid: 7, version: '2.0.0', date: '2026-12-01', body: 'Faster saves' };
  const script = (install) => {
    const log = [];
    const invoke = async (cmd, args) => {
      log.push(cmd);
      if (cmd === 'plugin:updater|check') return update;
      if (cmd === 'plugin:updater|download_and_install') {
        for (const m of [{ event: 'Started', data: { contentLength: 200 } }, { event: 'Progress', data: { chunkLength: 50 } }, { event: 'Progress', data: { chunkLength: 49 } }]) args.onEvent.onmessage(m);
        await install(args);
        log.push('installed');
        return null;
      }
      return null;
    };
    return { log, invoke };
  };
  let progressSeen;
  const ok = script(async () => { progressSeen = okUpdater.getDownloadProgress(); });
  const okUI = recordingUI(true);
  const okUpdater = createUpdaterService({ globalUI: okUI, keyValueStore: store, invoke: ok.invoke, createChannel: channelStandIn, logger: quiet });
  assert.deepEqual(await okUpdater.checkForUpdates(true), { version: '2.0.0', date: '2026-12-01', body: 'Faster saves' });
  assert.equal(progressSeen, 50);
  assert.deepEqual(ok.log, ['plugin:updater|check', 'plugin:updater|download_and_install', 'installed', 'plugin:process|restart']);
  assert.deepEqual(okUI.shown, [['confirm', { title: 'Update Available', message: 'Update 2.0.0 is available!\n\nRelease notes:\nFaster saves', confirmText: 'Update Now', cancelText: 'Later' }]]);
  assert.equal(okUpdater.isUpdateAvailable(), true);

  const failing = script(async () => { throw 'signature verification failed'; });
  const failingUI = recordingUI(true);
  const failingUpdater = createUpdaterService({ globalUI: failingUI, keyValueStore: store, invoke: failing.invoke, createChannel: channelStandIn, logger: quiet });
  await failingUpdater.checkForUpdates();
  await new Promise((r) => setImmediate(r));
  assert.equal(failing.log.includes('plugin:process|restart'), false);
  assert.deepEqual(failingUI.shown.at(-1), ['alert', { title: 'Error', message: 'Failed to install update: signature verification failed' }]);

  // Nothing found, and a failure without a message.
  for (const [answer, alert] of [[async () => null, { title: 'Up to Date', message: 'You are already on the latest version' }],
    [async () => { throw {}; }, { title: 'Error', message: 'Failed to check for updates: Could not retrieve update information.' }]]) {
    const answerUI = recordingUI();
    await createUpdaterService({ globalUI: answerUI, keyValueStore: store, invoke: answer, createChannel: channelStandIn, logger: quiet }).checkForUpdates();
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(answerUI.shown, [['alert', alert]]);
  }
});
