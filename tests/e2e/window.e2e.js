// The real window (WebKitGTK under Xvfb, driven by WebKitWebDriver): the
// configured window shows the built-in page, which reaches the host over the
// ipc scheme, and the page policy keeps it off the network.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow, waitForProjectsPage, callHost } from './lib/webkit.js';

let win;
before(async () => {
  win = await openWindow();
  const d = win.driver;
  await waitForProjectsPage(d);
});
after(async () => win?.close());

test('window title, inner size and the page served from our own secure origin', async () => {
  const d = win.driver;
  assert.equal(await d.getTitle(), 'Quillmere Ziroruv');
  const [href, w, h, secure, subtle] = await d.executeScript(
    'return [location.href, innerWidth, innerHeight, isSecureContext, typeof crypto.subtle?.digest]');
  // The window opens "/index.html"; the app page shows it as the projects list.
  assert.equal(href, 'quillmere://localhost/projects');
  assert.deepEqual([w, h], [800, 600]);
  assert.equal(secure, true);
  assert.equal(subtle, 'function');
});

test('the page reaches the media server origin and the version from the host', async () => {
  const origin = await callHost(win.driver, 'get_project_media_server_origin');
  assert.match(origin, /^http:\/\/127\.0\.0\.1:\d+$/);
  assert.equal(await callHost(win.driver, 'plugin:app|version'), '1.4.2');
});

test('a fetch to a non-loopback origin is refused by the page policy', async () => {
  const r = await win.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
    fetch('https://example.com/').then(
      () => done({ fetched: true, violations }),
      () => setTimeout(() => done({ fetched: false, violations }), 50));`);
  assert.equal(r.fetched, false);
  assert.deepEqual(r.violations, ['connect-src']);
});
