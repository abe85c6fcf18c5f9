// The layout editor family in headless Chromium over `--serve-test
// --test-hooks`, one browser session on a project created from the default
// template; the layout editor is reached by route. Flows: a tree selection
// reaches the property panel two frames later; a real mouse drag of the
// selection border writes the moved element; leaving the page within 500 ms
// of an edit still writes it; the choice layout's preview form drives the
// canvas text; "Save Preview", then a re-sync keeps edited preview data;
// text typed while "Save Preview" holds its write's answer or the frame after
// its re-sync, or typed after the re-sync over a selection made before it,
// stays in the form and on the canvas;
// arrow keys under a fake clock give one "update" 1000 ms after the last key
// and one element write; Ctrl + arrow resizes a sprite.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { editorProjectForFile, openProjectRoute } from './lib/editorPage.js';

const TITLE = 'dTZmJFizSDGF';
const TITLE_TEXT = 'z49GbbWzQHJd';
const TITLE_BACKGROUND = 'VukGqT29UM5e';
const CHOICE = '8tAUiA4JKC41';
let host;
let page;
let projectId;
const errors = [];
editorProjectForFile({ prefix: 'qz-layout-editor', name: 'Layout Tale', errors }, (s) => ({ host, page, projectId } = s));

// In-page helpers: the page, its canvas and preview, their stores and services; a log of element writes and canvas events.
const HELPERS = `
  window.le = {
    el: () => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-layout-editor') ?? null,
    fields: (el) => el[Symbol.for('tslnElementFields')],
    root: () => le.el()?.shadowRoot ?? null,
    state: () => le.el().store.getState(),
    canvas: () => le.root()?.querySelector('qmw-layout-editor-canvas') ?? null,
    preview: () => le.root()?.querySelector('qmw-layout-editor-preview') ?? null,
    // kept once read: they outlive the page element when the route changes
    ps: () => (le._ps ??= le.fields(le.el()).deps.projectService),
    gs: () => (le._gs ??= le.fields(le.el()).deps.graphicsService),
    stored: (layoutId, elementId) => le.ps().getRepositoryState().layouts.items[layoutId].elements.items[elementId],
    frame: () => new Promise((r) => requestAnimationFrame(() => r())),
    // frames asked for from here on wait for le.release()
    holdFrames() {
      const raf = window.requestAnimationFrame;
      const held = [];
      window.requestAnimationFrame = (cb) => { held.push(cb); return 0; };
      le.release = () => { window.requestAnimationFrame = raf; for (const cb of held.splice(0)) raf(cb); };
    },
    writes: [],
    events: [],
    drawn: [],
    overlays: [],
    texts(nodes, out = []) {
      for (const n of nodes ?? []) {
        if (typeof n.content === 'string') out.push(n.content);
        if (typeof n.text === 'string') out.push(n.text);
        le.texts(n.children, out);
      }
      return out;
    },
    spy() {
      const ps = le.ps();
      if (!ps.__leSpied) {
        const update = ps.updateLayoutElement;
        ps.updateLayoutElement = (args) => { le.writes.push(JSON.parse(JSON.stringify(args))); return update(args); };
        const gs = le.gs();
        const render = gs.render;
        gs.render = (state) => {
          le.drawn.push(le.texts(state?.elements));
          le.overlays.push(JSON.stringify(state?.elements ?? []).includes('"selected-border"') ? le.state().selectedItemId : undefined);
          return render(state);
        };
        ps.__leSpied = true;
      }
      for (const type of ['drag-update', 'update']) le.canvas().addEventListener(type, (e) => le.events.push({ type, x: e.detail.updatedItem.x }));
    },
  };
`;

async function openLayout(layoutId) {
  await openProjectRoute({ host, page, projectId }, '/project/layout-editor', { l: layoutId }, HELPERS);
  // the first renderer start of a session is slow on a loaded machine
  await page.waitForFunction((id) => le.el()?.store.getState().layoutId === id && le.state().isPreviewMounted
    && le.canvas()?.store.getState().isGraphicsReady && le.preview(), layoutId, { timeout: 120000 });
  await page.evaluate(() => le.spy());
}

test('a tree click selects at once and moves the property panel two frames later, once for a burst', async () => {
  await openLayout(TITLE);
  await page.locator('[data-testid="layout-editor-explorer"]').getByText('Title Text', { exact: true }).first().click();
  await page.waitForFunction((id) => le.state().selectedItemId === id && le.state().detailPanelSelectedItemId === id, TITLE_TEXT);
  assert.equal(await page.locator('[data-testid="layout-editor-detail-name"]').first().textContent(), 'Title Text');

  const frames = await page.evaluate(async ([a, b]) => {
    const explorer = le.root().querySelector('#fileExplorer');
    const click = (itemId) => explorer.dispatchEvent(new CustomEvent('item-click', { detail: { itemId }, bubbles: true, composed: true }));
    click(a);
    click(b);
    const seen = [[le.state().selectedItemId, le.state().detailPanelSelectedItemId]];
    await le.frame();
    seen.push(le.state().detailPanelSelectedItemId);
    await le.frame();
    await Promise.resolve();
    seen.push(le.state().detailPanelSelectedItemId);
    return seen;
  }, [TITLE_BACKGROUND, 'dxVKQki73JDF']);
  assert.deepEqual(frames, [['dxVKQki73JDF', 'z49GbbWzQHJd'], 'z49GbbWzQHJd', 'dxVKQki73JDF']);
});

/** The screen point of a stage point on the canvas surface. */
async function screenPoint(x, y) {
  const box = await page.locator('[data-testid="layout-editor-canvas-surface"]').first().boundingBox();
  const scale = box.width / 1920;
  return { x: box.x + x * scale, y: box.y + y * scale, scale };
}

test('a real mouse drag of the selection border moves the element and writes it at the end of the drag', async () => {
  await page.evaluate((id) => le.root().querySelector('#fileExplorer').dispatchEvent(new CustomEvent('item-click', { detail: { itemId: id } })), TITLE_TEXT);
  // pressed only once the selection border of the title text is drawn
  await page.waitForFunction((id) => le.overlays.at(-1) === id && le.state().selectedElementMetrics?.width > 0, TITLE_TEXT);
  const before = await page.evaluate((id) => le.stored('dTZmJFizSDGF', id).x, TITLE_TEXT);
  // beside the anchor marker at the text's centre, on the border's area
  const start = await screenPoint(990, 365);
  const dx = Math.round(120 * start.scale);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  // the first move of a drag only records where it started
  await page.mouse.move(start.x, start.y + 1);
  for (let i = 1; i <= 6; i += 1) await page.mouse.move(start.x + (dx * i) / 6, start.y + 1, { steps: 2 });
  await page.mouse.up();
  // the debounced writes of the drag's moves may land first: wait for the one of its end
  await page.waitForFunction((id) => {
    const end = le.events.findLast((e) => e.type === 'update');
    return end && le.stored('dTZmJFizSDGF', id).x === end.x && !le.state().pendingPersistPayload;
  }, TITLE_TEXT).catch(async (error) => {
    const seen = await page.evaluate((id) => ({ events: le.events, stored: le.stored('dTZmJFizSDGF', id).x, pending: le.state().pendingPersistPayload?.updatedItem?.x }), TITLE_TEXT);
    throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
  });
  const after = await page.evaluate((id) => ({ x: le.stored('dTZmJFizSDGF', id).x, y: le.stored('dTZmJFizSDGF', id).y, events: le.events.map((e) => e.type) }), TITLE_TEXT);
  assert.ok(Math.abs(after.x - (before + 120)) <= 3, `moved by about 120 stage pixels: ${before} → ${after.x}`);
  assert.equal(after.y, 360);
  assert.ok(after.events.includes('drag-update'));
  assert.equal(after.events.at(-1), 'update');
});

test('leaving the page within 500 ms of an edit still writes it', async () => {
  await page.evaluate((id) => {
    le.root().querySelector('#editPanel').dispatchEvent(new CustomEvent('update', { detail: { name: 'y', value: 401.6, formValues: {} } }));
    if (le.state().selectedItemId !== id) throw new Error('not selected');
    le.fields(le.el()).deps.appService.navigate('/project/scenes', { p: new URLSearchParams(location.search).get('p') });
  }, TITLE_TEXT);
  await page.waitForFunction(() => location.pathname === '/project/scenes');
  await page.waitForFunction((id) => le.stored('dTZmJFizSDGF', id).y === 402, TITLE_TEXT);
});

const lastDrawnHas = (text) => page.waitForFunction((t) => le.drawn.at(-1)?.includes(t), text);

test('the choice form drives the canvas text; "Save Preview" stores it; edited preview data survives a re-sync', async () => {
  await openLayout(CHOICE);
  const choice = page.locator('[data-testid="preview-form-choice"] tsln-input[data-field-name="choice0"] input').first();
  await choice.fill('Hello there');
  await lastDrawnHas('Hello there');
  assert.equal(await page.evaluate(() => le.state().previewData.choice.items[0].content), 'Hello there');

  const thumbnailBefore = await page.evaluate(() => le.ps().getRepositoryState().layouts.items['8tAUiA4JKC41'].thumbnailFileId);
  await page.locator('[data-testid="layout-editor-save-preview"]').first().click();
  await page.waitForFunction((t) => {
    const layout = le.ps().getRepositoryState().layouts.items['8tAUiA4JKC41'];
    return layout.thumbnailFileId !== t && layout.preview?.choice?.items?.[0]?.content === 'Hello there';
  }, thumbnailBefore);

  await choice.fill('Edited again');
  await lastDrawnHas('Edited again');
  // an element write re-syncs the store from the repository
  await page.evaluate(() => le.root().querySelector('#fileExplorer').dispatchEvent(new CustomEvent('item-click', { detail: { itemId: 'Zps41uUxL7rj' } })));
  await page.waitForFunction(() => le.root().querySelector('#editPanel') && le.state().detailPanelSelectedItemId === 'Zps41uUxL7rj');
  await page.evaluate(() => le.root().querySelector('#editPanel').dispatchEvent(new CustomEvent('update', { detail: { name: 'x', value: 251, formValues: {} } })));
  await page.waitForFunction(() => le.stored('8tAUiA4JKC41', 'Zps41uUxL7rj').x === 251 && !le.state().pendingPersistPayload);
  const kept = await page.evaluate(() => ({
    shown: le.state().previewData.choice.items[0].content, stored: le.state().persistedPreviewData.choice.items[0].content,
    form: le.preview().store.getState().choiceDefaultValues.choices[0],
  }));
  assert.deepEqual(kept, { shown: 'Edited again', stored: 'Hello there', form: 'Edited again' });
  await lastDrawnHas('Edited again');
});

// Typing while "Save Preview" runs: after its write reached the repository with
// the write's answer held back (the page has not re-synced yet), or after the
// re-sync rendered, with the frame on which its children hear of it held; and
// typing after the re-sync over the field's text selected before it.
const SAVE_HOLDS = [
  { hold: 'write', title: 'text typed into the preview form while "Save Preview" holds the write\'s answer' },
  { hold: 'frames', title: 'text typed into the preview form while "Save Preview" holds the re-sync\'s frame' },
  { hold: 'write', selectsFirst: true, title: 'text selected while "Save Preview" holds the write\'s answer, then typed over after the re-sync,' },
];
for (const [index, { hold, selectsFirst, title }] of SAVE_HOLDS.entries()) {
  test(`${title} stays in the form and on the canvas`, async () => {
    await openLayout(CHOICE);
    const choice = page.locator('[data-testid="preview-form-choice"] tsln-input[data-field-name="choice0"] input').first();
    const saved = `Saved under held ${hold} ${index}`;
    await choice.fill(saved);
    await lastDrawnHas(saved);
    await page.evaluate((h) => {
      const ps = le.ps();
      const update = ps.updateLayoutItem;
      ps.updateLayoutItem = async (args) => {
        ps.updateLayoutItem = update;
        const result = await update(args);
        if (h === 'frames') le.holdFrames();
        else await new Promise((resolve) => { le.release = resolve; });
        return result;
      };
    }, hold);
    await page.locator('[data-testid="layout-editor-save-preview"]').first().click();
    // polled by time, as the frames may be held
    await page.waitForFunction(([h, t]) => typeof le.release === 'function'
      && le.ps().getRepositoryState().layouts.items['8tAUiA4JKC41'].preview?.choice?.items?.[0]?.content === t
      && (h === 'write') !== (le.state().persistedPreviewData?.choice?.items?.[0]?.content === t), [hold, saved], { polling: 50 });
    const text = 'Typed during the save';
    if (selectsFirst) await choice.selectText();
    else await choice.fill(text);
    await page.evaluate(() => le.release());
    await page.waitForFunction((t) => le.state().persistedPreviewData?.choice?.items?.[0]?.content === t, saved);
    // what the released frames start reads the repository once more
    await page.evaluate(async () => {
      await le.frame().then(le.frame);
      await le.ps().ensureRepository();
      await le.frame().then(le.frame);
    });
    if (selectsFirst) await page.keyboard.insertText(text);
    const kept = await page.evaluate(() => ({
      shown: le.state().previewData.choice.items[0].content, stored: le.state().persistedPreviewData.choice.items[0].content,
      form: le.preview().store.getState().choiceDefaultValues.choices[0],
    }));
    assert.deepEqual({ ...kept, input: await choice.inputValue() }, { shown: text, stored: saved, form: text, input: text });
    await lastDrawnHas(text);
  });
}

test('arrow keys under a fake clock: five drag-updates, one "update" 1000 ms after the last key, one element write', async () => {
  await openLayout(TITLE);
  await page.evaluate((id) => le.root().querySelector('#fileExplorer').dispatchEvent(new CustomEvent('item-click', { detail: { itemId: id } })), TITLE_TEXT);
  await page.waitForFunction(() => le.state().selectedElementMetrics?.width > 0);
  const before = await page.evaluate((id) => le.stored('dTZmJFizSDGF', id).x, TITLE_TEXT);
  await page.evaluate(() => { le.writes.length = 0; le.events.length = 0; document.activeElement?.blur?.(); });
  const now = Date.now();
  await page.clock.install({ time: now });
  // time stands still from here on but for runFor
  await page.clock.pauseAt(now + 5000);
  for (let i = 0; i < 5; i += 1) {
    await page.keyboard.press('ArrowRight');
    await page.clock.runFor(100);
  }
  await page.clock.runFor(899);
  assert.deepEqual(await page.evaluate(() => le.events.map((e) => e.type)), Array(5).fill('drag-update'));
  await page.clock.runFor(2);
  await page.waitForFunction(() => le.events.some((e) => e.type === 'update'));
  await page.clock.runFor(1000);
  await page.waitForFunction(([id, x]) => le.stored('dTZmJFizSDGF', id).x === x + 5 && !le.state().pendingPersistPayload, [TITLE_TEXT, before]);
  const got = await page.evaluate(() => ({ events: le.events.map((e) => e.type), writes: le.writes.map((w) => [w.elementId, w.data]) }));
  assert.deepEqual(got.events, [...Array(5).fill('drag-update'), 'update']);
  assert.deepEqual(got.writes, [[TITLE_TEXT, { x: before + 5 }]]);
  // Ctrl + arrow resizes instead of moving; a text without width has no width to change
  await page.keyboard.press('Control+ArrowRight');
  await page.clock.runFor(1500);
  assert.equal(await page.evaluate((id) => le.stored('dTZmJFizSDGF', id).x, TITLE_TEXT), before + 5);
  await page.clock.resume();
  // on a sprite, Ctrl + arrow resizes: the page takes the key before the browser does anything with it
  await page.evaluate((id) => le.root().querySelector('#fileExplorer').dispatchEvent(new CustomEvent('item-click', { detail: { itemId: id } })), TITLE_BACKGROUND);
  await page.waitForFunction((id) => le.overlays.at(-1) === id, TITLE_BACKGROUND);
  await page.keyboard.press('Control+ArrowDown');
  await page.waitForFunction((id) => le.stored('dTZmJFizSDGF', id).height === 1081 && !le.state().pendingPersistPayload, TITLE_BACKGROUND);
  assert.equal(await page.evaluate((id) => le.stored('dTZmJFizSDGF', id).y, TITLE_BACKGROUND), 0);
  assert.deepEqual(errors, []);
});
