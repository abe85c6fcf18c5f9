// The line action host in WebKitGTK (MiniBrowser driven by WebKitWebDriver)
// on the --serve-test page of the Chromium suite: a conditional whose branch
// holds a section transition, and Escape closing only the branch's dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { SHADOW_FIND_SCRIPT, findThroughShadows, waitThroughShadows } from './lib/webkit.js';
import { openFixtureSession } from './lib/fixtureSession.js';

const TITLE = 'Lukcr7B6aXJj';
const TITLE_SECTION = 'vYFSadbWE1wg';

let session;
let win;
before(async () => {
  session = await openFixtureSession({ name: 'actions', entry: 'tests/e2e/fixtures/scene-actions/scene-actions-page.js', prefix: 'qz-actions-window', window: true });
  win = session.win;
  const started = await win.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    window.qa.start('windowTale', arguments[0], []).then(() => done('ok'), (e) => done(String(e)));`, session.projectPath);
  assert.equal(started, 'ok');
});
after(() => session?.close());

const FIND = SHADOW_FIND_SCRIPT;
const find = (steps) => findThroughShadows(win.driver, steps);
const until = (steps, present = true) => waitThroughShadows(win.driver, steps, present);
const click = async (steps) => (await until(steps)).click();

const HOST = ['qmw-system-actions'];
const COND = [...HOST, 'qmw-command-line-conditional'];
const NESTED = [...COND, 'qmw-system-actions'];
const TRANSITION = [...NESTED, 'qmw-command-line-section-transition'];

test('a conditional with a nested section transition, and Escape closing only the branch dialog', async () => {
  const d = win.driver;
  await d.executeScript(`window.qa.mount({ actions: { conditional: { branches: [{ actions: {} }] } }, actionType: 'system', showSelected: true, currentSceneId: arguments[0] });
    window.qa.host.transformedHandlers.open({ mode: 'conditional' });`, TITLE);
  await click([...COND, '[data-testid=branch-row]']);

  // A section transition added in the branch: the editor opens on the line's scene.
  await click([...NESTED, '#addActionButton']);
  await click([...NESTED, 'qmw-command-line-actions', '[data-action-id="10"]']);
  await until([...TRANSITION, 'tsln-form', 'tsln-select[data-field-name="sectionId"]']);

  // Escape closes the branch's dialog; the conditional stays open with its branch.
  await d.actions().sendKeys('\uE00C').perform();
  await until(TRANSITION, false);
  assert.ok(await find(COND));
  assert.deepEqual(await d.executeScript('return window.qa.events.filter((e) => e.type === "close")'), []);

  // Its submit reaches only the nested host (which knows no scene of a line); the conditional then writes the branch.
  await click([...NESTED, '#addActionButton']);
  await click([...NESTED, 'qmw-command-line-actions', '[data-action-id="10"]']);
  await until([...TRANSITION, 'tsln-form', 'tsln-select[data-field-name="sectionId"]']);
  await click([...TRANSITION, '#submitButton']);
  await d.wait(async () => (await d.executeScript('return window.qa.log.length')) > 0, 20000);
  assert.deepEqual(await d.executeScript('return window.qa.log.map((e) => e.message)'), ['Please select a scene']);
  await d.executeScript(`${FIND.replace('return node;', 'node.setValues({ values: { sceneId: arguments[1], sectionId: arguments[2] } });')}`, [...TRANSITION, 'tsln-form'], TITLE, TITLE_SECTION);
  await click([...TRANSITION, '#submitButton']);
  await until([...NESTED, '[data-mode="sectionTransition"]']);
  assert.deepEqual(await d.executeScript('return window.qa.events.filter((e) => e.type === "actions-change")'), []);
  await click([...COND, '#saveBranch']);
  await click([...COND, '#submitButton']);
  await d.wait(async () => (await d.executeScript('return window.qa.events.some((e) => e.type === "actions-change")')), 20000);
  const changes = await d.executeScript('return window.qa.events.filter((e) => e.type === "actions-change").map((e) => e.detail)');
  assert.deepEqual(changes, [{ conditional: { branches: [{ actions: { sectionTransition: { sceneId: TITLE, sectionId: TITLE_SECTION } } }] } }]);
});
