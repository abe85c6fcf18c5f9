// The shared resource-page machinery in the real window: on the colours
// catalog page (with the editor's own file explorer) over a project made from
// the default template, a pointer drag in the explorer moves a colour, and a
// second projectService reads the move back from the project's database over
// the bridge. Then the images page of the editor: a project created from the
// default template on the projects page, two PNGs dropped on a grid group by
// a synthesized drop carrying their bytes, and after a restart of the host
// the cards and the detail fields are there.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { tempDir } from './lib/host.js';
import { openWindow, runInPage, twoFrames, waitForProjectsPage, windowProjectFolders } from './lib/webkit.js';
import { makePng, mediaFixture } from './lib/mediaFixtures.js';
import { buildHostTestPages } from './lib/fixtures.js';
import { GRID as STYLE_GRID, PAGE as STYLE_PAGE, windowHelpers } from './lib/stylePagesWindow.js';
import { createProjectInWindow, openListedProjectInWindow } from './lib/windowEditor.js';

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
  await openListedProjectInWindow(editorWin.driver);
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
  await createProjectInWindow(d, 'Picture Tale', story);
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

// The sounds and fonts pages in the real window, on a project created from
// the default template: WebKitGTK decodes and plays tone.ogg in the audio
// bar, and loads an uploaded font's face for its card and glyph dialog.
describe('the sounds and fonts pages in the real window', () => {
  let mediaWin;
  const folders = windowProjectFolders('qz-media-window', () => mediaWin);
  const app = `document.querySelector('qmw-app').shadowRoot`;
  const pageOf = (tag) => `${app}.querySelector('${tag}')`;
  const gridOf = (tag) => `${pageOf(tag)}?.shadowRoot?.querySelector('qmw-media-resources-view')?.shadowRoot`;
  const run = (script, ...args) => mediaWin.driver.executeScript(script, ...args);
  const until = (script, timeout = 60000, ...args) => mediaWin.driver.wait(async () => Boolean(await run(script, ...args)), timeout, `waiting for: ${script.slice(0, 160)}`);
  const cardScript = (tag, name) => `[...(${gridOf(tag)}?.querySelectorAll('[data-testid="resource-card"]') ?? [])].find((c) => c.querySelector('[data-testid="card-name"]')?.textContent === ${JSON.stringify(name)})`;

  /**
   * A real double-click (a user gesture) on the centre of the card, again
   * until `opened` holds: on a loaded machine the driver's two clicks may
   * arrive too far apart to make one double-click.
   */
  async function doubleClickCard(tag, name, opened) {
    await until(`return ${cardScript(tag, name)}`);
    for (let attempt = 0; ; attempt++) {
      await twoFrames(mediaWin.driver);
      const { x, y } = await run(`const r = ${cardScript(tag, name)}.getBoundingClientRect(); return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };`);
      await mediaWin.driver.actions({ async: true }).move({ x, y }).doubleClick().perform();
      try {
        await until(`return ${opened}`, 10000);
        return;
      } catch (error) {
        if (attempt >= 4) throw error;
      }
    }
  }

  async function dropOnFolder(tag, folder, file) {
    await runInPage(mediaWin.driver, `
      const el = ${pageOf(tag)};
      const [folderId] = Object.entries(el.store.getState().data.items).find(([, i]) => i.type === 'folder' && i.name === args[0]);
      const group = ${gridOf(tag)}.querySelector('[data-testid="group"][data-group-id="' + folderId + '"]');
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(args[1])], args[2], { type: args[3] }));
      for (const type of ['dragenter', 'dragover', 'drop']) group.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true, composed: true }));
      return true;`, folder, [...file.bytes], file.name, file.type);
    await until(`return ${gridOf(tag)}.querySelectorAll('[data-testid="card-processing"]').length === 0 && ${cardScript(tag, file.name.replace(/\.[^.]*$/, ''))}`);
  }

  before(async () => {
    mediaWin = await openWindow({ configDir: folders.config.dir, args: ['--test-hooks', '--test-dialog-answer', folders.story] });
    const d = mediaWin.driver;
    await d.manage().setTimeouts({ script: 120000 });
    await waitForProjectsPage(d);
    await createProjectInWindow(d, 'Sound Tale', folders.story);
    await openListedProjectInWindow(d);
  });

  test('tone.ogg dropped on the sounds page plays in the audio bar', async () => {
    await run(`${app}.querySelector('qmw-sidebar').shadowRoot.querySelector('tsln-sidebar').shadowRoot.querySelector('[data-testid="sidebar-images"]').click()`);
    const soundsEntry = `${pageOf('qmw-images')}?.shadowRoot?.querySelector('qmw-resource-types')?.shadowRoot?.querySelector('[data-testid="resource-type-sounds"]')`;
    await until(`return ${soundsEntry}`);
    await run(`${soundsEntry}.click()`);
    await until(`return ${gridOf('qmw-sounds')}?.querySelector('[data-testid="group"]')`, 120000);
    await dropOnFolder('qmw-sounds', 'BGM', { bytes: mediaFixture('tone.ogg'), name: 'tone.ogg', type: 'audio/ogg' });
    await doubleClickCard('qmw-sounds', 'tone', `${pageOf('qmw-sounds')}.shadowRoot.querySelector('[data-testid="audio-player-bar"] qmw-audio-player')`);
    // the player's clock moves: the context runs and the decoded sound plays (0.6 s; it may have ended by the next look)
    const played = await runInPage(mediaWin.driver, `
      const player = () => ${pageOf('qmw-sounds')}.shadowRoot.querySelector('[data-testid="audio-player-bar"] qmw-audio-player');
      let seen = { playing: false, time: 0, duration: 0 };
      for (let i = 0; i < 600 && !(seen.playing && seen.time > 0); i++) {
        const s = player()?.store?.getState();
        if (s) seen = { playing: seen.playing || s.isPlaying, time: Math.max(seen.time, s.currentTime), duration: s.duration };
        await new Promise((r) => setTimeout(r, 20));
      }
      return { ...seen, title: player()?.getAttribute('title') };`);
    assert.equal(played.title, 'tone');
    assert.ok(played.duration > 0.5 && played.duration < 0.7, `decoded ${played.duration} s`);
    assert.ok(played.playing && played.time > 0, JSON.stringify(played));
  });

  test('an uploaded font: its card preview is ready and its glyph dialog shows tiles', async () => {
    await run(`${pageOf('qmw-sounds')}.deps.subject.dispatch('redirect', { path: '/project/fonts', payload: { p: new URLSearchParams(location.search).get('p') } })`);
    await until(`return ${gridOf('qmw-fonts')}?.querySelector('[data-testid="group"]')`, 120000);
    await dropOnFolder('qmw-fonts', 'Default', { bytes: mediaFixture('latin-bold.ttf'), name: 'Latin Bold.ttf', type: 'font/ttf' });
    await until(`return ${cardScript('qmw-fonts', 'Latin Bold')}.querySelector('qmw-font-preview')?.getAttribute('data-preview-status') === 'ready'`);
    await doubleClickCard('qmw-fonts', 'Latin Bold', `${pageOf('qmw-fonts')}.store.getState().isModalOpen`);
    await until(`return ${pageOf('qmw-fonts')}.shadowRoot.querySelectorAll('[data-testid="glyph-tile"]').length > 0`);
    // the detail's metadata rows come from the font file once it is read, which a busy window does after the tiles
    const detailText = `${pageOf('qmw-fonts')}.shadowRoot.querySelector('qmw-detail-view')?.shadowRoot?.querySelector('[data-testid="detail-view"]')?.innerText ?? ''`;
    await until(`return /Weight\\s+Bold/.test(${detailText})`, 30000)
      .catch(async (e) => { throw new Error(`${e.message}: the detail reads ${JSON.stringify(await run(`return ${detailText}`))}`); });
    const shown = await run(`const root = ${pageOf('qmw-fonts')}.shadowRoot;
      return { tiles: root.querySelectorAll('[data-testid="glyph-tile"]').length, rows: [...root.querySelectorAll('[data-testid="glyph-box"]')].map((b) => b.firstElementChild.textContent),
        family: getComputedStyle(root.querySelector('[data-testid="glyph-tile"]')).fontFamily,
        loaded: document.fonts.check('24px "Latin Bold"', 'A'),
        detail: root.querySelector('qmw-detail-view').shadowRoot.querySelector('[data-testid="detail-view"]').innerText };`);
    assert.ok(shown.tiles > 12, `${shown.tiles} tiles`);
    assert.equal(shown.rows[0], 'Latin');
    assert.match(shown.family, /^"?Latin Bold"?, sans-serif$/);
    assert.equal(shown.loaded, true);
    assert.match(shown.detail, /Weight\s+Bold/);
  });
});

// The colours, text styles and variables pages on a project created from the
// default template: a colour and a variable added through their dialogs, a
// text style in that colour, all there after a restart of the host, and the
// text style cards' font previews ready in WebKitGTK.
let styleWin;
const styleFolders = windowProjectFolders('qz-style-window', () => styleWin);

test('colours, text styles and variables keep what was added across a restart; the style cards preview their font', async () => {
  styleWin = await openWindow({ configDir: styleFolders.config.dir, args: ['--test-hooks', '--test-dialog-answer', styleFolders.story] });
  await styleWin.driver.manage().setTimeouts({ script: 120000 });
  let h = windowHelpers(styleWin.driver);
  await waitForProjectsPage(styleWin.driver);
  await h.createProject('Style Tale', styleFolders.story);
  await h.openProject();

  await h.go('colors', '/project/colors');
  await h.run(`${STYLE_GRID.colors}.querySelector('[data-testid="group-action"]').click()`);
  await h.fillAndSubmit(`${STYLE_PAGE.colors}.shadowRoot.querySelector('#addForm')`, { name: 'Harbour Blue' }, 'Add Color');
  await h.until(`return ${STYLE_GRID.colors}.querySelectorAll('[data-testid="card-name"]').length === 5`);
  assert.deepEqual(await h.names('colors'), ['White', 'Black', 'Selected', 'Active', 'Harbour Blue']);

  await h.go('textStyles', '/project/text-styles');
  const previews = `[...${STYLE_GRID.textStyles}.querySelectorAll('qmw-font-preview')]`;
  await h.until(`return ${previews}.length > 0 && ${previews}.every((p) => p.getAttribute('data-preview-status') === 'ready')`);
  const made = await runInPage(styleWin.driver, `
    const ps = ${STYLE_PAGE.textStyles}.deps.projectService;
    const state = ps.getRepositoryState();
    const colorId = Object.keys(state.colors.items).find((id) => state.colors.items[id].name === 'Harbour Blue');
    const folderId = state.textStyles.tree[0].id;
    const fontId = Object.keys(state.fonts.items).find((id) => state.fonts.items[id].type === 'font');
    const r = await ps.createTextStyle({ textStyleId: 'windowTitle', parentId: folderId, position: 'last',
      data: { type: 'textStyle', name: 'Window Title', colorId, fontId, fontSize: 30, lineHeight: 1.4, fontWeight: '700', strokeWidth: 0, previewText: 'Ahoy' } });
    return { ok: r?.valid !== false, family: state.fonts.items[fontId].fontFamily };`);
  assert.equal(made.ok, true);
  const card = `${STYLE_GRID.textStyles}.querySelector('[data-item-id="windowTitle"] qmw-font-preview')`;
  await h.until(`return ${card}?.getAttribute('data-preview-status') === 'ready'`);

  await h.go('variables', '/project/variables');
  await h.run(`${STYLE_GRID.variables}.querySelector('[data-testid="group-action"]').click()`);
  await h.fillAndSubmit(`${STYLE_GRID.variables}.querySelector('#variableForm')`, { name: 'Tide' }, 'Add Variable');
  await h.until(`return ${STYLE_GRID.variables}.querySelectorAll('[data-testid="variable-row"]').length === 1`);

  // quit, and start again on the same configuration folder
  await styleWin.close();
  styleWin = await openWindow({ configDir: styleFolders.config.dir });
  await styleWin.driver.manage().setTimeouts({ script: 120000 });
  h = windowHelpers(styleWin.driver);
  await waitForProjectsPage(styleWin.driver);
  await h.openProject();
  await h.go('colors', '/project/colors');
  await h.until(`return ${STYLE_GRID.colors}.querySelectorAll('[data-testid="card-name"]').length === 5`);
  assert.equal((await h.names('colors')).at(-1), 'Harbour Blue');
  await h.go('textStyles', '/project/text-styles');
  await h.until(`return ${card}?.getAttribute('data-preview-status') === 'ready'`);
  const shown = await h.run(`const p = ${card}; const t = p.shadowRoot.querySelector('.text');
    return { text: t.textContent, family: getComputedStyle(t).fontFamily, loaded: document.fonts.check('16px ' + JSON.stringify(arguments[0])) };`, made.family);
  assert.equal(shown.text, 'Ahoy');
  assert.match(shown.family, new RegExp(`^"?${made.family}"?`));
  assert.equal(shown.loaded, true);
  await h.go('variables', '/project/variables');
  await h.until(`return ${STYLE_GRID.variables}.querySelectorAll('[data-testid="variable-row"]').length === 1`);
  assert.deepEqual(await h.names('variables'), ['Tide']);
  const tide = await h.run(`const v = Object.values(${STYLE_PAGE.variables}.deps.projectService.getRepositoryState().variables.items).find((i) => i.name === 'Tide');
    return { variableType: v.variableType, scope: v.scope, default: v.default, value: v.value };`);
  assert.deepEqual(tide, { variableType: 'string', scope: 'context', default: '', value: '' });
});

describe('characters, their sprites and a spritesheet in the real window', () => {
  let castWin;
  const folders = windowProjectFolders('qz-characters-window', () => castWin);
  const APP = `document.querySelector('qmw-app').shadowRoot`;
  const PAGE = (tag) => `${APP}.querySelector('${tag}')?.shadowRoot`;
  const LIST = `${PAGE('qmw-characters')}?.querySelector('[data-testid="characters-list"]')?.shadowRoot`;
  const SPRITES = `${PAGE('qmw-character-sprites')}?.querySelector('[data-testid="sprites-grid"]')?.shadowRoot`;
  const SHEETS = `${PAGE('qmw-spritesheets')}?.querySelector('[data-testid="spritesheets-grid"]')?.shadowRoot`;
  const exec = (script, ...args) => castWin.driver.executeScript(script, ...args);
  const waitFor = (script, timeout = 60000, ...args) => castWin.driver.wait(async () => Boolean(await exec(script, ...args)), timeout, `waiting for: ${script.slice(0, 160)}`);
  const names = (root) => `[...(${root}?.querySelectorAll('[data-testid="card-name"]') ?? [])].map((n) => n.textContent)`;
  /** Drops files (name, bytes or text, type) on the first group of a grid's shadow root. */
  const dropOnGroup = (root, files) => runInPage(castWin.driver, `
    const group = ${root}.querySelector('[data-testid="group"]');
    const dt = new DataTransfer();
    for (const f of args[0]) dt.items.add(new File([typeof f.body === 'string' ? f.body : new Uint8Array(f.body)], f.name, { type: f.type }));
    for (const type of ['dragenter', 'dragover', 'drop']) group.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true, composed: true }));
    return true;`, files);

  test('a character made on the characters page gets sprites uploaded on its sprites page; back, then a spritesheet whose detail preview is ready', async () => {
    castWin = await openWindow({ configDir: folders.config.dir, args: ['--test-hooks', '--test-dialog-answer', folders.story] });
    const d = castWin.driver;
    await d.manage().setTimeouts({ script: 120000 });
    await waitForProjectsPage(d);
    await createProjectInWindow(d, 'Cast Tale', folders.story);
    await openListedProjectInWindow(d);
    await exec(`${APP}.querySelector('qmw-sidebar').shadowRoot.querySelector('tsln-sidebar').shadowRoot.querySelector('[data-testid="sidebar-images"]').click()`);
    await waitFor(`return ${PAGE('qmw-images')}?.querySelector('qmw-resource-types')?.shadowRoot?.querySelector('[data-testid="resource-type-characters"]')`, 120000);
    await exec(`${PAGE('qmw-images')}.querySelector('qmw-resource-types').shadowRoot.querySelector('[data-testid="resource-type-characters"]').click()`);
    await waitFor(`return ${LIST}?.querySelector('[data-testid="group-action"]')`, 60000);

    // a character through the add dialog
    await exec(`${LIST}.querySelector('[data-testid="group-action"]').click()`);
    const nameInput = `return ${PAGE('qmw-characters')}?.querySelector('#addForm')?.shadowRoot?.querySelector('tsln-input[data-field-name="name"]')?.shadowRoot?.querySelector('input') ?? null`;
    await waitFor(nameInput);
    await (await exec(nameInput)).sendKeys('Ren');
    await exec(`[...${PAGE('qmw-characters')}.querySelector('#addForm').shadowRoot.querySelectorAll('tsln-button')].find((b) => b.textContent.includes('Add Character')).click()`);
    await waitFor(`return ${names(LIST)}.includes('Ren')`);

    // its sprites page: two pictures dropped on "Default Sprites"
    await exec(`[...${LIST}.querySelectorAll('[data-testid="resource-card"]')].find((c) => c.textContent.includes('Ren')).querySelector('[data-testid="sprites-button"]').click()`);
    await waitFor(`return location.pathname === '/project/character-sprites' && ${SPRITES}?.querySelector('[data-testid="group"]')`);
    assert.equal(await exec(`return ${SPRITES}.querySelector('[data-testid="group-label"]').textContent`), 'Default Sprites');
    await dropOnGroup(SPRITES, [
      { name: 'Happy.png', body: [...makePng(24, 32)], type: 'image/png' },
      { name: 'Sad.png', body: [...makePng(24, 32, () => [20, 40, 220, 255])], type: 'image/png' },
    ]);
    await waitFor(`return ${names(SPRITES)}.join() === 'Happy,Sad' && !${SPRITES}.querySelector('[data-testid="card-processing"]')`);
    const stored = await exec(`const ps = ${APP}.querySelector('qmw-character-sprites').deps.projectService;
      const ren = Object.values(ps.getRepositoryState().characters.items).find((c) => c.name === 'Ren');
      return Object.values(ren.sprites.items).filter((s) => s.type === 'image').map((s) => [s.name, s.width, s.height]);`);
    assert.deepEqual(stored, [['Happy', 24, 32], ['Sad', 24, 32]]);

    // back to the characters page, keeping the project
    await exec(`${SPRITES}.querySelector('[data-testid="back-button"]').click()`);
    await waitFor(`return location.pathname === '/project/characters' && new URLSearchParams(location.search).get('p') && ${names(LIST)}.includes('Ren')`);

    // a spritesheet: its pair dropped, added, and its detail preview playing in WebKitGTK
    await exec(`const page = ${APP}.querySelector('qmw-characters'); page.deps.appService.navigate('/project/spritesheets', page.deps.appService.getPayload());`);
    await waitFor(`return ${SHEETS}?.querySelector('[data-testid="group"]')`);
    const frames = Object.fromEntries([0, 1].map((i) => [`f${i}`, { frame: { x: i * 8, y: 0, w: 8, h: 8 }, sourceSize: { w: 8, h: 8 }, spriteSourceSize: { x: 0, y: 0, w: 8, h: 8 } }]));
    await dropOnGroup(SHEETS, [
      { name: 'blink.png', body: [...makePng(16, 8, (x) => (x < 8 ? [240, 200, 0, 255] : [0, 120, 240, 255]))], type: 'image/png' },
      { name: 'blink.json', body: JSON.stringify({ frames }), type: 'application/json' },
    ]);
    await waitFor(`return ${PAGE('qmw-spritesheets')}.querySelector('[data-testid="dialog-preview"]')?.shadowRoot?.querySelector('[data-preview-status="ready"]')`);
    await exec(`[...${PAGE('qmw-spritesheets')}.querySelector('#spritesheetForm').shadowRoot.querySelectorAll('tsln-button')].find((b) => b.textContent.includes('Add Spritesheet')).click()`);
    await waitFor(`return ${names(SHEETS)}.includes('blink')`);
    await exec(`[...${SHEETS}.querySelectorAll('[data-testid="resource-card"]')].find((c) => c.textContent.includes('blink')).click()`);
    await waitFor(`return ${PAGE('qmw-spritesheets')}.querySelector('[data-testid="detail-preview"]')?.shadowRoot?.querySelector('[data-preview-status]')?.dataset.previewStatus === 'ready'`);
    const detail = await exec(`return ${PAGE('qmw-spritesheets')}.querySelector('qmw-detail-view').shadowRoot.querySelector('[data-testid="detail-view"]').innerText`);
    assert.match(detail, /Sheet Size\s+16 × 8/);
    assert.match(detail, /Frames\s+2/);
    assert.match(await exec(`return ${PAGE('qmw-spritesheets')}.querySelector('[data-testid="spritesheets-detail"] [data-testid="clip-button"]').innerText`), /default\s+Loop\s+2 frames • 24 fps/);
  });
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
  await createProjectInWindow(d, 'Weather Tale', previewFolders.story);
  const openProject = () => openListedProjectInWindow(previewWin.driver);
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

  // a particle effect: setup, then the editor. Its texture is a small drop, as a
  // 1920 × 1080 backdrop drawn once per particle keeps software WebGL busy for minutes.
  const texture = await runInPage(d, `const ps = ${P('qmw-transforms')}.deps.projectService;
    const stored = await ps.storeFile({ file: new File([new Uint8Array(args[0])], 'snowflake.png', { type: 'image/png' }) });
    const r = await ps.createImage({ imageId: 'snowflakeImage1', data: { type: 'image', name: 'Snowflake', fileId: stored.fileId, width: 8, height: 8 },
      fileRecords: stored.fileRecords, parentId: ps.getRepositoryState().images.tree[0].id, position: 'last' });
    return r?.valid === false ? JSON.stringify(r) : ps.getRepositoryState().images.items.snowflakeImage1?.name;`, [...makePng(8, 8, () => [240, 244, 255, 255])]);
  assert.equal(texture, 'Snowflake');
  await openPreviewPage('particles', 'qmw-particles', 'particles-grid');
  await inPreview(`${gridOf('qmw-particles', 'particles-grid')}.querySelector('[data-testid="group-action"]').click()`);
  await untilPreview(`return ${P('qmw-particles')}.shadowRoot.querySelector('[data-testid="particle-canvas"] canvas')`);
  const particleForm = `${P('qmw-particles')}.shadowRoot.querySelector('tsln-form#particleForm')`;
  await chooseOption(particleForm, 'textureImageId', texture);
  await untilPreview(`return ${P('qmw-particles')}.store.getState().dialogFormValues.textureImageId !== ''`);
  await pressFormButton(particleForm, 'Next');
  await untilPreview(`return ${P('qmw-particles')}.store.getState().dialogStep === 'editor'`);
  // A busy window can draw the editor step's form anew after its name field took the keys: then the name is typed again.
  for (let attempt = 1; ; attempt += 1) {
    await typeInto(particleForm, 'name', 'Window snow');
    const held = await untilPreview(`return ${particleForm}?.store?.getState().formValues.name === 'Window snow'`, 10000).then(() => true, () => false);
    if (held) break;
    if (attempt === 3) assert.fail(`the particle form holds ${JSON.stringify(await inPreview(`return ${particleForm}?.store?.getState().formValues ?? null`))}`);
  }
  await pressFormButton(particleForm, 'Add Particle');
  await untilPreview(`return Object.values(${P('qmw-particles')}.deps.projectService.getRepositoryState().particles.items).some((p) => p.name === 'Window snow' && p.thumbnailFileId)`, 180000)
    .catch(async (e) => {
      // an alert (a refused save, a failed capture) or a dialog still open tells where the save stopped
      const seen = await inPreview(`const r = document.querySelector('tsln-global-ui')?.shadowRoot;
        const s = ${P('qmw-particles')}?.store?.getState();
        return JSON.stringify({ alert: r?.getElementById('alertDialog')?.hasAttribute('open') ? r.getElementById('alertMessage')?.textContent : null,
          dialogOpen: s?.isDialogOpen, step: s?.dialogStep, form: ${particleForm}?.store?.getState().formValues ?? null });`).catch(String);
      throw new Error(`${e.message}; ${seen}`);
    });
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

// The animation editor in the real window: on a project from the default
// template, the "Fade 1s" transition gets a keyframe, a mask with an image
// and an incoming preview image; Back, then after a restart of the host the
// editor opens on it with the tweens, the mask and the slot as they were left.
// Play runs to its end under WebKitGTK's own frames.
let animWin;
const animFolders = windowProjectFolders('qz-animations-window', () => animWin);
const inAnim = (script, ...args) => animWin.driver.executeScript(script, ...args);
const untilAnim = (script, timeout = 60000, ...args) => animWin.driver.wait(async () => Boolean(await inAnim(script, ...args)), timeout,
  `waiting for: ${script.slice(0, 160)}`);
const ANIM_EDITOR = P('qmw-animation-editor');
const ANIM_PAGE = P('qmw-animations');

const openAnimProject = () => openListedProjectInWindow(animWin.driver);

async function openFadeInEditor() {
  await untilAnim(`return ${P('qmw-project')}?.deps`);
  await inAnim(`const { appService } = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-project').deps;
    appService.navigate('/project/animations', appService.getPayload());`);
  await untilAnim(`return ${ANIM_PAGE}?.shadowRoot?.querySelector('[data-testid="animations-grid"]')?.shadowRoot?.querySelector('[data-testid="resource-card"]')`, 120000);
  await inAnim(`const page = ${ANIM_PAGE}; const items = page.deps.projectService.getRepositoryState().animations.items;
    const id = Object.keys(items).find((k) => items[k].name === 'Fade 1s');
    page.shadowRoot.querySelector('[data-testid="animations-grid"]').shadowRoot.querySelector('[data-item-id="' + id + '"]')
      .dispatchEvent(new MouseEvent('dblclick', { bubbles: true, composed: true }));`);
  await untilAnim(`const el = ${ANIM_EDITOR}; return el?.store?.getState().ready && el.store.getState().editMode
    && el.shadowRoot.querySelector('[data-testid="animation-canvas"] canvas')`, 120000);
}

// the first match of a selector through the open shadow roots below a node
const DEEP_FIND = `const deepFind = (root, sel) => { const hit = root.querySelector(sel); if (hit) return hit;
  for (const el of root.querySelectorAll('*')) if (el.shadowRoot) { const f = deepFind(el.shadowRoot, sel); if (f) return f; } return null; };`;

async function pickImageInAnim(imageId) {
  const picker = `${ANIM_EDITOR}.shadowRoot.querySelector('qmw-image-picker-dialog')`;
  const image = `${DEEP_FIND} const selector = deepFind(${picker}.shadowRoot, 'qmw-image-selector');
    return selector && deepFind(selector.shadowRoot, '[data-image-id="' + arguments[0] + '"]');`;
  await untilAnim(`return ${picker}?.getAttribute('open') !== null && ${ANIM_EDITOR}.store.getState().imageSelectorDialog.open`);
  await untilAnim(image, 60000, imageId);
  await inAnim(`(() => { ${image} })().click();`, imageId);
  // the pick is taken by the dialog before OK is pressed (a loaded window answers the click late)
  await untilAnim(`return ${picker}.store.getState().currentImageId === arguments[0]`, 30000, imageId);
  await inAnim(`${picker}.shadowRoot.querySelector('[data-testid="image-picker-ok"]').click()`);
  await untilAnim(`return !${ANIM_EDITOR}.store.getState().imageSelectorDialog.open`);
}

test('the animation editor keeps a keyframe, a mask and a preview image across a restart; Play runs to its end', async () => {
  animWin = await openWindow({ configDir: animFolders.config.dir, args: ['--test-hooks', '--test-dialog-answer', animFolders.story] });
  const d = animWin.driver;
  await d.manage().setTimeouts({ script: 120000 });
  await waitForProjectsPage(d);
  await createProjectInWindow(d, 'Motion Tale', animFolders.story);
  await openAnimProject();
  await openFadeInEditor();

  // a second keyframe on the outgoing side, through the timeline's event and the popover form
  await inAnim(`${ANIM_EDITOR}.shadowRoot.querySelector('#prevTimeline').dispatchEvent(new CustomEvent('add-keyframe',
    { detail: { property: 'alpha', side: 'prev', index: 1, x: 400, y: 400 }, bubbles: true, composed: true }))`);
  const form = `${ANIM_EDITOR}.shadowRoot.querySelector('tsln-form#popoverForm')`;
  const duration = `return ${form}?.shadowRoot?.querySelector('[data-field-name="duration"]')?.shadowRoot?.querySelector('input') ?? null`;
  await untilAnim(duration);
  // the popover's field takes the text as typing would leave it
  await inAnim(`const input = (() => { ${duration} })(); input.focus(); input.value = '300';
    input.dispatchEvent(new Event('input', { bubbles: true, composed: true })); input.dispatchEvent(new Event('change', { bubbles: true, composed: true })); input.blur();`);
  await untilAnim(`return ${ANIM_EDITOR}.store.getState().popover.formValues.duration === '300'`, 30000);
  await inAnim(`[...${form}.shadowRoot.querySelectorAll('tsln-button')].find((b) => b.textContent.trim() === 'Add Keyframe').click()`);
  await untilAnim(`return ${ANIM_EDITOR}.store.getState().tweenBySection.prev.alpha.keyframes.length === 2`);

  // a mask with an image
  const images = await inAnim(`return Object.entries(${ANIM_EDITOR}.deps.projectService.getRepositoryState().images.items)
    .filter(([, i]) => i.type === 'image' && i.fileId).map(([k]) => k)`);
  await inAnim(`${ANIM_EDITOR}.shadowRoot.querySelector('[data-testid="add-mask"]').click()`);
  await untilAnim(`return ${ANIM_EDITOR}.shadowRoot.querySelector('#maskImageCard')`);
  await inAnim(`${ANIM_EDITOR}.shadowRoot.querySelector('#maskImageCard').click()`);
  await pickImageInAnim(images[0]);
  await untilAnim(`return ${ANIM_EDITOR}.store.getState().pendingTransitionMask?.imageId === arguments[0]`, 30000, images[0]);
  await inAnim(`[...${ANIM_EDITOR}.shadowRoot.querySelector('tsln-form#maskForm').shadowRoot.querySelectorAll('tsln-button')].find((b) => b.textContent.trim() === 'Add Mask').click()`);
  await untilAnim(`return ${ANIM_EDITOR}.store.getState().transitionMask?.imageId === arguments[0]`, 30000, images[0]);

  // the incoming preview image, saved
  await inAnim(`${ANIM_EDITOR}.shadowRoot.querySelector('[data-testid="preview-incoming"]').click()`);
  await pickImageInAnim(images[1]);
  await untilAnim(`return ${ANIM_EDITOR}.store.getState().previewImages.incoming?.imageId === arguments[0]`, 30000, images[1]);
  await inAnim(`${ANIM_EDITOR}.shadowRoot.querySelector('[data-testid="save-preview"]').click()`);
  await untilAnim(`return [...document.querySelector('tsln-global-ui').shadowRoot.querySelectorAll('.toast .message')].some((n) => n.textContent === 'Animation preview saved.')`);

  // Play: the playhead shows and, at the end of the second, hides
  // frames come far apart here: the playhead may be shown for one frame only, so its showing is recorded where it is set
  await inAnim(`window.__sawPlayhead = false; const el = ${ANIM_EDITOR}; const set = el.store.setPlayhead;
    el.store.setPlayhead = (arg) => { if (arg?.visible === true) window.__sawPlayhead = true; return set(arg); };
    el.shadowRoot.querySelector('[data-testid="play-button"]').click();`);
  await untilAnim(`const s = ${ANIM_EDITOR}.store.getState();
    return window.__sawPlayhead && !s.previewPlayheadVisible && s.previewPlaybackFrameId === undefined && s.previewPlaybackMode === 'auto'`, 60000);

  await inAnim(`${ANIM_EDITOR}.shadowRoot.querySelector('[data-testid="back-button"]').click()`);
  await untilAnim(`return location.pathname === '/project/animations' && !${ANIM_EDITOR}`);

  // quit, start again on the same configuration folder, and open the editor again
  await animWin.close();
  animWin = await openWindow({ configDir: animFolders.config.dir });
  await animWin.driver.manage().setTimeouts({ script: 120000 });
  await waitForProjectsPage(animWin.driver);
  await openAnimProject();
  await openFadeInEditor();
  const state = await inAnim(`const s = ${ANIM_EDITOR}.store.getState();
    return { prev: s.tweenBySection.prev.alpha.keyframes.map((k) => k.duration), next: Object.keys(s.tweenBySection.next), mask: s.transitionMask?.imageId, incoming: s.previewImages.incoming.imageId };`);
  assert.deepEqual(state, { prev: [1000, 300], next: ['alpha'], mask: images[0], incoming: images[1] });
});
