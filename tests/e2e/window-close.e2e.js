// The real window's close request: with a listener registered, the request
// reaches the page as an event and the window stays; window|destroy then ends
// the application.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { automationHostAlive as hostAlive, openWindow, waitForProjectsPage } from './lib/webkit.js';

let win;
after(async () => win?.close());

const call = (cmd, args = {}) => `fetch('ipc://localhost/' + encodeURIComponent(${JSON.stringify(cmd)}), {
  method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(${JSON.stringify(args)}) })`;

test('a close request goes to the listening page; destroy ends the application', async () => {
  win = await openWindow();
  const d = win.driver;
  await waitForProjectsPage(d);
  const listening = await d.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.__closeEvents = [];
    const id = window.__QUILLMERE_CHANNELS__.open((m) => window.__closeEvents.push(m));
    fetch('ipc://localhost/' + encodeURIComponent('plugin:event|listen'), {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ event: 'hostkit://close-requested', target: { kind: 'Window', label: 'main' }, handler: '__CHANNEL__:' + id }),
    }).then((r) => r.status).then(done, (e) => done(String(e)));`);
  assert.equal(listening, 200);

  // The window's close request (what the window manager's close button sends).
  assert.equal(await d.executeAsyncScript(`const done = arguments[arguments.length - 1];
    ${call('plugin:window|close')}.then((r) => r.status).then(done, (e) => done(String(e)));`), 200);
  await d.wait(async () => (await d.executeScript('return window.__closeEvents.length')) > 0, 30000);
  const [event] = await d.executeScript('return window.__closeEvents');
  assert.equal(event.event, 'hostkit://close-requested');
  // The window stays and still answers.
  assert.equal(await d.getTitle(), 'Quillmere Ziroruv');
  assert.equal(hostAlive(win.configDir), true);

  try {
    await d.executeScript(`${call('plugin:window|destroy')}; return 0;`);
  } catch { /* the application may end before the driver hears back */ }
  const deadline = Date.now() + 30000;
  while (hostAlive(win.configDir) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.equal(hostAlive(win.configDir), false);
});
