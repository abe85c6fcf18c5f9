// The colours, text styles and variables pages in the real window: scripts
// that reach the page elements through the app's shadow root, a project made
// from the default template on the projects page, and moving between pages
// through the app's own redirect action.
import { createProjectInWindow, openListedProjectInWindow } from './windowEditor.js';

export const APP = `document.querySelector('qmw-app').shadowRoot`;
export const PAGE = Object.freeze({ colors: `${APP}.querySelector('qmw-colors')`, textStyles: `${APP}.querySelector('qmw-text-styles')`, variables: `${APP}.querySelector('qmw-variables')` });
export const GRID = Object.freeze(Object.fromEntries(Object.entries(PAGE).map(([k, p]) => [k, `${p}?.shadowRoot?.querySelector('#groupview')?.shadowRoot`])));

/** Helpers over one window's driver. */
export function windowHelpers(driver) {
  const run = (script, ...args) => driver.executeScript(script, ...args);
  const until = (script, timeout = 60000, ...args) => driver.wait(async () => Boolean(await run(script, ...args)), timeout, `waiting for: ${script.slice(0, 200)}`);
  const names = (kind) => run(`return [...(${GRID[kind]}?.querySelectorAll('[data-testid="card-name"], [data-testid="variable-name"]') ?? [])].map((n) => n.textContent)`);
  const go = async (kind, path) => {
    await run(`const s = ${APP}.querySelector('qmw-sidebar'); s.deps.subject.dispatch('redirect', { path: arguments[0], payload: s.deps.appService.getPayload() })`, path);
    await until(`return ${GRID[kind]}?.querySelector('[data-testid="group"]')`, 120000);
  };
  /** Types into the named field of a form (a script giving the tsln-form) and presses its button of `label`. */
  async function fillAndSubmit(form, fields, label) {
    for (const [field, value] of Object.entries(fields)) {
      const input = `return ${form}?.shadowRoot?.querySelector('tsln-input[data-field-name="${field}"]')?.shadowRoot?.querySelector('input') ?? null`;
      await until(input);
      await (await run(input)).sendKeys(value);
    }
    await run(`[...${form}.shadowRoot.querySelectorAll('tsln-button')].find((b) => b.textContent.trim() === arguments[0]).click()`, label);
  }
  const createProject = (name, story) => createProjectInWindow(driver, name, story);
  const openProject = () => openListedProjectInWindow(driver);
  return { run, until, names, go, createProject, openProject, fillAndSubmit };
}
