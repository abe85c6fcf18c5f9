// The closing flag of the quit confirmation against a scripted host that
// raises the window's close request when the test says, since the real
// window decides that order itself (the window test covers the real one).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { CLOSE_REQUESTED_EVENT, installQuitConfirmation } from './quitConfirmation.js';

function scriptedHost({ closeFails = false, listenFails = false } = {}) {
  const log = [];
  let deliver = null;
  return {
    log,
    createChannel: (onmessage) => {
      deliver = onmessage;
      return { close: () => log.push('channel closed'), toJSON: () => '__CHANNEL__:1' };
    },
    invoke: async (cmd, args) => {
      log.push(cmd);
      if (cmd === 'plugin:event|listen') {
        if (listenFails) throw 'plugin event not allowed';
        assert.deepEqual(JSON.parse(JSON.stringify(args)), { event: CLOSE_REQUESTED_EVENT, target: { kind: 'Window', label: 'main' }, handler: '__CHANNEL__:1' });
        return 1;
      }
      if (cmd === 'plugin:window|close' && closeFails) throw 'window is gone';
      return null;
    },
    async request() {
      deliver({ event: CLOSE_REQUESTED_EVENT, id: 1, payload: null });
      for (let i = 0; i < 10; i++) await Promise.resolve();
    },
  };
}
const answering = (answers) => {
  const asked = [];
  return { asked, showConfirm: async (o) => (asked.push(o), answers.shift()) };
};
const quiet = { error() {} };

test('Cancel keeps the window; after Quit the request raised later is let through, once', async () => {
  const host = scriptedHost();
  const ui = answering([false, true, true]);
  assert.equal(await installQuitConfirmation({ globalUI: ui, invoke: host.invoke, createChannel: host.createChannel, logger: quiet }), true);
  await host.request();
  assert.deepEqual(ui.asked, [{ message: 'Are you sure you want to quit the application?', title: 'Confirm', confirmText: 'Quit', cancelText: 'Cancel' }]);
  await host.request();
  assert.equal(ui.asked.length, 2, 'a second request asks again');
  // The close call has returned before the request it causes arrives.
  assert.deepEqual(host.log.slice(1), ['plugin:window|close']);
  await host.request();
  assert.equal(ui.asked.length, 2, 'the request caused by Quit is not asked about');
  assert.deepEqual(host.log.slice(1), ['plugin:window|close', 'plugin:window|destroy']);
  await host.request();
  assert.equal(ui.asked.length, 3, 'a later request asks again');
});

test('a failed close call clears the flag; a failed registration leaves closing to the host', async () => {
  const host = scriptedHost({ closeFails: true });
  const ui = answering([true, false]);
  await installQuitConfirmation({ globalUI: ui, invoke: host.invoke, createChannel: host.createChannel, logger: quiet });
  await host.request();
  await host.request();
  assert.equal(ui.asked.length, 2);
  assert.equal(host.log.includes('plugin:window|destroy'), false);

  const refused = scriptedHost({ listenFails: true });
  const logged = [];
  assert.equal(await installQuitConfirmation({ globalUI: ui, invoke: refused.invoke, createChannel: refused.createChannel, logger: { error: (...a) => logged.push(a[0]) } }), false);
  assert.deepEqual(logged, ['Failed to set up close listener:']);
  assert.deepEqual(refused.log, ['plugin:event|listen', 'channel closed']);
});

test('after Quit the window closes only once the pending writes are done, even when they fail', async () => {
  for (const fails of [false, true]) {
    const host = scriptedHost();
    const ui = answering([false, true]);
    const order = [];
    let finish;
    const beforeQuit = () => {
      order.push('writes started');
      return new Promise((resolve, reject) => {
        finish = () => (fails ? reject(new Error('disk full')) : resolve());
      });
    };
    await installQuitConfirmation({ globalUI: ui, invoke: async (cmd, args) => (order.push(cmd), host.invoke(cmd, args)), createChannel: host.createChannel, logger: quiet, beforeQuit });
    await host.request();
    assert.deepEqual(order.slice(1), [], 'Cancel runs nothing');
    await host.request();
    assert.deepEqual(order.slice(1), ['writes started'], 'the close waits for the writes');
    finish();
    for (let i = 0; i < 10; i++) await Promise.resolve();
    assert.deepEqual(order.slice(1), ['writes started', 'plugin:window|close']);
  }
});
