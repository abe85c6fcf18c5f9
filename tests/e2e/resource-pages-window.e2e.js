// The shared resource-page machinery in the real window: on the colours
// catalog page (with the editor's own file explorer) over a project made from
// the default template, a pointer drag in the explorer moves a colour, and a
// second projectService reads the move back from the project's database over
// the bridge. Then the images page of the editor: a project created from the
// default template on the projects page, two PNGs dropped on a grid group by
// a synthesized drop carrying their bytes, and after a restart of the host
// the cards and the detail fields are there.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { tempDir } from './lib/host.js';
import { openWindow, pageNodeScript, runInPage, twoFrames, waitForProjectsPage, windowProjectFolders } from './lib/webkit.js';
import { makePng } from './lib/mediaFixtures.js';
import { buildHostTestPages } from './lib/fixtures.js';

let pages;
let granted;
let win;
before(async () => {
  pages = await buildHostTestPages({ 'resource-pages': 'tests/e2e/fixtures/resourcePages/resource-pages.js' }, { ui: true });
  granted = tempDir('qz-resource-window-');
  mkdirSync(path.join(granted.dir, 'Window pages'));
  win = await openWindow({ args: [...pages.hostArgs, '--grant-path', granted.dir] });
});
after(async () => {
  await win?.close();
  await pages?.remove();
  granted?.remove();
});

const inPage = (body, ...args) => runInPage(win.driver, body, ...args);

const frames = () => twoFrames(win.driver);

/** The box of an explorer row of the colours page, in viewport pixels. */
function rowBox(index) {
  return win.driver.executeScript(`const explorer = document.querySelector('fx-colors-page').shadowRoot.querySelector('#fileExplorer');
    const row = explorer.shadowRoot.querySelectorAll('[data-testid="explorer-row"]')[arguments[0]];
    const r = row.getBoundingClientRect(); return { x: Math.round(r.x + r.width / 2), top: r.top, h: r.height, id: row.dataset.id ?? null };`, index);
}

test('a drag in the explorer of the colours page moves the colour, and the move is in project.db', async () => {
  const d = win.driver;
  await d.get(`quillmere://localhost${pages.path('resource-pages')}`);
  await d.wait(async () => (await d.executeScript('return document.body && document.body.dataset.ready')) === 'true', 60000);
  await d.manage().setTimeouts({ script: 120000 });
  const before = await inPage(`
    await window.rp.setup({ projectId: 'windowPages1', projectPath: args[0], create: true, realExplorer: true });
    const { page, idle, projectService: ps } = window.rp;
    for (const tag of ['fx-text-styles-page', 'fx-images-page']) document.querySelector(tag).remove();
    await idle();
    const folder = ps.getRepositoryState().colors.tree[0];
    return { folderId: folder.id, order: folder.children.map((n) => n.id), rows: page('fx-colors-page').explorer.items.map((r) => r.id) };`,
  path.join(granted.dir, 'Window pages'));
  // rows: the folder, then its four colours; drag the last colour above the first
  assert.deepEqual(before.rows.slice(0, 5), [before.folderId, ...before.order]);
  await frames();
  const first = await rowBox(1);
  const last = await rowBox(4);
  await d.actions({ async: true })
    .move({ x: last.x, y: Math.round(last.top + last.h / 2) }).press()
    .move({ x: last.x, y: Math.round(last.top + last.h / 2) - 6, duration: 50 })
    .move({ x: first.x, y: Math.round(first.top + first.h * 0.15) + 2, duration: 150 })
    .move({ x: first.x, y: Math.round(first.top + first.h * 0.15), duration: 50 })
    .release()
    .perform();
  const moved = await inPage(`
    const { page, idle, projectService: ps } = window.rp;
    await idle();
    for (let i = 0; i < 100 && ps.getRepositoryState().colors.tree[0].children[0].id !== args[0]; i++) { await new Promise((r) => setTimeout(r, 30)); await idle(); }
    const c = page('fx-colors-page');
    return { order: ps.getRepositoryState().colors.tree[0].children.map((n) => n.id), shown: c.grid.shown().find(([id]) => id === args[1])[1],
      revision: ps.getRepositoryRevision() };`, before.order[3], before.folderId);
  const expected = [before.order[3], ...before.order.slice(0, 3)];
  assert.deepEqual(moved.order, expected);
  assert.deepEqual(moved.shown, expected);

  const stored = await inPage(`return window.rp.readBack({ projectId: 'windowPages1' });`);
  assert.deepEqual(stored.tree.find((n) => n.id === before.folderId).children.map((n) => n.id), expected);
  assert.equal(stored.revision, moved.revision);
});

let editorWin;
const { config, story } = windowProjectFolders('qz-images-window', () => editorWin);
const IMAGES = `document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images')`;
const GRID = `${IMAGES}?.shadowRoot?.querySelector('[data-testid="images-grid"]')?.shadowRoot`;
const run = (script, ...args) => editorWin.driver.executeScript(script, ...args);
const until = (script, timeout = 60000, ...args) => editorWin.driver.wait(async () => Boolean(await run(script, ...args)), timeout, `waiting for: ${script.slice(0, 160)}`);
const cardNames = `[...(${GRID}?.querySelectorAll('[data-testid="card-name"]') ?? [])].map((n) => n.textContent)`;

async function openImagesPage() {
  await until(`return ${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}`);
  await run(`${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}.click()`);
  await until('return location.pathname === "/project"');
  await run(`document.querySelector('qmw-app').shadowRoot.querySelector('qmw-sidebar').shadowRoot
    .querySelector('tsln-sidebar').shadowRoot.querySelector('[data-testid="sidebar-images"]').click()`);
  await until(`return ${GRID}?.querySelector('[data-testid="group"]')`, 120000);
}

test('images dropped on the images page of a new project are in the grid and the detail panel after a restart', async () => {
  await win?.close();
  win = undefined;
  editorWin = await openWindow({ configDir: config.dir, args: ['--test-hooks', '--test-dialog-answer', story] });
  const d = editorWin.driver;
  await d.manage().setTimeouts({ script: 120000 });
  await waitForProjectsPage(d);
  await run(`${pageNodeScript('qmw-projects', '[data-testid="create-project-button"]')}.click()`);
  const dialog = pageNodeScript('qmw-projects', 'qmw-project-create-dialog');
  const nameInput = `return ${dialog}?.shadowRoot?.querySelector('tsln-form')?.shadowRoot?.querySelector('tsln-input[data-field-name="name"]')?.shadowRoot?.querySelector('input') ?? null`;
  await until(nameInput);
  await (await run(nameInput)).sendKeys('Picture Tale');
  await run(`${dialog}.shadowRoot.querySelector('[data-testid="project-path-browse"]').click()`);
  await until(`return ${dialog}.store.getState().projectPath === arguments[0]`, 30000, story);
  await run(`${pageNodeScript('qmw-projects', '[data-testid="create-project-submit"]')}.click()`);
  await openImagesPage();

  const groupId = await run(`return ${GRID}.querySelector('[data-testid="group"]').dataset.groupId`);
  await runInPage(d, `
    const grid = ${GRID};
    const group = grid.querySelector('[data-testid="group"][data-group-id="' + args[0] + '"]');
    const files = [new File([new Uint8Array(args[1])], 'Harbour.png', { type: 'image/png' }), new File([new Uint8Array(args[2])], 'Lighthouse.png', { type: 'image/png' })];
    const dt = new DataTransfer();
    for (const f of files) dt.items.add(f);
    for (const type of ['dragenter', 'dragover', 'drop']) group.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true, composed: true }));
    return true;`, groupId, [...makePng(64, 32)], [...makePng(20, 40, () => [10, 200, 30, 255])]);
  await until(`return ${cardNames}.includes('Harbour') && ${cardNames}.includes('Lighthouse') && !${GRID}.querySelector('[data-testid="card-processing"]')`, 60000);

  // quit, and start again on the same configuration folder
  await editorWin.close();
  editorWin = await openWindow({ configDir: config.dir });
  await editorWin.driver.manage().setTimeouts({ script: 120000 });
  await waitForProjectsPage(editorWin.driver);
  await openImagesPage();
  await until(`return ${cardNames}.includes('Lighthouse')`, 60000);
  const names = await run(`return [...${GRID}.querySelectorAll('[data-testid="group"][data-group-id="' + arguments[0] + '"] [data-testid="card-name"]')].map((n) => n.textContent)`, groupId);
  assert.deepEqual(names.slice(-2), ['Harbour', 'Lighthouse']);
  await run(`[...${GRID}.querySelectorAll('[data-testid="resource-card"]')].find((c) => c.textContent.includes('Lighthouse')).click()`);
  const detail = `${IMAGES}.shadowRoot.querySelector('qmw-detail-view')?.shadowRoot?.querySelector('[data-testid="detail-view"]')`;
  await until(`return ${IMAGES}.shadowRoot.querySelector('[data-testid="detail-name"]')?.textContent === 'Lighthouse' && ${detail}?.textContent.includes('Dimensions')`);
  const text = await run(`return ${detail}.innerText`);
  assert.match(text, /File Type\s+image\/png/);
  assert.match(text, /File Size\s+\d+(\.\d+)? (B|KB)/);
  assert.match(text, /Dimensions\s+20 × 40/);
});

// The transforms and particles pages in the real window: a project from the
// default template, one transform and one particle effect saved through their
// dialogs (each captures the renderer's canvas), and after a restart of the
// host both cards show their stored thumbnails, decoded by WebKit.
let previewWin;
const previewFolders = windowProjectFolders('qz-previews-window', () => previewWin);
const P = (tag) => `document.querySelector('qmw-app').shadowRoot.querySelector('${tag}')`;
const inPreview = (script, ...args) => previewWin.driver.executeScript(script, ...args);
const untilPreview = (script, timeout = 60000, ...args) => previewWin.driver.wait(async () => Boolean(await inPreview(script, ...args)), timeout,
  `waiting for: ${script.slice(0, 160)}`);
const gridOf = (tag, testId) => `${P(tag)}?.shadowRoot?.querySelector('[data-testid="${testId}"]')?.shadowRoot`;
// a card's thumbnail is shown when its file image holds a decoded picture
const cardThumbnailShown = (tag, testId, name) => `const card = [...(${gridOf(tag, testId)}?.querySelectorAll('[data-testid="resource-card"]') ?? [])]
  .find((c) => c.textContent.includes(${JSON.stringify(name)}));
  const image = card?.querySelector('qmw-file-image')?.shadowRoot?.querySelector('tsln-image');
  const img = image?.shadowRoot?.querySelector('img');
  return Boolean(img && img.complete && img.naturalWidth > 0);`;

// transforms through the Assets categories; particles by the router, as their category list is on the (not yet built) animations page
async function openPreviewPage(sidebar, tag, testId) {
  if (sidebar === 'transforms') {
    await inPreview(`document.querySelector('qmw-app').shadowRoot.querySelector('qmw-sidebar').shadowRoot
      .querySelector('tsln-sidebar').shadowRoot.querySelector('[data-testid="sidebar-images"]').click()`);
    const row = `${P('qmw-images')}?.shadowRoot?.querySelector('qmw-resource-types')?.shadowRoot?.querySelector('[data-testid="resource-type-transforms"]')`;
    await untilPreview(`return ${row}`);
    await inPreview(`${row}.click()`);
  } else {
    await inPreview(`const { appService } = ${P('qmw-transforms')}.deps; appService.navigate('/project/particles', appService.getPayload());`);
  }
  await untilPreview(`return ${gridOf(tag, testId)}?.querySelector('[data-testid="group"]')`, 120000);
}

async function typeInto(formScript, field, text) {
  const input = `return ${formScript}?.shadowRoot?.querySelector('[data-field-name="${field}"]')?.shadowRoot?.querySelector('input') ?? null`;
  await untilPreview(input);
  const el = await inPreview(input);
  await el.clear();
  await el.sendKeys(text);
}

const pressFormButton = (formScript, label) => inPreview(`[...${formScript}.shadowRoot.querySelectorAll('tsln-button')]
  .find((b) => b.textContent.trim() === ${JSON.stringify(label)}).click()`);

async function chooseOption(formScript, field, label) {
  const select = `${formScript}.shadowRoot.querySelector('tsln-select[data-field-name="${field}"]')`;
  await inPreview(`${select}.shadowRoot.querySelector('[data-testid="select-button"]').click()`);
  await untilPreview(`return [...${select}.shadowRoot.querySelectorAll('[role="option"]')].some((o) => o.textContent.includes(arguments[0]))`, 10000, label);
  await inPreview(`[...${select}.shadowRoot.querySelectorAll('[role="option"]')].find((o) => o.textContent.includes(arguments[0])).click()`, label);
}

test('a transform and a particle effect saved in a new project show their card thumbnails after a restart', async () => {
  previewWin = await openWindow({ configDir: previewFolders.config.dir, args: ['--test-hooks', '--test-dialog-answer', previewFolders.story] });
  const d = previewWin.driver;
  await d.manage().setTimeouts({ script: 120000 });
  await waitForProjectsPage(d);
  await inPreview(`${pageNodeScript('qmw-projects', '[data-testid="create-project-button"]')}.click()`);
  const dialog = pageNodeScript('qmw-projects', 'qmw-project-create-dialog');
  const nameInput = `return ${dialog}?.shadowRoot?.querySelector('tsln-form')?.shadowRoot?.querySelector('tsln-input[data-field-name="name"]')?.shadowRoot?.querySelector('input') ?? null`;
  await untilPreview(nameInput);
  await (await inPreview(nameInput)).sendKeys('Weather Tale');
  await inPreview(`${dialog}.shadowRoot.querySelector('[data-testid="project-path-browse"]').click()`);
  await untilPreview(`return ${dialog}.store.getState().projectPath === arguments[0]`, 30000, previewFolders.story);
  await inPreview(`${pageNodeScript('qmw-projects', '[data-testid="create-project-submit"]')}.click()`);
  const openProject = async () => {
    await untilPreview(`return ${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}`);
    await inPreview(`${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}.click()`);
    await untilPreview('return location.pathname === "/project"');
  };
  await openProject();

  // a transform
  await openPreviewPage('transforms', 'qmw-transforms', 'transforms-grid');
  await inPreview(`${gridOf('qmw-transforms', 'transforms-grid')}.querySelector('[data-testid="group-action"]').click()`);
  await untilPreview(`return ${P('qmw-transforms')}.shadowRoot.querySelector('[data-testid="transform-canvas"] canvas')`);
  const transformForm = `${P('qmw-transforms')}.shadowRoot.querySelector('tsln-form#transformForm')`;
  await typeInto(transformForm, 'name', 'Window left');
  await pressFormButton(transformForm, 'Add Transform');
  await untilPreview(`return ${P('qmw-transforms')}.store.getState().isDialogOpen === false
    && Object.values(${P('qmw-transforms')}.deps.projectService.getRepositoryState().transforms.items).some((t) => t.name === 'Window left' && t.thumbnailFileId)`, 180000);
  await untilPreview(cardThumbnailShown('qmw-transforms', 'transforms-grid', 'Window left'));

  // a particle effect: setup, then the editor
  await openPreviewPage('particles', 'qmw-particles', 'particles-grid');
  await inPreview(`${gridOf('qmw-particles', 'particles-grid')}.querySelector('[data-testid="group-action"]').click()`);
  await untilPreview(`return ${P('qmw-particles')}.shadowRoot.querySelector('[data-testid="particle-canvas"] canvas')`);
  const particleForm = `${P('qmw-particles')}.shadowRoot.querySelector('tsln-form#particleForm')`;
  const texture = await inPreview(`return Object.values(${P('qmw-particles')}.deps.projectService.getRepositoryState().images.items).find((i) => i.type === 'image').name`);
  await chooseOption(particleForm, 'textureImageId', texture);
  await untilPreview(`return ${P('qmw-particles')}.store.getState().dialogFormValues.textureImageId !== ''`);
  await pressFormButton(particleForm, 'Next');
  await untilPreview(`return ${P('qmw-particles')}.store.getState().dialogStep === 'editor'`);
  await typeInto(particleForm, 'name', 'Window snow');
  await pressFormButton(particleForm, 'Add Particle');
  await untilPreview(`return Object.values(${P('qmw-particles')}.deps.projectService.getRepositoryState().particles.items).some((p) => p.name === 'Window snow' && p.thumbnailFileId)`, 180000);
  await untilPreview(cardThumbnailShown('qmw-particles', 'particles-grid', 'Window snow'));

  // quit, and start again on the same configuration folder
  await previewWin.close();
  previewWin = await openWindow({ configDir: previewFolders.config.dir });
  await previewWin.driver.manage().setTimeouts({ script: 120000 });
  await waitForProjectsPage(previewWin.driver);
  await openProject();
  await openPreviewPage('transforms', 'qmw-transforms', 'transforms-grid');
  await untilPreview(cardThumbnailShown('qmw-transforms', 'transforms-grid', 'Window left'));
  await openPreviewPage('particles', 'qmw-particles', 'particles-grid');
  await untilPreview(cardThumbnailShown('qmw-particles', 'particles-grid', 'Window snow'));
  const stored = await inPreview(`const s = ${P('qmw-particles')}.deps.projectService.getRepositoryState();
    const p = Object.values(s.particles.items).find((i) => i.name === 'Window snow');
    const t = Object.values(s.transforms.items).find((i) => i.name === 'Window left');
    return [p.modules.emission.mode, typeof p.modules.appearance.texture, t.x, t.rotation];`);
  assert.deepEqual(stored, ['continuous', 'string', 0, 0]);
});
