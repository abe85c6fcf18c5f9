// The shared widgets in headless Chromium on a page the host serves itself,
// over a project made from the default template in a granted folder and the
// real projectService: explorer rows, clicks, drags and rename; file images
// and lazy loading; the image selector; the font preview; the resizable
// panel; the audio player; the crop dialog.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { startServeTest, tempDir } from './lib/host.js';
import { launchChromium } from './lib/chromium.js';
import { buildHostTestPages, repoRoot } from './lib/fixtures.js';
import { readUntil } from './lib/poll.js';
import { makeWav } from './lib/mediaFixtures.js';

let pages;
let config;
let granted;
let host;
let browser;
let page;
before(async () => {
  pages = await buildHostTestPages({ widgets: 'tests/e2e/fixtures/widgets/widgets-page.js' }, { ui: true });
  config = tempDir('qz-widgets-config-');
  granted = tempDir('qz-widgets-granted-');
  const projectPath = path.join(granted.dir, 'project');
  mkdirSync(projectPath);
  host = await startServeTest({ configDir: config.dir, args: [...pages.hostArgs, '--grant-path', granted.dir] });
  browser = await launchChromium();
  page = browser.page;
  page.on('pageerror', (e) => console.error('page error:', e));
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.goto(`${host.origin}${pages.path('widgets')}?token=${host.token}`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  await page.evaluate((p) => window.widgets.start({ projectId: 'widgetTale1', projectPath: p }), projectPath);
});
after(async () => {
  await browser?.close();
  await host?.close();
  await pages?.remove();
  for (const d of [config, granted]) d?.remove();
});

/** Mounts a fresh element into a box of the page; returns nothing. */
function mount(tag, props = {}, { boxStyle = '' } = {}) {
  return page.evaluate(({ tag, props, boxStyle }) => {
    document.querySelector('#stage')?.remove();
    const box = document.createElement('div');
    box.id = 'stage';
    box.setAttribute('style', boxStyle);
    const el = document.createElement(tag);
    el.id = 'subject';
    Object.assign(el, props);
    box.append(el);
    document.body.append(box);
    window.seen = [];
  }, { tag, props, boxStyle });
}

const EXPLORER_ITEMS = [
  { id: 'A', name: 'Folder A', type: 'folder', _level: 0, parentId: null, hasChildren: true },
  { id: 'a1', name: 'Image a1', type: 'image', _level: 1, parentId: 'A', hasChildren: false },
  { id: 'a2', name: 'Image a2', type: 'image', _level: 1, parentId: 'A', hasChildren: false },
  { id: 'B', name: 'Folder B', type: 'folder', _level: 0, parentId: null, hasChildren: true },
  { id: 'b1', name: 'Sound b1', type: 'sound', _level: 1, parentId: 'B', hasChildren: false },
];

async function mountExplorer(extra = {}) {
  await mount('qmw-base-file-explorer', { items: EXPLORER_ITEMS, allowDrag: true, shrinkable: true, itemContextMenuItems: [{ label: 'Rename', value: 'rename-item' }, { label: 'Delete', value: 'delete-item' }], ...extra }, { boxStyle: 'width: 300px' });
  await page.evaluate(() => {
    const el = document.querySelector('#subject');
    for (const name of ['item-click', 'dblclick-item', 'folder-collapse-change', 'file-action', 'target-changed']) {
      el.addEventListener(name, (e) => window.seen.push({ on: 'element', name, detail: JSON.parse(JSON.stringify(e.detail, (k, v) => (['item', 'source', 'target'].includes(k) && v?._level !== undefined ? v.id : v))) }));
      if (!window.bodyListens) document.body.addEventListener(name, () => window.seen.push({ on: 'body', name }));
    }
    window.bodyListens = true;
  });
  return page.locator('#subject [data-testid="explorer-row"]');
}

const seen = () => page.evaluate(() => window.seen);

test('explorer: rows, clicks, folder arrows, a short press, a drag and the rename popover', async () => {
  const rows = await mountExplorer();
  await rows.first().waitFor();
  const boxes = await rows.evaluateAll((els) => els.map((el) => {
    const icon = el.querySelector('tsln-svg.icon');
    return { h: el.getBoundingClientRect().height, iconLeft: Math.round(icon.getBoundingClientRect().left - el.getBoundingClientRect().left) };
  }));
  assert.deepEqual(boxes.map((b) => b.h), [32, 32, 32, 32, 32]);
  assert.equal(boxes[1].iconLeft - boxes[0].iconLeft, 16, 'one level is 16 px');

  // A click selects and emits on the element only.
  await rows.nth(1).click();
  let events = await seen();
  assert.deepEqual(events, [{ on: 'element', name: 'item-click', detail: { id: 'a1', itemId: 'a1', item: 'a1', isFolder: false } }]);

  // The arrow toggles the folder without selecting it; that event bubbles.
  await page.evaluate(() => { window.seen = []; });
  await page.locator('#subject [data-testid="explorer-arrow"]').first().click();
  events = await seen();
  assert.deepEqual(events.map((e) => `${e.on} ${e.name}`), ['element folder-collapse-change', 'body folder-collapse-change']);
  assert.deepEqual(events[0].detail, { folderId: 'A', collapsed: true });
  assert.equal(await rows.count(), 3);
  await page.locator('#subject [data-testid="explorer-arrow"]').first().click();
  assert.equal(await rows.count(), 5);

  // A 3 px move then release: no drag, the row is selected by the click.
  await page.evaluate(() => { window.seen = []; });
  const b1 = await rows.nth(4).boundingBox();
  await page.mouse.move(b1.x + 40, b1.y + 16);
  await page.mouse.down();
  await page.mouse.move(b1.x + 43, b1.y + 16, { steps: 3 });
  assert.equal(await page.locator('#subject [data-testid="drop-indicator"]').count(), 0);
  await page.mouse.up();
  events = await seen();
  assert.deepEqual(events.map((e) => `${e.name} ${e.detail.itemId}`), ['item-click b1']);

  // A real drag: b1 into the middle of folder A.
  await page.evaluate(() => { window.seen = []; });
  const a = await rows.nth(0).boundingBox();
  await page.mouse.move(b1.x + 40, b1.y + 16);
  await page.mouse.down();
  await page.mouse.move(b1.x + 40, b1.y + 4, { steps: 4 });
  await page.mouse.move(a.x + 40, a.y + 16, { steps: 6 });
  const inside = await rows.nth(0).evaluate((el) => getComputedStyle(el).borderTopColor);
  assert.notEqual(inside, 'rgba(0, 0, 0, 0)', 'the folder under an inside drop shows its border');
  await page.mouse.up();
  events = await seen();
  assert.deepEqual(events.filter((e) => e.on === 'element').map((e) => e.detail), [{ source: 'b1', target: 'A', position: 'inside' }]);
  assert.ok(events.some((e) => e.on === 'body' && e.name === 'target-changed'), 'target-changed bubbles');
  assert.equal(await page.evaluate(() => document.querySelector('#subject').getSelectedItem()), undefined, 'a drag ends without a selection');

  // Rename through the row menu and its popover.
  await page.evaluate(() => { window.seen = []; });
  await rows.nth(2).click({ button: 'right' });
  await page.locator('#subject tsln-dropdown-menu .item', { hasText: 'Rename' }).click();
  const input = page.locator('#subject tsln-form input').first();
  await input.waitFor();
  assert.equal(await input.inputValue(), 'Image a2');
  await input.fill('Renamed <b>a2</b>');
  await page.locator('#subject tsln-form tsln-button', { hasText: 'Rename' }).click();
  events = await readUntil(seen, (e) => e.some((x) => x.name === 'file-action'));
  assert.deepEqual(events.filter((e) => e.on === 'element' && e.name === 'file-action').map((e) => e.detail),
    [{ value: 'rename-item-confirmed', itemId: 'a2', newName: 'Renamed <b>a2</b>' }]);
  // Another entry reports the menu's choice with the row.
  await page.evaluate(() => { window.seen = []; });
  await rows.nth(1).click({ button: 'right' });
  await page.locator('#subject tsln-dropdown-menu .item', { hasText: 'Delete' }).click();
  events = await seen();
  const action = events.find((e) => e.on === 'element' && e.name === 'file-action');
  assert.equal(action.detail.itemId, 'a1');
  assert.equal(action.detail.item.value, 'delete-item');

  // Methods: selectItem opens collapsed ancestors without an event; navigation clamps and emits like a click.
  // the flag as a property under each of its names; a string is on unless it is "false"
  for (const [props, count] of [[{ 'start-collapsed': true }, 2], [{ startcollapsed: 'yes' }, 2], [{ 'start-collapsed': 'false' }, 5]]) {
    await mountExplorer(props);
    assert.equal(await rows.count(), count, JSON.stringify(props));
  }
  await mountExplorer({ startCollapsed: true });
  assert.equal(await rows.count(), 2, 'start-collapsed folders hide their children');
  const methods = await page.evaluate(() => {
    const el = document.querySelector('#subject');
    const out = [];
    el.selectItem({ itemId: 'a2' });
    out.push(el.getSelectedItem()?.itemId, window.seen.length);
    out.push(el.navigateSelection({ direction: 'previous', distance: 10, clamp: true })?.itemId);
    out.push(el.navigateSelection({ direction: 'previous' }) ?? 'none');
    out.push(el.setSelectedFolderExpanded({ expanded: true })?.isCollapsed);
    out.push(el.setSelectedFolderExpanded({ expanded: false })?.isCollapsed);
    out.push(window.seen.map((e) => `${e.on} ${e.name} ${e.detail?.itemId ?? e.detail?.folderId}`).join('|'));
    return out;
  });
  assert.deepEqual(methods, ['a2', 0, 'A', 'none', false, true, 'element item-click A|element folder-collapse-change A|body folder-collapse-change undefined']);

  // No items: the message opens the empty-space menu; its entry reports no row.
  await mountExplorer({ items: [], emptyContextMenuItems: [{ label: 'New folder', value: 'new-item' }] });
  await page.locator('#subject', { hasText: 'No items.' }).locator('text=No items.').click();
  await page.locator('#subject tsln-dropdown-menu .item', { hasText: 'New folder' }).click();
  const empty = (await seen()).filter((e) => e.on === 'element' && e.name === 'file-action').map((e) => [e.detail.item.value, e.detail.itemId]);
  assert.deepEqual(empty, [['new-item', null]]);

  // Names are text: markup in a name stays visible text.
  await page.evaluate(() => { document.querySelector('#subject').items = [{ id: 'x', name: '<img src=x onerror=alert(1)>', type: 'image', _level: 0 }]; });
  const name = await readUntil(() => page.locator('#subject .name').first().textContent(), (t) => t.startsWith('<img'));
  assert.equal(name, '<img src=x onerror=alert(1)>');
});

// 20 folders of 100 images: 2,020 rows
const LONG_ITEMS = Array.from({ length: 20 }, (_, f) => [
  { id: `F${f}`, name: `Folder ${f}`, type: 'folder', _level: 0, parentId: null, hasChildren: true },
  ...Array.from({ length: 100 }, (__, k) => ({ id: `i${f}x${k}`, name: `Image ${f}.${k}`, type: 'image', _level: 1, parentId: `F${f}`, hasChildren: false })),
]).flat();

/** The long list in a 400 px panel that scrolls, slotted through a shadow root as the pages' panels are. */
function mountLongExplorer() {
  return page.evaluate((items) => {
    document.querySelector('#stage')?.remove();
    const stage = document.createElement('div');
    stage.id = 'stage';
    stage.attachShadow({ mode: 'open' }).innerHTML = '<div id="scroller" style="width: 300px; height: 400px; overflow: auto"><slot></slot></div>';
    const el = document.createElement('qmw-base-file-explorer');
    el.id = 'subject';
    Object.assign(el, { items, allowDrag: true, shrinkable: true });
    stage.append(el);
    document.body.prepend(stage);
    window.seen = [];
    for (const name of ['item-click', 'target-changed']) el.addEventListener(name, (e) => window.seen.push([name, e.detail.itemId ?? e.detail.source.id, e.detail.target?.id, e.detail.position]));
  }, LONG_ITEMS);
}

/** The drawn rows (index, id, top against the panel's top, selected) and the panel's scroll. */
const longState = () => page.evaluate(() => {
  const scroller = document.querySelector('#stage').shadowRoot.querySelector('#scroller');
  const top = scroller.getBoundingClientRect().top;
  const rows = [...document.querySelector('#subject').shadowRoot.querySelectorAll('[data-testid="explorer-row"]')].map((r) => ({
    index: Number(r.dataset.index), id: r.dataset.id, top: Math.round(r.getBoundingClientRect().top - top), selected: r.classList.contains('selected'),
  }));
  return { rows, scrollTop: scroller.scrollTop, scrollHeight: scroller.scrollHeight, height: scroller.clientHeight };
});
const inView = (state, id) => state.rows.some((r) => r.id === id && r.top >= 0 && r.top + 32 <= state.height);

test('explorer: a long list draws the rows near its scroll view; scrolling, selection, keyboard steps, folders and drags work across it', async () => {
  await mountLongExplorer();
  await page.locator('#subject [data-testid="explorer-row"]').first().waitFor();
  let state = await readUntil(longState, (s) => s.rows.length > 0);
  // a window from the top, contiguous, in place; the panel scrolls over the whole list's height
  const drawn = (s) => s.rows.map((r) => r.index);
  assert.ok(state.rows.length >= 13 && state.rows.length <= 100, `${state.rows.length} rows drawn`);
  assert.deepEqual(drawn(state), Array.from({ length: state.rows.length }, (_, i) => i));
  assert.deepEqual(state.rows.slice(0, 3).map((r) => r.top), [0, 32, 64]);
  // the list keeps its full height (and its bottom padding)
  const padding = state.scrollHeight - LONG_ITEMS.length * 32;
  assert.ok(padding >= 0 && padding < 64, `${state.scrollHeight} px`);

  // a scroll to row 1,000 draws the rows there, each at its own place
  await page.evaluate(() => { document.querySelector('#stage').shadowRoot.querySelector('#scroller').scrollTop = 1000 * 32; });
  state = await readUntil(longState, (s) => s.rows.some((r) => r.index === 1000));
  assert.ok(state.rows.length <= 100 && state.rows[0].index > 900, `drawn ${state.rows[0].index}-${state.rows.at(-1).index}`);
  assert.equal(state.rows.find((r) => r.index === 1000).top, 0);
  assert.equal(state.rows.find((r) => r.index === 1010).top, 320);

  // a drag within the view lands on the folder under the pointer, the rows above it undrawn
  const folderRow = state.rows.find((r) => r.id.startsWith('F') && r.top >= 32 && r.top <= 340) ?? null;
  const source = state.rows.find((r) => r.top >= 0 && r.top <= 360 && !r.id.startsWith('F') && Math.abs(r.top - (folderRow?.top ?? 0)) >= 64);
  assert.ok(folderRow && source, JSON.stringify(state.rows.map((r) => [r.id, r.top])));
  const box = await page.evaluate(() => document.querySelector('#stage').shadowRoot.querySelector('#scroller').getBoundingClientRect().toJSON());
  await page.mouse.move(box.left + 100, box.top + source.top + 16);
  await page.mouse.down();
  await page.mouse.move(box.left + 100, box.top + source.top + 6, { steps: 3 });
  await page.mouse.move(box.left + 100, box.top + folderRow.top + 16, { steps: 6 });
  await page.mouse.up();
  assert.deepEqual((await page.evaluate(() => window.seen)).filter((e) => e[0] === 'target-changed'), [['target-changed', source.id, folderRow.id, 'inside']]);

  // selecting an item far below scrolls it into view, drawn and marked
  await page.evaluate(() => { window.seen = []; document.querySelector('#subject').selectItem({ itemId: 'i19x99' }); });
  state = await readUntil(longState, (s) => inView(s, 'i19x99'));
  assert.ok(state.rows.find((r) => r.id === 'i19x99').selected);
  assert.ok(state.rows.length <= 100);
  // keyboard steps: one up, then 1,500 up (out of the drawn window): each row is drawn, selected and in view
  for (const [distance, want] of [[1, 'i19x98'], [1500, 'i5x12']]) {
    const got = await page.evaluate((d) => document.querySelector('#subject').navigateSelection({ direction: 'previous', distance: d })?.itemId, distance);
    assert.equal(got, want);
    state = await readUntil(longState, (s) => inView(s, want));
    assert.deepEqual(state.rows.filter((r) => r.selected).map((r) => r.id), [want]);
  }
  assert.deepEqual((await page.evaluate(() => window.seen)).map((e) => e[1]), ['i19x98', 'i5x12'], 'keyboard steps report their rows');

  // collapsing every folder leaves 20 rows, all drawn; opening one again draws a window of it
  await page.evaluate(() => { const el = document.querySelector('#subject'); for (let f = 0; f < 20; f += 1) el.setFolderCollapsed({ folderId: `F${f}`, collapsed: true }); });
  state = await readUntil(longState, (s) => s.rows.length === 20);
  assert.deepEqual(state.rows.map((r) => r.id), Array.from({ length: 20 }, (_, f) => `F${f}`));
  await page.evaluate(() => { const el = document.querySelector('#subject'); for (let f = 0; f < 3; f += 1) el.setFolderCollapsed({ folderId: `F${f}`, collapsed: false }); });
  state = await readUntil(longState, (s) => s.rows.length > 20);
  assert.ok(state.rows.length < 320 && state.scrollHeight === (20 + 300) * 32 + padding, `${state.rows.length} drawn of 320, ${state.scrollHeight} px`);
  await page.evaluate(() => document.querySelector('#stage').remove());
});

/** A mono 16-bit WAV of `seconds` of a quiet tone, as bytes. */
function wavBytes(seconds, rate = 8000) {
  const tone = Array.from({ length: Math.round(seconds * rate) }, (_, i) => (800 / 32767) * Math.sin((2 * Math.PI * 440 * i) / rate));
  return [...makeWav(tone, rate)];
}

const fixtureBytes = (name) => [...readFileSync(path.join(repoRoot, 'tests/fixtures/package', name))];

let imported;
test('file images: two quick switches show the second file, an unknown image an empty box, lazy images wait for their scroll box', async () => {
  // Two top-level images through the real import.
  imported = await page.evaluate(async (files) => {
    const { projectService } = window.widgets.services;
    const out = {};
    for (const [name, bytes] of Object.entries(files)) {
      const result = await projectService.importImageFile({ file: new File([new Uint8Array(bytes)], name, { type: 'image/png' }), parentId: null });
      out[name] = result.imageId;
    }
    return out;
  }, { 'pose-a.png': fixtureBytes('pose-a.png'), 'pose-b.png': fixtureBytes('pose-b.png') });
  const images = await page.evaluate(() => window.widgets.services.projectService.getRepositoryState().images.items);
  const first = images[imported['pose-a.png']];
  const second = images[imported['pose-b.png']];
  assert.ok(first.fileId && second.fileId && first.thumbnailFileId);

  const result = await page.evaluate(async ({ a, b }) => {
    const service = window.widgets.services.projectService;
    const original = service.getFileContent;
    const made = [];
    const revoked = [];
    const revoke = URL.revokeObjectURL;
    URL.revokeObjectURL = (u) => { revoked.push(u); revoke.call(URL, u); };
    // Object URLs, the first answered last.
    service.getFileContent = async (id) => {
      const { url } = await original(id);
      const blob = await (await fetch(url)).blob();
      if (id === a) await new Promise((r) => { setTimeout(r, 400); });
      const u = URL.createObjectURL(blob);
      made.push([id, u]);
      return { url: u };
    };
    try {
      const el = document.createElement('qmw-file-image');
      el.setAttribute('w', '160');
      el.setAttribute('h', '96');
      el.fileId = a;
      document.body.append(el);
      await new Promise((r) => { requestAnimationFrame(r); });
      el.fileId = b;
      await new Promise((r) => { setTimeout(r, 900); });
      const img = el.shadowRoot.querySelector('tsln-image');
      const shown = img?.getAttribute('src');
      const inner = img?.shadowRoot.querySelector('img');
      await new Promise((r) => { if (inner?.complete) r(); else inner?.addEventListener('load', r, { once: true }); });
      const out = { made: made.map(([id]) => id), shownIsSecond: shown === made.find(([id]) => id === b)?.[1], firstRevoked: revoked.includes(made.find(([id]) => id === a)?.[1]),
        natural: inner?.naturalWidth ?? 0, fit: getComputedStyle(inner).objectFit, bc: img.getAttribute('bc') };
      el.remove();
      out.secondRevokedOnUnmount = revoked.includes(made.find(([id]) => id === b)?.[1]);
      return out;
    } finally {
      service.getFileContent = original;
      URL.revokeObjectURL = revoke;
    }
  }, { a: first.fileId, b: second.fileId });
  const { made, ...shown } = result;
  assert.deepEqual(shown, { shownIsSecond: true, firstRevoked: true, natural: 160, fit: 'contain', bc: 'fg', secondRevokedOnUnmount: true });
  assert.deepEqual([...made].sort(), [first.fileId, second.fileId].sort(), 'each file asked for once');

  // An unknown image and both properties at once: logged, an empty box.
  const logs = [];
  const onLog = (m) => logs.push(`${m.type()} ${m.text()}`);
  page.on('console', onLog);
  const boxes = await page.evaluate(async () => {
    const unknown = document.createElement('qmw-file-image');
    unknown.imageId = 'noSuchImage';
    const both = document.createElement('qmw-file-image');
    both.imageId = 'x';
    both.fileId = 'y';
    document.body.append(unknown, both);
    await new Promise((r) => { setTimeout(r, 100); });
    const out = [unknown, both].map((el) => `${Boolean(el.shadowRoot.querySelector('tsln-view'))} ${Boolean(el.shadowRoot.querySelector('tsln-image'))}`);
    unknown.remove();
    both.remove();
    return out;
  });
  page.off('console', onLog);
  assert.deepEqual(boxes, ['true false', 'true false']);
  assert.ok(logs.includes('error Image with imageId "noSuchImage" not found'), logs.join('\n'));
  assert.ok(logs.includes('warning [fileImage] invalid-props'), logs.join('\n'));

  // Lazy inside a scrolled box: nothing loads until the box scrolls near it.
  const lazy = await page.evaluate(async (imageId) => {
    const service = window.widgets.services.projectService;
    const original = service.getFileContent;
    let calls = 0;
    service.getFileContent = (id) => { calls += 1; return original(id); };
    const box = document.createElement('div');
    box.setAttribute('style', 'height: 200px; overflow: auto; display: block');
    box.innerHTML = '<div style="height: 2000px"></div>';
    const el = document.createElement('qmw-file-image');
    el.setAttribute('lazy', '');
    el.setAttribute('w', '160');
    el.setAttribute('h', '96');
    el.lazyRootMargin = 50;
    el.imageId = imageId;
    el.source = 'thumbnail';
    box.append(el);
    document.body.append(box);
    await new Promise((r) => { setTimeout(r, 300); });
    const before = calls;
    box.scrollTop = 2000;
    const until = Date.now() + 3000;
    while (!el.shadowRoot.querySelector('tsln-image') && Date.now() < until) await new Promise((r) => { setTimeout(r, 25); });
    const src = el.shadowRoot.querySelector('tsln-image')?.getAttribute('src') ?? '';
    service.getFileContent = original;
    box.remove();
    return { before, after: calls, src };
  }, imported['pose-a.png']);
  assert.equal(lazy.before, 0, 'a lazy image far below the scroll box loads nothing');
  assert.equal(lazy.after, 1);
  assert.ok(lazy.src.includes(encodeURIComponent(first.thumbnailFileId)), lazy.src);

  // Stacked images: one layer per non-empty id, all at one place, later on top.
  const layers = await page.evaluate(async (ids) => {
    const el = document.createElement('qmw-stacked-file-images');
    el.fileIds = [ids[0], '', ids[1]];
    el.setAttribute('w', '160');
    el.setAttribute('h', '96');
    document.body.append(el);
    await new Promise((r) => { setTimeout(r, 300); });
    const shown = [...el.shadowRoot.querySelectorAll('qmw-file-image')].map((f) => {
      const r = f.parentElement.getBoundingClientRect();
      return `${f.getAttribute('file-id')} ${Math.round(r.x)},${Math.round(r.y)} ${Math.round(r.width)}x${Math.round(r.height)}`;
    });
    el.remove();
    return shown;
  }, [first.fileId, second.fileId]);
  assert.equal(layers.length, 2);
  assert.equal(layers[0].split(' ').slice(1).join(' '), layers[1].split(' ').slice(1).join(' '), layers.join(' | '));
  assert.deepEqual(layers.map((l) => l.split(' ')[0]), [first.fileId, second.fileId]);
});

test('image selector: top-level images first, then the template folders; the search filters; a click selects', async () => {
  await mount('qmw-image-selector', {}, { boxStyle: 'height: 600px; overflow: auto' });
  const groups = page.locator('#subject [data-testid="image-group"]');
  await groups.first().waitFor();
  const labels = async () => groups.evaluateAll((els) => els.map((g) => `${g.querySelector('.label').textContent}:${g.querySelectorAll('[data-testid="image-card"]').length}`));
  const all = await labels();
  assert.deepEqual(all.map((l) => l.split(':')[0]), ['Images', 'Background', 'CG', 'UI', 'Masks']);
  assert.equal(all[0], 'Images:2');
  assert.equal(all[1], 'Background:5');

  await page.evaluate(() => {
    const el = document.querySelector('#subject');
    el.addEventListener('image-selected', (e) => window.seen.push(['selected', e.detail.imageId]));
    el.addEventListener('image-dblclick', (e) => window.seen.push(['dblclick', e.detail.imageId]));
    el.searchQuery = '  TITLE ';
  });
  assert.deepEqual(await readUntil(labels, (l) => l.length === 1), ['Background:1']);
  await page.evaluate(() => { document.querySelector('#subject').searchQuery = 'pose-b'; });
  assert.deepEqual(await readUntil(labels, (l) => l[0] === 'Images:1'), ['Images:1']);
  const card = page.locator('#subject [data-testid="image-card"]').first();
  await card.dblclick();
  assert.deepEqual(await seen(), [['selected', imported['pose-b.png']], ['selected', imported['pose-b.png']], ['dblclick', imported['pose-b.png']]]);
  assert.notEqual(await card.evaluate((el) => getComputedStyle(el).borderTopColor), 'rgba(0, 0, 0, 0)', 'the selected image is outlined');
  const thumb = await readUntil(() => card.locator('tsln-image').getAttribute('src').catch(() => ''), (s) => Boolean(s));
  assert.ok(thumb, 'the thumbnail shows');
  await page.evaluate(() => { document.querySelector('#subject').searchQuery = 'nothing at all'; });
  assert.deepEqual(await readUntil(labels, (l) => l.length === 0), []);
});

test('font preview: the template font loads to "ready"; a hostile family stays a quoted name', async () => {
  const font = await page.evaluate(() => Object.values(window.widgets.services.projectService.getRepositoryState().fonts.items).find((f) => f.type === 'font'));
  await mount('qmw-font-preview', { fontFamily: font.fontFamily, fileId: font.fileId, previewText: 'Quill', color: '#101010', fontSize: '40' });
  const status = await readUntil(() => page.locator('#subject').getAttribute('data-preview-status'), (s) => s === 'ready' || s === 'error', 8000);
  assert.equal(status, 'ready');
  const look = await page.evaluate((family) => {
    const box = document.querySelector('#subject').shadowRoot.querySelector('[data-testid="font-preview"]');
    const text = box.querySelector('span');
    return { loaded: document.fonts.check(`40px "${family}"`), family: getComputedStyle(text).fontFamily, bg: getComputedStyle(box).backgroundColor, size: getComputedStyle(text).fontSize };
  }, font.fontFamily);
  assert.deepEqual(look, { loaded: true, family: `${font.fontFamily}, sans-serif`, bg: 'rgb(160, 160, 160)', size: '40px' });

  await mount('qmw-font-preview', { fontFamily: 'Evil"; color: red; x:"', fileId: 'undefined', previewText: 'undefined', color: 'red; background: url(/x)', backgroundColor: 'transparent' });
  const hostile = await page.evaluate(() => {
    const box = document.querySelector('#subject').shadowRoot.querySelector('[data-testid="font-preview"]');
    const text = box.querySelector('span');
    return { family: getComputedStyle(text).fontFamily, color: getComputedStyle(text).color === getComputedStyle(box).color, bg: getComputedStyle(box).backgroundColor, text: text.textContent };
  });
  assert.deepEqual(hostile, { family: '"Evil\\"; color: red; x:\\"", sans-serif', color: true, bg: 'rgba(0, 0, 0, 0)', text: '' });
});

test('resizable panel: a drag reports on the bus, stores the width, and stops at 50 % of its parent', async () => {
  await mount('qmw-resizable-panel', {}, { boxStyle: 'width: 900px; height: 300px; display: flex' });
  await page.evaluate(async () => {
    // A fresh panel with attributes, as views give them.
    document.querySelector('#subject').remove();
    const el = document.createElement('qmw-resizable-panel');
    el.id = 'subject';
    el.setAttribute('panel-type', 'file-explorer');
    el.setAttribute('w', '280');
    el.setAttribute('max-w', '50%');
    el.innerHTML = '<div slot="content">Files</div>';
    document.querySelector('#stage').append(el);
    window.widgets.actions.length = 0;
  });
  const handle = page.locator('#subject [data-testid="resize-handle"]');
  const panel = page.locator('#subject [data-testid="resizable-panel"]');
  assert.equal(Math.round((await panel.boundingBox()).width), 280);
  const h = await handle.boundingBox();
  await page.mouse.move(h.x + h.width / 2, h.y + 50);
  await page.mouse.down();
  await page.mouse.move(h.x + h.width / 2 + 60, h.y + 50, { steps: 3 });
  assert.equal(Math.round((await panel.boundingBox()).width), 340);
  await page.mouse.move(h.x + h.width / 2 + 600, h.y + 50, { steps: 3 });
  await page.mouse.up();
  assert.equal(Math.round((await panel.boundingBox()).width), 450);
  const actions = await page.evaluate(() => window.widgets.actions.map((a) => `${a.action} ${a.payload.panelType} ${a.payload.width} ${a.payload.resizeSide}`));
  // The configuration is written to app.db shortly after the last change.
  const stored = await readUntil(() => page.evaluate(async () => (await window.widgets.db.get('userConfig'))?.resizablePanel?.fileExplorerWidth), (w) => w === 450);
  assert.equal(actions.at(-1), 'panel-resize-end file-explorer 450 right');
  assert.ok(actions.includes('panel-resize file-explorer 340 right'), actions.join('\n'));
  assert.equal(stored, 450);
  // Mounted again, the panel starts at the stored width.
  await page.evaluate(() => {
    const el = document.querySelector('#subject');
    el.remove();
    document.querySelector('#stage').append(el);
  });
  assert.equal(Math.round((await panel.boundingBox()).width), 450);
});

test('audio player: a stored WAV plays to its end and reads "0:00" with the play icon; no file alerts', async () => {
  const fileId = await page.evaluate(async (bytes) => {
    const { projectService } = window.widgets.services;
    const stored = await projectService.storeFile({ file: new File([new Uint8Array(bytes)], 'tone.wav', { type: 'audio/wav' }) });
    return stored.fileId;
  }, wavBytes(1.3));
  await mount('qmw-audio-player', { fileId, title: 'Tone <i>one</i>' });
  await page.evaluate(() => document.querySelector('#subject').addEventListener('audio-player-close', () => window.seen.push('close')));
  const time = page.locator('#subject [data-testid="audio-time"]');
  assert.equal(await readUntil(() => time.textContent(), (t) => t === '0:00 / 0:01', 5000), '0:00 / 0:01');
  assert.equal(await page.locator('#subject .title').textContent(), 'Tone <i>one</i>');
  const play = page.locator('#subject [data-testid="audio-play"]');
  await play.click();
  assert.equal(await readUntil(() => play.getAttribute('data-icon'), (i) => i === 'pause', 3000), 'pause');
  // The end of the sound: stopped and rewound.
  await readUntil(() => play.getAttribute('data-icon'), (i) => i === 'play', 6000);
  assert.equal(await play.getAttribute('data-icon'), 'play');
  assert.equal(await time.textContent(), '0:00 / 0:01');
  await page.locator('#subject [data-testid="audio-close"]').click();
  assert.deepEqual(await seen(), ['close']);

  await mount('qmw-audio-player', {});
  const alerts = await page.evaluate(() => window.widgets.services.appService.alerts);
  assert.deepEqual(alerts.at(-1), { message: 'Missing fileId', title: 'Error' });
});

test('drop zones keep accepted files by name; the detail panel reports edits', async () => {
  const dropped = await page.evaluate(async () => {
    const out = {};
    const warnings = [];
    const warn = console.warn;
    console.warn = (...a) => { warnings.push(a.map(String).join(' ')); };
    try {
      for (const [tag, types] of [['qmw-drag-drop', ['.mp3', '.WAV']], ['qmw-drag-drop-bar', undefined]]) {
        const el = document.createElement(tag);
        if (types) el.acceptedFileTypes = types;
        const got = [];
        el.addEventListener('file-selected', (e) => got.push(e.detail.files.map((f) => f.name).join(',')));
        document.body.append(el);
        await new Promise((r) => { setTimeout(r, 50); });
        const zone = el.shadowRoot.querySelector('#zone');
        const drop = (names) => {
          const dt = new DataTransfer();
          for (const n of names) dt.items.add(new File(['x'], n));
          zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true }));
          zone.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
        };
        drop(['a.MP3', 'b.wav', 'c.png', 'd.txt']);
        drop(['e.txt']);
        out[tag] = { got, accept: el.shadowRoot.querySelector('input[type=file]').accept };
        el.remove();
      }
    } finally {
      console.warn = warn;
    }
    out.warnings = warnings;
    return out;
  });
  assert.deepEqual(dropped['qmw-drag-drop'], { got: ['a.MP3,b.wav'], accept: '.mp3,.WAV' });
  assert.deepEqual(dropped['qmw-drag-drop-bar'], { got: ['c.png'], accept: '.png,.jpg,.jpeg,.webp' });
  assert.deepEqual(dropped.warnings, ['No files match the accepted file types: .mp3,.WAV', 'No files match the accepted file types: .png,.jpg,.jpeg,.webp']);

  await mount('qmw-detail-panel', { fields: [{ type: 'section', label: 'Image', fields: [{ name: 'name', label: 'Name', value: 'Sky' }] }, { type: 'text-inline', label: 'Width', value: 1920 }] });
  await page.evaluate(() => document.querySelector('#subject').addEventListener('field-change', (e) => window.seen.push(e.detail)));
  const input = page.locator('#subject input');
  assert.equal(await input.inputValue(), 'Sky');
  await input.fill('Evening sky');
  await input.press('Enter');
  await input.blur();
  assert.deepEqual(await readUntil(seen, (s) => s.length > 0), [{ name: 'name', value: 'Evening sky' }]);
});

test('crop dialog: not ready without a file; a PNG gives a square PNG named after it', async () => {
  await mount('qmw-square-image-crop-dialog', { open: true });
  const notReady = await page.evaluate(() => document.querySelector('#subject').getCroppedFile().then(() => 'cropped', (e) => e.message));
  assert.equal(notReady, 'Image crop is not ready.');
  const confirm = page.locator('#subject [data-testid="crop-confirm"]');
  assert.equal(await confirm.evaluate((el) => el.hasAttribute('disabled')), true);
  await page.evaluate((bytes) => {
    const el = document.querySelector('#subject');
    el.addEventListener('confirm', () => window.seen.push('confirm'));
    el.file = new File([new Uint8Array(bytes)], 'pose a.v2.png', { type: 'image/png' });
  }, fixtureBytes('pose-a.png'));
  await readUntil(() => confirm.evaluate((el) => el.hasAttribute('disabled')), (d) => d === false);
  await page.locator('#subject [data-testid="zoom-in"]').click();
  await page.locator('#subject [data-testid="zoom-in"]').click();
  assert.equal(await page.locator('#subject [data-testid="zoom-percent"]').textContent(), '120%');
  await confirm.click();
  assert.deepEqual(await seen(), ['confirm']);
  const cropped = await page.evaluate(async () => {
    const file = await document.querySelector('#subject').getCroppedFile();
    const bitmap = await createImageBitmap(file);
    return { name: file.name, type: file.type, w: bitmap.width, h: bitmap.height };
  });
  // 160 × 96 at 120 %: the square is 96 / 1.2 = 80 image pixels.
  assert.deepEqual(cropped, { name: 'pose a.v2.png', type: 'image/png', w: 80, h: 80 });
});

test('crop dialog: a parent\'s late report of the file it already passed keeps the dialog ready', async () => {
  // A parent re-render reports a changed prop at once and again on the next frame, with the props
  // from before. On a busy machine the cropper is ready before that frame comes; Confirm must still work.
  await mount('qmw-square-image-crop-dialog', { open: true });
  await page.evaluate((bytes) => {
    const el = document.querySelector('#subject');
    el.addEventListener('confirm', () => window.seen.push('confirm'));
    el.file = new File([new Uint8Array(bytes)], 'pose.png', { type: 'image/png' });
  }, fixtureBytes('pose-a.png'));
  const confirm = page.locator('#subject [data-testid="crop-confirm"]');
  await readUntil(() => confirm.evaluate((el) => el.hasAttribute('disabled')), (d) => d === false);
  await page.evaluate(() => {
    const el = document.querySelector('#subject');
    const f = el[Symbol.for('tslnElementFields')];
    f.handlers.handleOnUpdate(f.updateDeps(), { oldProps: { open: false, file: null }, newProps: { open: true, file: el.file } });
  });
  assert.equal(await confirm.evaluate((el) => el.hasAttribute('disabled')), false, 'still ready');
  await confirm.click();
  assert.deepEqual(await seen(), ['confirm']);
});
