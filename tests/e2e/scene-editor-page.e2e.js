// The scene editor page in headless Chromium over `--serve-test --test-hooks`,
// one browser session on a project created from the default template: an
// unknown scene, the section operations, typing then switching tab at once,
// the speaker shortcut, deleting actions in the State panel, a refused
// payload, a failing write and its retry, template text kept literal,
// the preview canvas painting the selected line, and a key typed after Enter
// before the next frame staying where it was typed.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { editorProjectForFile, openProjectRoute } from './lib/editorPage.js';
import { takeAlert as takeGlobalAlert } from './lib/globalAlert.js';

const PROLOGUE = 's2ZCvYbVSVEH';
const TITLE = 'Lukcr7B6aXJj';
let host;
let page;
let projectId;
const errors = [];
editorProjectForFile({ prefix: 'qz-scene-editor', name: 'Scenes Tale', errors }, (s) => ({ host, page, projectId } = s));

// In-page helpers: the page element, its services and store, the raw editor.
const HELPERS = `
  window.se = {
    el: () => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-scene-editor-lexical') ?? null,
    fields: (el) => el[Symbol.for('tslnElementFields')],
    ps: () => se.fields(se.el()).deps.projectService,
    state: () => se.el().store.getState(),
    root: () => se.el()?.shadowRoot ?? null,
    raw: () => se.root()?.querySelector('qmw-scene-document-editor-lexical')?.shadowRoot?.querySelector('qmw-lexical-scene-document-editor') ?? null,
    lines: (sectionId) => {
      const d = se.ps().getDomainState();
      return (d.sections[sectionId]?.lineIds ?? []).map((id) => d.lines[id]);
    },
    text: (line) => (line?.actions?.dialogue?.content ?? []).map((s) => s.text ?? '').join(''),
    alerts: [],
    wait: (ms) => new Promise((r) => setTimeout(r, ms)),
  };
`;

async function openSceneEditor(query) {
  await openProjectRoute({ host, page, projectId }, '/project/scene-editor', query, HELPERS);
}

// the first mount of a session starts the preview's renderer: slow on a loaded machine
const editorReady = () => page.waitForFunction(() => se.el()?.store.getState().isScenePageLoading === false && se.raw(), undefined, { timeout: 120000 });

const takeAlert = (title) => takeGlobalAlert(page, title);

/** Text mode at the end of a line, then keys typed into the editor. */
async function typeInto(lineId, text) {
  await page.evaluate((id) => se.raw().focusLine(id, -1), lineId);
  await page.keyboard.type(text);
}

const emit = (selector, type, detail) => page.evaluate(({ selector: s, type: t, detail: d }) => {
  se.root().querySelector(s).dispatchEvent(new CustomEvent(t, { detail: d, bubbles: true, composed: true }));
}, { selector, type, detail });

test('an unknown scene returns to the scene map with an error; an unknown section selects the first', async () => {
  await openSceneEditor({ s: 'no-such-scene' });
  assert.deepEqual(await takeAlert(), { title: 'Error', message: 'This scene does not exist. It may have been deleted.' });
  await page.waitForFunction(() => location.pathname === '/project/scenes');

  await openSceneEditor({ s: PROLOGUE, sectionId: 'nope', lineId: 'nope' });
  await editorReady();
  const got = await page.evaluate(() => {
    const s = se.state();
    const section = se.ps().getDomainState().scenes[s.sceneId].sectionIds[0];
    return [s.selectedSectionId === section, s.selectedLineId === se.lines(section)[0]?.id, se.root().querySelector('[data-testid="scene-editor-scene-name"]').textContent];
  });
  assert.deepEqual(got, [true, true, 'Prologue']);
});

test('section operations: create, rename, duplicate, move refusals and move, delete', async () => {
  const first = await page.evaluate(() => se.state().selectedSectionId);
  await page.locator('[data-testid="scene-editor-section-add"]').first().click();
  const name = page.locator('[data-testid="scene-editor-section-dialog"] tsln-input[data-field-name="name"] input').first();
  assert.equal(await name.inputValue(), 'Section 2');
  await name.fill('  Second  ');
  await page.locator('[data-testid="scene-editor-section-dialog"] tsln-button', { hasText: 'Create' }).first().click();
  await page.waitForFunction(() => {
    const d = se.ps().getDomainState();
    const ids = d.scenes[se.state().sceneId].sectionIds;
    return ids.length === 2 && se.lines(ids[1]).length === 1 && se.state().selectedSectionId === ids[1]
      && se.root().querySelectorAll('[data-testid="scene-editor-tab"]').length === 2;
  });
  const created = await page.evaluate(() => {
    const d = se.ps().getDomainState();
    const id = d.scenes[se.state().sceneId].sectionIds[1];
    const lines = se.lines(id);
    return { name: d.sections[id].name, selected: se.state().selectedSectionId === id, lines: lines.length, dialogue: lines[0].actions.dialogue, url: new URL(location.href).searchParams.get('sectionId') === id, id };
  });
  assert.equal(created.name, 'Second');
  assert.equal(created.selected, true);
  assert.equal(created.lines, 1);
  assert.deepEqual(created.dialogue.content, [{ text: '' }]);

  // rename through the tab menu
  await page.locator('[data-testid="scene-editor-tab"]').nth(1).click({ button: 'right' });
  await page.locator('tsln-dropdown-menu').first().evaluate((menu) => menu.dispatchEvent(new CustomEvent('item-click', { detail: { item: { value: 'edit-section' } }, bubbles: true, composed: true })));
  const rename = page.locator('[data-testid="scene-editor-section-dialog"] tsln-input[data-field-name="name"] input').first();
  await rename.fill('Renamed');
  await page.locator('[data-testid="scene-editor-section-dialog"] tsln-button', { hasText: 'Save' }).first().click();
  await page.waitForFunction((id) => se.ps().getDomainState().sections[id].name === 'Renamed', created.id);

  const menuValues = await page.evaluate(() => se.state().dropdownMenu.items.map((i) => i.value));
  assert.deepEqual(menuValues, [], 'the menu closed');
  await page.locator('[data-testid="scene-editor-tab"]').nth(1).click({ button: 'right' });
  await page.waitForFunction(() => se.state().dropdownMenu.items.length > 0);
  assert.deepEqual(await page.evaluate(() => se.state().dropdownMenu.items.map((i) => i.value)), ['edit-section', 'duplicate-section', 'move-section-scene', 'delete-section']);
  await page.evaluate(() => se.root().querySelector('tsln-dropdown-menu').dispatchEvent(new CustomEvent('item-click', { detail: { item: { value: 'duplicate-section' } } })));
  await page.waitForFunction(() => {
    const ids = se.ps().getDomainState().scenes[se.state().sceneId].sectionIds;
    return ids.length === 3 && se.state().selectedSectionId === ids[2];
  });
  const copy = await page.evaluate(() => {
    const ids = se.ps().getDomainState().scenes[se.state().sceneId].sectionIds;
    return { ids, selected: se.state().selectedSectionId };
  });
  assert.equal(copy.selected, copy.ids[2], 'the copy is selected');

  // move: refusals first, then into the Title scene
  await page.evaluate(() => se.el().store.openSectionMoveSceneDialog({ sectionId: se.state().selectedSectionId }));
  const refusals = [];
  for (const sceneId of [undefined, '__current__']) {
    await page.evaluate((target) => se.fields(se.el()).handlers.handleSectionMoveSceneFormActionClick(se.fields(se.el()).mountDeps(),
      { _event: { detail: { actionId: 'submit', values: { sceneId: target === '__current__' ? se.state().sceneId : target } } } }), sceneId);
    refusals.push((await takeAlert()).message);
  }
  assert.deepEqual(refusals, ['Select a scene to move this section.', 'Select a different scene.']);
  await page.evaluate((target) => se.fields(se.el()).handlers.handleSectionMoveSceneFormActionClick(se.fields(se.el()).mountDeps(),
    { _event: { detail: { actionId: 'submit', values: { sceneId: target } } } }), TITLE);
  await page.waitForFunction((t) => se.ps().getDomainState().scenes[t].sectionIds.length === 2, TITLE);
  await page.waitForFunction(() => se.ps().getDomainState().scenes[se.state().sceneId].sectionIds.length === 2
    && se.root().querySelectorAll('[data-testid="scene-editor-tab"]').length === 2);

  // delete the renamed section; the first remaining one is selected
  await page.locator('[data-testid="scene-editor-tab"]').nth(1).click({ button: 'right' });
  await page.evaluate(() => se.root().querySelector('tsln-dropdown-menu').dispatchEvent(new CustomEvent('item-click', { detail: { item: { value: 'delete-section' } } })));
  // the tabs follow the stored scene before the next press
  await page.waitForFunction(() => se.ps().getDomainState().scenes[se.state().sceneId].sectionIds.length === 1
    && se.root().querySelectorAll('[data-testid="scene-editor-tab"]').length === 1);
  assert.equal(await page.evaluate(() => se.state().selectedSectionId), first);
  // one section left: no move, no delete
  await page.locator('[data-testid="scene-editor-tab"]').first().click({ button: 'right' });
  await page.waitForFunction(() => se.state().dropdownMenu.items.length > 0);
  assert.deepEqual(await page.evaluate(() => se.state().dropdownMenu.items.map((i) => i.value)), ['edit-section', 'duplicate-section']);
  await page.evaluate(() => se.root().querySelector('tsln-dropdown-menu').dispatchEvent(new CustomEvent('close')));
});

test('typing then clicking another tab at once: the draft lands first and the address follows', async () => {
  // a second section to switch to
  await page.locator('[data-testid="scene-editor-section-add"]').first().click();
  await page.locator('[data-testid="scene-editor-section-dialog"] tsln-button', { hasText: 'Create' }).first().click();
  await page.waitForFunction(() => se.root().querySelectorAll('[data-testid="scene-editor-tab"]').length === 2
    && se.state().selectedSectionId === se.ps().getDomainState().scenes[se.state().sceneId].sectionIds[1]);
  await page.locator('[data-testid="scene-editor-tab"]').first().click();
  await page.waitForFunction(() => se.state().selectedSectionId === se.ps().getDomainState().scenes[se.state().sceneId].sectionIds[0] && se.raw());
  const { sectionId, lineId } = await page.evaluate(() => ({ sectionId: se.state().selectedSectionId, lineId: se.state().selectedLineId }));
  const before = await page.evaluate((id) => se.text(se.lines(id)[0]), sectionId);
  await page.waitForFunction((id) => se.raw()?.hasLine(id), lineId);
  await typeInto(lineId, ' ${1+1} #{x}');
  // the editor has reported the typing; its write still waits for the pause
  await page.waitForFunction(() => se.state().draftSection?.dirty === true && se.state().draftSection.lines.some((l) => se.text(l).includes('#{x}')));
  await page.locator('[data-testid="scene-editor-tab"]').nth(1).click();
  await page.waitForFunction((id) => se.state().selectedSectionId !== id, sectionId);
  const got = await page.evaluate((id) => ({
    stored: se.text(se.lines(id)[0]),
    url: new URL(location.href).searchParams.get('sectionId') === se.state().selectedSectionId,
    lineInUrl: new URL(location.href).searchParams.get('lineId') === se.state().selectedLineId,
  }), sectionId);
  assert.deepEqual(got, { stored: `${before} \${1+1} #{x}`, url: true, lineInUrl: true }, 'typed text is stored literally before the switch');
});

test('"c" then a digit sets and removes the speaker; the State panel deletes per kind; refused payloads', async () => {
  await page.evaluate(() => se.ps().createCharacter({ characterId: 'hero1', data: { type: 'character', name: 'Hero', shortcut: '1' }, position: 'last' }));
  const lineId = await page.evaluate(() => se.state().selectedLineId);
  const speaker = () => page.evaluate((id) => se.ps().getDomainState().lines[id].actions.dialogue?.characterId ?? null, lineId);
  await page.waitForFunction(() => se.el().store.selectRepositoryState().characters?.items?.hero1);
  await page.evaluate(() => se.raw().focusContainer());
  await page.waitForFunction((id) => se.raw()._mode === 'block' && se.raw()._selectedLineId === id && se.raw().editable.matches(':focus'), lineId);
  for (const [keys, expected] of [[['c', '3'], null], [['c', '1'], 'hero1'], [['c', '0'], null]]) {
    for (const key of keys) await page.keyboard.press(key);
    await page.waitForTimeout(100);
    await page.waitForFunction(([id, want]) => (se.ps().getDomainState().lines[id].actions.dialogue?.characterId ?? null) === want, [lineId, expected]);
    assert.equal(await speaker(), expected, keys.join(''));
  }
  // back to back: the second shortcut sees the speaker the first set while
  // that write may still be on its way, so both are written
  const from = await page.evaluate(() => se.ps().getRepositoryRevision());
  for (const key of ['c', '1', 'c', '0']) await page.keyboard.press(key);
  await page.waitForFunction((r) => se.ps().getRepositoryRevision() >= r + 2, from, { timeout: 20000 }).catch(() => {});
  assert.deepEqual({ writes: await page.evaluate((r) => se.ps().getRepositoryRevision() - r, from), speaker: await speaker() }, { writes: 2, speaker: null }, 'c1c0');

  await page.evaluate((id) => se.ps().updateLineActions({
    lineId: id, replace: false,
    data: { background: { resourceId: 'bg1' }, bgm: { resourceId: 'm1' }, visual: { items: [{ id: 'v', resourceId: 'x' }] }, sfx: { items: [{ id: 's', resourceId: 'y' }] } },
  }), lineId);
  const table = [['background', {}], ['visual', { items: [] }], ['sfx', undefined], ['dialogue', { clear: true }]];
  for (const [actionType, expected] of table) {
    await emit('qmw-system-actions', 'action-delete', { actionType });
    await page.waitForFunction(([id, kind, want]) => JSON.stringify(se.ps().getDomainState().lines[id].actions[kind]) === JSON.stringify(want), [lineId, actionType, expected]);
  }
  assert.deepEqual(await page.evaluate((id) => se.ps().getDomainState().lines[id].actions.bgm, lineId), { resourceId: 'm1' }, 'other kinds stay');

  await page.evaluate(() => se.root().querySelector('qmw-system-actions').dispatchEvent(new CustomEvent('actions-change', { detail: { background: { resourceId: 'b', onPick: () => 1 } } })));
  assert.deepEqual(await takeAlert(), { title: 'Error', message: 'Invalid action payload (non-serializable data)' });
});

test('a failing write alerts, Back stays, and the next change retries', async () => {
  const { sectionId, lineId } = await page.evaluate(() => ({ sectionId: se.state().selectedSectionId, lineId: se.state().selectedLineId }));
  await page.evaluate(() => {
    const ps = se.ps();
    se.realSync = ps.syncSectionLinesSnapshot;
    se.failedAfterBack = 0;
    ps.syncSectionLinesSnapshot = async () => {
      if (se.backPressed) se.failedAfterBack += 1;
      throw new Error('disk full');
    };
  });
  await typeInto(lineId, 'Lost?');
  // On a busy machine the pause after typing can outlast the write's debounce:
  // that write fails and alerts before Back is pressed, so Back is clicked as
  // the button's own event, and its write (the last to alert) is awaited.
  await page.evaluate(() => {
    se.backPressed = true;
    se.root().querySelector('[data-testid="scene-editor-back"]').click();
  });
  await page.waitForFunction(() => se.failedAfterBack > 0 && !se.state().draftFlushInFlight);
  assert.deepEqual(await takeAlert(), { title: 'Error', message: 'Failed to save scene changes' });
  assert.equal(new URL(page.url()).pathname, '/project/scene-editor', 'Back stays while the typing is unsaved');
  await page.evaluate(() => { se.ps().syncSectionLinesSnapshot = se.realSync; });
  await typeInto(lineId, '!');
  await page.locator('[data-testid="scene-editor-back"]').first().click();
  await page.waitForFunction(() => location.pathname === '/project/scenes');
  await openSceneEditor({ s: PROLOGUE, sectionId });
  await editorReady();
  assert.match(await page.evaluate((id) => se.text(se.ps().getDomainState().lines[id]), lineId), /Lost\?!$/);
});

test('the preview canvas paints the selected line', async () => {
  await page.waitForFunction(() => {
    const host = se.root().querySelector('qmw-scene-editor-preview-canvas');
    const canvas = host?.getCanvasRoot?.()?.querySelector('canvas');
    return canvas && canvas.width > 0;
  }, undefined, { timeout: 15000 });
  const shot = await page.locator('qmw-scene-editor-preview-canvas canvas').first().screenshot();
  assert.ok(shot.length > 1000, 'the canvas has pixels');
  assert.deepEqual(errors, []);
});

test('a key that comes before the next frame after Enter stays where it was typed', async () => {
  const lineId = await page.evaluate(() => se.state().selectedLineId);
  // with the editor focused, and with focus gone before the frame (as in an inactive window)
  for (const focused of [true, false]) {
    await page.evaluate((id) => se.raw().focusLine(id, -1), lineId);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    // frames are held while Enter and the first key arrive, as on a busy machine
    await page.evaluate(() => {
      const raf = window.requestAnimationFrame;
      const held = [];
      window.requestAnimationFrame = (fn) => held.push(fn);
      se.release = () => new Promise((done) => {
        window.requestAnimationFrame = raf;
        raf((t) => {
          for (const fn of held) fn(t);
          raf(() => raf(() => raf(done)));
        });
      });
    });
    await page.keyboard.press('Enter');
    await page.keyboard.type('N');
    if (!focused) await page.evaluate(() => se.raw().editable.blur());
    await page.evaluate(() => se.release());
    const got = await page.evaluate((id) => {
      const at = se.raw()._readLineSelection();
      return { text: se.text(se.raw().getLinesSnapshot().find((l) => l.id === at?.lineId)), start: at?.start, isNew: at?.lineId !== id };
    }, lineId);
    assert.deepEqual(got, { text: 'N', start: 1, isNew: true }, focused ? 'focused' : 'focus gone');
  }
});

test('the right gutter shows what each line does and follows edits', async () => {
  const rows = () => page.evaluate(() => {
    const decorations = se.raw().lineDecorations ?? null;
    const rowIds = [...se.raw().rightGutter.querySelectorAll('.right-row')].map((r) => r.dataset.lineId);
    const changes = se.state().sectionLineChanges;
    return { decorated: Array.isArray(decorations) ? decorations.length : null, rowIds, lines: se.raw().getLinesSnapshot().map((l) => l.id),
      section: se.state().selectedSectionId, dirty: se.state().draftSection?.dirty, changes: JSON.stringify(changes).slice(0, 600),
      deco: JSON.stringify(decorations).slice(0, 400), page: JSON.stringify(se.el().store.selectViewData?.()?.lineDecorations ?? null).slice(0, 300) };
  });
  await page.waitForFunction(() => Array.isArray(se.raw()?.lineDecorations) && se.raw().rightGutter.querySelector('.right-row'), undefined, { timeout: 20000 })
    .catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify(await rows())}`); });
  // lines typed by the tests before are stored once their draft write lands: wait for it, so a
  // stored line without a background is there to be given one
  await page.waitForFunction(() => se.state().draftSection?.dirty === false && !se.state().draftFlushInFlight, undefined, { timeout: 60000 })
    .catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify(await rows())}`); });
  const first = await rows();
  assert.equal(first.decorated, first.lines.length, 'one decoration per line');
  // a new background on the last stored line: its row shows it
  const stored = await page.evaluate((ids) => ids.filter((id) => se.ps().getDomainState().lines[id]), first.lines);
  const target = await page.evaluate((ids) => ids.reverse().find((id) => !se.raw().rightGutter.querySelector(`.right-row[data-line-id="${id}"] [data-preview="background"]`)), stored);
  assert.ok(target, JSON.stringify(first));
  // an image no line of the section shows yet, so the line changes its background
  const image = await page.evaluate((ids) => {
    const used = new Set(ids.map((id) => se.ps().getDomainState().lines[id]?.actions?.background?.resourceId));
    const items = se.ps().getRepositoryState().images.items;
    return Object.keys(items).find((id) => items[id].type === 'image' && !used.has(id));
  }, first.lines);
  await page.evaluate(([id, resourceId]) => se.ps().updateLineActions({ lineId: id, replace: false, data: { background: { resourceId } } }), [target, image]);
  // the preview's engine summarises the stored change first: slow on a loaded machine
  await page.waitForFunction((id) => se.raw().rightGutter.querySelector(`.right-row[data-line-id="${id}"] [data-preview="background"]`), target, { timeout: 90000 })
    .catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify(await rows())}`); });
});

test('changing the line-number setting gives a fresh editor', async () => {
  await page.evaluate(() => { se.oldEditor = se.root().querySelector('qmw-scene-document-editor-lexical'); });
  for (const showLineNumbers of [false, true]) {
    await page.evaluate((show) => {
      se.el().store.openSceneSettingsDialog();
      se.fields(se.el()).handlers.handleSceneSettingsFormAction(se.fields(se.el()).mountDeps(),
        { _event: { detail: { actionId: 'save', values: { showLineNumbers: show, isMuted: false } } } });
    }, showLineNumbers);
    await page.waitForFunction(() => {
      const now = se.root().querySelector('qmw-scene-document-editor-lexical');
      return now && now !== se.oldEditor && !se.oldEditor.isConnected;
    }, undefined, { timeout: 10000 }).catch(async (e) => {
      throw new Error(`${e.message}: ${JSON.stringify(await page.evaluate(() => ({
        same: se.root().querySelector('qmw-scene-document-editor-lexical') === se.oldEditor, key: se.el().store.selectViewData?.().linesEditorKey,
        settings: se.state().sceneSettings, attr: se.root().querySelector('qmw-scene-document-editor-lexical').getAttribute('key'),
      })))}`);
    });
    await page.evaluate(() => { se.oldEditor = se.root().querySelector('qmw-scene-document-editor-lexical'); });
  }
});

test('three line moves pressed back to back while a text write is held all land, in order', async () => {
  const sectionId = await page.evaluate(() => se.state().selectedSectionId);
  // at least four stored lines
  while ((await page.evaluate((id) => se.lines(id).length, sectionId)) < 4) {
    await page.evaluate(async (id) => {
      const ls = se.lines(id);
      await se.ps().createLineItem({ sectionId: id, lineId: `m${ls.length}x${Date.now()}`, data: { actions: { dialogue: { content: [{ text: `extra ${ls.length}` }] } } }, position: 'last' });
    }, sectionId);
  }
  await page.waitForFunction((id) => se.raw().getLinesSnapshot().length === se.lines(id).length, sectionId);
  const before = await page.evaluate((id) => se.lines(id).map((l) => l.id), sectionId);
  const moved = before.at(-1);
  // the text write is held until the moves are pressed
  await page.evaluate(() => {
    const ps = se.ps();
    const real = ps.syncSectionLinesSnapshot;
    se.heldWrites = 0;
    let release;
    se.releaseWrites = () => release?.();
    const gate = new Promise((r) => { release = r; });
    ps.syncSectionLinesSnapshot = async (args) => {
      se.heldWrites += 1;
      if (se.heldWrites === 1) await gate;
      return real.call(ps, args);
    };
    se.restoreWrites = () => { ps.syncSectionLinesSnapshot = real; };
  });
  await typeInto(moved, '!');
  await page.waitForFunction(() => se.heldWrites === 1, undefined, { timeout: 20000 });
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => se.raw()._mode === 'block');
  // three presses in one task, before any frame
  await page.evaluate(() => {
    for (let i = 0; i < 3; i += 1) {
      for (const type of ['keydown', 'keyup']) {
        se.raw().editable.dispatchEvent(new KeyboardEvent(type, { key: 'k', code: 'KeyK', altKey: true, bubbles: true, composed: true, cancelable: true }));
      }
    }
  });
  await page.evaluate(() => se.releaseWrites());
  const expected = [...before.slice(0, -4), moved, ...before.slice(-4, -1)];
  const order = () => page.evaluate((id) => ({ stored: se.lines(id).map((l) => l.id), editor: se.raw().getLinesSnapshot().map((l) => l.id), dirty: se.state().draftSection?.dirty }), sectionId);
  await page.waitForFunction(([id, want]) => JSON.stringify(se.lines(id).map((l) => l.id)) === JSON.stringify(want) && !se.state().draftSection?.dirty && !se.state().draftFlushInFlight,
    [sectionId, expected], { timeout: 20000 }).catch(async (e) => { throw new Error(`${e.message}: want ${JSON.stringify(expected)}, ${JSON.stringify(await order())}`); });
  assert.match(await page.evaluate((id) => se.text(se.ps().getDomainState().lines[id]), moved), /!$/, 'the typed text is kept');
  assert.deepEqual((await order()).editor, expected, 'the editor shows the stored order');
  await page.evaluate(() => se.restoreWrites());
});

test('a speaker stored while the editor is a frame behind is kept by the next draft write', async () => {
  if (!(await page.evaluate(() => Boolean(window.se?.raw())))) {
    await openSceneEditor({ s: PROLOGUE });
    await editorReady();
  }
  const sectionId = await page.evaluate(() => se.state().selectedSectionId);
  await page.waitForFunction(() => se.state().draftSection?.dirty === false && !se.state().draftFlushInFlight, undefined, { timeout: 60000 });
  const [first, last] = await page.evaluate((id) => { const ls = se.lines(id); return [ls[0].id, ls.at(-1).id]; }, sectionId);
  await page.evaluate((id) => se.raw().focusLine(id, -1), last);
  await page.waitForFunction((id) => se.state().selectedLineId === id, last);
  const speaker = (where) => page.evaluate(([id, w]) => {
    const line = w === 'stored' ? se.ps().getDomainState().lines[id] : se.raw().getLinesSnapshot().find((l) => l.id === id);
    return line?.actions?.dialogue?.character?.name ?? null;
  }, [last, where]);
  // frames are held, as on a busy machine: the editor gets the page's lines a frame later
  await page.evaluate(() => {
    const raf = window.requestAnimationFrame;
    const held = [];
    window.requestAnimationFrame = (fn) => held.push(fn);
    se.release = () => new Promise((done) => {
      window.requestAnimationFrame = raf;
      raf((t) => {
        for (const fn of held) fn(t);
        raf(() => raf(done));
      });
    });
  });
  await emit('qmw-system-actions', 'actions-change', { dialogue: { character: { name: 'Stranger' } } });
  await page.waitForFunction((id) => se.ps().getDomainState().lines[id]?.actions?.dialogue?.character?.name === 'Stranger', last);
  assert.equal(await speaker('editor'), null, 'the editor has not been given the stored speaker yet');
  // typing in another line: its write reads the editor's lines
  await typeInto(first, '?');
  await page.waitForFunction((id) => /\?$/.test(se.text(se.ps().getDomainState().lines[id])) && se.state().draftSection?.dirty === false && !se.state().draftFlushInFlight,
    first, { timeout: 30000 });
  assert.equal(await speaker('stored'), 'Stranger', 'the write took the text, not the editor\'s old copy of the speaker');
  await page.evaluate(() => se.release());
  await page.waitForFunction(() => se.state().draftSection?.dirty === false && !se.state().draftFlushInFlight);
  assert.deepEqual([await speaker('stored'), await speaker('editor')], ['Stranger', 'Stranger']);
});

test('a State panel submit goes to the line its dialog was opened on, wherever the selection went meanwhile', async () => {
  const sectionId = await page.evaluate(() => se.state().selectedSectionId);
  await page.waitForFunction(() => se.state().draftSection?.dirty === false && !se.state().draftFlushInFlight, undefined, { timeout: 60000 });
  const [first, last] = await page.evaluate((id) => { const ls = se.lines(id); return [ls[0].id, ls.at(-1).id]; }, sectionId);
  await page.evaluate((id) => se.raw().focusLine(id, -1), last);
  await page.waitForFunction((id) => se.state().selectedLineId === id, last);
  await page.evaluate(() => se.root().querySelector('qmw-system-actions').shadowRoot.querySelector('#addActionButton').click());
  await page.waitForFunction(() => se.root().querySelector('qmw-system-actions').shadowRoot.querySelector('[id^="editor"]'));
  // the selection moves while the dialog is open (a late caret, a click that was on its way)
  await page.evaluate((id) => se.raw().focusLine(id, -1), first);
  await page.waitForFunction((id) => se.state().selectedLineId === id, first);
  await page.evaluate(() => se.root().querySelector('qmw-system-actions').shadowRoot.querySelector('[id^="editor"]')
    .dispatchEvent(new CustomEvent('submit', { detail: { dialogue: { character: { name: 'Pinned' } } } })));
  const names = () => page.evaluate((ids) => ids.map((id) => se.ps().getDomainState().lines[id]?.actions?.dialogue?.character?.name ?? null), [first, last]);
  await page.waitForFunction((id) => se.ps().getDomainState().lines[id]?.actions?.dialogue?.character?.name === 'Pinned', last, { timeout: 20000 })
    .catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify(await names())}`); });
  assert.deepEqual((await names())[0], null, 'the line selected meanwhile is left alone');
});

test('keys typed before the frame after the editor is given new lines reach the draft', async () => {
  if (!(await page.evaluate(() => Boolean(window.se?.raw())))) {
    await openSceneEditor({ s: PROLOGUE });
    await editorReady();
  }
  const first = await page.evaluate(() => se.raw().getLinesSnapshot()[0].id);
  await page.evaluate((id) => se.raw().focusLine(id, -1), first);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  // frames are held, as on a busy machine, while the editor loads its lines again and a key comes
  await page.evaluate(() => {
    const raf = window.requestAnimationFrame;
    const held = [];
    window.requestAnimationFrame = (fn) => held.push(fn);
    se.release = () => new Promise((done) => {
      window.requestAnimationFrame = raf;
      raf((t) => {
        for (const fn of held) fn(t);
        raf(() => raf(done));
      });
    });
  });
  await page.evaluate(() => se.raw().hardRefresh());
  await page.evaluate((id) => se.raw().focusLine(id, -1), first);
  await page.keyboard.type('#');
  await page.evaluate(() => se.release());
  const texts = () => page.evaluate((id) => ({
    editor: se.text(se.raw().getLinesSnapshot().find((l) => l.id === id)), draft: se.text(se.state().draftSection?.lines.find((l) => l.id === id)),
  }), first);
  await page.waitForFunction((id) => se.text(se.state().draftSection?.lines.find((l) => l.id === id)).endsWith('#'), first, { timeout: 20000 })
    .catch(async (e) => { throw new Error(`${e.message}: ${JSON.stringify(await texts())}`); });
  await page.waitForFunction((id) => se.text(se.ps().getDomainState().lines[id]).endsWith('#'), first, { timeout: 30000 });
});
