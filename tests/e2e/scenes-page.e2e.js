// The scenes map page in headless Chromium over `--serve-test`, one browser
// session, on a project made from the default template through the editor:
// box drags (one stored move, snapped; none for a drop in place; refused moves
// alert and go back), creation by right-click, the edit form, the initial
// scene, refused and allowed deletes, explorer folders, the viewport and the
// selection kept per project, an out-of-view viewport reset, two refreshes in
// a row, the hint, dead ends and opening the scene editor.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readUntil } from './lib/poll.js';
import { openEditorProject } from './lib/fixtureSession.js';
import { takeAlert as takeGlobalAlert } from './lib/globalAlert.js';

let session;
let host;
let page;
let projectId;
const errors = [];

// test-only probes into the page's shadow roots
const PAGE = `document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes')`;
const BOARD = `${PAGE}.shadowRoot.querySelector('qmw-whiteboard').shadowRoot`;
const inPage = (body, arg) => page.evaluate(({ body, arg, PAGE, BOARD }) => {
  // eslint-disable-next-line no-new-func -- test-only probe
  return new Function('arg', `const el = ${PAGE}; const root = el.shadowRoot; const board = ${BOARD}; ${body}`)(arg);
}, { body, arg, PAGE, BOARD });

before(async () => {
  session = await openEditorProject({
    prefix: 'qz-scenes', name: 'Map Tale',
    onPage: async (p) => {
      await p.setViewportSize({ width: 1280, height: 800 });
      p.on('pageerror', (e) => errors.push(String(e)));
    },
  });
  ({ host, page, projectId } = session);
  await page.locator('[data-testid="sidebar-scenes"]').first().click();
  await mapReady();
});

after(async () => {
  await session?.close();
});

async function mapReady() {
  await page.waitForFunction((src) => {
    try {
      // eslint-disable-next-line no-new-func -- test-only probe
      const board = new Function(`return ${src}`)();
      return board.querySelectorAll('.box').length > 0 && board.querySelectorAll('[data-testid="whiteboard-arrow"]').length > 0;
    } catch {
      return false; // not mounted yet
    }
  }, BOARD, { timeout: 30000 });
}

async function reopen(query = `p=${projectId}`) {
  // settings are written a moment after a change: write them now
  await page.evaluate(() => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-scenes')?.deps.appService.flushUserConfig?.());
  await page.goto(`${host.origin}/project/scenes?${query}`);
  await mapReady();
}

const takeAlert = (title) => takeGlobalAlert(page, title);

const boxes = () => inPage(`return [...board.querySelectorAll('.box')].map((b) => ({
  id: b.dataset.itemId, name: b.querySelector('.name').textContent, left: b.style.left, top: b.style.top,
  start: Boolean(b.querySelector('[data-testid="start-badge"]')) }));`);
const boxByName = async (name) => (await boxes()).find((b) => b.name === name);
const boxCentre = (id) => inPage(`const r = board.getElementById('item-' + arg).getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`, id);
const arrows = () => inPage(`return [...board.querySelectorAll('[data-testid="whiteboard-arrow"]')].map((a) => a.id).sort();`);
const scene = (id) => inPage('return el.deps.projectService.getRepositoryState().scenes.items[arg] ?? null;', id);
const setting = (key) => inPage('return el.deps.appService.getUserConfig(arg) ?? null;', key);

/** Records the page's calls of one projectService method; `answer` replaces the call's result once. */
const recordCalls = (name) => inPage(`const service = el.deps.projectService;
  window.calls = [];
  if (!service.__real) service.__real = {};
  service.__real[arg] ??= service[arg];
  service[arg] = (args) => {
    window.calls.push(JSON.parse(JSON.stringify(args)));
    if (window.answer !== undefined) { const a = window.answer; window.answer = undefined; return Promise.resolve(a); }
    return service.__real[arg](args);
  };`, name);
const calls = () => page.evaluate(() => window.calls);

async function drag(id, dx, dy) {
  const c = await boxCentre(id);
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x + dx, c.y + dy, { steps: 4 });
  await page.mouse.up();
}

/** Right-clicks a map item's box and picks the menu entry. */
async function mapMenu(id, label) {
  const c = await boxCentre(id);
  await page.mouse.click(c.x, c.y, { button: 'right' });
  await page.locator('tsln-dropdown-menu [data-index]', { hasText: label }).first().click();
}

const pressFormButton = (formId, label) => inPage(`const form = root.getElementById(arg.formId);
  [...form.shadowRoot.querySelectorAll('.actions tsln-button')].find((b) => b.textContent.trim() === arg.label).click();`, { formId, label });
const fillFormInput = async (formId, name, value) => {
  const input = page.locator(`tsln-form#${formId} [data-field-name="${name}"] input, tsln-form#${formId} [data-field-name="${name}"] textarea`).first();
  await input.fill(value);
};

test('the template map: boxes, the Start badge and its arrow; drags store one snapped move, none in place, refused ones go back', async () => {
  const title = await boxByName('Title');
  const prologue = await boxByName('Prologue');
  assert.equal(title.start, true);
  assert.equal(prologue.start, false);
  assert.deepEqual(await arrows(), [`arrow-${title.id}-to-${prologue.id}`]);
  assert.equal(await inPage('return root.querySelector(\'[data-testid="map-add-hint"]\')?.textContent.trim();'), 'Right click in the map to add a scene');
  // the Start badge: 71 px left of the box's outer edge and 18 px below its top, hovered or not (in map units)
  const badgeAt = () => inPage(`const box = board.getElementById('item-' + arg);
    const r = box.getBoundingClientRect();
    const b = box.querySelector('[data-testid="start-badge"]').getBoundingClientRect();
    const unit = box.offsetWidth / r.width;
    return { x: Math.round((b.left - r.left) * unit), y: Math.round((b.top - r.top) * unit), weight: box.className };`, title.id);
  const still = await badgeAt();
  assert.deepEqual([still.x, still.y], [-71, 18], JSON.stringify(still));
  const over = await boxCentre(title.id);
  await page.mouse.move(over.x, over.y);
  await page.waitForFunction((w) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').shadowRoot
    .querySelector('qmw-whiteboard').shadowRoot.querySelector('[data-testid="start-badge"]').parentElement.className !== w, still.weight, { timeout: 5000 }).catch(() => {});
  const hovered = await badgeAt();
  assert.deepEqual([hovered.x, hovered.y], [-71, 18], JSON.stringify(hovered));
  await page.mouse.move(1, 1);

  await recordCalls('updateSceneItem');
  await drag(title.id, 33, 47);
  await page.waitForFunction(() => window.calls.length > 0);
  // 200 + 33 and 200 + 47 snap to the grid of 5
  assert.deepEqual(await calls(), [{ sceneId: title.id, data: { position: { x: 235, y: 245 } } }]);
  await page.waitForFunction((id) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').deps.projectService
    .getRepositoryState().scenes.items[id].position.x === 235, title.id);
  assert.deepEqual((await scene(title.id)).position, { x: 235, y: 245 });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const moved = await boxByName('Title');
  assert.deepEqual([moved.left, moved.top], ['235px', '245px'], 'the box stays where it was dropped');

  // grabbed and dropped where it is: nothing is written
  await recordCalls('updateSceneItem');
  await drag(title.id, 0, 0);
  const c = await boxCentre(title.id);
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x + 40, c.y, { steps: 2 });
  await page.mouse.move(c.x, c.y, { steps: 2 });
  await page.mouse.up();
  await page.waitForTimeout(200);
  assert.deepEqual(await calls(), []);

  // a refused or failed move alerts and the box goes back to its stored place
  for (const [answer, expected] of [
    [{ valid: false, error: { message: 'Moves are locked.' } }, 'Moves are locked.'],
    [{ valid: false }, 'Failed to update scene.'],
  ]) {
    await recordCalls('updateSceneItem');
    await page.evaluate((a) => { window.answer = a; }, answer);
    await drag(title.id, 120, 90);
    assert.deepEqual(await takeAlert(), { title: 'Error', message: expected });
    const back = await boxByName('Title');
    assert.deepEqual([back.left, back.top], ['235px', '245px']);
    assert.deepEqual((await scene(title.id)).position, { x: 235, y: 245 });
  }
  await recordCalls('updateSceneItem');
});

test('right-click creation: "scene-" ids, "Section 1", the folder, the name fallback; the hint goes for good', async () => {
  const before = new Set((await boxes()).map((b) => b.id));
  const rect = await inPage('const r = board.querySelector(".container").getBoundingClientRect(); return { x: r.left, y: r.top };');
  // zoom 1, pan (−80, −40): the container point (300, 450) is the world point (380, 490)
  await page.mouse.click(rect.x + 300, rect.y + 450, { button: 'right' });
  await page.locator('tsln-form#sceneForm [data-field-name="name"] input').first().waitFor();
  assert.equal(await inPage('return root.getElementById("sceneForm").shadowRoot.querySelector(".title")?.textContent;'), 'Create Scene');
  await fillFormInput('sceneForm', 'name', '  Hall  ');
  await pressFormButton('sceneForm', 'Create');
  await page.waitForFunction((n) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').shadowRoot
    .querySelector('qmw-whiteboard').shadowRoot.querySelectorAll('.box').length === n, before.size + 1);
  const hall = (await boxes()).find((b) => !before.has(b.id));
  assert.match(hall.id, /^scene-[1-9A-HJ-NP-Za-km-z]+$/);
  assert.equal(hall.name, 'Hall');
  assert.deepEqual([hall.left, hall.top], ['380px', '490px']);
  const stored = await scene(hall.id);
  assert.deepEqual(stored.position, { x: 380, y: 490 });
  assert.deepEqual(Object.values(stored.sections.items).map((s) => s.name), ['Section 1']);
  const parent = await inPage(`const tree = el.deps.projectService.getRepositoryState().scenes.tree;
    return tree.find((n) => (n.children ?? []).some((c) => c.id === arg))?.id ?? null;`, hall.id);
  assert.equal(parent, await inPage('return el.deps.projectService.getRepositoryState().scenes.tree[0].id;'), 'in the first folder');
  assert.equal(await inPage('return root.querySelector(\'[data-testid="map-add-hint"]\') === null;'), true);
  assert.equal(await setting('scenesMap.hideAddSceneHint'), true);

  // a blank name counts as none
  await page.mouse.click(rect.x + 500, rect.y + 350, { button: 'right' });
  await page.locator('tsln-form#sceneForm [data-field-name="name"] input').first().waitFor();
  await fillFormInput('sceneForm', 'name', '   ');
  await pressFormButton('sceneForm', 'Create');
  await page.waitForFunction((n) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').shadowRoot
    .querySelector('qmw-whiteboard').shadowRoot.querySelectorAll('.box').length === n, before.size + 2);
  const blank = (await boxes()).find((b) => !before.has(b.id) && b.id !== hall.id);
  assert.match(blank.name, /^Scene \d/);

  // the hint's close icon, with the setting cleared: it stays away after a reload
  await inPage('el.deps.appService.setUserConfig("scenesMap.hideAddSceneHint", undefined);');
  await reopen();
  await page.locator('[data-testid="map-add-hint-close"]').first().click();
  assert.equal(await setting('scenesMap.hideAddSceneHint'), true);
  await reopen();
  assert.equal(await inPage('return root.querySelector(\'[data-testid="map-add-hint"]\') === null;'), true);
});

test('edit, set initial, delete refused for a used scene and allowed for an unused one, explorer folders', async () => {
  const hall = await boxByName('Hall');
  await mapMenu(hall.id, 'Edit');
  await page.locator('tsln-form#editForm [data-field-name="name"] input').first().waitFor();
  await fillFormInput('editForm', 'name', '   ');
  await pressFormButton('editForm', 'Save');
  assert.deepEqual(await takeAlert(), { title: 'Warning', message: 'Scene name is required.' });
  await fillFormInput('editForm', 'name', ' Great <b>Hall</b> ');
  await fillFormInput('editForm', 'description', 'Where it ends.');
  await pressFormButton('editForm', 'Save');
  await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').shadowRoot
    .querySelector('[data-testid="detail-name"]')?.textContent === 'Great <b>Hall</b>');
  assert.equal((await scene(hall.id)).description, 'Where it ends.');
  const detail = await inPage(`return { name: root.querySelector('[data-testid="detail-name"]')?.textContent,
    bold: root.querySelectorAll('[data-testid="scene-detail"] b').length,
    description: root.querySelector('[data-testid="detail-description"]')?.textContent,
    sections: [...root.querySelectorAll('[data-testid="section-row"]')].map((r) => r.textContent.trim()) };`);
  assert.deepEqual(detail, { name: 'Great <b>Hall</b>', bold: 0, description: 'Where it ends.', sections: ['Section 1'] });

  await mapMenu(hall.id, 'Set Initial Scene');
  await page.waitForFunction((id) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').shadowRoot
    .querySelector('qmw-whiteboard').shadowRoot.getElementById(`item-${id}`)?.querySelector('[data-testid="start-badge"]'), hall.id);
  assert.deepEqual((await boxes()).filter((b) => b.start).map((b) => b.id), [hall.id]);
  assert.equal(await inPage('return el.deps.projectService.getRepositoryState().story.initialSceneId;'), hall.id);

  // the initial scene and the target of an arrow are in use
  const prologue = await boxByName('Prologue');
  for (const id of [hall.id, prologue.id]) {
    await mapMenu(id, 'Delete');
    assert.deepEqual(await takeAlert(), { title: '', message: 'Cannot delete resource, it is currently in use.' });
    assert.ok(await scene(id));
  }
  const blank = (await boxes()).find((b) => /^Scene \d/.test(b.name));
  await mapMenu(blank.id, 'Delete');
  await page.waitForFunction((id) => !document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').shadowRoot
    .querySelector('qmw-whiteboard').shadowRoot.getElementById(`item-${id}`), blank.id);
  assert.equal(await scene(blank.id), null);

  // explorer: a new root folder shows and joins the create form; a folder click clears the selection
  await inPage('root.getElementById("fileexplorer").dispatchEvent(new CustomEvent("file-action", { detail: { value: "new-item" }, bubbles: true, composed: true }));');
  await page.waitForFunction(() => [...document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').shadowRoot
    .getElementById('fileexplorer').shadowRoot.querySelectorAll('[data-testid="explorer-row"]')].some((r) => r.textContent.includes('New Folder')));
  const rows = await inPage('return [...root.getElementById("fileexplorer").shadowRoot.querySelectorAll(\'[data-testid="explorer-row"]\')].map((r) => r.textContent.trim());');
  assert.deepEqual(rows, ['Scenes', 'Title', 'Prologue', 'Great <b>Hall</b>', 'New Folder']);
  await page.locator('qmw-base-file-explorer [data-testid="explorer-row"]', { hasText: 'New Folder' }).first().click();
  await page.locator('[data-testid="no-selection"]').first().waitFor();
  assert.equal(await setting(`scenesMap.selectedSceneIdByProject.${projectId}`), null);
  await page.locator('qmw-base-file-explorer [data-testid="explorer-row"]', { hasText: 'Prologue' }).first().click();
  await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').shadowRoot
    .querySelector('[data-testid="detail-name"]')?.textContent === 'Prologue');
  assert.equal(await setting(`scenesMap.selectedSceneIdByProject.${projectId}`), prologue.id);
  const rect = await inPage('const r = board.querySelector(".container").getBoundingClientRect(); return { x: r.left, y: r.top };');
  await page.mouse.click(rect.x + 600, rect.y + 600, { button: 'right' });
  await page.locator('tsln-form#sceneForm [data-field-name="folderId"]').first().waitFor({ state: 'attached' });
  const options = await inPage('return root.getElementById("sceneForm").store.getState().rendered.fields.find((f) => f.name === "folderId").options.map((o) => o.label);');
  assert.deepEqual(options, ['Scenes', 'New Folder']);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').store.getState().showSceneForm);
});

test('viewport and selection kept per project; an out-of-view or bad saved viewport takes the defaults', async () => {
  const keys = ['zoomLevel', 'panX', 'panY'].map((k) => `scenesMap.viewportByProject.${projectId}.${k}`);
  await inPage('board.querySelector("[data-testid=zoom-in]").click();');
  await page.waitForFunction((k) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').deps.appService.getUserConfig(k) === 1.25, keys[0]);
  const saved = await Promise.all(keys.map(setting));
  assert.equal(saved[0], 1.25);
  await reopen();
  const view = () => inPage('return { zoom: board.querySelector("[data-testid=zoom-text]").textContent, transform: board.querySelector(".canvas").style.transform };');
  assert.deepEqual(await view(), { zoom: '125%', transform: `translate(${saved[1]}px, ${saved[2]}px) scale(1.25)` });
  assert.equal(await inPage('return root.querySelector(\'[data-testid="detail-name"]\')?.textContent;'), 'Prologue', 'the selection is back');

  // every box out of view: the defaults, saved
  await inPage('for (const [k, v] of arg) el.deps.appService.setUserConfig(k, v);', [[keys[0], 1], [keys[1], 50000], [keys[2], 50000]]);
  await reopen();
  assert.deepEqual(await view(), { zoom: '100%', transform: 'translate(-80px, -40px) scale(1)' });
  assert.deepEqual(await Promise.all(keys.map(setting)), [1, -80, -40]);

  // values that are not finite numbers take their defaults; a selection that is gone is not restored
  await inPage('for (const [k, v] of arg) el.deps.appService.setUserConfig(k, v);',
    [[keys[0], 'huge'], [keys[1], 'left'], [keys[2], null], [`scenesMap.selectedSceneIdByProject.${projectId}`, 'scene-gone']]);
  await reopen();
  assert.deepEqual(await view(), { zoom: '100%', transform: 'translate(-80px, -40px) scale(1)' });
  assert.equal(await inPage('return root.querySelector(\'[data-testid="no-selection"]\') !== null;'), true);

});

test('two refreshes in a row keep only the second answer; dead ends; a section or a double click opens the scene editor', async () => {
  await reopen();
  const title = await boxByName('Title');
  const prologue = await boxByName('Prologue');
  // the first answer is late and claims an arrow back; only the second one may land
  await inPage(`const service = el.deps.projectService;
    const real = service.loadSceneOverviews;
    let first;
    service.loadSceneOverviews = (args) => {
      service.loadSceneOverviews = real;
      return new Promise((resolve) => { first = () => resolve({ [arg.prologue]: { sceneId: arg.prologue, outgoingSceneIds: [arg.title], sections: [] } }); });
    };
    window.twoRefreshes = (async () => {
      const one = el.transformedHandlers.refresh({});
      await el.transformedHandlers.refresh({});
      first();
      await one;
    })();`, { title: title.id, prologue: prologue.id });
  await page.evaluate(() => window.twoRefreshes);
  assert.deepEqual(await arrows(), [`arrow-${title.id}-to-${prologue.id}`]);

  // the template's Prologue leads nowhere: a dead end with its tooltip
  const c = await boxCentre(prologue.id);
  await page.mouse.click(c.x, c.y);
  await page.locator('[data-testid="dead-end"]').first().waitFor();
  await page.locator('[data-testid="dead-end"]').first().hover();
  await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes').store.getState().deadEndTooltip.open);
  assert.equal(await inPage('return root.querySelector(\'[data-testid="dead-end-tooltip"]\').getAttribute("content");'),
    'This section has no transition to another section.');
  // drawn centred 8 px above the icon
  const placed = () => inPage(`const icon = root.querySelector('[data-testid="dead-end"]').getBoundingClientRect();
    const box = root.querySelector('[data-testid="dead-end-tooltip"]').shadowRoot.querySelector('#wrapper').getBoundingClientRect();
    const mid = icon.left + icon.width / 2;
    return { gap: Math.round(icon.top - box.bottom), over: box.left <= mid && mid <= box.right, h: box.height };`);
  // (kept inside the window, so not always centred on an icon near its edge)
  const at = await readUntil(placed, (p) => p.h > 0 && p.gap === 8, 5000);
  assert.deepEqual({ gap: at.gap, over: at.over }, { gap: 8, over: true }, JSON.stringify(at));
  const sectionId = await inPage('return root.querySelector(\'[data-testid="section-row"]\').dataset.sectionId;');
  await page.locator('[data-testid="section-row"]').first().click();
  await page.waitForFunction(() => location.pathname === '/project/scene-editor');
  assert.deepEqual(Object.fromEntries(new URL(page.url()).searchParams), { p: projectId, s: prologue.id, sectionId });

  await reopen();
  const t = await boxCentre(title.id);
  await page.mouse.dblclick(t.x, t.y);
  await page.waitForFunction(() => location.pathname === '/project/scene-editor');
  assert.deepEqual(Object.fromEntries(new URL(page.url()).searchParams), { p: projectId, s: title.id });
  assert.deepEqual(errors, []);
});
