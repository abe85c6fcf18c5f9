// The editor application in the real window, as its window tests go through
// it: a project made from the default template in the projects page's create
// dialog, the listed project opened, and a quit confirmed in the global alert.
import assert from 'node:assert/strict';
import { automationHostAlive, callHost, pageNodeScript } from './webkit.js';

const until = (driver, script, timeout, ...args) => driver.wait(async () => Boolean(await driver.executeScript(script, ...args)), timeout,
  `waiting for: ${script.slice(0, 160)}`);

/**
 * Makes the project `name` in the projects page's create dialog; the browse
 * button's answer is `story`, the folder the host's dialog queue gives.
 * @param {import('selenium-webdriver').WebDriver} driver
 */
export async function createProjectInWindow(driver, name, story) {
  await driver.executeScript(`${pageNodeScript('qmw-projects', '[data-testid="create-project-button"]')}.click()`);
  const dialog = pageNodeScript('qmw-projects', 'qmw-project-create-dialog');
  const nameInput = `return ${dialog}?.shadowRoot?.querySelector('tsln-form')?.shadowRoot?.querySelector('tsln-input[data-field-name="name"]')?.shadowRoot?.querySelector('input') ?? null`;
  await until(driver, nameInput, 60000);
  await (await driver.executeScript(nameInput)).sendKeys(name);
  await driver.executeScript(`${dialog}.shadowRoot.querySelector('[data-testid="project-path-browse"]').click()`);
  await until(driver, `return ${dialog}.store.getState().projectPath === arguments[0]`, 30000, story);
  await driver.executeScript(`${pageNodeScript('qmw-projects', '[data-testid="create-project-submit"]')}.click()`);
}

/** Opens the first project listed on the projects page, once it is listed (within `timeout` ms), and waits for the project page. */
export async function openListedProjectInWindow(driver, timeout = 60000) {
  await until(driver, `return ${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}`, timeout);
  await driver.executeScript(`${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}.click()`);
  await until(driver, 'return location.pathname === "/project"', 60000);
}

/**
 * Asks the application in `win` to quit, presses "Quit" in the confirmation,
 * and closes the session once the process has ended. The confirmation is
 * waited for `within` ms; with `optional`, one that has not come by then is
 * not pressed and the quit goes on without it.
 */
export async function quitConfirming(win, { within = 30000, optional = false } = {}) {
  const d = win.driver;
  await callHost(d, 'plugin:window|close');
  const openScript = `const r = document.querySelector('tsln-global-ui').shadowRoot; return r.getElementById('alertDialog').hasAttribute('open')`;
  const shown = d.wait(async () => (await d.executeScript(openScript)) === true, within);
  const asked = optional ? await shown.then(() => true, () => false) : (await shown, true);
  if (asked) {
    try {
      await d.executeScript(`document.querySelector('tsln-global-ui').shadowRoot.getElementById('alertConfirm').shadowRoot.querySelector('button').click()`);
    } catch { /* the application may end before the driver hears back */ }
  }
  const deadline = Date.now() + 30000;
  while (automationHostAlive(win.configDir) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.equal(automationHostAlive(win.configDir), false, 'the application ended');
  await win.close();
}
