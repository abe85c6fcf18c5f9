// The test server (--serve-test) in Debian's headless Chromium: the same
// built-in page reaches the same host commands; calls without this run's
// token, or from a foreign origin, are refused.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { startServeTest } from './lib/host.js';
import { launchChromium } from './lib/chromium.js';

let host;
let browser;
before(async () => {
  host = await startServeTest();
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  await host?.close();
});

/** A raw request, so tests can send any Origin and Host they like. */
function request(method, path, headers = {}, body = '') {
  const u = new URL(host.origin);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: u.hostname, port: u.port, method, path, headers }, (res) => {
      let data = '';
      res.on('data', (d) => { data += d; });
      res.on('end', () => resolve({ status: res.statusCode, body: data, headers: res.headers }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

/** Waits for the editor's projects list, loaded. */
const projectsShown = (page) => page.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot
  ?.querySelector('qmw-projects')?.shadowRoot?.querySelector('[data-testid="projects-page"]')?.dataset.loaded === 'true');

/** A host command from the page, over its own bridge. */
const callFromPage = (page, cmd) => page.evaluate(async (c) => {
  const res = await fetch(`/__quillmere/ipc/${encodeURIComponent(c)}`, {
    method: 'POST', body: '{}', headers: { 'Content-Type': 'application/json', 'X-Quillmere-Token': window.__QUILLMERE_HOST__.token },
  });
  return res.json();
}, cmd);

test('the editor starts through the test server and reaches the host commands', async () => {
  const { page } = browser;
  await page.goto(host.url);
  await projectsShown(page);
  const [origin, version] = [await callFromPage(page, 'get_project_media_server_origin'), await callFromPage(page, 'plugin:app|version')];
  assert.match(origin, /^http:\/\/127\.0\.0\.1:\d+$/);
  assert.notEqual(origin, host.origin);
  assert.equal(version, '1.4.2');
  // Routes reload into the same shell (the token travels in a cookie from here on).
  await page.goto(`${host.origin}/projects`);
  await projectsShown(page);
  assert.equal(await callFromPage(page, 'plugin:app|version'), '1.4.2');
});

test('calls without the token, with a wrong one, or from a foreign origin are refused', async () => {
  const call = '/__quillmere/ipc/plugin%3Aapp%7Cversion';
  const json = { 'Content-Type': 'application/json' };
  const cases = [
    { name: 'good call', headers: { ...json, Origin: host.origin, 'X-Quillmere-Token': host.token }, status: 200 },
    { name: 'no token', headers: { ...json, Origin: host.origin }, status: 401 },
    { name: 'wrong token', headers: { ...json, Origin: host.origin, 'X-Quillmere-Token': `${host.token.slice(1)}0` }, status: 401 },
    { name: 'token only in the query', path: `${call}?token=${host.token}`, headers: { ...json, Origin: host.origin }, status: 401 },
    { name: 'foreign origin', headers: { ...json, Origin: 'http://evil.example', 'X-Quillmere-Token': host.token }, status: 403 },
    { name: 'no origin', headers: { ...json, 'X-Quillmere-Token': host.token }, status: 403 },
    { name: 'foreign host', headers: { ...json, Host: `localhost:${new URL(host.origin).port}`, Origin: host.origin, 'X-Quillmere-Token': host.token }, status: 403 },
  ];
  for (const c of cases) {
    const r = await request('POST', c.path ?? call, c.headers, '{}');
    assert.equal(r.status, c.status, c.name);
    if (c.status === 200) assert.equal(JSON.parse(r.body), '1.4.2');
  }
  const page = await request('GET', '/index.html');
  assert.equal(page.status, 401, 'files need the token too');
});

test('a page of another origin cannot call the host', async () => {
  const { page } = browser;
  await page.goto('about:blank');
  const r = await page.evaluate(async ([origin, token]) => {
    try {
      const res = await fetch(`${origin}/__quillmere/ipc/plugin%3Aapp%7Cversion`, {
        method: 'POST', body: '{}', headers: { 'X-Quillmere-Token': token },
      });
      return res.status;
    } catch (e) {
      return 'blocked';
    }
  }, [host.origin, host.token]);
  assert.notEqual(r, 200);
});
