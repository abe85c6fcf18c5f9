// The collaboration WebSocket transport in headless Chromium, on the
// browser's own WebSocket, against the stand-in sync server: a fixture page
// outside the app (whose policy grants no WebSocket at all).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './lib/browser.js';
import { buildFixturePages } from './lib/fixtures.js';
import { startSyncServer } from '../fixtures/sync-server/server.js';

const TOKEN = 'tok-browser-4be0d9a1';
let browser;
let pages;
let server;
before(async () => {
  server = await startSyncServer({ tokens: { [TOKEN]: 'ub' } });
  pages = await buildFixturePages({ 'collab-transport': 'tests/e2e/fixtures/collab/transport-page.js' });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await pages?.close();
  await server?.close();
});

test('text and binary frames, an unparsable frame, the 1006 close on the console; no token printed', async () => {
  const page = await browser.newPage();
  const lines = [];
  page.on('console', (m) => {
    const line = { type: m.type(), text: m.text(), args: null };
    lines.push(line);
    Promise.all(m.args().map((a) => a.jsonValue())).then((args) => { line.args = args; }, () => {});
  });
  const argsOf = async (find) => {
    for (let i = 0; i < 500; i += 1) {
      const line = lines.find(find);
      if (line?.args) return line.args;
      await new Promise((r) => setTimeout(r, 10));
    }
    throw new Error('no such console line');
  };
  await page.goto(pages.url('collab-transport'));
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  await page.evaluate((url) => window.open(url), `${server.url}/sync?token=${TOKEN}`);
  await page.evaluate((token) => window.transport.send({ type: 'connect', protocolVersion: '1.0', msgId: 'm1', payload: { token, clientId: 'c1', projectId: 'pb' } }), TOKEN);
  await page.waitForFunction(() => window.received.length === 1);

  server.sendRaw('{"type":"text_frame","payload":{"n":1}}');
  server.sendRaw(Buffer.from('{"type":"binary_frame","payload":{"word":"grüß"}}'), { binary: true });
  server.sendRaw('{"type": nope');
  server.sendRaw('{"type":"last","__proto__":{"polluted":true}}');
  await page.waitForFunction(() => window.received.length === 4);
  const received = await page.evaluate(() => window.received.map((m) => [m.type, m.payload ?? null, Object.hasOwn(m, '__proto__'), ({}).polluted ?? null]));
  assert.deepEqual(received, [
    ['connected', { clientId: 'c1', projectId: 'pb', projectLastCommittedId: 0 }, false, null],
    ['text_frame', { n: 1 }, false, null],
    ['binary_frame', { word: 'grüß' }, false, null],
    ['last', null, true, null],
  ]);
  const [warnText, warnData] = await argsOf((l) => l.type === 'warning');
  assert.equal(warnText, '[quillmere.collab.ws] message parse failed');
  assert.equal(warnData.url, `${server.url}/sync`);
  assert.equal(typeof warnData.error, 'string');

  server.drop();
  await page.waitForFunction(() => window.transport.send({ type: 'sync' }).then(() => false, (e) => e.message === 'websocket is not connected'));
  const closed = await argsOf((l) => l.type === 'error' && l.text.startsWith('[quillmere.collab.ws] socket closed'));
  assert.deepEqual(closed, ['[quillmere.collab.ws] socket closed', { url: `${server.url}/sync`, code: 1006, reason: '', wasClean: false }]);
  const all = JSON.stringify(lines);
  assert.ok(!all.includes(TOKEN), 'no token in any console line');
  await page.close();
});
