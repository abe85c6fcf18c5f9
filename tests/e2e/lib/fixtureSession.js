// A fixture page that the host serves itself (--serve-test) with a granted
// temporary folder for the project, opened in headless Chromium or in the
// WebKitGTK window and waited on until the page says it is ready. One close()
// takes everything down again, also after a failed start.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { startServeTest, tempDir } from './host.js';
import { launchChromium } from './chromium.js';
import { MINI_BROWSER, openWindow } from './webkit.js';
import { buildHostTestPages } from './fixtures.js';

/**
 * A fixture page the host serves (--serve-test) in headless Chromium, with a
 * granted temporary folder: `prepare(dir)` fills the folder before the host
 * starts, `onPage(page)` runs before the page loads, and the page must say it
 * is ready. One close() takes everything down, also after a failed start.
 * @param {{ name: string, entry: string, build?: object, prefix: string, prepare?: (dir: string) => void, onPage?: (page: object) => unknown }} o
 */
export async function openHostPage({ name, entry, build = {}, prefix, prepare, onPage }) {
  const owned = [];
  const close = async () => {
    for (const end of owned.reverse()) await end();
    owned.length = 0;
  };
  try {
    const pages = await buildHostTestPages({ [name]: entry }, build);
    owned.push(() => pages.remove());
    const granted = tempDir(`${prefix}-`);
    owned.push(() => granted.remove());
    await prepare?.(granted.dir);
    const host = await startServeTest({ args: [...pages.hostArgs, '--grant-path', granted.dir] });
    owned.push(() => host.close());
    const browser = await launchChromium();
    owned.push(() => browser.close());
    const { page } = browser;
    await onPage?.(page);
    await page.goto(`${host.origin}${pages.path(name)}?token=${host.token}`);
    await page.waitForFunction(() => document.body.dataset.ready !== undefined);
    const ready = await page.evaluate(() => document.body.dataset.ready);
    if (ready !== 'true') throw new Error(`the fixture page did not start: ${ready}`);
    return { granted, host, browser, page, close };
  } catch (error) {
    await close();
    throw error;
  }
}

export async function openFixtureSession({ name, entry, prefix, window: inWindow = false }) {
  const owned = [];
  const close = async () => {
    for (const end of owned.reverse()) await end();
    owned.length = 0;
  };
  try {
    const pages = await buildHostTestPages({ [name]: entry }, { ui: true });
    owned.push(() => pages.remove());
    const config = tempDir(`${prefix}-config-`);
    const parent = tempDir(`${prefix}-project-`);
    owned.push(() => config.remove(), () => parent.remove());
    const host = await startServeTest({ configDir: config.dir, args: [...pages.hostArgs, '--grant-path', parent.dir] });
    owned.push(() => host.close());
    const url = `${host.origin}${pages.path(name)}?token=${host.token}`;
    const session = { host, projectPath: path.join(parent.dir, 'tale'), close };
    if (inWindow) {
      session.win = await openWindow({ browser: MINI_BROWSER });
      owned.push(() => session.win.close());
      const d = session.win.driver;
      await d.get(url);
      await d.wait(async () => (await d.executeScript('return document.body && document.body.dataset.ready')) === 'true', 60000);
    } else {
      session.browser = await launchChromium();
      owned.push(() => session.browser.close());
      session.page = session.browser.page;
      await session.page.goto(url);
      await session.page.waitForFunction(() => document.body.dataset.ready === 'true');
    }
    return session;
  } catch (error) {
    await close();
    throw error;
  }
}

/** Browse in the projects page's create dialog; the host's dialog queue answers with the next folder, here `folder`. */
export async function browseProjectFolder(page, folder) {
  await page.locator('[data-testid="project-path-browse"]').first().click();
  await page.waitForFunction((n) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-projects').shadowRoot
    .querySelector('qmw-project-create-dialog')?.store.getState().projectPath.endsWith(`/${n}`), folder);
}

/**
 * Creates a project from the default template through the editor's projects
 * page at `url` (the host queues `folder` as the browse answer), opens it and
 * gives its id.
 */
export async function createProjectInEditor(page, { url, name, folder = 'tale' }) {
  await page.goto(url);
  await page.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-projects')
    ?.shadowRoot?.querySelector('[data-testid="projects-page"]')?.dataset.loaded === 'true');
  await page.locator('[data-testid="create-project-button"]').first().click();
  await page.locator('tsln-input[data-field-name="name"] input').first().fill(name);
  await browseProjectFolder(page, folder);
  await page.locator('[data-testid="create-project-submit"]').first().click();
  await page.locator('[data-testid="project-row"]').first().click();
  await page.waitForFunction(() => location.pathname === '/project' && new URLSearchParams(location.search).get('p'));
  return new URL(page.url()).searchParams.get('p');
}

/**
 * The editor over `--serve-test --test-hooks` in headless Chromium, with a
 * project `name` made from the default template in an empty granted folder
 * (the dialog queue's one answer) and open; `onPage(page)` runs first. One
 * close() takes everything down, also after a failed start.
 */
export async function openEditorProject({ prefix, name, onPage }) {
  const owned = [];
  const close = async () => {
    for (const end of owned.reverse()) await end();
    owned.length = 0;
  };
  try {
    const config = tempDir(`${prefix}-config-`);
    const folders = tempDir(`${prefix}-folders-`);
    owned.push(() => config.remove(), () => folders.remove());
    const tale = path.join(folders.dir, 'tale');
    mkdirSync(tale);
    const host = await startServeTest({ configDir: config.dir, args: ['--test-hooks', '--test-dialog-answer', tale] });
    owned.push(() => host.close());
    const browser = await launchChromium();
    owned.push(() => browser.close());
    const { page } = browser;
    await onPage?.(page);
    const projectId = await createProjectInEditor(page, { url: host.url, name });
    return { host, page, projectId, projectPath: tale, close };
  } catch (error) {
    await close();
    throw error;
  }
}
