// The resource grid views and the keyframe timeline in headless Chromium on a
// fixture page (stand-in services for file contents): drops with a real
// DataTransfer, progressive rendering under Playwright's clock, the tag
// filter popover, zoom, the catalog and characters views and the timeline;
// then the images page in the editor over the real host, on a project made
// from the default template, and the transforms and particles pages with the
// real graphics service (their previews read back as pixels).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium } from './lib/chromium.js';
import { buildFixturePages } from './lib/fixtures.js';
import { filePart, makePng } from './lib/mediaFixtures.js';
import { openEditorProject } from './lib/fixtureSession.js';
import { takeAlert } from './lib/globalAlert.js';
import { PNG } from 'pngjs';
import { decodeJpeg, fileBytes, inPreviewPage, near, stagePixels, waitForStage } from './lib/previewPages.js';

const card = (id, extra = {}) => ({ id, name: id, cardKind: 'image', previewFileId: `file-${id}`, ...extra });
const groupOf = (id, label, children) => ({ id, fullLabel: label, hasChildren: children.length > 0, children });

describe('resource views on a fixture page', () => {
  let pages;
  let browser;
  let page;
  const errors = [];
  before(async () => {
    pages = await buildFixturePages({ 'resource-views': 'tests/e2e/fixtures/resourceViews/resource-views.js' }, { ui: true });
    browser = await launchChromium();
    page = browser.page;
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.setViewportSize({ width: 1200, height: 800 });
  });
  after(async () => {
    await browser?.close();
    await pages?.close();
  });

  /** A fresh page; `clock` installs Playwright's clock first and pauses it (the clock stays with that page, so it gets a page of its own and its test runs last). */
  async function open({ clock = false } = {}) {
    if (clock) {
      page = await browser.context.newPage();
      page.on('pageerror', (e) => errors.push(String(e)));
      await page.setViewportSize({ width: 1200, height: 800 });
      await page.clock.install({ time: 0 });
    }
    await page.goto(pages.url('resource-views'));
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    if (clock) await page.clock.pauseAt(10_000);
  }

  test('a drop of two PNGs and a text file on a folder: rejected files first, then the images; the overlay names the folder', async () => {
    await open();
    const png = filePart(makePng(2, 2), 'a.png', 'image/png');
    const png2 = filePart(makePng(3, 1), 'B.PNG', 'image/png');
    const txt = filePart(Buffer.from('notes'), 'notes.txt', 'text/plain');
    const got = await page.evaluate(async (parts) => {
      const { mount, frames, q, qa, dropOn, events } = window.rv;
      const el = mount('qmw-media-resources-view', {
        navTitle: 'Images', acceptedFileTypes: ['.jpg', '.jpeg', '.png', '.webp'], uploadText: 'Upload',
        groups: [
          { id: '_root', fullLabel: 'Images', hasChildren: true, children: [{ id: 'i1', name: 'Sky <b>', cardKind: 'image', previewFileId: 'f1' }] },
          { id: 'folder1', fullLabel: 'Backgrounds > Night', hasChildren: false, children: [] },
        ],
      });
      await frames();
      const group = qa(el, '[data-testid="group"]')[1];
      const files = parts.map((p) => new File([new Uint8Array(p.bytes)], p.name, { type: p.type }));
      const dt = new DataTransfer();
      for (const f of files) dt.items.add(f);
      group.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, bubbles: true, cancelable: true, composed: true }));
      await frames();
      const overlay = q(el, '[data-testid="drop-overlay"]')?.textContent;
      dropOn(group, files);
      await frames();
      return {
        overlay,
        overlayAfterDrop: q(el, '[data-testid="drop-overlay"]') === null,
        events: events.filter((e) => e.type.startsWith('files-')).map((e) => [e.type, e.detail]),
        name: qa(el, '[data-testid="card-name"]')[0].innerHTML,
        tile: q(el, '[data-testid="group-tile"]')?.textContent,
      };
    }, [png, txt, png2]);
    assert.equal(got.overlay, 'Drop files to upload to Backgrounds > Night');
    assert.equal(got.overlayAfterDrop, true);
    assert.deepEqual(got.events, [
      ['files-drop-rejected', { rejectedFiles: ['notes.txt'], targetGroupId: 'folder1', accept: '.jpg,.jpeg,.png,.webp' }],
      ['files-dropped', { files: ['a.png', 'B.PNG'], rejectedFiles: ['notes.txt'], targetGroupId: 'folder1' }],
    ]);
    // names reach the page as text
    assert.equal(got.name, 'Sky &lt;b&gt;');
    assert.equal(got.tile, 'Upload');
    assert.deepEqual(errors, []);
  });

  test('tag filter popover: chips toggle a working copy; Clear empties it (and the search held in the popover); Save sends the tags', async () => {
    await open();
    const got = await page.evaluate(async () => {
      const { mount, frames, q, qa, events } = window.rv;
      const el = mount('qmw-media-resources-view', {
        navTitle: 'Images', showTagFilter: true, searchInFilterPopover: true, searchQuery: '',
        tagFilterOptions: [{ label: 'Night <i>', value: 't1' }, { label: 'Day', value: 't2' }], selectedTagFilterValues: ['t2', 't2', ''],
        groups: [],
      });
      await frames();
      const out = { headerSearch: q(el, '[data-testid="search-input"]') === null, idle: q(el, '[data-testid="tag-filter-button"]').className };
      q(el, '[data-testid="tag-filter-button"]').click();
      await frames();
      const chips = () => qa(el, '[data-testid="tag-chip"]').map((c) => [c.textContent, c.dataset.selected]);
      out.opened = chips();
      qa(el, '[data-testid="tag-chip"]')[0].click();
      await frames();
      out.toggled = chips();
      q(el, '[data-testid="tag-filter-clear"]').click();
      await frames();
      out.cleared = [chips(), q(el, '[data-testid="tag-filter-clear"]').hasAttribute('disabled')];
      out.searchEventsWithoutQuery = events.filter((e) => e.type === 'search-input').length;
      qa(el, '[data-testid="tag-chip"]')[1].click();
      await frames();
      q(el, '[data-testid="tag-filter-save"]').shadowRoot.querySelector('button').click();
      await frames();
      out.saved = events.filter((e) => e.type === 'tag-filter-change').map((e) => e.detail);
      out.closed = q(el, '#tagFilterPopover').hasAttribute('open');
      // with a query held in the popover, Clear also clears the search
      window.rv.update(el, { searchQuery: 'sky', selectedTagFilterValues: [] });
      await frames();
      out.activeWithQuery = q(el, '[data-testid="tag-filter-button"]').className;
      q(el, '[data-testid="tag-filter-button"]').click();
      await frames();
      out.clearEnabled = !q(el, '[data-testid="tag-filter-clear"]').hasAttribute('disabled');
      q(el, '[data-testid="tag-filter-clear"]').shadowRoot.querySelector('button').click();
      await frames();
      out.searchEvents = events.filter((e) => e.type === 'search-input').map((e) => e.detail);
      out.empty = q(el, '[data-testid="empty-message"]').textContent;
      return out;
    });
    assert.deepEqual(got, {
      headerSearch: true,
      idle: 'filterButton active',
      opened: [['Night <i>', 'false'], ['Day', 'true']],
      toggled: [['Night <i>', 'true'], ['Day', 'true']],
      cleared: [[['Night <i>', 'false'], ['Day', 'false']], true],
      searchEventsWithoutQuery: 0,
      saved: [{ tagIds: ['t2'] }],
      closed: false,
      activeWithQuery: 'filterButton active',
      clearEnabled: true,
      searchEvents: [{ value: '' }],
      empty: 'No items found matching "sky"',
    });
  });

  test('zoom in columns mode: the slider shows 13 − columns, the ends hold, the count is remembered; scale mode scales the cards', async () => {
    await open();
    const got = await page.evaluate(async () => {
      const { mount, frames, q, config } = window.rv;
      config.set('grid.columns', 3);
      const groups = [{ id: 'g', fullLabel: 'G', children: [{ id: 'a', name: 'A', cardKind: 'image', previewFileId: 'f' }] }];
      const el = mount('qmw-media-resources-view', { groups, showZoomControls: true, zoomControlMode: 'columns', zoomInPopover: false, itemsPerRowConfigKey: 'grid.columns' });
      await frames();
      const columns = () => q(el, '[data-testid="group-cards"]').style.gridTemplateColumns;
      const slider = () => q(el, '[data-testid="zoom-slider"]').getAttribute('value');
      const out = { stored: [columns(), slider()] };
      for (let i = 0; i < 4; i++) el.zoomIn();
      await frames();
      out.atOne = [columns(), slider(), config.get('grid.columns')];
      for (let i = 0; i < 14; i++) el.zoomOut();
      await frames();
      out.atTwelve = [slider(), config.get('grid.columns')];
      const scale = mount('qmw-media-resources-view', { groups, showZoomControls: true, zoomControlMode: 'scale', maxWidth: 400, imageHeight: 150 });
      await frames();
      const width = () => q(scale, '[data-testid="group-cards"]').style.gridTemplateColumns;
      out.scale1 = width();
      for (let i = 0; i < 3; i++) scale.zoomIn();
      await frames();
      out.scale13 = [width(), q(scale, '.preview').style.height];
      const hidden = mount('qmw-media-resources-view', { groups, showZoomControls: false });
      out.hiddenZoom = hidden.zoomIn();
      return out;
    });
    assert.deepEqual(got, {
      stored: ['repeat(3, minmax(0px, 1fr))', '10'],
      atOne: ['repeat(1, minmax(0px, 1fr))', '12', 1],
      atTwelve: ['1', 12],
      scale1: 'repeat(auto-fill, minmax(min(400px, 100%), 400px))',
      scale13: ['repeat(auto-fill, minmax(min(520px, 100%), 520px))', '195px'],
      hiddenZoom: false,
    });
  });

  test('catalog and characters views: add affordances, the menu events, sprites without selection, empty texts; the timeline on animation cards', async () => {
    await open();
    const got = await page.evaluate(async () => {
      const { mount, frames, q, qa, events } = window.rv;
      const catalog = mount('qmw-catalog-resources-view', {
        navTitle: 'Animations',
        itemContextMenuItems: [{ label: 'Edit', type: 'item', value: 'edit-item' }, { label: 'Duplicate', type: 'item', value: 'duplicate-item' }, { label: 'Delete', type: 'item', value: 'delete-item' }],
        groups: [
          { id: '_root', fullLabel: 'Animations', children: [
            { id: 'fade', name: 'Fade', cardKind: 'animation', animationType: 'update', animationTypeLabel: 'Update', updateProperties: { alpha: { keyframes: [{ duration: 500, value: 3, relative: true }, { duration: 0, value: 1 }] } } },
            { id: 'red', name: 'Red', cardKind: 'color', swatchHex: 'red; background: url(x)' },
          ] },
          { id: 'empty', fullLabel: 'Empty', children: [] },
        ],
      });
      await frames(3);
      const out = {};
      const timeline = q(catalog, 'qmw-keyframe-timeline');
      out.ticks = [...timeline.shadowRoot.querySelectorAll('[data-testid="tick-label"]')].map((t) => t.textContent);
      out.keyframes = [...timeline.shadowRoot.querySelectorAll('[data-testid="keyframe"]')].map((k) => [k.textContent, k.style.width]);
      out.swatch = q(catalog, '[data-testid="color-swatch"]').style.background;
      q(catalog, '[data-testid="group-tile"]').dispatchEvent(new MouseEvent('click', { clientX: 40, clientY: 50, bubbles: true }));
      qa(catalog, '[data-testid="resource-card"]')[1].dispatchEvent(new MouseEvent('contextmenu', { clientX: 10, clientY: 10, bubbles: true, cancelable: true }));
      await frames();
      const menu = q(catalog, '[data-testid="card-menu"]');
      menu.dispatchEvent(new CustomEvent('item-click', { detail: { item: { value: 'duplicate-item' } } }));
      catalog.remove();

      const characters = mount('qmw-characters-resources-view', {
        navTitle: 'Characters', itemContextMenuItems: [{ label: 'Edit', type: 'item', value: 'edit-item' }],
        groups: [{ id: '_root', fullLabel: 'Characters', children: [{ id: 'alice', name: 'Alice', description: 'Lead' }] }],
      });
      await frames();
      q(characters, '[data-testid="sprites-button"]').click();
      q(characters, '[data-testid="group-action"]').click();
      q(characters, '[data-testid="resource-card"]').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
      await frames();
      out.characterMenu = q(characters, '[data-testid="card-menu"]').items.map((i) => i.value);
      q(characters, '[data-testid="card-menu"]').dispatchEvent(new CustomEvent('item-click', { detail: { item: { value: 'delete-item' } } }));
      window.rv.update(characters, { groups: [], searchQuery: 'bob' });
      await frames();
      out.characterEmpty = q(characters, '[data-testid="empty-message"]').textContent;
      window.rv.update(characters, { searchQuery: '' });
      await frames();
      out.noData = q(characters, '[data-testid="no-data"]').textContent;
      out.events = events.map((e) => [e.from, e.type, e.detail]);
      return out;
    });
    // D = 500 + 1000 (a keyframe of 0 lasts 1000 ms): steps of 250 ms, one decimal below 10 s
    assert.deepEqual(got.ticks, ['0ms', '250ms', '500ms', '750ms', '1s', '1.3s', '1.5s']);
    assert.deepEqual(got.keyframes, [['Δ+3', '33.33%'], ['1', '66.67%']]);
    assert.equal(got.swatch, 'transparent');
    assert.deepEqual(got.characterMenu, ['delete-item']);
    assert.equal(got.characterEmpty, 'No characters found matching "bob"');
    assert.equal(got.noData, 'No data');
    assert.deepEqual(got.events, [
      ['qmw-catalog-resources-view', 'add-click', { groupId: 'empty', x: 40, y: 50 }],
      ['qmw-catalog-resources-view', 'item-duplicate', { itemId: 'red' }],
      ['qmw-characters-resources-view', 'sprites-button-click', { itemId: 'alice' }],
      ['qmw-characters-resources-view', 'add-click', { groupId: '_root' }],
      ['qmw-characters-resources-view', 'item-delete', { itemId: 'alice' }],
    ]);
  });

  test('an editable timeline: hover targets, adding before the first keyframe, editing, the ruler hover; read-only tracks stay quiet', async () => {
    await open();
    const got = await page.evaluate(async () => {
      const { mount, frames, events } = window.rv;
      const host = document.createElement('div');
      host.style.width = '496px';
      document.body.append(host);
      const el = document.createElement('qmw-keyframe-timeline');
      Object.assign(el, {
        side: 'update', editable: true, showRuler: true, interactiveRuler: true, timelineDuration: 2000,
        properties: { x: { keyframes: [{ duration: 1000, value: 5 }, { duration: 1000, value: -5, relative: true }] }, alpha: { auto: { duration: 500, easing: 'easeOutQuad' } } },
      });
      host.append(el);
      await frames();
      const root = el.shadowRoot;
      const track = root.querySelectorAll('[data-testid="timeline-track"]')[0];
      const box = track.getBoundingClientRect();
      const at = (x) => ({ clientX: box.left + x, clientY: box.top + 5, bubbles: true });
      track.dispatchEvent(new MouseEvent('mousemove', at(5)));
      await frames();
      const out = { zone: root.querySelector('[data-testid="hover-zone"]')?.style.width };
      root.querySelectorAll('[data-testid="keyframe"]')[0].dispatchEvent(new MouseEvent('click', at(5)));
      track.dispatchEvent(new MouseEvent('mousemove', at(box.width / 4)));
      await frames();
      out.noTarget = root.querySelector('[data-testid="hover-zone"]') === null;
      root.querySelectorAll('[data-testid="keyframe"]')[0].dispatchEvent(new MouseEvent('click', at(box.width / 4)));
      root.querySelectorAll('[data-testid="keyframe"]')[1].dispatchEvent(new MouseEvent('contextmenu', { ...at(10), cancelable: true }));
      root.querySelectorAll('[data-testid="timeline-track"]')[1].dispatchEvent(new MouseEvent('click', at(3)));
      const ruler = root.querySelector('[data-testid="timeline-ruler"]');
      const rb = ruler.getBoundingClientRect();
      ruler.dispatchEvent(new MouseEvent('mousemove', { clientX: rb.left + rb.width / 2, clientY: rb.top + 5, bubbles: true }));
      await frames();
      out.indicator = root.querySelector('[data-testid="indicator-label"]')?.textContent;
      out.autoBar = root.querySelector('[data-testid="auto-bar"]').textContent;
      el.editable = false;
      await frames();
      track.dispatchEvent(new MouseEvent('mousemove', at(5)));
      root.querySelectorAll('[data-testid="keyframe"]')[0].dispatchEvent(new MouseEvent('click', at(5)));
      root.querySelectorAll('[data-testid="property-name"]')[0].click();
      out.events = events.map((e) => [e.type, e.detail.property, e.detail.index, e.detail.timeMs]);
      return out;
    });
    assert.equal(got.zone, '36px');
    assert.equal(got.noTarget, true);
    assert.equal(got.indicator, '1000 ms');
    assert.equal(got.autoBar, 'Auto 500ms Ease Out Quad');
    assert.deepEqual(got.events, [
      ['add-keyframe', 'x', 0, undefined],
      ['keyframe-click', 'x', '0', undefined],
      ['keyframe-right-click', 'x', '1', undefined],
      ['auto-track-click', 'alpha', undefined, undefined],
      ['ruler-time-hover', undefined, undefined, 1000],
      ['property-name-click', 'x', undefined, undefined],
    ]);
  });

  test('the touch layout: one column of full-width cards, no zoom, the menu button', async () => {
    await open();
    const got = await page.evaluate(async () => {
      const { mount, frames, q } = window.rv;
      const el = mount('qmw-media-resources-view', {
        mobileLayout: true, showMenuButton: true, showZoomControls: true, zoomControlMode: 'columns', imageCardAspectRatio: '16 / 9',
        groups: [{ id: 'g', fullLabel: 'G', children: [{ id: 'a', name: 'A', cardKind: 'image', previewFileId: 'f', previewAspectRatio: '4 / 3' }] }],
      });
      await frames();
      return {
        columns: q(el, '[data-testid="group-cards"]').style.gridTemplateColumns,
        ratio: q(el, '.preview').style.aspectRatio,
        zoom: q(el, '[data-testid="zoom-button"]') === null && q(el, '[data-testid="zoom-slider"]') === null,
        zoomIn: el.zoomIn(),
        menu: q(el, '[data-testid="menu-button"]') !== null,
      };
    });
    assert.deepEqual(got, { columns: '1fr', ratio: '16 / 9', zoom: true, zoomIn: false, menu: true });
  });
  test('the images page under a touch uiConfig: no side panels, the explorer in the "Files" sheet, the detail in a bottom sheet', async () => {
    await open();
    const got = await page.evaluate(async () => {
      const { frames } = window.rv;
      const el = document.createElement('qmw-images');
      document.body.append(el);
      await frames(3);
      const root = el.shadowRoot;
      const grid = root.querySelector('[data-testid="images-grid"]');
      const out = {
        panels: root.querySelectorAll('qmw-resizable-panel').length,
        columns: grid.shadowRoot.querySelector('[data-testid="group-cards"]').style.gridTemplateColumns,
        zoom: grid.shadowRoot.querySelector('[data-testid="zoom-button"]') === null && grid.shadowRoot.querySelector('[data-testid="zoom-slider"]') === null,
        filesBefore: root.querySelector('[data-testid="mobile-files"] qmw-base-file-explorer') !== null,
      };
      grid.shadowRoot.querySelector('[data-testid="menu-button"]').click();
      await frames(3);
      out.filesOpen = root.querySelector('[data-testid="mobile-files"]').textContent.includes('Files')
        && root.querySelector('#mobileFileExplorerSheet').shadowRoot.querySelector('[data-testid="mobile-sheet"]') !== null
        && root.querySelector('[data-testid="mobile-files"] qmw-base-file-explorer') !== null;
      root.querySelector('[data-testid="mobile-files-close"]').click();
      await frames(3);
      out.filesClosed = root.querySelector('#mobileFileExplorerSheet').shadowRoot.querySelector('[data-testid="mobile-sheet"]') === null;
      grid.shadowRoot.querySelector('[data-testid="resource-card"][data-item-id="sky"]').click();
      await frames(3);
      const sheet = root.querySelector('#mobileDetailSheet');
      out.detail = [sheet.shadowRoot.querySelector('[data-testid="mobile-sheet"]') !== null, root.querySelector('[data-testid="mobile-detail"] [data-testid="detail-name"]')?.textContent];
      out.fields = root.querySelector('[data-testid="mobile-detail"] qmw-detail-view').shadowRoot.textContent;
      sheet.shadowRoot.querySelector('.overlay').click();
      await frames(3);
      out.detailClosed = sheet.shadowRoot.querySelector('[data-testid="mobile-sheet"]') === null;
      el.remove();
      return out;
    });
    assert.deepEqual({ ...got, fields: undefined }, {
      panels: 0, columns: '1fr', zoom: true, filesBefore: false, filesOpen: true, filesClosed: true, detail: [true, 'Sky'], detailClosed: true, fields: undefined,
    });
    assert.match(got.fields, /File Size.*2 KB/);
    assert.match(got.fields, /640 × 360/);
  });

  test('progressive rendering: 8 cards, then 24 a frame; a collapsed group takes none; scrolling to the 90th card renders 90 first', async () => {
    await open({ clock: true });
    const counts = [];
    await page.evaluate((cards) => {
      window.el = window.rv.mount('qmw-media-resources-view', {
        navTitle: 'Images', progressiveRender: true, groups: [
          { id: 'small', fullLabel: 'Small', children: cards.slice(0, 5) },
          { id: 'big', fullLabel: 'Big', children: cards.slice(5) },
        ],
      });
    }, Array.from({ length: 105 }, (_, i) => card(`c${i}`)));
    const count = () => page.evaluate(() => window.rv.qa(window.el, '[data-testid="resource-card"]').length);
    counts.push(await count());
    for (let i = 0; i < 5; i++) {
      await page.clock.runFor(16);
      counts.push(await count());
    }
    assert.deepEqual(counts, [8, 32, 56, 80, 104, 105]);

    // a new list keeps the cards already shown; collapsing a group gives its share to the next
    await page.evaluate(() => window.el.setGroupCollapsed({ groupId: 'small', collapsed: true }));
    await page.clock.runFor(16);
    assert.deepEqual(await page.evaluate(() => window.rv.shown(window.el).map(([id, ids]) => [id, ids.length])), [['small', 0], ['big', 100]]);
    const events = await page.evaluate(() => window.rv.events.filter((e) => e.type === 'group-collapse-change').length);
    assert.equal(events, 0, 'setGroupCollapsed sends no event');

    await page.evaluate((cards) => window.rv.update(window.el, { groups: [{ id: 'big', fullLabel: 'Big', children: cards }] }), Array.from({ length: 200 }, (_, i) => card(`n${i}`)));
    await page.clock.runFor(16);
    const kept = await count();
    assert.ok(kept >= 105, `kept ${kept}`);

    // a fresh grid of 100 showing 32: scrolling to the 90th renders 90 at once
    await page.evaluate((cards) => {
      window.el.remove();
      window.el = window.rv.mount('qmw-media-resources-view', { progressiveRender: true, groups: [{ id: 'g', fullLabel: 'G', children: cards }] });
    }, Array.from({ length: 100 }, (_, i) => card(`s${i}`)));
    await page.clock.runFor(16);
    assert.equal(await count(), 32);
    const scheduled = await page.evaluate(() => window.el.scrollItemIntoView({ itemId: 's89' }));
    assert.equal(scheduled, true);
    assert.equal(await count(), 90);
    assert.equal(await page.evaluate(() => window.el.scrollItemIntoView({ itemId: 'nope' })), false);
    // unmounting cancels the pending frames: nothing throws and nothing more renders
    await page.evaluate(() => window.el.remove());
    await page.clock.runFor(200);
    assert.deepEqual(errors, []);
  });
});

describe('the images page in the editor', () => {
  let session;
  let page;
  const errors = [];
  before(async () => {
    session = await openEditorProject({
      prefix: 'qz-images', name: 'Gallery',
      onPage: async (p) => {
        await p.setViewportSize({ width: 1400, height: 900 });
        p.on('pageerror', (e) => errors.push(String(e)));
      },
    });
    ({ page } = session);
    await page.locator('[data-testid="sidebar-images"]').first().click();
    await imagesReady();
  });
  after(async () => {
    await session?.close();
  });

  const imagesReady = () => page.waitForFunction(() => {
    const el = document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-images');
    return el?.shadowRoot?.querySelector('[data-testid="images-grid"]')?.shadowRoot?.querySelector('[data-testid="group"]') !== null
      && el?.shadowRoot?.querySelector('[data-testid="images-grid"]')?.shadowRoot?.querySelector('[data-testid="group"]') !== undefined;
  }, undefined, { timeout: 30000 });

  // test-only probes into the page: its element, the grid's shadow root and the page's projectService
  const inPage = (fn, arg) => page.evaluate(({ src, arg }) => {
    const el = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images');
    const grid = el.shadowRoot.querySelector('[data-testid="images-grid"]');
    const probe = { el, root: el.shadowRoot, grid, gridRoot: grid.shadowRoot, ps: el.deps.projectService };
    // eslint-disable-next-line no-new-func -- test-only probe
    return new Function('probe', 'arg', `return (${src})(probe, arg);`)(probe, arg);
  }, { src: fn.toString(), arg });

  const shownGroups = () => inPage(({ gridRoot }) => [...gridRoot.querySelectorAll('[data-testid="group"]')].map((g) => [
    g.querySelector('[data-testid="group-label"]').textContent, [...g.querySelectorAll('[data-testid="card-name"]')].map((n) => n.textContent),
  ]));

  test('PNG and WebP files dropped into a folder: placeholders, then cards named without extension, kept after a reload', async () => {
    // a folder through the explorer's menu on its empty area
    const before = await inPage(({ ps }) => Object.keys(ps.getRepositoryState().images.items).length);
    const area = page.locator('qmw-base-file-explorer .explorer').first();
    const box = await area.boundingBox();
    await area.click({ button: 'right', position: { x: 100, y: box.height - 8 } });
    await page.getByText('New Folder', { exact: true }).first().click();
    await page.waitForFunction((n) => {
      const el = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images');
      return Object.keys(el.deps.projectService.getRepositoryState().images.items).length === n + 1;
    }, before);
    const png = [...makePng(64, 32)];
    const got = await inPage(async ({ gridRoot, ps }, bytes) => {
      const folderId = Object.entries(ps.getRepositoryState().images.items).find(([, i]) => i.type === 'folder' && i.name === 'New Folder')[0];
      const canvas = document.createElement('canvas');
      canvas.width = 40;
      canvas.height = 20;
      canvas.getContext('2d').fillRect(0, 0, 40, 20);
      const webp = await new Promise((resolve) => canvas.toBlob(resolve, 'image/webp'));
      const files = [new File([new Uint8Array(bytes)], 'Sky.png', { type: 'image/png' }), new File([webp], 'Sea.webp', { type: 'image/webp' })];
      // every placeholder name seen while the run goes on
      const seen = new Set();
      let watching = true;
      const watch = () => {
        for (const c of gridRoot.querySelectorAll('[data-testid="card-processing"]')) seen.add(c.closest('[data-testid="resource-card"]').querySelector('[data-testid="card-name"]').textContent);
        if (watching) requestAnimationFrame(watch);
      };
      watch();
      const group = gridRoot.querySelector(`[data-testid="group"][data-group-id="${folderId}"]`);
      const dt = new DataTransfer();
      for (const f of files) dt.items.add(f);
      for (const type of ['dragenter', 'dragover', 'drop']) group.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true, composed: true }));
      const named = () => ['Sky', 'Sea'].every((n) => Object.values(ps.getRepositoryState().images.items).some((i) => i.name === n && i.parentId === folderId));
      for (let i = 0; i < 300 && !(named() && gridRoot.querySelectorAll('[data-testid="card-processing"]').length === 0); i++) await new Promise((r) => setTimeout(r, 50));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      watching = false;
      return { folderId, placeholders: [...seen].sort() };
    }, png);
    assert.deepEqual(got.placeholders, ['Sea', 'Sky']);
    const folder = (await shownGroups()).find(([label]) => label === 'New Folder');
    assert.deepEqual(folder, ['New Folder', ['Sky', 'Sea']]);

    await page.reload();
    await imagesReady();
    await page.waitForFunction(() => {
      const grid = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images').shadowRoot.querySelector('[data-testid="images-grid"]');
      return [...grid.shadowRoot.querySelectorAll('[data-testid="card-name"]')].some((n) => n.textContent === 'Sea');
    });
    assert.deepEqual((await shownGroups()).find(([label]) => label === 'New Folder'), ['New Folder', ['Sky', 'Sea']]);
    assert.deepEqual(errors, []);
  });

  test('replacing the file of "Sky" with sunset.webp renames it; the detail panel shows its fields', async () => {
    const webp = await inPage(async () => {
      const canvas = document.createElement('canvas');
      canvas.width = 30;
      canvas.height = 10;
      canvas.getContext('2d').fillRect(0, 0, 30, 10);
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/webp'));
      return [...new Uint8Array(await blob.arrayBuffer())];
    });
    await page.locator('[data-testid="resource-card"]', { hasText: 'Sky' }).first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images').shadowRoot.querySelector('[data-testid="detail-name"]')?.textContent === 'Sky');
    const chooser = page.waitForEvent('filechooser');
    await page.locator('[data-testid="detail-image"]').first().click();
    await (await chooser).setFiles({ name: 'sunset.webp', mimeType: 'image/webp', buffer: Buffer.from(webp) });
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images').shadowRoot.querySelector('[data-testid="detail-name"]')?.textContent === 'sunset', undefined, { timeout: 20000 });
    const fields = await inPage(({ root }) => root.querySelector('qmw-detail-view').shadowRoot.querySelector('[data-testid="detail-view"]').innerText);
    assert.match(fields, /File Type\s+image\/webp/);
    assert.match(fields, /Dimensions\s+30 × 10/);
    assert.match(fields, /File Size\s+\d+(\.\d+)? (B|KB)/);
    assert.deepEqual((await shownGroups()).find(([label]) => label === 'New Folder'), ['New Folder', ['sunset', 'Sea']]);
  });

  test('full image preview: opened by a double-click on the full-size file, stepped by keys and edges, closed by Escape; "Edit Image" renames', async () => {
    const sea = page.locator('[data-testid="resource-card"]', { hasText: 'Sea' }).first();
    // select Sea first, so that nothing of the previous test's refresh changes the selection later
    await sea.click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images').shadowRoot.querySelector('[data-testid="detail-name"]')?.textContent === 'Sea');
    await sea.dblclick();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images').shadowRoot.querySelector('[data-testid="full-image-preview"]'));
    const state = () => inPage(({ el, root }) => {
      const s = el.store.getState();
      const item = s.data.items[s.selectedItemId];
      return { name: item?.name, showsFullSize: s.fullImagePreviewFileId === item?.fileId, open: root.querySelector('[data-testid="full-image-preview"]') !== null,
        focused: root.activeElement?.dataset?.testid ?? null, edges: [root.querySelector('[data-testid="preview-previous"]') !== null, root.querySelector('[data-testid="preview-next"]') !== null] };
    });
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images').shadowRoot.activeElement?.dataset.testid === 'full-image-preview');
    const opened = await state();
    assert.deepEqual([opened.name, opened.showsFullSize, opened.focused, opened.edges[1]], ['Sea', true, 'full-image-preview', false]);
    // Sea is the last image of the grid: "next" does nothing, Control+u goes back ten (to the first), ArrowRight steps on
    await page.keyboard.press('j');
    assert.equal((await state()).name, 'Sea');
    const order = await inPage(({ el }) => el.store.selectPreviewOrder().map((id) => el.store.getState().data.items[id].name));
    assert.equal(order.at(-1), 'Sea');
    await page.keyboard.press('Control+u');
    const first = await state();
    assert.equal(first.name, order[Math.max(0, order.length - 11)]);
    await page.keyboard.press('ArrowRight');
    const second = await state();
    assert.notEqual(second.name, first.name);
    await page.locator('[data-testid="preview-previous"]').first().click();
    assert.equal((await state()).name, first.name);
    await page.keyboard.press('Escape');
    const closed = await state();
    assert.deepEqual([closed.open, closed.focused], [false, 'images-scope']);

    await sea.click({ button: 'right' });
    await page.getByText('Edit', { exact: true }).first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images').shadowRoot.querySelector('tsln-form#editForm'));
    const name = page.locator('#editForm tsln-input[data-field-name="name"] input').first();
    await name.fill('   ');
    await page.locator('#editForm tsln-button').filter({ hasText: 'Update Image' }).first().click();
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Image name is required.' });
    await name.fill('Open sea');
    await page.locator('#editForm tsln-button').filter({ hasText: 'Update Image' }).first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images').store.getState().isEditDialogOpen === false);
    assert.ok((await shownGroups()).find(([label]) => label === 'New Folder')[1].includes('Open sea'));
    assert.deepEqual(errors, []);
  });

  test('an image a layout uses cannot be deleted from the grid; an unused one can', async () => {
    const used = await inPage(async ({ ps }) => {
      const images = ps.getRepositoryState().images.items;
      for (const [id, item] of Object.entries(images)) {
        if (item.type !== 'image') continue;
        const usage = await ps.checkResourceUsage({ itemId: id, checkTargets: ['layouts'] });
        if (usage.isUsed) return item.name;
      }
      return undefined;
    });
    assert.ok(used, 'the default template has an image that a layout uses');
    await page.locator('[data-testid="resource-card"]', { hasText: used }).first().click({ button: 'right' });
    await page.getByText('Delete', { exact: true }).first().click();
    assert.deepEqual(await takeAlert(page), { title: '', message: 'Cannot delete resource, it is currently in use.' });
    assert.ok(await inPage(({ ps }, name) => Object.values(ps.getRepositoryState().images.items).some((i) => i.name === name), used));

    await page.locator('[data-testid="resource-card"]', { hasText: 'Open sea' }).first().click({ button: 'right' });
    await page.getByText('Delete', { exact: true }).first().click();
    await page.waitForFunction(() => {
      const grid = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images').shadowRoot.querySelector('[data-testid="images-grid"]');
      return ![...grid.shadowRoot.querySelectorAll('[data-testid="card-name"]')].some((n) => n.textContent === 'Open sea');
    });
    assert.deepEqual(errors, []);
  });
  test('a renamed non-image ends the run with its failure: the image before it stays, the one after is not made, no placeholder remains', async () => {
    const png = [...makePng(8, 8)];
    const run = inPage(async ({ gridRoot, ps }, bytes) => {
      const folderId = Object.entries(ps.getRepositoryState().images.items).find(([, i]) => i.type === 'folder' && i.name === 'New Folder')[0];
      const files = [
        new File([new Uint8Array(bytes)], 'Before.png', { type: 'image/png' }),
        new File([new TextEncoder().encode('not a picture at all')], 'Broken.png', { type: 'image/png' }),
        new File([new Uint8Array(bytes)], 'After.png', { type: 'image/png' }),
      ];
      const group = gridRoot.querySelector(`[data-testid="group"][data-group-id="${folderId}"]`);
      const dt = new DataTransfer();
      for (const f of files) dt.items.add(f);
      for (const type of ['dragenter', 'dragover', 'drop']) group.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true, composed: true }));
      return folderId;
    }, png);
    const alert = await takeAlert(page);
    await run;
    assert.equal(alert.title, 'Error');
    assert.ok(alert.message.length > 0 && alert.message !== 'Failed to upload images.', alert.message);
    await page.waitForFunction(() => {
      const grid = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-images').shadowRoot.querySelector('[data-testid="images-grid"]');
      return grid.shadowRoot.querySelectorAll('[data-testid="card-processing"]').length === 0;
    });
    const names = (await shownGroups()).find(([label]) => label === 'New Folder')[1];
    assert.ok(names.includes('Before'));
    assert.ok(!names.includes('Broken') && !names.includes('After'), names.join());
  });
});

describe('the transforms and particles pages in the editor, with the real graphics service', () => {
  let session;
  let page;
  const errors = [];
  before(async () => {
    session = await openEditorProject({
      prefix: 'qz-previews', name: 'Previews',
      onPage: async (p) => {
        // software WebGL at 1920 × 1080 is slow on a loaded machine
        p.setDefaultTimeout(120000);
        await p.setViewportSize({ width: 1400, height: 900 });
        p.on('pageerror', (e) => errors.push(String(e)));
      },
    });
    ({ page } = session);
  });
  after(async () => {
    await session?.close();
  });

  const TRANSFORMS = 'qmw-transforms';
  const PARTICLES = 'qmw-particles';
  const state = (tag) => inPreviewPage(page, tag, ({ el }) => el.store.getState());
  // transforms through the Assets categories; particles by the router, as their category list is on the (not yet built) animations page
  async function open(sidebar, tag, gridId) {
    if (sidebar === 'transforms') {
      await page.locator('[data-testid="sidebar-images"]').first().click();
      await page.locator('[data-testid="resource-type-transforms"]').first().click();
    } else {
      await page.evaluate((path) => {
        const { appService } = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-transforms').deps;
        appService.navigate(path, appService.getPayload());
      }, '/project/particles');
    }
    await page.waitForFunction(([t, g]) => document.querySelector('qmw-app')?.shadowRoot?.querySelector(t)?.shadowRoot
      ?.querySelector(`[data-testid="${g}"]`)?.shadowRoot?.querySelector('[data-testid="group"]'), [tag, gridId], { timeout: 30000 });
  }
  async function pick(scope, field, label) {
    const select = page.locator(`${scope} tsln-select[data-field-name="${field}"]`).first();
    await select.locator('[data-testid=select-button]').click();
    await select.locator('[role=option]', { hasText: label }).first().click();
  }
  const fill = async (scope, field, text) => {
    const input = page.locator(`${scope} [data-field-name="${field}"] input`).first();
    await input.fill(text);
    await input.press('Tab');
  };
  const imageNames = (tag = TRANSFORMS) => inPreviewPage(page, tag, ({ ps }) => Object.entries(ps.getRepositoryState().images.items)
    .filter(([, i]) => i.type === 'image').map(([id, i]) => ({ id, name: i.name })));

  test('a transform: the preview in pixels, the picker restoring its image on Cancel, the stored thumbnail within 400 × 225', async () => {
    await open('transforms', TRANSFORMS, 'transforms-grid');
    await page.locator('[data-testid="transforms-grid"] [data-testid="group-action"]').first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-transforms').shadowRoot
      .querySelector('[data-testid="transform-canvas"] canvas'));
    const form = 'qmw-transforms tsln-form#transformForm';
    await page.locator(`${form} [data-field-name="name"] input`).first().fill('Centre');
    await fill(form, 'x', '960');
    await fill(form, 'y', '540');
    await pick(form, 'anchor', 'Bottom Center');
    // Bottom Center at (960, 540): the white box spans 860..1060 × 340..540, the red marker sits on the point
    const pixels = await waitForStage(page, TRANSFORMS, (p) => near(p.at(960, 545), [255, 0, 0]) && near(p.at(900, 400), [255, 255, 255]));
    assert.deepEqual([pixels.width, pixels.height], [1920, 1080]);
    assert.ok(near(pixels.at(100, 100), [74, 74, 74]), `grey screen: ${pixels.at(100, 100)}`);
    assert.ok(near(pixels.at(900, 400), [255, 255, 255]), `white box: ${pixels.at(900, 400)}`);
    assert.ok(near(pixels.at(1070, 400), [74, 74, 74]), `right of the box: ${pixels.at(1070, 400)}`);
    assert.ok(near(pixels.at(960, 530), [255, 0, 0]) && near(pixels.at(960, 554), [255, 0, 0]), 'the marker is centred on the point');
    assert.ok(near(pixels.at(960, 600), [74, 74, 74]), `below the marker: ${pixels.at(960, 600)}`);
    assert.ok(near(pixels.at(940, 540), [255, 255, 255]) || near(pixels.at(940, 540), [74, 74, 74]), 'left of the marker is no marker');

    // the background slot: A with OK; then B and C tried and cancelled
    const [a, b, c] = (await imageNames()).slice(0, 3);
    const chooseImage = async (id) => {
      await page.locator(`qmw-transforms qmw-image-picker-dialog qmw-image-selector [data-image-id="${id}"]`).first().click();
      await page.waitForFunction((i) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-transforms').store.getState()
        .dialogPreviewBackgroundImageId === i, id);
    };
    await page.locator('qmw-transforms [data-testid="preview-background"]').first().click();
    await chooseImage(a.id);
    await page.locator('qmw-transforms [data-testid="image-picker-ok"]').first().click();
    await page.waitForFunction(() => !document.querySelector('qmw-app').shadowRoot.querySelector('qmw-transforms').store.getState().imageSelectorDialog.open);
    await page.locator('qmw-transforms [data-testid="preview-background"]').first().click();
    await chooseImage(b.id);
    await chooseImage(c.id);
    await page.locator('qmw-transforms [data-testid="image-picker-cancel"]').first().click();
    await page.waitForFunction(() => !document.querySelector('qmw-app').shadowRoot.querySelector('qmw-transforms').store.getState().imageSelectorDialog.open);
    assert.equal((await state(TRANSFORMS)).dialogPreviewBackgroundImageId, a.id);
    // the background now covers the grey screen
    await waitForStage(page, TRANSFORMS, (p) => !near(p.at(100, 100), [74, 74, 74], 2));

    await page.locator(`${form} tsln-button`).filter({ hasText: 'Add Transform' }).first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-transforms').store.getState().isDialogOpen === false, undefined, { timeout: 180000 });
    const saved = await inPreviewPage(page, TRANSFORMS, ({ ps }) => Object.values(ps.getRepositoryState().transforms.items).find((t) => t.name === 'Centre'));
    assert.deepEqual([saved.x, saved.y, saved.anchorX, saved.anchorY, saved.rotation, saved.preview], [960, 540, 0.5, 1, 0, { background: { imageId: a.id } }]);
    const thumbnail = decodeJpeg(await fileBytes(page, TRANSFORMS, saved.thumbnailFileId));
    assert.ok(thumbnail.width <= 400 && thumbnail.height <= 225, `${thumbnail.width} × ${thumbnail.height}`);
    assert.deepEqual([thumbnail.width, thumbnail.height], [400, 225]);
    const previewImage = PNG.sync.read(await fileBytes(page, TRANSFORMS, saved.previewFileId));
    assert.deepEqual([previewImage.width, previewImage.height], [1920, 1080]);
    await page.waitForFunction((fileId) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-transforms').shadowRoot
      .querySelector('[data-testid="transforms-grid"]').shadowRoot.querySelector(`qmw-file-image[file-id="${fileId}"]`), saved.thumbnailFileId);

    assert.deepEqual(errors, []);
  });

  // The running particle effect keeps Chromium's software renderer busy: these act at once instead of waiting for frames.
  async function pickNow(scope, field, label) {
    const select = page.locator(`${scope} tsln-select[data-field-name="${field}"]`).first();
    await select.locator('[data-testid=select-button]').evaluate((el) => el.click());
    await select.locator('[role=option]', { hasText: label }).first().evaluate((el) => el.click());
  }
  async function fillNow(scope, field, text) {
    await page.locator(`${scope} [data-field-name="${field}"] input`).first().evaluate((input, t) => {
      input.focus();
      input.value = t;
      input.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
      input.dispatchEvent(new Event('change', { bubbles: true, composed: true }));
      input.blur();
    }, text);
  }

  test('a particle through setup and editor: its card thumbnail and detail preview; placed in a layout it cannot be deleted from its card', async () => {
    await open('particles', PARTICLES, 'particles-grid');
    await page.locator('[data-testid="particles-grid"] [data-testid="group-action"]').first().evaluate((el) => el.click());
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').shadowRoot
      .querySelector('[data-testid="particle-canvas"] canvas'));
    const form = 'qmw-particles tsln-form#particleForm';
    await page.locator(`${form} tsln-button`).filter({ hasText: 'Next' }).first().evaluate((el) => el.click());
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Particle texture image is required.' });
    const [texture] = await imageNames(PARTICLES);
    await pickNow(form, 'textureImageId', texture.name);
    await pickNow(form, 'presetId', 'Rain');
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').store.getState().dialogFormValues.name === 'Rain');
    assert.equal((await state(PARTICLES)).dialogFormValues.textureImageId, texture.id);
    await page.locator(`${form} tsln-button`).filter({ hasText: 'Next' }).first().evaluate((el) => el.click());
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').store.getState().dialogStep === 'editor');
    await fillNow(form, 'name', 'Drizzle');
    await page.locator(`${form} tsln-button`).filter({ hasText: 'Add Particle' }).first().evaluate((el) => el.click());
    await page.waitForFunction(() => Object.values(document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').deps.projectService
      .getRepositoryState().particles.items).some((p) => p.name === 'Drizzle'), undefined, { timeout: 180000 });
    const [particleId, made] = await inPreviewPage(page, PARTICLES, ({ ps }) => Object.entries(ps.getRepositoryState().particles.items).find(([, p]) => p.name === 'Drizzle'));
    assert.deepEqual([made.modules.emission.rate, made.modules.appearance.texture, made.seed, made.width], [220, texture.id, 20260409, 1920]);
    const thumbnail = decodeJpeg(await fileBytes(page, PARTICLES, made.thumbnailFileId));
    assert.deepEqual([thumbnail.width, thumbnail.height], [400, 225]);
    await page.waitForFunction((fileId) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').shadowRoot
      .querySelector('[data-testid="particles-grid"]').shadowRoot.querySelector(`qmw-file-image[file-id="${fileId}"]`), made.thumbnailFileId);

    // the saved effect is selected: its detail panel runs it on the one renderer
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').shadowRoot
      .querySelector('[data-testid="detail-preview"] canvas'), undefined, { timeout: 30000 });
    const detail = await inPreviewPage(page, PARTICLES, ({ root }) => root.querySelector('qmw-detail-view').shadowRoot.querySelector('[data-testid="detail-view"]').innerText);
    assert.match(detail, /Canvas Size\s+1920 × 1080/);
    assert.match(detail, /Emission\s+Continuous/);
    assert.match(detail, /Seed\s+20260409/);
    const stage = await stagePixels(page, PARTICLES);
    assert.deepEqual([stage.width, stage.height], [1920, 1080]);

    // placed in a layout, the effect stays
    const placed = await inPreviewPage(page, PARTICLES, async ({ ps }, id) => {
      const layoutId = Object.entries(ps.getRepositoryState().layouts.items).find(([, l]) => l.type === 'layout')[0];
      const r = await ps.createLayoutElement({ layoutId, data: { type: 'particle', name: 'Rain', particleId: id, x: 0, y: 0, width: 1920, height: 1080 } });
      return typeof r === 'string' ? 'placed' : JSON.stringify(r);
    }, particleId);
    assert.equal(placed, 'placed');
    await page.locator('[data-testid="particles-grid"] [data-testid="resource-card"]', { hasText: 'Drizzle' }).first().click({ button: 'right', timeout: 120000 });
    await page.getByText('Delete', { exact: true }).first().evaluate((el) => el.click());
    assert.deepEqual(await takeAlert(page), { title: '', message: 'Cannot delete resource, it is currently in use.' });
    assert.ok(await inPreviewPage(page, PARTICLES, ({ ps }, id) => Boolean(ps.getRepositoryState().particles.items[id]), particleId));
    assert.deepEqual(errors, []);
  });
});
