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
    assert.equal((await takeAlert(page)).message, IN_USE);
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
    const details = await page.evaluate(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-layouts').shadowRoot
      .querySelector('[data-testid="detail-view"]').shadowRoot.textContent);
    assert.match(details, /Layout Type\s*General/);
    assert.match(details, /Fragment\s*Yes/);
    const card = await page.evaluate(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-layouts').store.selectViewData().catalogGroups
      .flatMap((g) => g.children).find((c) => c.name === 'Side Panel'));
    assert.deepEqual([card.typeInfo, card.typeInfoSvg], ['General', 'fragment']);
    assert.deepEqual(errors, []);
  });

  test('a new control covers the project; it gets a keydown binding, a second action keeps the first, removing the last binding leaves no keyboard field', async () => {
    await go('/project/controls', 'qmw-controls');
    await page.locator('qmw-controls [data-testid="group-action"]').first().click();
    const form = '#controlForm';
    await page.locator(`qmw-controls ${form} tsln-input[data-field-name="name"] input`).first().fill('Pad');
    await page.locator(`qmw-controls ${form} tsln-button`).filter({ hasText: 'Add Control' }).first().click();
    await page.waitForFunction(() => document.querySelector('tsln-global-ui')?.shadowRoot?.getElementById('alertDialog')?.hasAttribute('open')
      || Object.values(document.querySelector('qmw-app').shadowRoot.querySelector('qmw-controls').store.getState().data.items).some((i) => i.name === 'Pad'));
    const alerted = await page.evaluate(() => document.querySelector('tsln-global-ui').shadowRoot.getElementById('alertDialog')?.hasAttribute('open'));
    if (alerted) assert.fail(JSON.stringify(await takeAlert(page)));
    const [controlId] = await ps((s) => Object.entries(s.getRepositoryState().controls.items).filter(([, i]) => i.name === 'Pad').map(([id]) => id));
    const made = await ps((s, id) => s.getRepositoryState().controls.items[id], controlId);
    const [sprite] = Object.values(made.elements.items);
    assert.deepEqual([sprite.type, sprite.name, sprite.x, sprite.y, sprite.width, sprite.height, 'tagIds' in made, 'keyboard' in made], ['sprite', 'Control Sprite', 0, 0, 1920, 1080, false, false]);
    assert.deepEqual(sprite.click.payload.actions, { nextLine: {} });

    await page.locator(`qmw-controls [data-testid="explorer-row"][data-id="${controlId}"]`).first().click();
    await page.locator('qmw-controls [data-testid="control-keyboard"]').first().waitFor();
    assert.match(await page.locator('qmw-controls [data-testid="control-keyboard"]').first().innerText(), /No keydown actions added yet/);
    const keyboard = () => ps((s, id) => s.getRepositoryState().controls.items[id].keyboard ?? null, controlId);

    await page.locator('qmw-controls [data-testid="keydown-add"]').first().click();
    await menuItem('Enter').click();
    await page.locator('qmw-controls qmw-command-line-actions [data-testid="chooser-item"]', { hasText: 'Next Line' }).first().click();
    await page.locator('qmw-controls qmw-command-line-next-line #submitButton').first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-controls').shadowRoot.querySelector('[data-testid="keydown-row"]'));
    assert.deepEqual(await keyboard(), { enter: { payload: { actions: { nextLine: {} } } } });

    // one action: the row opens its form; back to the list for a second one
    await page.locator('qmw-controls [data-testid="keydown-row"]').first().click();
    await page.locator('qmw-controls qmw-command-line-next-line').first().waitFor({ state: 'attached' });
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
    assert.equal(stored.name, 'Pad');
    assert.deepEqual(errors, []);
  });

  const editor = (sel) => page.locator(`qmw-layout-editor ${sel}`);
  const inRepo = (fn, arg) => page.waitForFunction(({ src, arg }) => {
    const app = document.querySelector('qmw-app').shadowRoot;
    const el = [...app.querySelectorAll('*')].find((e) => e.deps?.projectService);
    // eslint-disable-next-line no-new-func -- test-only probe
    return new Function('s', 'arg', `return (${src})(s, arg);`)(el.deps.projectService.getRepositoryState(), arg);
  }, { src: fn.toString(), arg }, { timeout: 30000 });
  async function openEditor(name) {
    await go('/project/layouts', 'qmw-layouts');
    await page.locator('qmw-layouts [data-testid="resource-card"]', { hasText: name }).first().dblclick();
    await page.waitForFunction(() => location.pathname === '/project/layout-editor'
      && document.querySelector('qmw-app').shadowRoot.querySelector('qmw-layout-editor')?.store?.getState().layout?.id);
  }
  /** Right-clicks the empty area of the editor's tree and picks a menu entry. */
  async function fromEmptyMenu(label) {
    await page.evaluate(() => {
      const explorer = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-layout-editor').shadowRoot.querySelector('[data-testid="layout-editor-explorer"]');
      const area = explorer.shadowRoot.querySelector('#explorer');
      const r = area.getBoundingClientRect();
      area.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, composed: true, cancelable: true, clientX: r.left + 20, clientY: r.bottom - 4 }));
    });
    await editor('[data-testid="layout-editor-explorer"] tsln-dropdown-menu').getByText(label, { exact: true }).first().click();
  }

  test('the edit panel in the editor: a boolean visibility condition keeps "line.characterName"; deleting it restores it', async () => {
    const made = await ps((s) => s.createVariable({ variableId: 'showName', data: { type: 'variable', name: 'Show Name', variableType: 'boolean', scope: 'context', default: true, value: true } }));
    assert.notEqual(made?.valid, false, JSON.stringify(made));
    const [layoutId, elementId] = await ps((s) => {
      const [id, layout] = Object.entries(s.getRepositoryState().layouts.items).find(([, i]) => i.name === 'Default NVL');
      return [id, Object.keys(layout.elements.items).find((e) => layout.elements.items[e].$when === 'line.characterName')];
    });
    assert.ok(elementId, 'the NVL layout has a character name text shown only with a name');
    await openEditor('Default NVL');
    await editor(`[data-testid="explorer-row"][data-id="${elementId}"]`).first().click();
    const panel = (sel) => editor(`qmw-layout-edit-panel ${sel}`);
    await panel('[data-testid="section-visibilityCondition"]').waitFor();
    const titles = await panel('[data-testid^="section-"] .title').allTextContents();
    assert.deepEqual(titles, ['Position', 'Layout', 'Appearance', 'Text Styles', 'Sound', 'Text Alignment', 'Visibility', 'Conditional']);

    await panel('[data-testid="plus-visibilityCondition"]').click();
    const form = (sel) => panel(`#visibilityForm ${sel}`);
    await form('tsln-select[data-field-name="target"] [data-testid=select-button]').click();
    await form('tsln-select[data-field-name="target"] [role=option]').filter({ hasText: 'Show Name' }).first().click();
    await form('tsln-segmented-control[data-field-name="booleanValue"]').getByText('False', { exact: true }).click();
    await form('tsln-button').filter({ hasText: 'Save' }).first().click();
    await inRepo((s, [l, e]) => s.layouts.items[l].elements.items[e].$when === '(line.characterName) && (variables.showName == false)', [layoutId, elementId]);
    assert.equal(await panel('[data-testid="visibility-summary"]').textContent(), 'Show Name == false');

    await panel('[data-testid="visibility-summary"]').click({ button: 'right' });
    await menuItem('Delete').click();
    await inRepo((s, [l, e]) => s.layouts.items[l].elements.items[e].$when === 'line.characterName', [layoutId, elementId]);
    assert.equal(await panel('[data-testid="visibility-summary"]').count(), 0);
    assert.deepEqual(errors, []);
  });

  test('from the editor tree: a sprite from a 640 × 360 image is 640 × 360; a text gets its text from the panel', async () => {
    const imageId = await page.evaluate(async () => {
      const app = document.querySelector('qmw-app').shadowRoot;
      const { projectService: ps } = [...app.querySelectorAll('*')].find((e) => e.deps?.projectService).deps;
      const canvas = new OffscreenCanvas(640, 360);
      canvas.getContext('2d').fillRect(0, 0, 640, 360);
      const blob = await canvas.convertToBlob({ type: 'image/png' });
      const stored = await ps.storeFile({ file: new File([blob], 'wide.png', { type: 'image/png' }) });
      const folder = ps.getRepositoryState().images.tree[0].id;
      const id = 'wideImage1';
      const r = await ps.createImage({ imageId: id, data: { type: 'image', name: 'Wide', fileId: stored.fileId, width: 640, height: 360 }, fileRecords: stored.fileRecords, parentId: folder, position: 'last' });
      return r?.valid === false ? JSON.stringify(r) : id;
    });
    assert.equal(imageId, 'wideImage1');
    await openEditor('Side Panel');
    const [layoutId] = await layoutsByName('Side Panel');

    await fromEmptyMenu('Sprite');
    const dialog = (sel) => page.locator(`tsln-global-ui qmw-layout-editor-sprite-create-dialog ${sel}`);
    await dialog('[data-testid="image-box-imageId"]').click();
    await dialog(`qmw-image-picker-dialog qmw-image-selector [data-image-id="${imageId}"]`).first().click();
    await dialog('[data-testid="image-picker-ok"]').first().click();
    await page.locator('tsln-global-ui tsln-button').filter({ hasText: 'Create Sprite' }).first().click();
    await inRepo((s, l) => Object.values(s.layouts.items[l].elements.items).some((e) => e.type === 'sprite'), layoutId);
    const sprite = await ps((s, l) => Object.values(s.getRepositoryState().layouts.items[l].elements.items).find((e) => e.type === 'sprite'), layoutId);
    assert.deepEqual([sprite.name, sprite.imageId, sprite.width, sprite.height, sprite.aspectRatioLock], ['Sprite', imageId, 640, 360, 640 / 360]);

    await fromEmptyMenu('Text');
    await inRepo((s, l) => Object.values(s.layouts.items[l].elements.items).some((e) => e.type === 'text'), layoutId);
    const panel = (sel) => editor(`qmw-layout-edit-panel ${sel}`);
    await panel('[data-testid="value-text"]').click();
    const input = panel('#popoverForm tsln-input input').first();
    await input.fill('Hello there');
    await panel('#popoverForm tsln-button').filter({ hasText: 'Submit' }).first().click();
    await inRepo((s, l) => Object.values(s.layouts.items[l].elements.items).some((e) => e.type === 'text' && e.text === 'Hello there'), layoutId);
    assert.deepEqual(errors, []);
  });
});
