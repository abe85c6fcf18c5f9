// The scene document editor in the real window (WebKitGTK under Xvfb, driven
// by WebKitWebDriver): the fixture page served by the host itself. WebKit's
// shadow roots have no getSelection, so these flows check that typing,
// splitting, joining, chips and block selection see true points inside.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { openWindow } from './lib/webkit.js';
import { buildHostTestPages } from './lib/fixtures.js';

let pages;
let win;

before(async () => {
  pages = await buildHostTestPages({ doc: 'tests/e2e/fixtures/documentEditor/editor.js' }, { ui: true, sourcemap: false });
  win = await openWindow({ args: pages.hostArgs });
  const d = win.driver;
  await d.manage().setTimeouts({ script: 60000 });
  await d.get(`quillmere://localhost${pages.path('doc')}`);
  await d.wait(async () => (await d.executeScript('return window.__doc && window.__doc.ready === true')) === true, 60000);
});

after(async () => {
  await win?.close();
  await pages?.remove();
});

const run = (script, ...args) => win.driver.executeScript(script, ...args);
const frames = () => win.driver.executeAsyncScript('const done = arguments[arguments.length - 1]; __doc.frames(2).then(() => done());');
const texts = () => run('return __doc.texts()');
const keys = async (...k) => {
  await win.driver.actions().sendKeys(...k).perform();
  await frames();
};

test('WebKit: type, split, join, insert a chip and select a line in block mode', { timeout: 120000 }, async () => {
  await run('__doc.reset()');
  await frames();
  assert.equal(await run('return typeof __editor.shadowRoot.getSelection'), 'undefined', 'WebKit shadow roots have no getSelection');

  // Text mode at the start of the first line, then type.
  await keys('i');
  await keys('Ab');
  assert.deepEqual(await texts(), ['AbHello world', 'Second line', 'Hi {v-name}, bye']);
  const points = await run(`const s = document.getSelection();
    return { inside: __editor.editable.contains(s.anchorNode), offset: s.anchorOffset, active: document.activeElement === __editor.editable };`);
  assert.deepEqual(points, { inside: true, offset: 2, active: true }, 'the document getters see into the shadow root');

  // Enter splits at the caret; the first part keeps its id.
  await run("__editor.focusLine('l1', 7); __doc.clear();");
  await keys(Key.ENTER);
  const [split] = await run("return __doc.events('scene-lines-changed')");
  assert.equal(split.reason, 'structure');
  assert.deepEqual(await texts(), ['AbHello', ' world', 'Second line', 'Hi {v-name}, bye']);
  const ids = await run('return __doc.lines().map((l) => l.id)');
  assert.equal(ids[0], 'l1');
  assert.deepEqual(split.focusTarget, { lineId: ids[1], cursorPosition: 0 });

  // Backspace at the start of the new line joins it back.
  await keys(Key.BACK_SPACE);
  assert.deepEqual(await texts(), ['AbHello world', 'Second line', 'Hi {v-name}, bye']);
  assert.deepEqual(await run('return __doc.lines().map((l) => l.id)'), ['l1', 'l2', 'l3']);

  // "/" opens the reference menu; choosing a target inserts a chip.
  await run("__editor.focusLine('l2', 7)");
  await frames();
  await keys('/na');
  const menu = 'return JSON.stringify({ texts: __doc.texts(), open: __editor.referenceMenu.open, menu: __editor._menu.isOpen, mode: __editor.mode, log: __doc.log.map((e) => e.name) })';
  await win.driver.wait(async () => run('return __editor.referenceMenu.open === true'), 5000).catch(async (e) => { throw new Error(`${e.message}: ${await run(menu)}`); });
  const item = await run("return __editor.referenceMenu.shadowRoot.querySelector('.item')");
  // Under load the menu may still be laying out when it reports open: press once it can be pressed.
  await win.driver.wait(() => item.click().then(() => true, (e) => {
    if (e.name === 'ElementNotInteractableError') return false;
    throw e;
  }), 5000);
  await frames();
  assert.deepEqual(await texts(), ['AbHello world', 'Second {v-name} line', 'Hi {v-name}, bye']);
  await keys('x');
  assert.equal((await texts())[1], 'Second {v-name} xline', 'typing after the chip goes after its space');

  // Escape: block mode; "j" selects the next line without changing text.
  await run('__doc.clear()');
  await keys(Key.ESCAPE);
  await keys('j');
  const selections = await run("return __doc.events('selected-line-changed')");
  assert.deepEqual(selections.at(-1), { lineId: 'l3', isCollapsed: false, mode: 'block' });
  assert.equal(await run("return __editor.editor.getElementByKey(__editor.lineKeyById.get('l3')).dataset.selected"), 'true');
  assert.deepEqual(await run("return __doc.events('scene-lines-changed')"), []);
});
