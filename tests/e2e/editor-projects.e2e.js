// The editor itself in headless Chromium over `--serve-test --test-hooks`, one
// browser session: the empty projects list, creating a project (a folder that
// is not empty is refused, an empty one works), opening it, changing its icon
// through the crop dialog, the help and about pages, removing the entry (the
// folder stays) and a start whose media server cannot bind.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PNG } from 'pngjs';
import { startServeTest, tempDir } from './lib/host.js';
import { launchChromium } from './lib/chromium.js';
import { browseProjectFolder } from './lib/fixtureSession.js';
import { takeAlert as takeGlobalAlert } from './lib/globalAlert.js';

let config;
let folders;
let host;
let browser;
let page;
const errors = [];

before(async () => {
  config = tempDir('qz-editor-config-');
  folders = tempDir('qz-editor-folders-');
  const busy = path.join(folders.dir, 'busy');
  const tale = path.join(folders.dir, 'tale');
  for (const d of [busy, tale]) mkdirSync(d);
  writeFileSync(path.join(busy, 'notes.txt'), 'not empty');
  host = await startServeTest({
    configDir: config.dir,
    args: ['--test-hooks', '--test-dialog-answer', busy, '--test-dialog-answer', tale],
  });
  browser = await launchChromium();
  page = browser.page;
  page.on('pageerror', (e) => errors.push(String(e)));
});

after(async () => {
  await browser?.close();
  await host?.close();
  folders?.remove();
  config?.remove();
});

const shown = (selector) => page.locator(selector).first();
const textOf = async (selector) => (await shown(selector).textContent())?.trim();

const takeAlert = (title) => takeGlobalAlert(page, title);

const projectsLoaded = () => page.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot
  ?.querySelector('qmw-projects')?.shadowRoot?.querySelector('[data-testid="projects-page"]')?.dataset.loaded === 'true');

const browseFolder = (name) => browseProjectFolder(page, name);

test('projects: empty list, a refused folder, a created project listed', async () => {
  await page.goto(host.url);
  await projectsLoaded();
  assert.equal(new URL(page.url()).pathname, '/projects', '"/" is shown as the projects list');
  assert.equal(await textOf('[data-testid="projects-empty"] tsln-text'), 'No local projects yet');

  await shown('[data-testid="create-project-button"]').click();
  await shown('tsln-input[data-field-name="name"] input').fill('Tale of Ash');
  await shown('tsln-input[data-field-name="description"] input').fill('A <b>short</b> story');
  await browseFolder('busy');
  await shown('[data-testid="create-project-submit"]').click();
  assert.deepEqual(await takeAlert(), {
    title: 'Error', message: 'The selected folder must be empty. Please choose an empty folder for your new project.',
  });
  assert.ok(await shown('[data-testid="create-project-dialog"]').isVisible(), 'the dialog stays open');

  await browseFolder('tale');
  // a double click on Submit creates once; the button is disabled while it runs
  await page.evaluate(() => {
    const projects = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-projects');
    const app = projects[Symbol.for('tslnElementFields')].deps.appService;
    const real = app.createNewProject;
    window.__creations = [];
    app.createNewProject = (...args) => {
      window.__creations.push(projects.shadowRoot.querySelector('[data-testid="create-project-submit"]').hasAttribute('disabled'));
      return real.apply(app, args);
    };
  });
  await shown('[data-testid="create-project-submit"]').dblclick();
  await shown('[data-testid="project-row"]').waitFor();
  await page.waitForFunction(() => !document.querySelector('qmw-app').shadowRoot.querySelector('qmw-projects').store.getState().submitting?.createDialog);
  assert.deepEqual(await page.evaluate(() => window.__creations), [true], 'one creation, with Submit disabled');
  assert.equal(await page.evaluate(() => document.querySelector('tsln-global-ui').shadowRoot.getElementById('alertDialog').hasAttribute('open')), false);
  assert.equal(await page.locator('[data-testid="project-row"]').count(), 1);
  assert.equal(await textOf('[data-testid="project-name"]'), 'Tale of Ash');
  assert.equal(await textOf('[data-testid="project-path"]'), path.join(folders.dir, 'tale'));
  assert.ok(existsSync(path.join(folders.dir, 'tale', 'project.db')));
  assert.equal(await shown('[data-testid="create-project-dialog"]').isVisible(), false);
});

test('opening a project: the address, the name and the resolution; the help address', async () => {
  await shown('[data-testid="project-row"]').click();
  await page.waitForFunction(() => location.pathname === '/project' && new URLSearchParams(location.search).get('p'));
  await shown('[data-testid="project-resolution"]').waitFor();
  await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-project')
    ?.shadowRoot?.querySelector('[data-testid="project-title"]')?.textContent === 'Tale of Ash');
  assert.equal(await textOf('[data-testid="project-resolution"]'), '1920 × 1080');
  assert.equal(await textOf('[data-testid="project-description"]'), 'A <b>short</b> story', 'descriptions are text');
  assert.ok(await shown('tsln-sidebar #sidebar').isVisible());
  const id = new URL(page.url()).searchParams.get('p');
  assert.match(id, /^[A-Za-z0-9_-]{12}$/);

  await shown('[data-testid="help-button"]').click();
  const log = path.join(host.configDir, 'opened-urls.log');
  const until = Date.now() + 10000;
  while (!existsSync(log) && Date.now() < until) await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(readFileSync(log, 'utf8').trim().split('\n'), ['https://quillmere.app/docs/projects/']);
});

test('the touch layout: the tab bar in place of the sidebar, and a tab opens its sheet', async () => {
  // start-up gives no uiConfig; the app page's store takes the touch layout as a touch uiConfig would give it
  const setTouch = (on) => page.evaluate((t) => {
    const app = document.querySelector('qmw-app');
    const deps = app[Symbol.for('tslnElementFields')].mountDeps();
    deps.store.setTouchMode({ on: t });
    deps.render();
  }, on);
  await setTouch(true);
  const bar = page.locator('qmw-app #mobileTabBar .mobileTab');
  await bar.first().waitFor();
  assert.deepEqual((await bar.allTextContents()).map((t) => t.trim()), ['Assets', 'Scene Map', 'Release', 'Settings']);
  assert.equal(await page.locator('qmw-app tsln-sidebar #sidebar').count(), 0, 'no sidebar');
  await bar.nth(1).click();
  await page.locator('qmw-app [data-testid="mobile-sheet"]').waitFor();
  assert.equal(await page.evaluate(() => document.querySelector('qmw-app').store.getState().mobileSheetVariant), 'scene-map');
  await page.evaluate(() => {
    const deps = document.querySelector('qmw-app')[Symbol.for('tslnElementFields')].mountDeps();
    deps.store.closeMobileSheet();
  });
  await setTouch(false);
  await shown('tsln-sidebar #sidebar').waitFor();
  assert.deepEqual(errors, []);
});

test('an icon through the crop dialog shows on the project page and in the sidebar header without a reload', async () => {
  const icon = path.join(folders.dir, 'icon.png');
  const png = new PNG({ width: 96, height: 80 });
  for (let i = 0; i < png.data.length; i += 4) png.data.set([200, 40, 40, 255], i);
  writeFileSync(icon, PNG.sync.write(png));
  await page.evaluate(() => { window.__sameDocument = true; });
  const sidebarImage = () => shown('[data-testid="sidebar-header"] tsln-image').getAttribute('src');
  assert.equal(await sidebarImage(), '/public/project_logo_placeholder.png');

  // Image elements lay out as their contents: their own click is dispatched.
  await shown('[data-testid="project-icon"]').dispatchEvent('click');
  await shown('[data-testid="edit-project-icon-placeholder"]').waitFor();
  const chooser = page.waitForEvent('filechooser');
  await shown('[data-testid="edit-project-icon-placeholder"]').click();
  await (await chooser).setFiles(icon);
  const confirm = shown('[data-testid="crop-confirm"]');
  await confirm.waitFor();
  await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-project').shadowRoot
    .querySelector('qmw-square-image-crop-dialog').shadowRoot.querySelector('[data-testid="crop-confirm"]')?.hasAttribute('disabled') === false);
  await confirm.click();
  await shown('[data-testid="edit-project-icon"]').waitFor({ state: 'attached' });
  await page.locator('tsln-button', { hasText: 'Save Changes' }).first().click();
  await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-project').shadowRoot
    .querySelector('[data-testid="project-icon"]')?.getAttribute('src')?.includes('/__quillmere/asset'));
  await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-sidebar').shadowRoot
    .querySelector('tsln-sidebar').shadowRoot.querySelector('[data-testid="sidebar-header"] tsln-image')?.getAttribute('src')?.includes('/__quillmere/asset'));
  assert.equal(await page.evaluate(() => window.__sameDocument), true, 'no reload');
  const iconSrc = await shown('[data-testid="project-icon"]').getAttribute('src');
  assert.equal(await sidebarImage(), iconSrc);
  const loaded = await page.evaluate(async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    return [img.naturalWidth, img.naturalHeight];
  }, iconSrc);
  assert.equal(loaded[0], loaded[1], 'the stored icon is square');
});

test('about page: the version and the update check answer', async () => {
  await shown('[data-testid="sidebar-about"]').click();
  await shown('[data-testid="about-version"]').waitFor();
  assert.equal(new URL(page.url()).pathname, '/project/about');
  assert.equal(await textOf('[data-testid="about-version"]'), 'Quillmere Ziroruv 1.4.2');
  await shown('[data-testid="resource-type-about"]').waitFor();
  assert.equal(await shown('[data-testid="resource-type-about"]').getAttribute('data-selected'), 'true');
  await shown('[data-testid="check-for-updates"]').click();
  const answer = await takeAlert();
  // a build made without an update key has no updates to look for, and says so
  const { pubkey } = JSON.parse(readFileSync(new URL('../../config/updater.json', import.meta.url), 'utf8'));
  if (!pubkey) assert.deepEqual(answer, { title: 'Check for Updates', message: 'Updates are not available for this build.' });
  else {
    assert.ok(
      (answer.title === 'Up to Date' && answer.message === 'You are already on the latest version')
        || (answer.title === 'Error' && answer.message.startsWith('Failed to check for updates: ')),
      JSON.stringify(answer),
    );
  }
});

test('a start whose media server cannot bind still lists the projects', async () => {
  const faulty = await startServeTest({ configDir: config.dir, args: ['--test-fault', 'media-bind'] });
  const other = await browser.context.newPage();
  try {
    await other.goto(faulty.url);
    await other.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-projects')
      ?.shadowRoot?.querySelector('[data-testid="project-name"]')?.textContent === 'Tale of Ash');
  } finally {
    await other.close();
    await faulty.close();
  }
});

test('removing a project drops the entry and leaves its folder', async () => {
  // The other host's token cookie (same address, other port) replaced ours: the address with the token sets it again.
  await page.goto(host.url);
  await projectsLoaded();
  await shown('[data-testid="project-row"]').click({ button: 'right' });
  await shown('tsln-dropdown-menu [data-index="0"]').click();
  assert.match(await textOf('[data-testid="remove-project-message"]'), /^Are you sure you want to remove "Tale of Ash" from the list\?/);
  await shown('[data-testid="remove-project-confirm"]').click();
  await shown('[data-testid="projects-empty"]').waitFor();
  assert.ok(readdirSync(path.join(folders.dir, 'tale')).includes('project.db'), 'the folder stays on disk');
  await page.reload();
  await projectsLoaded();
  assert.ok(await shown('[data-testid="projects-empty"]').isVisible(), 'the removal was stored');
  assert.deepEqual(errors, []);
});
