// The quit confirmation in the real window, on a page the host serves itself:
// a close request asks first; "Cancel" keeps the window and a second request
// asks again; "Quit" ends the application.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { automationHostAlive, openWindow } from './lib/webkit.js';
import { buildHostTestPages } from './lib/fixtures.js';

let pages;
let win;
before(async () => {
  pages = await buildHostTestPages({ services: 'tests/e2e/fixtures/services/services-page.js' }, { ui: true });
  win = await openWindow({ args: pages.hostArgs });
  const d = win.driver;
  await d.get(`quillmere://localhost${pages.path('services')}?quit=1`);
  await d.wait(async () => (await d.executeScript('return document.body && document.body.dataset.ready')) === 'true', 60000);
});
after(async () => {
  await win?.close();
  await pages?.remove();
});

const requestClose = () => win.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
  fetch('ipc://localhost/' + encodeURIComponent('plugin:window|close'), { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' })
    .then((r) => r.status).then(done, (e) => done(String(e)));`);
const dialog = () => win.driver.executeScript(`const root = document.querySelector('tsln-global-ui').shadowRoot;
  const d = root.getElementById('alertDialog');
  const text = (id) => root.getElementById(id) ? root.getElementById(id).textContent : null;
  return { open: !!d && d.hasAttribute('open'), title: text('alertTitle'), message: text('alertMessage'), confirm: text('alertConfirm'), cancel: text('alertCancel') };`);
const waitDialog = (open) => win.driver.wait(async () => (await dialog()).open === open, 30000);
const press = (id) => win.driver.executeScript(`document.querySelector('tsln-global-ui').shadowRoot.getElementById(arguments[0]).shadowRoot.querySelector('button').click();`, id);

test('a close request asks; Cancel keeps the window and the next request asks again; Quit ends the application', async () => {
  assert.equal(await win.driver.executeScript('return window.quitInstalled'), true);
  const asked = { open: true, title: 'Confirm', message: 'Are you sure you want to quit the application?', confirm: 'Quit', cancel: 'Cancel' };

  assert.equal(await requestClose(), 200);
  await waitDialog(true);
  assert.deepEqual(await dialog(), asked);
  await press('alertCancel');
  await waitDialog(false);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(automationHostAlive(win.configDir), true, 'Cancel keeps the window');
  assert.equal(await win.driver.getTitle(), 'services');

  assert.equal(await requestClose(), 200);
  await waitDialog(true);
  assert.deepEqual(await dialog(), asked, 'a second request asks again');
  try {
    await press('alertConfirm');
  } catch { /* the application may end before the driver hears back */ }
  const deadline = Date.now() + 30000;
  while (automationHostAlive(win.configDir) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.equal(automationHostAlive(win.configDir), false, 'Quit ends the process');
});
