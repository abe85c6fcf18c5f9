// The layouts and controls pages and the layout edit panel in the editor
// over the real host, in headless Chromium: one session on a project made
// from the default template.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openEditorProject } from './lib/fixtureSession.js';
import { takeAlert } from './lib/globalAlert.js';

const IN_USE = 'Cannot delete resource, it is currently in use.';
const LAST_NVL = 'Cannot delete the last Dialogue NVL layout. At least one Dialogue NVL layout must remain.';

describe('the layouts and controls pages and the edit panel in the editor', () => {
  let session;
  let page;
  const errors = [];
  before(async () => {
    session = await openEditorProject({
      prefix: 'qz-layout-pages', name: 'Layout pages', onPage: (p) => p.on('pageerror', (e) => errors.push(String(e))),
    });
    page = session.page;
    await page.setViewportSize({ width: 1400, height: 900 });
  });
  after(async () => {
    await session?.close();
  });

  const ps = (fn, arg) => page.evaluate(({ src, arg }) => {
    const app = document.querySelector('qmw-app').shadowRoot;
    const el = [...app.querySelectorAll('*')].find((e) => e.deps?.projectService);
    // eslint-disable-next-line no-new-func -- test-only probe
    return new Function('ps', 'arg', `return (${src})(ps, arg);`)(el.deps.projectService, arg);
  }, { src: fn.toString(), arg });

  async function go(path, tag) {
    await page.evaluate((p) => {
      const app = document.querySelector('qmw-app').shadowRoot;
      const { appService } = [...app.querySelectorAll('*')].find((e) => e.deps?.appService).deps;
      appService.navigate(p, appService.getPayload());
    }, path);
    await page.waitForFunction((t) => document.querySelector('qmw-app')?.shadowRoot?.querySelector(t)?.store?.getState().data?.items
      && Object.keys(document.querySelector('qmw-app').shadowRoot.querySelector(t).store.getState().data.items).length > 0, tag, { timeout: 30000 });
  }
  const menuItem = (label) => page.locator('tsln-global-ui tsln-dropdown-menu').getByText(label, { exact: true }).first();
  const pageMenuItem = (tag, label) => page.locator(`${tag} tsln-dropdown-menu`).getByText(label, { exact: true }).first();
  const layoutsByName = (name) => ps((s, n) => Object.entries(s.getRepositoryState().layouts.items).filter(([, i]) => i.name === n).map(([id]) => id), name);

  test('the last NVL layout stays from card and tree; after a duplicate either copy can go', async () => {
    await go('/project/layouts', 'qmw-layouts');
    const [nvl] = await layoutsByName('Default NVL');
    assert.ok(nvl);
    assert.equal((await ps((s, id) => s.checkResourceUsage({ itemId: id, checkTargets: ['scenes'] }), nvl)).isUsed, false, 'no scene uses the NVL layout');
    const card = () => page.locator('qmw-layouts [data-testid="resource-card"]', { hasText: 'Default NVL' });
    const row = (id) => page.locator(`qmw-layouts [data-testid="explorer-row"][data-id="${id}"]`).first();

    await card().first().click({ button: 'right' });
    await pageMenuItem('qmw-layouts qmw-catalog-resources-view', 'Delete').click();
    assert.deepEqual(await takeAlert(page), { title: '', message: LAST_NVL });
    await row(nvl).click({ button: 'right' });
    await pageMenuItem('qmw-layouts qmw-base-file-explorer', 'Delete').click();
    assert.deepEqual(await takeAlert(page), { title: '', message: LAST_NVL });
    assert.deepEqual(await layoutsByName('Default NVL'), [nvl]);

    await card().first().click({ button: 'right' });
    await pageMenuItem('qmw-layouts qmw-catalog-resources-view', 'Duplicate').click();
    await page.waitForFunction(() => Object.values(document.querySelector('qmw-app').shadowRoot.querySelector('qmw-layouts').store.getState().data.items)
      .filter((i) => i.name === 'Default NVL').length === 2);
    const copy = (await layoutsByName('Default NVL')).find((id) => id !== nvl);
    // the copy is selected; the original goes from the tree
    await row(nvl).click({ button: 'right' });
    await pageMenuItem('qmw-layouts qmw-base-file-explorer', 'Delete').click();
    await page.waitForFunction((id) => !document.querySelector('qmw-app').shadowRoot.querySelector('qmw-layouts').store.getState().data.items[id], nvl);
    assert.deepEqual(await layoutsByName('Default NVL'), [copy]);
    // now the copy is the last one again
    await card().first().click({ button: 'right' });
    await pageMenuItem('qmw-layouts qmw-catalog-resources-view', 'Delete').click();
    assert.deepEqual(await takeAlert(page), { title: '', message: LAST_NVL });

    const [title] = await layoutsByName('Title');
    assert.equal((await ps((s, id) => s.checkResourceUsage({ itemId: id, checkTargets: ['scenes'] }), title)).isUsed, true);
    await row(title).click({ button: 'right' });
    await pageMenuItem('qmw-layouts qmw-base-file-explorer', 'Delete').click();
    assert.deepEqual(await takeAlert(page), { title: '', message: IN_USE });
    assert.deepEqual(errors, []);
  });

  test('adding a layout: the name is required; a fragment shows its icon and details', async () => {
    await page.locator('qmw-layouts [data-testid="group-action"]').first().click();
    await page.locator('qmw-layouts #addLayoutForm tsln-input[data-field-name="name"] input').first().waitFor();
    await page.locator('qmw-layouts #addLayoutForm tsln-button').filter({ hasText: 'Add Layout' }).first().click();
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Please enter a layout name' });
    await page.locator('qmw-layouts #addLayoutForm tsln-input[data-field-name="name"] input').first().fill('Side Panel');
    await page.locator('qmw-layouts #addLayoutForm tsln-segmented-control[data-field-name="isFragment"]').getByText('Yes', { exact: true }).click();
    await page.locator('qmw-layouts #addLayoutForm tsln-button').filter({ hasText: 'Add Layout' }).first().click();
    await page.waitForFunction(() => Object.values(document.querySelector('qmw-app').shadowRoot.querySelector('qmw-layouts').store.getState().data.items).some((i) => i.name === 'Side Panel'));
    const [id] = await layoutsByName('Side Panel');
    const stored = await ps((s, i) => s.getRepositoryState().layouts.items[i], id);
    assert.deepEqual([stored.layoutType, stored.isFragment, stored.layoutSchemaVersion, Object.keys(stored.elements.items).length], ['general', true, 2, 0]);
    await page.locator('qmw-layouts [data-testid="resource-card"]', { hasText: 'Side Panel' }).first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-layouts').shadowRoot.querySelector('[data-testid="detail-name"]')?.textContent === 'Side Panel');
    const details = await page.locator('qmw-layouts [data-testid="detail-view"]').first().innerText();
    assert.match(details, /Layout Type\s+General/);
    assert.match(details, /Fragment\s+Yes/);
    assert.deepEqual(errors, []);
  });

  test('a control gets a keydown binding, a second action keeps the first, removing the last binding leaves no keyboard field', async () => {
    await go('/project/controls', 'qmw-controls');
    const [controlId] = await ps((s) => Object.entries(s.getRepositoryState().controls.items).filter(([, i]) => i.type === 'control' && !i.keyboard).map(([id]) => id));
    assert.ok(controlId, 'the template has a control without bindings');
    const name = await ps((s, id) => s.getRepositoryState().controls.items[id].name, controlId);
    await page.locator(`qmw-controls [data-testid="explorer-row"][data-id="${controlId}"]`).first().click();
    await page.locator('qmw-controls [data-testid="control-keyboard"]').first().waitFor();
    assert.match(await page.locator('qmw-controls [data-testid="control-keyboard"]').first().innerText(), /No keydown actions added yet/);
    const keyboard = () => ps((s, id) => s.getRepositoryState().controls.items[id].keyboard ?? null, controlId);

    await page.locator('qmw-controls [data-testid="keydown-add"]').first().click();
    await menuItem('Enter').click();
    await page.locator('qmw-controls qmw-command-line-actions [data-testid="chooser-item"]', { hasText: 'Next Line' }).first().click();
    await page.locator('qmw-controls qmw-command-line-next-line #submitButton').first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-controls').store.getState().keyboardEditorKey === undefined);
    await page.waitForFunction(async () => true);
    assert.deepEqual(await keyboard(), { enter: { payload: { actions: { nextLine: {} } } } });

    // one action: the row opens its form; back to the list for a second one
    await page.locator('qmw-controls [data-testid="keydown-row"]').first().click();
    await page.locator('qmw-controls qmw-command-line-next-line').first().waitFor();
    await page.locator('qmw-controls qmw-command-line-next-line tsln-breadcrumb #entry0').first().click();
    await page.locator('qmw-controls qmw-command-line-actions [data-testid="chooser-item"]', { hasText: 'Toggle Auto Mode' }).first().click();
    await page.locator('qmw-controls qmw-command-line-toggle-auto-mode #submitButton').first().click();
    await page.waitForFunction(() => /Next Line, Toggle Auto Mode/.test(document.querySelector('qmw-app').shadowRoot.querySelector('qmw-controls').shadowRoot
      .querySelector('[data-testid="keydown-row"]')?.textContent ?? ''));
    assert.deepEqual(await keyboard(), { enter: { payload: { actions: { nextLine: {}, toggleAutoMode: {} } } } });

    await page.locator('qmw-controls [data-testid="keydown-row"]').first().click({ button: 'right' });
    await menuItem('Delete').click();
    await page.waitForFunction(() => !document.querySelector('qmw-app').shadowRoot.querySelector('qmw-controls').shadowRoot.querySelector('[data-testid="keydown-row"]'));
    const stored = await ps((s, id) => s.getRepositoryState().controls.items[id], controlId);
    assert.equal(Object.hasOwn(stored, 'keyboard'), false, 'no empty keyboard map is stored');
    assert.equal(stored.name, name);
    assert.deepEqual(errors, []);
  });

  test('the edit panel: a boolean visibility condition keeps "line.characterName"; deleting it restores it', async () => {
    const made = await ps((s) => s.createVariable({ variableId: 'showName', data: { type: 'variable', name: 'Show Name', variableType: 'boolean', scope: 'context', default: true, value: true } }));
    assert.notEqual(made?.valid, false, JSON.stringify(made));
    const element = await ps((s) => {
      const layout = Object.values(s.getRepositoryState().layouts.items).find((i) => i.name === 'Default NVL');
      return Object.values(layout.elements.items).find((e) => e.$when === 'line.characterName');
    });
    assert.ok(element, 'the NVL layout has a character name text shown only with a name');
    await page.evaluate(async (values) => {
      const app = document.querySelector('qmw-app').shadowRoot;
      const { projectService } = [...app.querySelectorAll('*')].find((e) => e.deps?.projectService).deps;
      const state = projectService.getRepositoryState();
      const panel = document.createElement('qmw-layout-edit-panel');
      panel.id = 'probePanel';
      Object.assign(panel, {
        values, projectResolution: state.project.resolution, variablesData: state.variables, textStylesData: state.textStyles, charactersData: state.characters,
        imagesData: state.images, soundsData: state.sounds, layoutsData: state.layouts,
      });
      panel.setAttribute('layout-type', 'dialogue-nvl');
      panel.setAttribute('resource-type', 'layouts');
      window.panelUpdates = [];
      panel.addEventListener('update', (e) => window.panelUpdates.push({ name: e.detail.name, value: e.detail.value }));
      Object.assign(panel.style, { position: 'fixed', right: '0', top: '0', width: '320px', height: '100vh', overflow: 'auto', background: 'white', zIndex: '10' });
      document.body.append(panel);
    }, element);
    const panel = page.locator('#probePanel');
    await panel.locator('[data-testid="section-visibilityCondition"]').waitFor();
    const titles = await panel.locator('[data-testid^="section-"] .title').allTextContents();
    assert.deepEqual(titles, ['Position', 'Layout', 'Appearance', 'Text Styles', 'Sound', 'Text Alignment', 'Visibility', 'Conditional']);

    await panel.locator('[data-testid="plus-visibilityCondition"]').click();
    const form = panel.locator('#visibilityForm');
    await form.locator('tsln-select[data-field-name="target"] [data-testid=select-button]').click();
    await form.locator('tsln-select[data-field-name="target"] [role=option]', { hasText: 'Show Name' }).first().click();
    await form.locator('tsln-segmented-control[data-field-name="booleanValue"]').getByText('False', { exact: true }).click();
    await form.locator('tsln-button').filter({ hasText: 'Save' }).first().click();
    await page.waitForFunction(() => window.panelUpdates.length === 1);
    assert.deepEqual(await page.evaluate(() => window.panelUpdates), [{ name: '$when', value: '(line.characterName) && (variables.showName == false)' }]);
    assert.equal(await panel.locator('[data-testid="visibility-summary"]').textContent(), 'Show Name == false');

    await panel.locator('[data-testid="visibility-summary"]').click({ button: 'right' });
    await menuItem('Delete').click();
    await page.waitForFunction(() => window.panelUpdates.length === 2);
    assert.deepEqual((await page.evaluate(() => window.panelUpdates))[1], { name: '$when', value: 'line.characterName' });
    assert.equal(await panel.locator('[data-testid="visibility-summary"]').count(), 0);
    await page.evaluate(() => document.getElementById('probePanel').remove());
    assert.deepEqual(errors, []);
  });
});
