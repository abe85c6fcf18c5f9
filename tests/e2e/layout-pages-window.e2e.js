// The layouts page and the layout editor in the real window: on a project
// made from the default template, a new layout from the layouts page, a
// Text added from the editor tree's menu and its text set in the edit panel,
// Back to the layouts page, and after a restart of the host the card and the
// element are as they were left.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow, pressSettled, waitForProjectsPage, windowProjectFolders } from './lib/webkit.js';
import { APP, windowHelpers } from './lib/stylePagesWindow.js';

let win;
const folders = windowProjectFolders('qz-layout-pages-window', () => win);

const LAYOUTS = `${APP}.querySelector('qmw-layouts')`;
const EDITOR = `${APP}.querySelector('qmw-layout-editor')`;
const EXPLORER = `${EDITOR}?.shadowRoot?.querySelector('[data-testid="layout-editor-explorer"]')`;
const PANEL = `${EDITOR}?.shadowRoot?.querySelector('qmw-layout-edit-panel')`;
const REPO = `${APP}.querySelector('qmw-layouts, qmw-layout-editor').deps.projectService.getRepositoryState()`;

async function goToLayouts(h) {
  await h.run(`const s = ${APP}.querySelector('qmw-sidebar'); s.deps.subject.dispatch('redirect', { path: '/project/layouts', payload: s.deps.appService.getPayload() })`);
  await h.until(`return ${LAYOUTS}?.shadowRoot?.querySelector('[data-testid="layouts-grid"]')?.shadowRoot?.querySelector('[data-testid="group"]')`, 120000);
}

test('a layout made on the layouts page, with a Text added in the editor, is there after a restart', async () => {
  win = await openWindow({ configDir: folders.config.dir, args: ['--test-hooks', '--test-dialog-answer', folders.story] });
  let h = windowHelpers(win.driver);
  await win.driver.manage().setTimeouts({ script: 120000 });
  await waitForProjectsPage(win.driver);
  await h.createProject('Layout Tale', folders.story);
  await h.openProject();
  await goToLayouts(h);

  await h.run(`${LAYOUTS}.shadowRoot.querySelector('[data-testid="layouts-grid"]').shadowRoot.querySelector('[data-testid="group-action"]').click()`);
  await h.fillAndSubmit(`${LAYOUTS}.shadowRoot.querySelector('#addLayoutForm')`, { name: 'Window Layout' }, 'Add Layout');
  await h.until(`return Object.values(${LAYOUTS}.store.getState().data.items).some((i) => i.name === 'Window Layout')`);
  const layoutId = await h.run(`return Object.entries(${REPO}.layouts.items).find(([, i]) => i.name === 'Window Layout')[0]`);
  await h.until(`return ${LAYOUTS}.shadowRoot.querySelector('[data-testid="layouts-grid"]').shadowRoot.querySelector('[data-item-id="' + arguments[0] + '"]')`, 60000, layoutId);
  await h.run(`${LAYOUTS}.shadowRoot.querySelector('[data-testid="layouts-grid"]').shadowRoot.querySelector('[data-item-id="' + arguments[0] + '"]')
    .dispatchEvent(new MouseEvent('dblclick', { bubbles: true, composed: true }))`, layoutId);
  await h.until(`return location.pathname === '/project/layout-editor' && ${EDITOR}?.store?.getState().layout?.id === arguments[0]`, 120000, layoutId);

  // the empty area of the tree: "Text"
  await h.run(`const area = ${EXPLORER}.shadowRoot.querySelector('#explorer'); const r = area.getBoundingClientRect();
    area.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, composed: true, cancelable: true, clientX: r.left + 20, clientY: r.bottom - 4 }))`);
  const textItem = `[...${EXPLORER}.shadowRoot.querySelector('tsln-dropdown-menu').shadowRoot.querySelectorAll('[data-index]')].find((n) => n.textContent.trim() === 'Text')`;
  await h.until(`return ${textItem}`);
  await h.run(`${textItem}.click()`);
  await h.until(`return Object.values(${REPO}.layouts.items[arguments[0]].elements.items).some((e) => e.type === 'text')`, 60000, layoutId);
  await h.until(`return ${PANEL}?.shadowRoot?.querySelector('[data-testid="value-text"]')`, 60000);
  await h.run(`${PANEL}.shadowRoot.querySelector('[data-testid="value-text"]').click()`);
  const input = `return ${PANEL}.shadowRoot.querySelector('#popoverForm')?.shadowRoot?.querySelector('tsln-input[data-field-name="value"]')?.shadowRoot?.querySelector('input') ?? null`;
  await h.until(input);
  // the popover shows its content once it is placed; the text goes in through the form, Submit is pressed
  await h.until(`return ${PANEL}.shadowRoot.querySelector('#popover').hasAttribute('positioned')`);
  await h.run(`${PANEL}.shadowRoot.querySelector('#popoverForm').setValues({ values: { value: 'Window words' } })`);
  await pressSettled(win.driver, `() => [...${PANEL}.shadowRoot.querySelector('#popoverForm').shadowRoot.querySelectorAll('tsln-button')].find((b) => b.textContent.trim() === 'Submit')`);
  await h.until(`return Object.values(${REPO}.layouts.items[arguments[0]].elements.items).some((e) => e.type === 'text' && e.text === 'Window words')`, 60000, layoutId);

  await h.run(`${EDITOR}.shadowRoot.querySelector('[data-testid="layout-editor-back"]').click()`);
  await h.until(`return location.pathname === '/project/layouts'`, 60000);

  // quit, and start again on the same configuration folder
  await win.close();
  win = await openWindow({ configDir: folders.config.dir });
  h = windowHelpers(win.driver);
  await win.driver.manage().setTimeouts({ script: 120000 });
  await waitForProjectsPage(win.driver);
  await h.openProject();
  await goToLayouts(h);
  const names = await h.run(`return [...${LAYOUTS}.shadowRoot.querySelector('[data-testid="layouts-grid"]').shadowRoot.querySelectorAll('[data-testid="card-name"]')].map((n) => n.textContent)`);
  assert.ok(names.includes('Window Layout'), names.join());
  const elements = await h.run(`return Object.values(${REPO}.layouts.items[arguments[0]].elements.items).map((e) => [e.type, e.name, e.text])`, layoutId);
  assert.deepEqual(elements, [['text', 'Text', 'Window words']]);
});
