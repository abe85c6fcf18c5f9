// The editor end to end in the real window (WebKitGTK under Xvfb): from an
// empty configuration folder, create a project from the default template in
// an empty folder granted by the dialog queue, see it listed, open it, ask to
// close and cancel, ask again and quit; then start once more on the same
// configuration folder, find the project and open it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { automationHostAlive, callHost, openWindow, pageNodeScript, waitForProjectsPage, windowProjectFolders } from './lib/webkit.js';

let win;
const { config, story } = windowProjectFolders('qz-window', () => win);

const node = (tag, selector) => win.driver.executeScript(`return ${pageNodeScript(tag, selector)}`);
const waitNode = (tag, selector, timeout = 30000) => win.driver.wait(async () => Boolean(await node(tag, selector)), timeout);
const textIn = (tag, selector) => win.driver.executeScript(`return ${pageNodeScript(tag, selector)}?.textContent?.trim() ?? null`);
const clickIn = (tag, selector) => win.driver.executeScript(`${pageNodeScript(tag, selector)}.click()`);

/** The quit question of the global UI, answered with the button of that id. */
async function answerQuit(buttonId) {
  const d = win.driver;
  const openScript = `const r = document.querySelector('tsln-global-ui').shadowRoot;
    return r.getElementById('alertDialog').hasAttribute('open') ? r.getElementById('alertMessage').textContent : null;`;
  await d.wait(async () => (await d.executeScript(openScript)) !== null, 30000);
  const message = await d.executeScript(openScript);
  await d.executeScript(`document.querySelector('tsln-global-ui').shadowRoot.getElementById(arguments[0]).shadowRoot.querySelector('button').click()`, buttonId);
  return message;
}

async function screenshot(name) {
  const dir = process.env.QZ_SCREENSHOT_DIR;
  if (dir) writeFileSync(path.join(dir, `${name}.png`), Buffer.from(await win.driver.takeScreenshot(), 'base64'));
}

async function openListedProject(name) {
  await win.driver.wait(async () => (await textIn('qmw-projects', '[data-testid="project-name"]')) === name, 30000);
  await clickIn('qmw-projects', '[data-testid="project-row"]');
  await win.driver.wait(async () => (await textIn('qmw-project', '[data-testid="project-title"]')) === name, 60000);
  assert.equal(await textIn('qmw-project', '[data-testid="project-resolution"]'), '1920 × 1080');
  assert.ok(await node('qmw-sidebar', '[data-testid="app-sidebar"]'), 'the sidebar shows on the project page');
  const [pathname, p] = await win.driver.executeScript('return [location.pathname, new URLSearchParams(location.search).get("p")]');
  assert.equal(pathname, '/project');
  return p;
}

test('create, list, open, cancel and confirm the quit, start again and reopen', async () => {
  win = await openWindow({ configDir: config.dir, args: ['--test-hooks', '--test-dialog-answer', story] });
  const d = win.driver;
  await waitForProjectsPage(d);
  const listedAfterMs = await d.executeScript('return performance.now()');
  console.log(`# projects list shown ${Math.round(listedAfterMs)} ms after the window's page began loading`);
  assert.equal(await textIn('qmw-projects', '[data-testid="projects-empty"] tsln-text'), 'No local projects yet');

  await clickIn('qmw-projects', '[data-testid="create-project-button"]');
  const body = `${pageNodeScript('qmw-projects', 'qmw-project-create-dialog')}`;
  const nameInputScript = `return ${body}?.shadowRoot?.querySelector('tsln-form')?.shadowRoot
    ?.querySelector('tsln-input[data-field-name="name"]')?.shadowRoot?.querySelector('input') ?? null`;
  await d.wait(async () => Boolean(await d.executeScript(nameInputScript)), 30000);
  await (await d.executeScript(nameInputScript)).sendKeys('Window Tale');
  await d.executeScript(`${body}.shadowRoot.querySelector('[data-testid="project-path-browse"]').click()`);
  await d.wait(async () => (await d.executeScript(`return ${body}.store.getState().projectPath`)) === story, 30000);
  await screenshot('create-dialog');
  await clickIn('qmw-projects', '[data-testid="create-project-submit"]');
  await d.wait(async () => (await textIn('qmw-projects', '[data-testid="project-name"]')) === 'Window Tale', 60000);
  assert.equal(await textIn('qmw-projects', '[data-testid="project-path"]'), story);
  assert.ok(existsSync(path.join(story, 'project.db')) && existsSync(path.join(story, 'files')), 'made from the template');
  await screenshot('projects-list');

  const id = await openListedProject('Window Tale');
  await screenshot('project-page');

  // Closing asks; "Cancel" keeps the window.
  await callHost(d, 'plugin:window|close');
  assert.equal(await answerQuit('alertCancel'), 'Are you sure you want to quit the application?');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(automationHostAlive(win.configDir), true);
  assert.equal(await d.getTitle(), 'Quillmere Ziroruv');

  // Asked again, "Quit" ends the application.
  await callHost(d, 'plugin:window|close');
  try {
    await answerQuit('alertConfirm');
  } catch { /* the application may end before the driver hears back */ }
  const deadline = Date.now() + 30000;
  while (automationHostAlive(win.configDir) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.equal(automationHostAlive(win.configDir), false, 'the application ended');
  await win.close();

  // The same configuration folder remembers the project.
  win = await openWindow({ configDir: config.dir });
  await waitForProjectsPage(win.driver);
  assert.equal(await openListedProject('Window Tale'), id);
});
