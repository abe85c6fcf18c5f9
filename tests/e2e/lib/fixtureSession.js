// A fixture page that the host serves itself (--serve-test) with a granted
// temporary folder for the project, opened in headless Chromium or in the
// WebKitGTK window and waited on until the page says it is ready. One close()
// takes everything down again, also after a failed start.
import path from 'node:path';
import { startServeTest, tempDir } from './host.js';
import { launchChromium } from './chromium.js';
import { MINI_BROWSER, openWindow } from './webkit.js';
import { buildHostTestPages } from './fixtures.js';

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
