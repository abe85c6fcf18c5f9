// The scene editor in the real window (WebKitGTK under Xvfb), on a project
// created from the default template: open the scene map and "Prologue" from
// it (a double click on its box), insert a reference to a string variable made
// while the page is open, type a line, Enter, type another; a Dialogue
// Box with a custom speaker name and a Background image through the State
// panel, by pointer and keyboard; the preview canvas changes
// (the renderer's picture of it, pixelmatch); Ctrl+Z changes nothing; close and reopen
// the project; type again, quit at once confirming "Quit", start again on the
// same configuration folder: that line is there too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Origin } from 'selenium-webdriver';
import { PNG } from 'pngjs';
import pixelmatch from 'pixelmatch';
import { findThroughShadows, openWindow, pageNodeScript, waitForProjectsPage, windowProjectFolders } from './lib/webkit.js';
import { createProjectInWindow, quitConfirming } from './lib/windowEditor.js';

const PROLOGUE = 's2ZCvYbVSVEH';
const ADV_LAYOUT = 'uZJXyWr52c8Q';
const BACKGROUND = '1kfTbuU59ySa';
const HERO = 'heroNameVar';
let win;
const { config, story } = windowProjectFolders('qz-scene-window', () => win);

const EDITOR = `document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scene-editor-lexical')`;
const MAP = `document.querySelector('qmw-app').shadowRoot.querySelector('qmw-scenes')?.shadowRoot?.querySelector('qmw-whiteboard')?.shadowRoot`;
const run = (script, ...args) => win.driver.executeScript(script, ...args);
const runAsync = (body, ...args) => win.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
  const args = Array.from(arguments).slice(0, -1);
  (async () => { ${body} })().then(done, (e) => done({ error: String(e && e.stack || e) }));`, ...args);
const until = (script, timeout = 60000, ...args) => win.driver.wait(async () => Boolean(await run(script, ...args)), timeout, `waiting for: ${script.slice(0, 160)}`);

const ps = `${EDITOR}[Symbol.for('tslnElementFields')].deps.projectService`;
const raw = `${EDITOR}.shadowRoot.querySelector('qmw-scene-document-editor-lexical').shadowRoot.querySelector('qmw-lexical-scene-document-editor')`;
const sectionLines = `(() => { const d = ${ps}.getDomainState(); const s = ${EDITOR}.store.getState().selectedSectionId;
  return (d.sections[s]?.lineIds ?? []).map((id) => d.lines[id]); })()`;
const textsScript = `return ${sectionLines}.map((l) => (l.actions.dialogue?.content ?? []).map((s) => s.text ?? '').join(''))`;

async function openProjectAndScene() {
  // a window just started again (or the list loaded again) can take minutes on a busy machine
  await until(`return ${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}`, 240000);
  await run(`${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}.click()`);
  await until('return location.pathname === "/project"');
  // the scene map, then a double click on the box of "Prologue"
  await run(`document.querySelector('qmw-app').shadowRoot.querySelector('qmw-sidebar').shadowRoot
    .querySelector('tsln-sidebar').shadowRoot.querySelector('[data-testid="sidebar-scenes"]').click()`);
  const box = `${MAP}?.getElementById('item-' + arguments[0])`;
  // the boxes are placed once the arrows are drawn, slow on a loaded machine
  await until(`return ${box} && ${MAP}.querySelectorAll('[data-testid=whiteboard-arrow]').length > 0`, 180000, PROLOGUE);
  // on a busy machine the two presses can come too far apart to count as a double click: then again
  for (let attempt = 1; ; attempt += 1) {
    const centre = await run(`const r = ${box}.getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) }`, PROLOGUE);
    await win.driver.actions({ async: true }).move({ x: centre.x, y: centre.y, origin: Origin.VIEWPORT }).doubleClick().perform();
    try {
      await until('return location.pathname === "/project/scene-editor"', attempt < 3 ? 20000 : 60000);
      break;
    } catch (error) {
      if (attempt >= 3) throw error;
    }
  }
  assert.equal(await run('return new URLSearchParams(location.search).get("s")'), PROLOGUE);
  await until(`return ${EDITOR}?.store.getState().isScenePageLoading === false && ${raw}`, 180000);
  assert.equal(await run(`return ${EDITOR}.shadowRoot.querySelector('[data-testid="scene-editor-scene-name"]').textContent`), 'Prologue');
}

// The caret goes to the end of a line (its index; -1 the last), and keys are sent once the editor
// holds it there: a busy window can still be drawing a change whose focus would take them elsewhere.
async function focusLineForTyping(index) {
  const script = `const r = ${raw}; const ls = r.getLinesSnapshot(); const id = ls.at(arguments[0])?.id;
    return r._mode === 'text-editor' && r.getSelectedLineIdSnapshot() === id && r.shadowRoot.activeElement === r.editable`;
  for (let attempt = 1; ; attempt += 1) {
    await run(`const r = ${raw}; r.focusLine(r.getLinesSnapshot().at(arguments[0]).id, -1)`, index);
    const held = await win.driver.wait(async () => Boolean(await run(script, index)), 10000).catch(() => false);
    if (held) return;
    if (attempt === 3) throw new Error(`the editor did not take the caret in line ${index}`);
  }
}

async function typeAtEndOfLast(text) {
  await focusLineForTyping(-1);
  await win.driver.actions().sendKeys(text).perform();
}

// The renderer's own picture of the canvas: a WebGL canvas shot by the driver may come back blank.
async function canvasShot() {
  const url = await runAsync(`return ${EDITOR}[Symbol.for('tslnElementFields')].deps.graphicsService.extractBase64()`);
  assert.equal(url?.error, undefined, url?.error);
  return PNG.sync.read(Buffer.from(url.split(',')[1], 'base64'));
}

// The State panel of the page, reached through shadow roots. A control is pressed with the pointer once
// it has settled: its place is the same on two looks in a row and hit-testing at its centre reaches it
// (a dialog opening in the top layer, a panel sliding in or a form redrawing would take the press elsewhere).
const PANEL = ['qmw-app', 'qmw-scene-editor-lexical', 'qmw-system-actions'];
const SETTLED = `const el = arguments[0];
  if (!el?.isConnected) return null;
  const r = el.getBoundingClientRect();
  const x = r.left + r.width / 2;
  const y = r.top + r.height / 2;
  let hit = document.elementFromPoint(x, y);
  while (hit?.shadowRoot) {
    const inner = hit.shadowRoot.elementFromPoint(x, y);
    if (!inner || inner === hit) break;
    hit = inner;
  }
  let reached = false;
  for (let n = hit; n; n = n.parentNode ?? n.host) if (n === el) reached = true;
  return { x: Math.round(x), y: Math.round(y), w: Math.round(r.width), h: Math.round(r.height), reached };`;
async function pressNode(locate, timeout = 30000, label = 'a node') {
  const deadline = Date.now() + timeout;
  let last = null;
  for (;;) {
    const el = await locate();
    const at = el ? await run(SETTLED, el) : null;
    const steady = at?.reached && at.w > 0 && last && ['x', 'y', 'w', 'h'].every((k) => last[k] === at[k]);
    if (steady) {
      await win.driver.actions().move({ x: at.x, y: at.y, origin: Origin.VIEWPORT }).click().perform();
      return;
    }
    if (Date.now() > deadline) throw new Error(`never settled for a press on ${label}: ${JSON.stringify(at)}`);
    if (el && !at?.reached) await run('arguments[0].scrollIntoView({ block: "center" })', el);
    last = at;
    await win.driver.sleep(150);
  }
}
const press = (steps) => pressNode(() => findThroughShadows(win.driver, steps), 30000, steps.slice(-2).join(' '));
// A press that opens something is made again when what it opens has not come (a busy window can take
// the press while it redraws the control).
async function pressUntilShown(steps, shownSteps) {
  for (let attempt = 1; ; attempt += 1) {
    await press(steps);
    const shown = await win.driver.wait(async () => Boolean(await findThroughShadows(win.driver, shownSteps)), 15000).catch(() => false);
    if (shown) return;
    if (attempt === 3) throw new Error(`three presses on ${steps.slice(-1)} did not show ${shownSteps.slice(-1)}`);
  }
}
const FOCUSED = `let a = document.activeElement;
  while (a?.shadowRoot?.activeElement) a = a.shadowRoot.activeElement;
  return a === arguments[0];`;
// A field is pressed until it holds the focus, so the keys sent next reach it (a busy window can take a
// press before the field is ready for it).
async function pressUntilFocused(steps) {
  for (let attempt = 1; ; attempt += 1) {
    await press(steps);
    const focused = await win.driver.wait(async () => run(FOCUSED, await findThroughShadows(win.driver, steps)), 5000).catch(() => false);
    if (focused) return;
    if (attempt === 3) throw new Error(`three presses gave no focus to ${steps[steps.length - 2]} ${steps[steps.length - 1]}`);
  }
}
async function addAction(actionId) {
  const item = [...PANEL, 'qmw-command-line-actions', `[data-action-id="${actionId}"]`];
  await pressUntilShown([...PANEL, '#addActionButton'], item);
  await press(item);
}

const changedPixels = (a, b) => (a.width !== b.width || a.height !== b.height ? Infinity : pixelmatch(a.data, b.data, null, a.width, a.height, { threshold: 0.1 }));

test('write in Prologue, set its state, reopen, type and quit at once: everything is kept', async () => {
  win = await openWindow({ configDir: config.dir, args: ['--test-hooks', '--test-dialog-answer', story] });
  await win.driver.manage().window().setRect({ width: 1280, height: 900 });
  // the renderer's picture of the canvas can take long on a busy machine
  await win.driver.manage().setTimeouts({ script: 180000 });
  await waitForProjectsPage(win.driver, 240000);
  await createProjectInWindow(win.driver, 'Scene Tale', story);
  await until(`return ${pageNodeScript('qmw-projects', '[data-testid="project-row"]')}`);
  await openProjectAndScene();
  await until(`return ${EDITOR}.shadowRoot.querySelector('qmw-scene-editor-preview-canvas')?.getCanvasRoot?.()?.querySelector('canvas')`, 30000);
  await new Promise((r) => setTimeout(r, 1500));
  const before = await canvasShot();

  // a string variable made while the page is open: " /he" in a line offers it, a press inserts it
  const made = await runAsync(`return ${ps}.createVariable({ variableId: arguments[0], data: { type: 'variable', name: 'heroName',
    variableType: 'string', scope: 'context', default: 'Ann', value: 'Ann' } })`, HERO);
  assert.equal(made, HERO, JSON.stringify(made));
  await typeAtEndOfLast(' /he');
  const refMenu = `${raw}.referenceMenu`;
  await until(`return ${refMenu}.open === true && ${refMenu}.shadowRoot.querySelector('.item')`, 30000)
    .catch(async (e) => { throw new Error(`${e.message}: the editor's targets ${JSON.stringify(await run(`return ${raw}.mentionTargets`))}`); });
  await pressNode(() => run(`return ${refMenu}.shadowRoot.querySelector('.item')`), 30000, 'the reference menu item');
  await until(`return ${raw}.shadowRoot.querySelector('.mention-chip')?.textContent.includes('heroName')`, 30000);
  await until(`return ${sectionLines}.some((l) => (l.actions.dialogue?.content ?? []).some((s) => s.reference?.resourceId === arguments[0]))`, 30000, HERO);

  const firstCount = (await run(textsScript)).length;
  await typeAtEndOfLast(' The rain had not stopped.');
  await win.driver.actions().sendKeys('\uE007').perform(); // Enter
  await win.driver.actions().sendKeys('Nobody came.').perform();
  await win.driver.actions().keyDown('\uE009').sendKeys('z').keyUp('\uE009').perform(); // Ctrl+Z: no undo
  let typed = await run(`return ${raw}.getLinesSnapshot().map((l) => (l.actions.dialogue?.content ?? []).map((s) => s.text ?? '').join(''))`);
  assert.equal(typed.length, firstCount + 1);
  assert.match(typed[typed.length - 2], /The rain had not stopped\.$/);
  assert.equal(typed[typed.length - 1], 'Nobody came.');

  // three moves pressed back to back while that typing's write is pending: each lands, in order; then back
  const ids = await run(`return ${raw}.getLinesSnapshot().map((l) => l.id)`);
  // Landed is stored and drawn: the editor shows a move on a frame after the page has it, and on a busy
  // window that frame can come seconds after the write. Lines are picked below by their place in the
  // editor, so until it has drawn the order "the last line" there would still be the one moved last.
  const editorOrder = `${raw}.getLinesSnapshot().map((l) => l.id)`;
  const storedOrder = async (want) => until(`return JSON.stringify(${sectionLines}.map((l) => l.id)) === arguments[0]
    && JSON.stringify(${editorOrder}) === arguments[0]
    && ${EDITOR}.store.getState().draftSection?.dirty === false && !${EDITOR}.store.getState().draftFlushInFlight`, 30000, JSON.stringify(want))
    .catch(async (e) => {
      const [stored, shown] = await run(`return [${sectionLines}.map((l) => l.id), ${editorOrder}]`);
      throw new Error(`${e.message}: want ${JSON.stringify(want)}, stored ${JSON.stringify(stored)}, shown ${JSON.stringify(shown)} ${JSON.stringify(await run('return window.__moves'))}`);
    });
  await run(`const r = ${raw}; const page = ${EDITOR}; window.__moves = [];
    const order = () => (page.store.getState().draftSection?.lines ?? []).map((l) => l.id.slice(0, 3)).join(',');
    for (const name of ['swapLine', 'scene-lines-changed', 'selected-line-changed']) {
      r.addEventListener(name, (e) => setTimeout(() => window.__moves.push([name, JSON.stringify({ ...e.detail, lines: e.detail.lines?.map((l) => l.id.slice(0, 3)).join(',') }), order(), r._mode])));
    }
    const ps = ${ps}; const real = ps.syncSectionLinesSnapshot;
    ps.syncSectionLinesSnapshot = (a) => { window.__moves.push(['write', a.lines.map((l) => l.id.slice(0, 3)).join(',')]); return real.call(ps, a); };`);
  await win.driver.actions().sendKeys('\uE00C').perform(); // Escape: block mode on the typed line
  await until(`return ${raw}._mode === 'block'`, 10000);
  const ALT = '\uE00A';
  await win.driver.actions().keyDown(ALT).sendKeys('k').sendKeys('k').sendKeys('k').keyUp(ALT).perform();
  await storedOrder([...ids.slice(0, -4), ids.at(-1), ...ids.slice(-4, -1)]);
  await win.driver.actions().keyDown(ALT).sendKeys('j').sendKeys('j').sendKeys('j').keyUp(ALT).perform();
  await storedOrder(ids);

  // the State panel: a dialogue box with a custom speaker, then a background image from the gallery
  const DIALOGUE = [...PANEL, 'qmw-command-line-dialogue-box'];
  const nameInput = [...DIALOGUE, 'tsln-form', '[data-field-name="characterName"]', 'input'];
  // typed in the first line just before: its write lands while the form is open, and the "Yes" stays
  await focusLineForTyping(0);
  await win.driver.actions().sendKeys('!').perform();
  // the key is taken (its write may land at once on a busy machine, or while the form is open)
  await until(`const s = ${EDITOR}.store.getState(); return /!$/.test((s.draftSection?.lines[0]?.actions.dialogue?.content ?? []).map((c) => c.text ?? '').join(''))`, 30000);
  // the State panel works on the selected line: the last one again
  await focusLineForTyping(-1);
  await until(`const ls = ${raw}.getLinesSnapshot(); const stored = ${sectionLines};
    return ${EDITOR}.store.getState().selectedLineId === ls[ls.length - 1].id && ls[ls.length - 1].id === stored[stored.length - 1]?.id`, 10000);
  await addAction('2');
  await pressNode(async () => {
    const control = await findThroughShadows(win.driver, [...DIALOGUE, 'tsln-form', 'tsln-segmented-control[data-field-name="customCharacterName"]']);
    return control && run(`return [...(arguments[0].shadowRoot ?? arguments[0]).querySelectorAll('.segment')].find((s) => s.textContent.trim() === 'Yes') ?? null`, control);
  });
  await win.driver.wait(async () => Boolean(await findThroughShadows(win.driver, nameInput)), 10000);
  await until(`const s = ${EDITOR}.store.getState(); return s.draftSection?.dirty === false && !s.draftFlushInFlight && ${sectionLines}[0]?.actions.dialogue?.content?.some((c) => c.text?.endsWith('!'))`, 30000);
  assert.ok(await findThroughShadows(win.driver, nameInput), 'the speaker name field stays after the write lands');
  typed = await run(textsScript);
  // A busy window can draw the form anew (a late answer to the "Yes" press) after the field took the
  // keys, and the new field starts empty: then the name is typed again, over whatever the field holds.
  const nameHeld = async () => run('return arguments[0]?.value ?? null', await findThroughShadows(win.driver, nameInput));
  for (let attempt = 1; ; attempt += 1) {
    await pressUntilFocused(nameInput);
    await win.driver.actions().keyDown('\uE009').sendKeys('a').keyUp('\uE009').sendKeys('Stranger').perform();
    const held = await win.driver.wait(async () => (await nameHeld()) === 'Stranger', 10000).catch(() => false);
    if (held) break;
    if (attempt === 3) assert.fail(`the speaker name field holds ${JSON.stringify(await nameHeld())}, not "Stranger"`);
  }
  await press([...DIALOGUE, '#submitButton']);
  await until(`const ls = ${sectionLines}; const l = ls[ls.length - 1]; return l?.actions.dialogue?.character?.name === 'Stranger'`, 30000)
    .catch(async (e) => {
      // what was stored instead, and whether the form is still open, tells a lost press from a lost value
      const seen = await run(`const ls = ${sectionLines}; return JSON.stringify(ls[ls.length - 1]?.actions ?? null)`).catch(String);
      const form = await findThroughShadows(win.driver, [...DIALOGUE, 'tsln-form']).catch(() => null);
      const speakers = await run(`return JSON.stringify(${sectionLines}.map((l) => l.actions.dialogue?.character?.name ?? null))`).catch(String);
      throw new Error(`${e.message}; last line's actions: ${seen}; the dialogue box form is ${form ? 'still there' : 'gone'}; speakers by line: ${speakers}`);
    });
  const BG = [...PANEL, 'qmw-command-line-background'];
  const GALLERY = [...BG, 'qmw-resource-gallery'];
  await addAction('4');
  const image = [...GALLERY, 'qmw-image-selector', `[data-image-id="${BACKGROUND}"]`];
  await pressUntilShown([...BG, '[data-testid=background-card]'], image);
  await press(image);
  await press([...GALLERY, '#selectButton']);
  await press([...BG, '#submitButton']);
  await until(`const ls = ${sectionLines}; const l = ls[ls.length - 1];
    return l && l.actions.background?.resourceId === arguments[0] && l.actions.dialogue?.character?.name === 'Stranger'`, 30000, BACKGROUND);
  assert.equal(await run(`const ls = ${sectionLines}; return ls[ls.length - 1].actions.dialogue.ui?.resourceId`), ADV_LAYOUT);
  await new Promise((r) => setTimeout(r, 2000));
  const after = await canvasShot();
  const changed = changedPixels(before, after);
  assert.ok(changed > 1000, 'the preview shows the new state');
  assert.deepEqual(await run(textsScript), typed, 'typing and the state are both stored');

  // back to the map and into the scene again: the same lines and actions
  await run(`${EDITOR}.shadowRoot.querySelector('[data-testid="scene-editor-back"]').click()`);
  await until('return location.pathname === "/project/scenes"');
  await run(`document.querySelector('qmw-app')[Symbol.for('tslnElementFields')].deps.subject.dispatch('redirect', { path: '/projects' })`);
  await waitForProjectsPage(win.driver, 240000);
  await openProjectAndScene();
  assert.deepEqual(await run(textsScript), typed);
  assert.equal(await run(`const ls = ${sectionLines}; return ls[ls.length - 1].actions.dialogue.character.name`), 'Stranger');
  const chip = `return [...${raw}.shadowRoot.querySelectorAll('.mention-chip')].map((c) => c.textContent)`;
  await until(`${chip}.some((t) => t.includes('heroName'))`, 30000).catch(async (e) => { throw new Error(`${e.message}: chips ${JSON.stringify(await run(chip))}`); });
  assert.ok(await run(`return ${sectionLines}.some((l) => (l.actions.dialogue?.content ?? []).some((s) => s.reference?.resourceId === arguments[0]))`, HERO),
    'the reference is stored');

  // typing, then quitting at once
  await typeAtEndOfLast(' Then a knock.');
  await quitConfirming(win);
  win = undefined;

  win = await openWindow({ configDir: config.dir });
  await win.driver.manage().window().setRect({ width: 1280, height: 900 });
  await openProjectAndScene();
  const last = (await run(textsScript)).at(-1);
  assert.equal(last, 'Nobody came. Then a knock.');
});
