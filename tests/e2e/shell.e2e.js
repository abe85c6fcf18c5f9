// The editor shell in headless Chromium on a page the host serves itself
// (--test-pages): the router's history, the action bus, the "g" shortcuts
// beside a shadow-root input, and the real bridge behind the key-value store
// and the asset URLs of a granted folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, startServeTest, tempDir } from './lib/host.js';
import { launchChromium } from './lib/chromium.js';
import { buildHostTestPages, repoRoot } from './lib/fixtures.js';
import { createKeyValueStore } from '../../web/host/keyValueStore.js';

let pages;
let config;
let granted;
let outside;
let host;
let browser;
let page;
before(async () => {
  pages = await buildHostTestPages({ shell: 'tests/e2e/fixtures/shell/shell-page.js' });
  copyFileSync('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf', path.join(pages.dir, 'DejaVuSans.ttf'));
  config = tempDir('qz-shell-config-');
  granted = tempDir('qz-shell-granted-');
  outside = tempDir('qz-shell-outside-');
  copyFileSync(path.join(repoRoot, 'tests/fixtures/package/pose-a.png'), path.join(granted.dir, 'pose a#1.png'));
  copyFileSync(path.join(repoRoot, 'tests/fixtures/package/pose-a.png'), path.join(outside.dir, 'pose.png'));
  // A value stored by an earlier run of the host.
  const stdio = startBridgeStdio({ configDir: config.dir });
  const store = createKeyValueStore({ invoke: stdio.invoke });
  await store.init();
  await store.set('userConfig', { theme: 'dark', 'resizablePanel.detailPanelWidth': 300 });
  await stdio.close();
  host = await startServeTest({ configDir: config.dir, args: [...pages.hostArgs, '--grant-path', granted.dir] });
  browser = await launchChromium();
  page = browser.page;
  await page.goto(`${host.origin}${pages.path('shell')}?token=${host.token}`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
});
after(async () => {
  await browser?.close();
  await host?.close();
  await pages?.remove();
  for (const d of [config, granted, outside]) d?.remove();
});

test('router: push, replace and setPayload change the address only as asked', async () => {
  const seen = await page.evaluate(() => {
    const router = new window.shell.WebRouter();
    const out = [];
    const at = () => `${location.pathname}${location.search}|${history.length}`;
    router.redirect('/project/images', { p: 'a b&c', n: 2 });
    out.push(at(), JSON.stringify(router.getPayload()));
    router.replace('/project', {});
    out.push(`${location.href.endsWith('/project?')}|${history.length}`);
    router.setPayload({ p: 'x', s: 'scene' });
    out.push(at());
    router.setPayload({});
    out.push(at());
    router.redirect('/projects');
    out.push(at());
    history.replaceState(null, '', '/project?a=1&a=2&__proto__=z');
    const payload = router.getPayload();
    out.push(JSON.stringify(payload), String(Object.getPrototypeOf(payload) === Object.prototype), router.getPathName());
    return out;
  });
  const base = Number(seen[0].split('|')[1]) - 1;
  assert.deepEqual(seen, [
    `/project/images?p=a+b%26c&n=2|${base + 1}`, '{"p":"a b&c","n":"2"}',
    `true|${base + 1}`,
    `/project?p=x&s=scene|${base + 1}`,
    `/project|${base + 1}`,
    `/projects|${base + 2}`,
    '{"a":"2","__proto__":"z"}', 'true', '/project',
  ]);
});

test('bus order and the "g" shortcuts beside an input inside a shadow root', async () => {
  const order = await page.evaluate(() => {
    const bus = new window.shell.ActionBus();
    const got = [];
    bus.subscribe(({ action }) => got.push(`first ${action}`));
    bus.pipe().subscribe(({ action, payload }) => {
      got.push(`second ${action} ${JSON.stringify(payload)}`);
      if (action === 'a') bus.dispatch('nested');
    });
    bus.dispatch('a');
    bus.dispatchCall('b', { v: 1 })();
    // The app page's key handler, over a stand-in appService that records navigation.
    window.navigated = [];
    window.reached = [];
    const router = new window.shell.WebRouter();
    router.replace('/project/scenes', { p: 'proj' });
    const appService = {
      getPath: () => router.getPathName(),
      getPayload: () => router.getPayload(),
      isInputFocused: () => false,
      navigate: (p, q) => window.navigated.push([p, q ?? null]),
    };
    window.addEventListener('keydown', window.shell.createNavigationKeyHandler({ appService }));
    window.addEventListener('keydown', (e) => window.reached.push(`${e.key}${e.defaultPrevented ? '!' : ''}`));
    return got;
  });
  assert.deepEqual(order, ['first a', 'second a {}', 'first nested', 'second nested {}', 'first b', 'second b {"v":1}']);

  await page.locator('body').click();
  await page.keyboard.press('g');
  await page.keyboard.press('i');
  await page.keyboard.press('G');
  await page.keyboard.press('Shift+O');
  await page.keyboard.press('g');
  await page.keyboard.press('x');
  await page.keyboard.press('i');
  await page.locator('#inner').focus();
  await page.keyboard.type('gi');
  const [navigated, reached, typed] = await page.evaluate(() => [window.navigated, window.reached, document.querySelector('qz-shadow-field').shadowRoot.querySelector('input').value]);
  assert.deepEqual(navigated, [['/project/images', { p: 'proj' }], ['/project/colors', { p: 'proj' }]]);
  assert.deepEqual(reached.filter((k) => k !== 'Shift'), ['g!', 'i!', 'G!', 'O!', 'g!', 'x', 'i', 'g', 'i'], 'only the shortcut keys are consumed');
  assert.equal(typed, 'gi');
});

test('a host-served page reads a stored value over the real bridge and shows a granted image', async () => {
  const result = await page.evaluate(async ({ grantedFile, outsideFile }) => {
    const { createKeyValueStore, toHostFileUrl, fsExists } = window.shell;
    const store = createKeyValueStore();
    const before = await store.get('userConfig').then(() => 'no error', (e) => e.message);
    await store.init();
    const stored = await store.get('userConfig');
    const show = (src) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(`${img.naturalWidth}x${img.naturalHeight}`);
      img.onerror = () => resolve('error');
      img.src = src;
      document.body.append(img);
    });
    const url = toHostFileUrl(grantedFile);
    return {
      before, stored, url,
      shown: await show(url),
      refused: await show(toHostFileUrl(outsideFile)),
      status: (await fetch(toHostFileUrl(outsideFile))).status,
      exists: await fsExists(grantedFile),
      bridgeError: await fsExists(outsideFile).then(() => 'no error', (e) => String(e)),
    };
  }, { grantedFile: path.join(granted.dir, 'pose a#1.png'), outsideFile: path.join(outside.dir, 'pose.png') });
  assert.equal(result.before, 'Db not initialized. Call init() first.');
  assert.deepEqual(result.stored, { theme: 'dark', 'resizablePanel.detailPanelWidth': 300 });
  assert.ok(result.url.startsWith('/__quillmere/asset?path='), result.url);
  assert.match(result.shown, /^\d+x\d+$/);
  assert.equal(result.refused, 'error');
  assert.equal(result.status, 403);
  assert.equal(result.exists, true);
  assert.match(result.bridgeError, /forbidden path/);
});

test('test pages are not served without --test-hooks, nor under any other prefix', async () => {
  const plain = await startServeTest({ args: ['--test-pages', pages.dir] });
  try {
    const res = await fetch(`${plain.origin}${pages.path('shell')}?token=${plain.token}`);
    const text = await res.text();
    assert.ok(!text.includes('./shell.js'), 'the built-in shell answers instead');
  } finally {
    await plain.close();
  }
  const sneaky = await fetch(`${host.origin}/__test__/..%2F..%2Fetc%2Fpasswd?token=${host.token}`);
  assert.ok(!(await sneaky.text()).includes('root:'));
});

test('loadFontFace loads a font into the document once and rejects a broken one', async () => {
  const bytes = [...readFileSync(path.join(repoRoot, 'tests/fixtures/package/font.woff2'))];
  const result = await page.evaluate(async (data) => {
    const { loadFontFace, detectFontMimeType } = window.shell;
    const face = await loadFontFace('QzFixture', '/__test__/DejaVuSans.ttf');
    const again = await loadFontFace('QzFixture', 'blob:unused');
    const broken = URL.createObjectURL(new Blob([new Uint8Array([1, 2, 3, 4])]));
    const failure = await loadFontFace('QzBroken', broken).then(() => 'loaded', () => 'rejected');
    const file = new File([new Uint8Array(data)], 'title.ttf', { type: 'font/ttf' });
    return {
      status: face.status, same: face === again, inDocument: [...document.fonts].includes(face), failure,
      brokenInDocument: [...document.fonts].some((f) => f.family === 'QzBroken'),
      detected: await detectFontMimeType({ file }),
    };
  }, bytes);
  assert.deepEqual(result, { status: 'loaded', same: true, inDocument: true, failure: 'rejected', brokenInDocument: false, detected: 'font/woff2' });
});
