// The versions and web server pages of the editor in headless Chromium over
// `--serve-test --test-hooks`, one browser session, on a project made from
// the default template in a folder the dialog queue grants: versions created,
// renamed (an older record with `description` too) and deleted; "Export Web"
// to a queued path, the ZIP read back with Python's zipfile; a cancelled save
// dialog; a version whose history cannot replay; and the web server page
// serving the unpacked export to a second tab, the same folder again, stop,
// start again, and a folder without "index.html".
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { startBridgeStdio, startServeTest, tempDir } from './lib/host.js';
import { launchChromium } from './lib/chromium.js';
import { createProjectInEditor } from './lib/fixtureSession.js';
import { takeAlert as takeGlobalAlert } from './lib/globalAlert.js';

let folders;
let host;
let bridge;
let browser;
let page;
let projectId;
const errors = [];
const dirs = {};

before(async () => {
  folders = tempDir('qz-release-pages-');
  for (const name of ['tale', 'out', 'site', 'plain']) {
    dirs[name] = path.join(folders.dir, name);
    mkdirSync(dirs[name]);
  }
  writeFileSync(path.join(dirs.plain, 'readme.txt'), 'no page here');
  dirs.zip = path.join(dirs.out, 'Tale of Ash_Beta two.zip');
  dirs.brokenZip = path.join(dirs.out, 'broken.zip');
  const answers = [dirs.tale, dirs.zip, '', dirs.brokenZip, dirs.site, dirs.site, dirs.plain];
  host = await startServeTest({ args: ['--test-hooks', ...answers.flatMap((a) => ['--test-dialog-answer', a])] });
  bridge = startBridgeStdio({ grant: [folders.dir] });
  browser = await launchChromium();
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
  page = browser.page;
  page.on('pageerror', (e) => errors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await bridge?.close();
  await host?.close();
  folders?.remove();
});

const db = () => `sqlite:${path.join(dirs.tale, 'project.db')}`;
async function sql(query, values = []) {
  await bridge.invoke('plugin:sql|load', { db: db() });
  return bridge.invoke(/^\s*select/i.test(query) ? 'plugin:sql|select' : 'plugin:sql|execute', { db: db(), query, values });
}
const storedVersions = async () => JSON.parse((await sql("SELECT value FROM app_state WHERE key = 'versions'"))[0]?.value ?? '[]');

const inPage = (tag) => `document.querySelector('qmw-app').shadowRoot.querySelector('${tag}')`;
const shown = (selector) => page.locator(selector).first();
const textOf = async (selector) => (await shown(selector).textContent())?.trim();

const takeAlert = (title) => takeGlobalAlert(page, title);
const alertOpen = () => page.evaluate(() => document.querySelector('tsln-global-ui').shadowRoot.getElementById('alertDialog').hasAttribute('open'));

/** Every alert title shown from now on, polled (an alert may be replaced within milliseconds). */
const watchAlertTitles = () => page.evaluate(() => {
  window.__alertTitles = [];
  clearInterval(window.__alertWatch);
  window.__alertWatch = setInterval(() => {
    const r = document.querySelector('tsln-global-ui').shadowRoot;
    const t = r.getElementById('alertDialog').hasAttribute('open') ? r.getElementById('alertTitle')?.textContent : null;
    if (t && window.__alertTitles.at(-1) !== t) window.__alertTitles.push(t);
  }, 2);
});

const waitToast = (message) => page.waitForFunction((m) => [...document.querySelector('tsln-global-ui').shadowRoot.querySelectorAll('.toast .message')]
  .some((n) => n.textContent === m), message);

const createProject = () => createProjectInEditor(page, { url: host.url, name: 'Tale of Ash' });

const openVersions = async () => {
  await page.goto(`${host.origin}/project/releases/versions?p=${projectId}`);
  await page.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-versions')?.shadowRoot?.querySelector('[data-testid="versions-page"]'));
};
const cards = () => page.evaluate(`[...${inPage('qmw-versions')}.shadowRoot.querySelectorAll('[data-testid="version-card"]')]
  .map((c) => [c.querySelector('[data-testid="version-name"]').textContent, c.querySelector('[data-testid="version-description"]')?.textContent ?? null])`);
const waitCards = (n) => page.waitForFunction(`${inPage('qmw-versions')}.shadowRoot.querySelectorAll('[data-testid="version-card"]').length === ${n}`);
const card = (name) => page.locator('[data-testid="version-card"]', { has: page.locator('[data-testid="version-name"]', { hasText: name }) }).first();

/** Fills the version dialog's fields and presses its button. */
async function submitVersionForm({ name, description }) {
  // The form lays out as its contents: wait for its field.
  const form = shown('[data-testid="version-dialog"] tsln-form');
  await form.locator('tsln-input[data-field-name="name"] input').waitFor();
  if (name !== undefined) await form.locator('tsln-input[data-field-name="name"] input').fill(name);
  if (description !== undefined) await form.locator('[data-field-name="description"] textarea').fill(description);
  await form.locator('tsln-button', { hasText: /Version$/ }).first().click();
}
const dialogOpen = () => page.evaluate(`${inPage('qmw-versions')}.shadowRoot.querySelector('#versionDialog').hasAttribute('open')`);

test('versions: created, renamed (an older record too), deleted; the list and the stored key agree', async () => {
  projectId = await createProject();
  await openVersions();
  assert.equal(await textOf('[data-testid="versions-empty"]'), 'No versions');
  assert.equal(await textOf('[data-testid="versions-no-selection"]'), 'No selection');
  assert.equal(await shown('qmw-resource-types [data-testid="resource-type-versions"]').getAttribute('data-selected'), 'true');

  await shown('[data-testid="versions-add"]').click();
  await submitVersionForm({ name: '   ', description: 'x' });
  assert.deepEqual(await takeAlert(), { title: 'Warning', message: 'Version name is required.' });
  assert.equal(await dialogOpen(), true, 'the dialog stays open');
  await submitVersionForm({ name: '  Beta <b>one</b> ', description: 'First <i>cut</i>' });
  await waitCards(1);
  assert.equal(await dialogOpen(), false);
  assert.deepEqual(await cards(), [['Beta <b>one</b>', 'First <i>cut</i>']], 'names and notes are text');
  assert.match(await textOf('[data-testid="version-meta"]'), /^Action \d+ • Just now$/);
  assert.equal(await textOf('[data-testid="version-detail-name"]'), 'Beta <b>one</b>', 'the new version is selected');
  let stored = await storedVersions();
  assert.deepEqual(stored.map((v) => [v.name, v.notes]), [['Beta <b>one</b>', 'First <i>cut</i>']]);
  assert.match(stored[0].id, /^[1-9A-HJ-NP-Za-km-z]{12}$/);
  assert.ok(Number.isInteger(stored[0].actionIndex) && stored[0].actionIndex > 0);

  // Renamed through a double click; the dialog comes filled in.
  await card('Beta').dblclick();
  await page.waitForFunction(() => true);
  const filled = await shown('[data-testid="version-dialog"] tsln-input[data-field-name="name"] input').inputValue();
  assert.equal(filled, 'Beta <b>one</b>');
  await submitVersionForm({ name: 'Beta two', description: 'Second cut' });
  await page.waitForFunction(`${inPage('qmw-versions')}.shadowRoot.querySelector('[data-testid="version-name"]').textContent === 'Beta two'`);
  stored = await storedVersions();
  assert.deepEqual(stored.map((v) => [v.name, v.notes, 'description' in v]), [['Beta two', 'Second cut', false]]);

  // An older record that carries `description`: shown, and an edit shows.
  const older = { id: 'olderRecord1', name: 'Old one', description: 'from an older file', notes: 'hidden', actionIndex: 1, createdAt: '2020-01-02T03:04:00.000Z' };
  await sql("UPDATE app_state SET value = ? WHERE key = 'versions'", [JSON.stringify([...stored, older])]);
  await page.evaluate(`${inPage('qmw-versions')}.shadowRoot.querySelector('#page').dispatchEvent(new CustomEvent('data-changed'))`);
  await waitCards(2);
  assert.deepEqual(await cards(), [['Beta two', 'Second cut'], ['Old one', 'from an older file']]);
  await card('Old one').click({ button: 'right' });
  await shown('tsln-dropdown-menu [data-index="0"]').click();
  assert.equal(await shown('[data-testid="version-dialog"] [data-field-name="description"] textarea').inputValue(), 'from an older file');
  await submitVersionForm({ name: 'Old renamed', description: 'edited text' });
  await page.waitForFunction(`${inPage('qmw-versions')}.shadowRoot.querySelectorAll('[data-testid="version-name"]')[1].textContent === 'Old renamed'`);
  assert.deepEqual((await cards())[1], ['Old renamed', 'edited text']);
  stored = await storedVersions();
  assert.deepEqual(stored[1], { ...older, name: 'Old renamed', notes: 'edited text', description: 'edited text' });

  // Deleted through the menu.
  await card('Old renamed').click({ button: 'right' });
  await shown('tsln-dropdown-menu [data-index="1"]').click();
  await waitCards(1);
  assert.deepEqual((await storedVersions()).map((v) => v.name), ['Beta two']);
});

test('"Export Web": the ZIP at the queued path holds the player; a cancelled dialog closes every alert and writes nothing', async () => {
  await card('Beta two').click();
  await watchAlertTitles();
  await shown('[data-testid="version-export"]').click();
  // the message's line break is shown as one
  await page.waitForFunction(() => document.querySelector('tsln-global-ui')?.shadowRoot?.getElementById('alertTitle')?.textContent === 'Export completed');
  const shownText = await page.evaluate(() => document.querySelector('tsln-global-ui').shadowRoot.getElementById('alertMessage').innerText);
  assert.deepEqual(shownText.split('\n'), ['ZIP export completed.', `Saved to: ${dirs.zip}`]);
  const done = await takeAlert('Export completed');
  assert.deepEqual(done, { title: 'Export completed', message: `ZIP export completed.\nSaved to: ${dirs.zip}` });
  assert.deepEqual(await page.evaluate(() => window.__alertTitles), ['Bundle in progress', 'Export completed']);

  const listing = spawnSync('python3', ['-c', 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; print("\\n".join(sorted(z.namelist())))', dirs.zip], { encoding: 'utf8' });
  assert.equal(listing.status, 0, listing.stderr);
  assert.deepEqual(listing.stdout.trim().split('\n'), ['index.html', 'main.js', 'package.bin']);
  const unzip = spawnSync('python3', ['-m', 'zipfile', '-e', dirs.zip, dirs.site], { encoding: 'utf8' });
  assert.equal(unzip.status, 0, unzip.stderr);

  const before = readdirSync(dirs.out).sort();
  await watchAlertTitles();
  await shown('[data-testid="version-export"]').click();
  await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-versions').shadowRoot
    .querySelector('[data-testid="version-export"]') && window.__alertTitles !== undefined);
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await alertOpen(), false);
  assert.deepEqual(await page.evaluate(() => window.__alertTitles), [], 'no alert for a cancelled dialog');
  assert.deepEqual(readdirSync(dirs.out).sort(), before);
});

test('a version whose history cannot replay shows the failing event, and no file is written', async () => {
  // A fresh runtime, so the history is read from project.db after the broken event went in.
  await openVersions();
  await waitCards(1);
  const payload = { __quillmere_sql_type: 'bytes', data: [...Buffer.from('{"nonsense":true}')] };
  await sql(`INSERT INTO committed_events (committed_id, id, project_id, user_id, partition, type, schema_version, payload, payload_compression, client_ts, server_ts, created_at)
    VALUES (1, 'brokenEvent1', ?, NULL, 'm', 'story.unheardOf', 1, ?, NULL, 1, 1, 1)`, [projectId, payload]);
  const stored = await storedVersions();
  await sql("UPDATE app_state SET value = ? WHERE key = 'versions'",
    [JSON.stringify([{ id: 'brokenVers01', name: 'Broken', notes: '', actionIndex: 999999, createdAt: new Date().toISOString() }, ...stored])]);
  await page.evaluate(`${inPage('qmw-versions')}.shadowRoot.querySelector('#page').dispatchEvent(new CustomEvent('data-changed'))`);
  let shownAlert;
  try {
    await waitCards(2);
    await card('Broken').click();
    await shown('[data-testid="version-export"]').click();
    shownAlert = await takeAlert('Error');
  } finally {
    await sql("DELETE FROM committed_events WHERE id = 'brokenEvent1'");
  }
  const [first, ...rest] = shownAlert.message.split('\n');
  assert.equal(first, 'History replay failed at event 1/1 (story.unheardOf). Check the app console for details.');
  assert.match(rest.join('\n'), /story\.unheardOf/, 'the error text follows');
  assert.equal(existsSync(dirs.brokenZip), false);
  assert.deepEqual((await storedVersions()).map((v) => v.name), ['Broken', 'Beta two'], 'the stored list is unchanged');
});

const openWebServer = async () => {
  await page.goto(`${host.origin}/project/releases/web-server?p=${projectId}`);
  await page.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-web-server')?.shadowRoot?.querySelector('[data-testid="web-server-page"]'));
};
const servers = () => page.evaluate(`[...${inPage('qmw-web-server')}.shadowRoot.querySelectorAll('[data-testid="server-card"]')].map((c) => ({
  id: c.dataset.serverId, status: c.dataset.status, name: c.querySelector('[data-testid="server-name"]').textContent,
  path: c.querySelector('[data-testid="server-path"]').textContent, url: c.querySelector('[data-testid="server-url"]').textContent }))`);
const waitServer = (pred) => page.waitForFunction(`(() => { const c = ${inPage('qmw-web-server')}.shadowRoot.querySelector('[data-testid="server-card"]'); return c && (${pred}); })()`);

test('web server: the unpacked export served to a second tab; the same folder again; stop; start again; a folder without index.html', async () => {
  await openWebServer();
  assert.equal(await textOf('[data-testid="web-server-empty-title"]'), 'No web servers');
  await shown('[data-testid="web-server-add"]').click();
  await waitToast('Web server started.');
  await waitServer("c.dataset.status === 'running'");
  const [first] = await servers();
  assert.deepEqual({ ...first, url: undefined, id: undefined }, { status: 'running', name: 'site', path: dirs.site, url: undefined, id: undefined });
  assert.match(first.url, /^http:\/\/127\.0\.0\.1:\d+/);
  assert.equal(await textOf('[data-testid="server-detail-name"]'), 'site');

  const tab = await browser.context.newPage();
  try {
    await tab.goto(first.url);
    await tab.waitForFunction(() => document.getElementById('loading')?.textContent === 'Click to start', null, { timeout: 60000 });
  } finally {
    await tab.close();
  }

  await shown('[data-testid="server-copy"]').click();
  await waitToast('Server URL copied.');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), first.url);

  await shown('[data-testid="web-server-add"]').click();
  await waitToast('That folder is already being served.');
  assert.deepEqual(await servers(), [first], 'nothing else changes');

  await shown('[data-testid="server-stop"]').click();
  await waitToast('Web server stopped.');
  await waitServer("c.dataset.status === 'stopped'");
  assert.deepEqual(await servers(), [{ ...first, status: 'stopped', url: '' }]);
  await assert.rejects(fetch(first.url), 'the port no longer answers');

  await shown('[data-testid="server-start"]').click();
  await waitToast('Web server restarted.');
  await waitServer("c.dataset.status === 'running'");
  const [again] = await servers();
  assert.equal(again.id, first.id, 'the item keeps its id and place');
  assert.match(again.url, /^http:\/\/127\.0\.0\.1:\d+/);
  assert.equal((await fetch(again.url)).status, 200);

  await shown('[data-testid="web-server-add"]').click();
  assert.deepEqual(await takeAlert(), { title: 'Error', message: 'Selected folder must contain an index.html file.' });
  assert.equal((await servers()).length, 1);

  await shown('[data-testid="server-detail-stop"]').click();
  await waitToast('Web server stopped.');
  assert.deepEqual(errors, []);
});
