// The layout editor in the real window (WebKitGTK under Xvfb), one window
// session on a project created from the default template: the title layout
// reached by route, its title text selected in the tree, moved with the
// arrow keys (Ctrl + arrow resizes the background sprite instead), Back,
// the application quit and started again on the same configuration, the
// layout opened again: the stored position and size are there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { openWindow, pageNodeScript, pressSettled, waitForProjectsPage, windowProjectFolders } from './lib/webkit.js';
import { createProjectInWindow, quitConfirming } from './lib/windowEditor.js';

const TITLE = 'dTZmJFizSDGF';
const TITLE_TEXT = 'z49GbbWzQHJd';
const BACKGROUND = 'VukGqT29UM5e';
let win;
const { config, story } = windowProjectFolders('qz-layout-window', () => win);

const EDITOR = `document.querySelector('qmw-app').shadowRoot.querySelector('qmw-layout-editor')`;
const PS = `${EDITOR}[Symbol.for('tslnElementFields')].deps.projectService`;
const STORED = `${PS}.getRepositoryState().layouts.items['${TITLE}'].elements.items`;
const run = (script, ...args) => win.driver.executeScript(script, ...args);
const until = (script, timeout = 60000, ...args) => win.driver.wait(async () => Boolean(await run(script, ...args)), timeout, `waiting for: ${script.slice(0, 160)}`);

/** Opens the project from the list and the title layout in the editor by route. */
async function openTitleLayout() {
  await until(`return ${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}`, 240000);
  await run(`${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}.click()`);
  await until('return location.pathname === "/project" && new URLSearchParams(location.search).get("p")');
  await run(`const app = document.querySelector('qmw-app')[Symbol.for('tslnElementFields')].deps.appService;
    app.navigate('/project/layout-editor', { p: new URLSearchParams(location.search).get('p'), l: arguments[0] })`, TITLE);
  await until(`const e = ${EDITOR}; const c = e?.shadowRoot.querySelector('qmw-layout-editor-canvas');
    return e?.store.getState().layoutId === arguments[0] && e.store.getState().isPreviewMounted && c?.store.getState().isGraphicsReady`, 180000, TITLE);
}

const treeRow = (name) => `(() => { const ex = ${EDITOR}.shadowRoot.querySelector('#fileExplorer');
  return [...ex.shadowRoot.querySelectorAll('*')].find((n) => n.children.length === 0 && n.textContent.trim() === ${JSON.stringify(name)}) ?? null; })`;

async function select(name, id) {
  await pressSettled(win.driver, treeRow(name));
  await until(`const s = ${EDITOR}.store.getState(); return s.selectedItemId === arguments[0] && s.selectedElementMetrics?.width > 0`, 60000, id);
  // the keys go to the window, not to a focused field
  await run('document.activeElement?.blur?.()');
}

test('an element moved with the keyboard, Back, a restart and a reopen: the stored position', async () => {
  win = await openWindow({ configDir: config.dir, args: ['--test-hooks', '--test-dialog-answer', story] });
  await win.driver.manage().window().setRect({ width: 1280, height: 900 });
  await waitForProjectsPage(win.driver, 240000);
  await createProjectInWindow(win.driver, 'Layout Tale', story);
  await openTitleLayout();
  const x0 = await run(`return ${STORED}[arguments[0]].x`, TITLE_TEXT);
  await select('Title Text', TITLE_TEXT);
  for (let i = 0; i < 3; i += 1) await win.driver.actions({ async: true }).sendKeys(Key.ARROW_RIGHT).perform();
  await win.driver.actions({ async: true }).keyDown(Key.SHIFT).sendKeys(Key.ARROW_DOWN).keyUp(Key.SHIFT).perform();
  await until(`const e = ${STORED}[arguments[0]]; return e.x === arguments[1] + 3 && e.y === 370`, 30000, TITLE_TEXT, x0);

  // Ctrl + arrow resizes (a sprite here) and is not taken by the web view
  await select('Background', BACKGROUND);
  await win.driver.actions({ async: true }).keyDown(Key.CONTROL).sendKeys(Key.ARROW_RIGHT).keyUp(Key.CONTROL).perform();
  await until(`const e = ${STORED}[arguments[0]]; return e.width === 1921 && e.x === 0`, 30000, BACKGROUND);

  await pressSettled(win.driver, `(() => ${EDITOR}.shadowRoot.querySelector('[data-testid="layout-editor-back"]'))`);
  await until('return location.pathname === "/project/layouts"', 30000);
  await quitConfirming(win, { within: 10000, optional: true });
  win = undefined;

  win = await openWindow({ configDir: config.dir });
  await win.driver.manage().window().setRect({ width: 1280, height: 900 });
  await openTitleLayout();
  assert.deepEqual(await run(`const i = ${STORED}; return [i[arguments[0]].x, i[arguments[0]].y, i[arguments[1]].width]`, TITLE_TEXT, BACKGROUND), [x0 + 3, 370, 1921]);
});
