// The resource-picking line action editors in WebKitGTK (MiniBrowser driven
// by WebKitWebDriver) on the --serve-test page of the Chromium suite: a
// background image picked through the gallery, and a dialogue box with a
// custom speaker name, each submitted through a real qmw-system-actions.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { findThroughShadows, waitThroughShadows } from './lib/webkit.js';
import { filePart, makeWav } from './lib/mediaFixtures.js';
import { openFixtureSession } from './lib/fixtureSession.js';

let session;
let win;
before(async () => {
  session = await openFixtureSession({ name: 'resources', entry: 'tests/e2e/fixtures/scene-actions-resources/page.js', prefix: 'qz-picking-window', window: true });
  win = session.win;
  const wav = filePart(makeWav(Array.from({ length: 800 }, (_, i) => Math.sin(i / 5))), 'tick.wav', 'audio/wav');
  const started = await win.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    window.qa.start('windowPicking', arguments[0], arguments[1]).then(() => done('ok'), (e) => done(String(e)));`, session.projectPath, wav);
  assert.equal(started, 'ok');
});
after(() => session?.close());

const find = (steps) => findThroughShadows(win.driver, steps);
const until = (steps, present = true) => waitThroughShadows(win.driver, steps, present);
// Cards sit in a scrolling column of the dialog: each is brought into view,
// and the pointer rests on it first, as a hand would (segments redraw on hover).
async function press(locate) {
  const el = await locate();
  await win.driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', el);
  await win.driver.actions().move({ origin: el }).perform();
  await win.driver.sleep(200);
  await (await locate()).click();
}
const click = (steps) => press(() => until(steps));
const mountAndOpen = (mode) => win.driver.executeScript(`window.qa.mount({ actions: {}, showSelected: true });
  window.qa.host.transformedHandlers.open({ mode: arguments[0] });`, mode);
async function changes(n) {
  const read = () => win.driver.executeScript('return window.qa.events.filter((e) => e.type === "actions-change").map((e) => e.detail)');
  for (const started = Date.now(); Date.now() - started < 20000; await win.driver.sleep(100)) {
    const list = await read();
    if (list.length >= n) return list;
  }
  return read();
}

const HOST = ['qmw-system-actions'];

test('a background image picked through the gallery is submitted', async () => {
  const BG = [...HOST, 'qmw-command-line-background'];
  const GALLERY = [...BG, 'qmw-resource-gallery'];
  await mountAndOpen('background');
  await click([...BG, '[data-testid=background-card]']);
  const image = await until([...GALLERY, 'qmw-image-selector', '[data-testid=image-card]']);
  const id = await image.getAttribute('data-image-id');
  await press(() => until([...GALLERY, 'qmw-image-selector', `[data-image-id="${id}"]`]));
  await click([...GALLERY, '#selectButton']);
  await click([...BG, '#submitButton']);
  assert.deepEqual(await changes(1), [{ background: { resourceId: id } }]);
});

test('a dialogue box with a custom speaker name is submitted', async () => {
  const DLG = [...HOST, 'qmw-command-line-dialogue-box'];
  await mountAndOpen('dialogue');
  const control = await until([...DLG, 'tsln-form', 'tsln-segmented-control[data-field-name="customCharacterName"]']);
  await press(() => win.driver.executeScript(`const root = arguments[0].shadowRoot ?? arguments[0];
    return [...root.querySelectorAll('.segment')].find((s) => s.textContent.trim() === 'Yes');`, control));
  const input = await until([...DLG, 'tsln-form', '[data-field-name="characterName"]', 'input']);
  await input.sendKeys('Narrator');
  await click([...DLG, '#submitButton']);
  const state = await win.driver.executeScript('return window.qa.projectService.getRepositoryState().layouts.items');
  const adv = Object.keys(state).find((k) => state[k].layoutType === 'dialogue-adv');
  const list = await changes(1);
  assert.deepEqual(list.at(-1), { dialogue: { mode: 'adv', ui: { resourceId: adv }, character: { name: 'Narrator' }, persistCharacter: false } });
});
