// The editor end to end in the real window (WebKitGTK under Xvfb): from an
// empty configuration folder, create a project from the default template in
// an empty folder granted by the dialog queue, see it listed, open it, ask to
// close and cancel, ask again and quit; then start once more on the same
// configuration folder, where a crafted project (its drafts table a view
// over an endless query) is listed too: its open is refused with a message,
// the file unchanged, and the page still opens the real project.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { automationHostAlive, callHost, openWindow, pageNodeScript, waitForProjectsPage, windowProjectFolders } from './lib/webkit.js';
import { startBridgeStdio } from './lib/host.js';
import { addProjectEntries, createTestKeyValueStore, executeOn, writeProject } from '../js/lib/projectFixtures.js';

let win;
const { config, story } = windowProjectFolders('qz-window', () => win);

const node = (tag, selector) => win.driver.executeScript(`return ${pageNodeScript(tag, selector)}`);
const waitNode = (tag, selector, timeout = 30000) => win.driver.wait(async () => Boolean(await node(tag, selector)), timeout);
const textIn = (tag, selector) => win.driver.executeScript(`return ${pageNodeScript(tag, selector)}?.textContent?.trim() ?? null`);
const clickIn = (tag, selector) => win.driver.executeScript(`${pageNodeScript(tag, selector)}.click()`);

/** The message of the global UI's alert once it is open, answered with the button of that id. */
async function answerAlert(buttonId) {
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

/** Clicks the listed project of that name; false while it is not listed. */
const clickListed = (name) => win.driver.executeScript(`const root = document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-projects')?.shadowRoot;
  const row = [...(root?.querySelectorAll('[data-testid="project-row"]') ?? [])]
    .find((r) => r.querySelector('[data-testid="project-name"]')?.textContent?.trim() === arguments[0]);
  row?.click();
  return Boolean(row);`, name);

async function openListedProject(name) {
  await win.driver.wait(() => clickListed(name), 30000, `${name} is listed`);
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
  assert.equal(await answerAlert('alertCancel'), 'Are you sure you want to quit the application?');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(automationHostAlive(win.configDir), true);
  assert.equal(await d.getTitle(), 'Quillmere Ziroruv');

  // Asked again, "Quit" ends the application.
  await callHost(d, 'plugin:window|close');
  try {
    await answerAlert('alertConfirm');
  } catch { /* the application may end before the driver hears back */ }
  const deadline = Date.now() + 30000;
  while (automationHostAlive(win.configDir) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.equal(automationHostAlive(win.configDir), false, 'the application ended');
  await win.close();

  // A crafted project sent by someone else joins the list while the editor is closed.
  const crafted = path.join(path.dirname(story), 'crafted');
  mkdirSync(crafted);
  const writer = startBridgeStdio({ configDir: config.dir, grant: [crafted] });
  try {
    const projectPath = await writeProject({ invoke: writer.invoke, root: crafted, name: 'tale', projectId: 'craftedTale' });
    await executeOn(writer.invoke, projectPath, `ALTER TABLE local_drafts RENAME TO kept_drafts;
      CREATE VIEW local_drafts AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT d.* FROM kept_drafts AS d, r`);
    await addProjectEntries(createTestKeyValueStore(writer.invoke), [{ id: 'craftedTale', projectPath, name: 'Crafted Tale', description: '', iconFileId: null }]);
  } finally {
    await writer.close();
  }
  const craftedDb = path.join(crafted, 'tale', 'project.db');
  const before = readFileSync(craftedDb);

  // The same configuration folder remembers the project; the crafted one is refused and the page still answers.
  win = await openWindow({ configDir: config.dir, args: ['--grant-path', crafted] });
  await waitForProjectsPage(win.driver);
  await win.driver.wait(() => clickListed('Crafted Tale'), 30000, 'the crafted project is listed');
  const refusal = await answerAlert('alertConfirm');
  assert.equal(refusal, 'Failed to open project "Crafted Tale". The project database holds a view "local_drafts" where Quillmere Ziroruv keeps its own table, '
    + 'so it was not opened and nothing in it was changed. Open only projects from people you trust, or ask the sender for a copy saved by Quillmere Ziroruv.');
  assert.equal(await win.driver.executeScript('return location.pathname'), '/projects');
  assert.ok(readFileSync(craftedDb).equals(before), 'the crafted project.db is unchanged');
  const wal = `${craftedDb}-wal`;
  assert.ok(!existsSync(wal) || statSync(wal).size === 0, 'nothing waits in its log either');
  assert.equal(await openListedProject('Window Tale'), id);
});
