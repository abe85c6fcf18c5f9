// The release pages in the real window (WebKitGTK under Xvfb), on a project
// made from the default template in a folder granted by the dialog queue:
// a version created and exported as a ZIP to a queued path; then a web
// server started for the unpacked export, its URL copied, and stopped.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { tempDir } from './lib/host.js';
import { openWindow, pageNodeScript, waitForProjectsPage } from './lib/webkit.js';

const folders = tempDir('qz-release-window-');
const story = path.join(folders.dir, 'story');
const site = path.join(folders.dir, 'site');
const zip = path.join(folders.dir, 'release.zip');
mkdirSync(story);
mkdirSync(site);
let win;
after(async () => {
  await win?.close();
  folders.remove();
});

const run = (script, ...args) => win.driver.executeScript(script, ...args);
const node = (tag, selector) => run(`return ${pageNodeScript(tag, selector)}`);
const textIn = (tag, selector) => run(`return ${pageNodeScript(tag, selector)}?.textContent?.trim() ?? null`);
const clickIn = (tag, selector) => run(`${pageNodeScript(tag, selector)}.click()`);
const until = (fn, timeout = 30000) => win.driver.wait(async () => Boolean(await fn()), timeout);

const alertScript = `const r = document.querySelector('tsln-global-ui').shadowRoot;
  return r.getElementById('alertDialog').hasAttribute('open') ? { title: r.getElementById('alertTitle')?.textContent ?? '', message: r.getElementById('alertMessage')?.textContent ?? '' } : null;`;
const toastsScript = `return [...document.querySelector('tsln-global-ui').shadowRoot.querySelectorAll('.toast .message')].map((n) => n.textContent);`;

async function takeAlert(title) {
  await until(async () => (await run(alertScript))?.title === title, 120000);
  const shown = await run(alertScript);
  await run(`document.querySelector('tsln-global-ui').shadowRoot.getElementById('alertConfirm').shadowRoot.querySelector('button').click()`);
  return shown;
}
const waitToast = (message) => until(async () => (await run(toastsScript)).includes(message));

// Through the sidebar's "Release" item and the category list, as the author goes.
const openVersionsPage = () => run(`document.querySelector('qmw-app').shadowRoot.querySelector('qmw-sidebar').shadowRoot
  .querySelector('tsln-sidebar').shadowRoot.querySelector('[data-testid="sidebar-versions"]').click()`);
const openWebServerPage = () => run(`${pageNodeScript('qmw-versions', 'qmw-resource-types')}.shadowRoot
  .querySelector('[data-testid="resource-type-webServer"]').click()`);

async function createAndOpenProject() {
  const d = win.driver;
  await waitForProjectsPage(d);
  await clickIn('qmw-projects', '[data-testid="create-project-button"]');
  const body = pageNodeScript('qmw-projects', 'qmw-project-create-dialog');
  const nameInput = `return ${body}?.shadowRoot?.querySelector('tsln-form')?.shadowRoot?.querySelector('tsln-input[data-field-name="name"]')?.shadowRoot?.querySelector('input') ?? null`;
  await until(() => run(nameInput));
  await (await run(nameInput)).sendKeys('Window Release');
  await run(`${body}.shadowRoot.querySelector('[data-testid="project-path-browse"]').click()`);
  await until(async () => (await run(`return ${body}.store.getState().projectPath`)) === story);
  await clickIn('qmw-projects', '[data-testid="create-project-submit"]');
  await until(async () => (await textIn('qmw-projects', '[data-testid="project-name"]')) === 'Window Release', 60000);
  await clickIn('qmw-projects', '[data-testid="project-row"]');
  await until(async () => (await textIn('qmw-project', '[data-testid="project-title"]')) === 'Window Release', 60000);
  return run('return new URLSearchParams(location.search).get("p")');
}

test('a version created and exported; a web server started for it, its URL copied, stopped', async (t) => {
  win = await openWindow({ args: ['--test-hooks', ...[story, zip, site].flatMap((a) => ['--test-dialog-answer', a])] });
  await win.driver.manage().setTimeouts({ script: 120000 });
  const id = await createAndOpenProject();

  await openVersionsPage();
  await until(() => node('qmw-versions', '[data-testid="versions-empty"]'), 60000);
  await clickIn('qmw-versions', '[data-testid="versions-add"]');
  const form = pageNodeScript('qmw-versions', '[data-testid="version-dialog"] tsln-form');
  const nameInput = `return ${form}?.shadowRoot?.querySelector('tsln-input[data-field-name="name"]')?.shadowRoot?.querySelector('input') ?? null`;
  await until(() => run(nameInput));
  await (await run(nameInput)).sendKeys('Window beta');
  await run(`[...${form}.shadowRoot.querySelectorAll('tsln-button')].find((b) => b.textContent.trim() === 'Create Version').shadowRoot.querySelector('button').click()`);
  await until(async () => (await textIn('qmw-versions', '[data-testid="version-name"]')) === 'Window beta');
  assert.match(await textIn('qmw-versions', '[data-testid="version-meta"]'), /^Action \d+ • Just now$/);

  await clickIn('qmw-versions', '[data-testid="version-export"]');
  assert.deepEqual(await takeAlert('Export completed'), { title: 'Export completed', message: `ZIP export completed.\nSaved to: ${zip}` });
  assert.ok(existsSync(zip));
  const listing = spawnSync('python3', ['-c', 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; print("\\n".join(sorted(z.namelist())))', zip], { encoding: 'utf8' });
  assert.equal(listing.status, 0, listing.stderr);
  assert.deepEqual(listing.stdout.trim().split('\n'), ['index.html', 'main.js', 'package.bin']);
  const unzip = spawnSync('python3', ['-m', 'zipfile', '-e', zip, site], { encoding: 'utf8' });
  assert.equal(unzip.status, 0, unzip.stderr);

  await openWebServerPage();
  assert.equal(await run('return location.pathname + location.search'), `/project/releases/web-server?p=${id}`);
  await until(() => node('qmw-web-server', '[data-testid="web-server-add"]'), 60000);
  await clickIn('qmw-web-server', '[data-testid="web-server-add"]');
  await waitToast('Web server started.');
  const url = await textIn('qmw-web-server', '[data-testid="server-url"]');
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+/);
  assert.equal(await textIn('qmw-web-server', '[data-testid="server-status"]'), 'Status: Running');
  const page = await fetch(url);
  assert.equal(page.status, 200);
  assert.match(await page.text(), /<div id="loading">Loading...<\/div>/);

  // A real pointer click: the clipboard needs the user's gesture.
  await (await node('qmw-web-server', '[data-testid="server-copy"]')).click();
  await until(async () => (await run(toastsScript)).includes('Server URL copied.') || (await run(alertScript)) !== null);
  assert.equal(await run(alertScript), null, 'the copy succeeded');
  const copied = await win.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    (navigator.clipboard?.readText?.() ?? Promise.reject(new Error('no clipboard'))).then(done, (e) => done({ unreadable: String(e) }));`);
  if (typeof copied === 'string') assert.equal(copied, url);
  else t.diagnostic(`the clipboard cannot be read back here: ${copied.unreadable}`);

  await clickIn('qmw-web-server', '[data-testid="server-stop"]');
  await waitToast('Web server stopped.');
  assert.equal(await textIn('qmw-web-server', '[data-testid="server-status"]'), 'Status: Stopped');
  await assert.rejects(fetch(url));
});
