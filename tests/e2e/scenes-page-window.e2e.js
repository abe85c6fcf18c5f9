// The scenes map in the real window (WebKitGTK under Xvfb): a project made
// from the default template shows its scenes with the Start badge and their
// arrow; a scene created by right-click is dragged and set as the initial
// scene; after closing and reopening the project, and again after the
// application restarts on the same configuration folder, its place, the badge
// and the zoom are kept; a double click opens the scene editor's route.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Button, Origin } from 'selenium-webdriver';
import { openWindow, pageNodeScript, waitForProjectsPage, windowProjectFolders } from './lib/webkit.js';

let win;
const { config, story } = windowProjectFolders('qz-scenes-window', () => win);

const PAGE = `document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes')`;
const BOARD = `${PAGE}?.shadowRoot?.querySelector('qmw-whiteboard')?.shadowRoot`;
const run = (body, ...args) => win.driver.executeScript(`const page = ${PAGE}; const board = ${BOARD}; ${body}`, ...args);
const until = (body, timeout = 30000) => win.driver.wait(async () => Boolean(await run(body)), timeout, `waiting for: ${body.slice(0, 120)}`);
const boxes = () => run(`return [...board.querySelectorAll('.box')].map((b) => ({ id: b.dataset.itemId,
  name: b.querySelector('.name').textContent, left: b.style.left, top: b.style.top, start: Boolean(b.querySelector('[data-testid="start-badge"]')) }));`);
const centreOf = (id) => run(`const r = board.getElementById('item-' + arguments[0]).getBoundingClientRect();
  return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`, id);
const pointer = () => win.driver.actions({ async: true });
const at = (p) => ({ x: p.x, y: p.y, origin: Origin.VIEWPORT });

async function openProjectScenes() {
  const d = win.driver;
  await d.wait(async () => (await d.executeScript(`return ${pageNodeScript('qmw-projects', '[data-testid="project-name"]')}?.textContent`)) === 'Map Window', 60000, 'the project is listed');
  await d.executeScript(`${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}.click()`);
  await d.wait(async () => (await d.executeScript('return location.pathname')) === '/project', 60000, 'the project page opens');
  await d.executeScript(`document.querySelector('qmw-app').shadowRoot.querySelector('qmw-sidebar').shadowRoot
    .querySelector('tsln-sidebar').shadowRoot.querySelector('[data-testid="sidebar-scenes"]').click()`);
  await until('return !!board', 60000);
  // arrows wait for the scene overviews, slow on a loaded machine
  await until('return board.querySelectorAll("[data-testid=whiteboard-arrow]").length > 0', 180000);
}

async function pickMapMenu(id, label) {
  await pointer().move(at(await centreOf(id))).press(Button.RIGHT).release(Button.RIGHT).perform();
  await until('return page.store.getState().dropdownMenu.isOpen');
  await run(`const menu = page.shadowRoot.getElementById('dropdownMenu');
    [...menu.shadowRoot.querySelectorAll('[data-index]')].find((n) => n.textContent.trim() === arguments[0]).click();`, label);
}

test('template scenes, create by right-click, drag, set initial; kept over reopening and restarting; double click opens the editor', async () => {
  win = await openWindow({ configDir: config.dir, args: ['--test-hooks', '--test-dialog-answer', story] });
  const d = win.driver;
  await d.manage().window().setRect({ width: 1280, height: 900 });
  await waitForProjectsPage(d);
  await d.executeScript(`${pageNodeScript('qmw-projects', '[data-testid="create-project-button"]')}.click()`);
  const body = pageNodeScript('qmw-projects', 'qmw-project-create-dialog');
  const nameInput = `return ${body}?.shadowRoot?.querySelector('tsln-form')?.shadowRoot
    ?.querySelector('tsln-input[data-field-name="name"]')?.shadowRoot?.querySelector('input') ?? null`;
  await d.wait(async () => Boolean(await d.executeScript(nameInput)), 30000, 'the create dialog shows its name field');
  await (await d.executeScript(nameInput)).sendKeys('Map Window');
  await d.executeScript(`${body}.shadowRoot.querySelector('[data-testid="project-path-browse"]').click()`);
  await d.wait(async () => (await d.executeScript(`return ${body}.store.getState().projectPath`)) === story, 30000, 'the folder answer arrives');
  await d.executeScript(`${pageNodeScript('qmw-projects', '[data-testid="create-project-submit"]')}.click()`);
  await openProjectScenes();

  const template = await boxes();
  assert.deepEqual(template.map((b) => [b.name, b.start]), [['Title', true], ['Prologue', false]]);
  assert.deepEqual(await run('return [...board.querySelectorAll("[data-testid=whiteboard-arrow]")].map((a) => a.id);'),
    [`arrow-${template[0].id}-to-${template[1].id}`]);

  // right-click below the template's boxes; at the opening view a container point p is the world point p + (80, 40)
  const spot = await run(`const r = board.querySelector('.container').getBoundingClientRect();
    const x = Math.round(r.left + r.width / 2); const y = Math.round(r.top + r.height * 0.7);
    return { x, y, worldX: x - r.left + 80, worldY: y - r.top + 40 };`);
  await pointer().move(at(spot)).press(Button.RIGHT).release(Button.RIGHT).perform();
  const input = `return page.shadowRoot.getElementById('sceneForm')?.shadowRoot?.querySelector('tsln-input[data-field-name="name"]')?.shadowRoot?.querySelector('input') ?? null`;
  await d.wait(async () => Boolean(await run(input)), 30000, 'the right-click opens the new scene form');
  await until('return page.shadowRoot.getElementById("sceneFormPopover").hasAttribute("positioned")');
  await run(`${input.replace('return ', 'const el = ')}; el.focus();`);
  await d.actions().sendKeys('cellar').perform();
  await run(`[...page.shadowRoot.getElementById('sceneForm').shadowRoot.querySelectorAll('.actions tsln-button')].find((b) => b.textContent.trim() === 'Create').click();`);
  await until('return [...board.querySelectorAll(".box .name")].some((n) => n.textContent === "cellar")');
  const cellar = (await boxes()).find((b) => b.name === 'cellar');
  assert.match(cellar.id, /^scene-/);
  const placed = [parseFloat(cellar.left), parseFloat(cellar.top)];
  assert.ok(Math.abs(placed[0] - spot.worldX) < 1 && Math.abs(placed[1] - spot.worldY) < 1, `${placed} at ${spot.worldX},${spot.worldY}`);

  // drag it 103 right and 52 down: the place snaps to the grid of 5
  const target = { x: Math.round((placed[0] + 103) / 5) * 5, y: Math.round((placed[1] + 52) / 5) * 5 };
  const from = await centreOf(cellar.id);
  await pointer().move(at(from)).press(Button.LEFT)
    .move(at({ x: from.x + 50, y: from.y + 25 })).move(at({ x: from.x + 103, y: from.y + 52 })).release(Button.LEFT).perform();
  await until(`const p = page.deps.projectService.getRepositoryState().scenes.items[${JSON.stringify(cellar.id)}]?.position;
    return p?.x === ${target.x} && p?.y === ${target.y};`);
  await pickMapMenu(cellar.id, 'Set Initial Scene');
  await until(`return board.getElementById('item-' + ${JSON.stringify(cellar.id)})?.querySelector('[data-testid="start-badge"]')`);
  await run('board.querySelector("[data-testid=zoom-in]").click();');
  await until('return board.querySelector("[data-testid=zoom-text]").textContent === "125%"');
  const transform = await run('return board.querySelector(".canvas").style.transform;');
  await run('return page.deps.appService.flushUserConfig?.();');

  const kept = async (label) => {
    const now = (await boxes()).find((b) => b.id === cellar.id);
    assert.deepEqual([now.left, now.top, now.start], [`${target.x}px`, `${target.y}px`, true], label);
    assert.deepEqual((await boxes()).filter((b) => b.start).map((b) => b.id), [cellar.id], label);
    assert.equal(await run('return board.querySelector(".canvas").style.transform;'), transform, label);
    assert.equal(await run('return board.querySelector("[data-testid=zoom-text]").textContent;'), '125%', label);
  };

  // close the project and open it again
  await d.executeScript(`document.querySelector('qmw-app').shadowRoot.querySelector('qmw-sidebar').shadowRoot
    .querySelector('tsln-sidebar').shadowRoot.querySelector('[data-testid="sidebar-header"]').click()`);
  await d.wait(async () => Boolean(await d.executeScript(`return ${pageNodeScript('qmw-project', '[data-testid="back-to-projects"]')}`)), 30000, 'the project page offers the way back');
  await d.executeScript(`${pageNodeScript('qmw-project', '[data-testid="back-to-projects"]')}.click()`);
  await waitForProjectsPage(d);
  await openProjectScenes();
  await kept('after reopening the project');

  // restart the application on the same configuration folder
  await win.close();
  win = await openWindow({ configDir: config.dir });
  await win.driver.manage().window().setRect({ width: 1280, height: 900 });
  await waitForProjectsPage(win.driver);
  await openProjectScenes();
  await kept('after restarting');

  const title = (await boxes()).find((b) => b.name === 'Title');
  const p = await centreOf(title.id);
  // WebKit's automation counts the second press as a double click only when it dispatches it soon
  // enough after the first; on a loaded machine it may not, and the page gets two single clicks
  // (a person's presses carry the times they were made). Pressed again then.
  await win.driver.executeScript("window.__dblclicks = 0; window.addEventListener('dblclick', () => { window.__dblclicks += 1; }, true);");
  let presses = 0;
  while (presses < 5 && !(await win.driver.executeScript('return window.__dblclicks'))) {
    await pointer().move(at(p)).doubleClick().perform();
    presses += 1;
  }
  if (presses > 1) console.log(`# double click pressed ${presses} times`);
  assert.ok(await win.driver.executeScript('return window.__dblclicks') > 0, 'the box got a double click');
  await win.driver.wait(async () => (await win.driver.executeScript('return location.pathname')) === '/project/scene-editor', 30000, 'the double click opens the scene editor');
  const query = await win.driver.executeScript('return Object.fromEntries(new URLSearchParams(location.search))');
  assert.equal(query.s, title.id);
});
