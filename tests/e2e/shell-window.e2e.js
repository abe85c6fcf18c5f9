// The editor shell in the real window on a page the host serves itself
// (--test-pages): the key-value store over the window's bridge and a granted
// folder's image through its asset URL; a file outside the grant stays out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, tempDir } from './lib/host.js';
import { openWindow } from './lib/webkit.js';
import { buildHostTestPages, repoRoot } from './lib/fixtures.js';
import { createKeyValueStore } from '../../web/host/keyValueStore.js';

let pages;
let granted;
let outside;
let win;
before(async () => {
  pages = await buildHostTestPages({ shell: 'tests/e2e/fixtures/shell/shell-page.js' });
  granted = tempDir('qz-shell-granted-');
  outside = tempDir('qz-shell-outside-');
  copyFileSync(path.join(repoRoot, 'tests/fixtures/package/pose-a.png'), path.join(granted.dir, 'pose a#1.png'));
  copyFileSync(path.join(repoRoot, 'tests/fixtures/package/pose-a.png'), path.join(outside.dir, 'pose.png'));
  win = await openWindow({ args: [...pages.hostArgs, '--grant-path', granted.dir] });
  const stdio = startBridgeStdio({ configDir: win.configDir });
  const store = createKeyValueStore({ invoke: stdio.invoke });
  await store.init();
  await store.set('projectEntries', [{ id: 'p1', projectPath: '/somewhere', name: 'Tale' }]);
  await stdio.close();
  const d = win.driver;
  await d.get(`quillmere://localhost${pages.path('shell')}`);
  await d.wait(async () => (await d.executeScript('return document.body && document.body.dataset.ready')) === 'true', 60000);
});
after(async () => {
  await win?.close();
  await pages?.remove();
  granted?.remove();
  outside?.remove();
});

test('a host-served page in the window reads a stored value and shows a granted image', async () => {
  const result = await win.driver.executeAsyncScript(
    `const [grantedFile, outsideFile, done] = arguments;
    (async () => {
      const { createKeyValueStore, toHostFileUrl } = window.shell;
      const store = createKeyValueStore();
      await store.init();
      const entries = await store.get('projectEntries');
      const show = (src) => new Promise((resolve) => {
        const img = new Image();
        img.onload = () => resolve(img.naturalWidth > 0 ? 'shown' : 'empty');
        img.onerror = () => resolve('error');
        img.src = src;
      });
      const url = toHostFileUrl(grantedFile);
      return { entries, url, shown: await show(url), refused: await show(toHostFileUrl(outsideFile)),
        scripts: typeof window.__QUILLMERE_HOST__ === 'object' };
    })().then(done, (e) => done({ error: String(e) }));`,
    path.join(granted.dir, 'pose a#1.png'),
    path.join(outside.dir, 'pose.png'),
  );
  assert.deepEqual(result.entries, [{ id: 'p1', projectPath: '/somewhere', name: 'Tale' }], JSON.stringify(result));
  assert.equal(result.url, `asset://localhost/${encodeURIComponent(path.join(granted.dir, 'pose a#1.png'))}`);
  assert.equal(result.shown, 'shown');
  assert.equal(result.refused, 'error');
  assert.equal(result.scripts, true, 'page scripts reach test pages too');
});
