// The resource grid views and the keyframe timeline in headless Chromium on a
// fixture page (stand-in services for file contents): drops with a real
// DataTransfer, progressive rendering under Playwright's clock, the tag
// filter popover, zoom, the catalog and characters views and the timeline;
// then the images page in the editor over the real host, on a project made
// from the default template; the transforms and particles pages with the
// real graphics service (their previews read back as pixels); the animations
// page and the animation editor on that service, the project's command log
// read back through the SQL bridge.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium } from './lib/chromium.js';
import { buildFixturePages } from './lib/fixtures.js';
import { filePart, makePng, makeWav, mediaFixture } from './lib/mediaFixtures.js';
import { openEditorProject } from './lib/fixtureSession.js';
import { startBridgeStdio } from './lib/host.js';
import { takeAlert } from './lib/globalAlert.js';
import { inStylePage, shownNames, untilStylePage } from './lib/stylePages.js';
import path from 'node:path';
import { PNG } from 'pngjs';
import { decodeJpeg, fileBytes, inPreviewPage, near, stagePixels, waitForStage } from './lib/previewPages.js';

const FIXTURES = path.resolve(import.meta.dirname, '../fixtures/media');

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

// The sounds, videos and fonts pages in the editor over the real host: one
// session on a project made from the default template, files dropped into the
// template's folders by a synthesized drop carrying their bytes.
describe('the sounds, videos and fonts pages in the editor', () => {
  let session;
  let page;
  const errors = [];
  before(async () => {
    session = await openEditorProject({
      prefix: 'qz-media-pages', name: 'Sound and Vision',
      onPage: async (p) => {
        await p.setViewportSize({ width: 1400, height: 900 });
        p.on('pageerror', (e) => errors.push(String(e)));
      },
    });
    ({ page } = session);
    await page.locator('[data-testid="sidebar-images"]').first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-images'));
  });
  after(async () => {
    await session?.close();
  });

  // test-only probes into the page `tag`: its element, the grid's shadow root and the page's projectService
  const inMedia = (tag, fn, arg) => page.evaluate(({ tag: t, src, arg: a }) => {
    const el = document.querySelector('qmw-app').shadowRoot.querySelector(t);
    const grid = el.shadowRoot.querySelector('qmw-media-resources-view');
    const probe = { el, root: el.shadowRoot, gridRoot: grid.shadowRoot, ps: el.deps.projectService };
    // eslint-disable-next-line no-new-func -- test-only probe
    return new Function('probe', 'arg', `return (${src})(probe, arg);`)(probe, a);
  }, { tag, src: fn.toString(), arg });

  const pageReady = (tag) => page.waitForFunction((t) => document.querySelector('qmw-app')?.shadowRoot?.querySelector(t)
    ?.shadowRoot?.querySelector('qmw-media-resources-view')?.shadowRoot?.querySelector('[data-testid="group"]'), tag, { timeout: 30000 });

  /** Drops the files on the group of the folder named `folder`; gives the folder's id. */
  const dropInto = (tag, folder, files) => inMedia(tag, ({ gridRoot, el }, { folder: name, files: parts }) => {
    const [folderId] = Object.entries(el.store.getState().data.items).find(([, i]) => i.type === 'folder' && i.name === name);
    const group = gridRoot.querySelector(`[data-testid="group"][data-group-id="${folderId}"]`);
    const dt = new DataTransfer();
    for (const p of parts) dt.items.add(new File([new Uint8Array(p.bytes)], p.name, { type: p.type }));
    for (const type of ['dragenter', 'dragover', 'drop']) group.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true, composed: true }));
    return folderId;
  }, { folder, files });

  const settled = (tag, name) => page.waitForFunction(({ t, n }) => {
    const root = document.querySelector('qmw-app').shadowRoot.querySelector(t).shadowRoot.querySelector('qmw-media-resources-view').shadowRoot;
    return root.querySelectorAll('[data-testid="card-processing"]').length === 0 && [...root.querySelectorAll('[data-testid="card-name"]')].some((c) => c.textContent === n);
  }, { t: tag, n: name }, { timeout: 60000 });

  const detailText = (tag) => inMedia(tag, ({ root }) => root.querySelector('qmw-detail-view')?.shadowRoot?.querySelector('[data-testid="detail-view"]')?.innerText ?? '');
  const selectCard = async (tag, name) => {
    await page.locator(`${tag} [data-testid="resource-card"]`, { hasText: name }).first().click();
    await page.waitForFunction(({ t, n }) => document.querySelector('qmw-app').shadowRoot.querySelector(t).shadowRoot.querySelector('[data-testid="detail-name"]')?.textContent === n, { t: tag, n: name });
  };

  test('sounds: a WAV tone and a broken MP3 dropped on a folder give one waveform card and the "Unsupported Format" box; the bar follows the explorer', async () => {
    await page.locator('qmw-images [data-testid="resource-type-sounds"]').first().click();
    await pageReady('qmw-sounds');
    const tone = makeWav(Array.from({ length: 8000 * 2.5 }, (_, i) => 0.6 * Math.sin((2 * Math.PI * 440 * i) / 8000)));
    const folderId = await dropInto('qmw-sounds', 'BGM', [filePart(tone, 'tone.wav', 'audio/wav'), filePart(mediaFixture('broken.mp3'), 'broken.mp3', 'audio/mpeg')]);
    const alert = await takeAlert(page, 'Unsupported Format');
    assert.match(alert.message, /decode/i);
    await settled('qmw-sounds', 'tone');
    const cards = await inMedia('qmw-sounds', ({ gridRoot, el }, id) => ({
      names: [...gridRoot.querySelectorAll(`[data-testid="group"][data-group-id="${id}"] [data-testid="card-name"]`)].map((n) => n.textContent),
      waveforms: gridRoot.querySelectorAll(`[data-testid="group"][data-group-id="${id}"] qmw-waveform-visualizer`).length,
      items: Object.values(el.store.getState().data.items).filter((i) => i.type === 'sound').map((i) => i.name),
    }), folderId);
    assert.deepEqual(cards, { names: ['tone'], waveforms: 1, items: ['tone'] });

    await selectCard('qmw-sounds', 'tone');
    assert.match(await detailText('qmw-sounds'), /File Type\s+audio\/(wav|x-wav|wave)\s+File Size\s+39.11 KB\s+Duration\s+0:02/);
    assert.equal(await inMedia('qmw-sounds', ({ root }) => root.querySelector('[data-testid="detail-waveform"] qmw-waveform-visualizer') !== null), true);

    // without stored widths the bar spans from the sidebar to the window's right edge
    await page.locator('qmw-sounds [data-testid="resource-card"]', { hasText: 'tone' }).first().dblclick();
    const bar = () => inMedia('qmw-sounds', ({ root }) => {
      const b = root.querySelector('[data-testid="audio-player-bar"]');
      return b && { left: b.style.left, right: b.style.right, title: b.querySelector('qmw-audio-player')?.getAttribute('title') };
    });
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-sounds').shadowRoot.querySelector('[data-testid="audio-player-bar"]'));
    assert.deepEqual(await bar(), { left: '64px', right: '0px', title: 'tone' });
    const handle = page.locator('qmw-sounds qmw-resizable-panel[panel-type="file-explorer"] [data-testid="resize-handle"]').first();
    const box = await handle.boundingBox();
    const width = await inMedia('qmw-sounds', ({ root }) => root.querySelector('qmw-resizable-panel[panel-type="file-explorer"]').shadowRoot
      .querySelector('[data-testid="resizable-panel"]').getBoundingClientRect().width);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + (320 - width) / 2, box.y + box.height / 2, { steps: 2 });
    await page.mouse.move(box.x + box.width / 2 + (320 - width), box.y + box.height / 2, { steps: 2 });
    await page.mouse.up();
    assert.deepEqual(await bar(), { left: '384px', right: '0px', title: 'tone' });
    await page.locator('qmw-sounds [data-testid="audio-close"]').first().click();
    await page.waitForFunction(() => !document.querySelector('qmw-app').shadowRoot.querySelector('qmw-sounds').shadowRoot.querySelector('[data-testid="audio-player-bar"]'));

    // a new file from the detail waveform: the sound keeps its name and takes the new duration
    const longer = makeWav(Array.from({ length: 8000 * 4.2 }, (_, i) => 0.5 * Math.sin((2 * Math.PI * 220 * i) / 8000)));
    const chooser = page.waitForEvent('filechooser');
    await page.locator('qmw-sounds [data-testid="detail-waveform"]').first().click();
    await (await chooser).setFiles({ name: 'chime.wav', mimeType: 'audio/wav', buffer: longer });
    await page.waitForFunction(() => /Duration\s+0:04/.test(document.querySelector('qmw-app').shadowRoot.querySelector('qmw-sounds').shadowRoot
      .querySelector('qmw-detail-view').shadowRoot.querySelector('[data-testid="detail-view"]').innerText), undefined, { timeout: 30000 });
    assert.deepEqual(await inMedia('qmw-sounds', ({ el }) => Object.values(el.store.getState().data.items).filter((i) => i.type === 'sound').map((i) => i.name)), ['tone']);
    assert.deepEqual(errors, []);
  });

  test('videos: bars.mp4 shows "160 × 90" and its duration; in visual-test mode the dialog opens paused, muted, at 0.75 s', async () => {
    await page.locator('qmw-sounds [data-testid="resource-type-videos"]').first().click();
    await pageReady('qmw-videos');
    await dropInto('qmw-videos', 'Default', [filePart(mediaFixture('bars.mp4'), 'Bars.MP4', 'video/mp4')]);
    await settled('qmw-videos', 'Bars');
    await selectCard('qmw-videos', 'Bars');
    assert.match(await detailText('qmw-videos'), /File Type\s+video\/mp4\s+File Size\s+25.03 KB\s+Dimensions\s+160 × 90\s+Duration\s+0:03/);

    await page.evaluate(() => { window.TSLN_VT_RESET_APP_STATE = true; });
    await page.locator('qmw-videos [data-testid="resource-card"]', { hasText: 'Bars' }).first().dblclick();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-videos').shadowRoot
      .querySelector('[data-testid="preview-video"]')?.dataset.previewReady === 'true', undefined, { timeout: 30000 });
    const video = await inMedia('qmw-videos', ({ root }) => {
      const v = root.querySelector('[data-testid="preview-video"]');
      return {
        paused: v.paused, muted: v.muted, autoplay: v.autoplay, time: Math.round(v.currentTime * 100) / 100, src: v.querySelector('source').type,
        seekable: v.seekable.length > 0 && v.seekable.end(0) > 0,
      };
    });
    await page.evaluate(() => { delete window.TSLN_VT_RESET_APP_STATE; });
    // the host answers asset files whole (no byte ranges), so the engine may find the video unseekable: then it stays at 0
    assert.deepEqual(video, { paused: true, muted: true, autoplay: false, time: video.seekable ? 0.75 : 0, src: 'video/mp4', seekable: video.seekable });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-videos').store.getState().videoVisible === false);

    // a new file from the detail thumbnail renames the video after it
    const chooser = page.waitForEvent('filechooser');
    await page.locator('qmw-videos [data-testid="detail-thumbnail"]').first().click();
    await (await chooser).setFiles({ name: 'night.mp4', mimeType: 'video/mp4', buffer: mediaFixture('black.mp4') });
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-videos').shadowRoot.querySelector('[data-testid="detail-name"]')?.textContent === 'night',
      undefined, { timeout: 30000 });
    assert.match(await detailText('qmw-videos'), /Dimensions\s+160 × 90\s+Duration\s+0:03/);
    assert.deepEqual(errors, []);
  });

  test('fonts: the metadata rows and the glyph dialog of a bold Latin font, read again after its file is replaced; a used font stays', async () => {
    await inMedia('qmw-videos', ({ el }) => el.deps.subject.dispatch('redirect', { path: '/project/fonts', payload: { p: new URLSearchParams(location.search).get('p') } }));
    await pageReady('qmw-fonts');
    await dropInto('qmw-fonts', 'Default', [filePart(mediaFixture('latin-bold.ttf'), 'Latin Bold.ttf', 'font/ttf')]);
    await settled('qmw-fonts', 'Latin Bold');
    await selectCard('qmw-fonts', 'Latin Bold');
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-fonts').shadowRoot.querySelector('qmw-detail-view')
      .shadowRoot.textContent.includes('Metadata'));
    assert.match(await detailText('qmw-fonts'),
      /File Type\s+font\/ttf\s+File Size\s+4.13 KB\s+Metadata\s+Weight\s+Bold\s+Variable Font\s+No\s+Supports Italics\s+No\s+Glyph Count\s+\d+\s+Supported Scripts\s+Latin/);

    await page.locator('qmw-fonts [data-testid="resource-card"]', { hasText: 'Latin Bold' }).first().dblclick();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-fonts').shadowRoot.querySelectorAll('[data-testid="glyph-tile"]').length > 0);
    const glyphs = await inMedia('qmw-fonts', ({ root }) => ({
      boxes: [...root.querySelectorAll('[data-testid="glyph-box"]')].map((b) => b.querySelectorAll('[data-testid="glyph-tile"]').length),
      first: root.querySelector('[data-testid="glyph-box"]').textContent.slice(0, 8),
      family: root.querySelector('[data-testid="glyph-dialog"]').style.fontFamily,
      tileFont: getComputedStyle(root.querySelector('[data-testid="glyph-tile"]')).fontFamily,
    }));
    assert.equal(glyphs.boxes.length, 2);
    assert.ok(glyphs.boxes.every((n) => n > 0), String(glyphs.boxes));
    assert.match(glyphs.first, /^LatinABC/);
    assert.equal(glyphs.family, '"Latin Bold", sans-serif');
    assert.equal(glyphs.tileFont, '"Latin Bold", sans-serif');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-fonts').store.getState().isModalOpen === false);

    // a new file through the edit dialog: the font is read again
    await page.locator('qmw-fonts [data-testid="resource-card"]', { hasText: 'Latin Bold' }).first().click({ button: 'right' });
    await page.getByText('Edit', { exact: true }).first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-fonts').shadowRoot.querySelector('[data-testid="edit-font-preview"]'));
    const chooser = page.waitForEvent('filechooser');
    await page.locator('qmw-fonts [data-testid="edit-slot"]').first().click();
    await (await chooser).setFiles({ name: 'Latin Italic.ttf', mimeType: 'font/ttf', buffer: mediaFixture('latin-italic.ttf') });
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-fonts').store.getState().editUploadResult?.fontName === 'Latin Italic');
    await page.locator('qmw-fonts #editForm tsln-button').filter({ hasText: 'Update Font' }).first().click();
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-fonts').store.getState().isEditDialogOpen === false);
    await selectCard('qmw-fonts', 'Latin Bold');
    await page.waitForFunction(() => /Supports Italics\s+Yes/.test(document.querySelector('qmw-app').shadowRoot.querySelector('qmw-fonts').shadowRoot
      .querySelector('qmw-detail-view').shadowRoot.querySelector('[data-testid="detail-view"]').innerText), undefined, { timeout: 30000 });
    assert.equal(await inMedia('qmw-fonts', ({ el }) => Object.values(el.store.getState().data.items).find((i) => i.name === 'Latin Bold').fontFamily), 'Latin Italic');

    // the template's font is used by its text styles; a file that is no font is refused with its reason
    await page.locator('qmw-fonts [data-testid="resource-card"]', { hasText: 'sample_font' }).first().click({ button: 'right' });
    await page.getByText('Delete', { exact: true }).first().click();
    assert.deepEqual(await takeAlert(page), { title: '', message: 'Cannot delete resource, it is currently in use.' });
    await dropInto('qmw-fonts', 'Default', [filePart(Buffer.from('not a font at all'), 'Broken.ttf', 'font/ttf')]);
    const refused = await takeAlert(page, 'Error');
    assert.match(refused.message, /^Invalid font file/);
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-fonts').shadowRoot.querySelector('qmw-media-resources-view')
      .shadowRoot.querySelectorAll('[data-testid="card-processing"]').length === 0);
    assert.ok(!(await inMedia('qmw-fonts', ({ el }) => Object.values(el.store.getState().data.items).some((i) => i.name === 'Broken'))));
    assert.deepEqual(errors, []);
  });
});

describe('the colours, text styles and variables pages in the editor', () => {
  let session;
  let page;
  const errors = [];
  const IN_USE = 'Cannot delete resource, it is currently in use.';
  before(async () => {
    session = await openEditorProject({
      prefix: 'qz-style-pages', name: 'Style Tale',
      onPage: async (p) => {
        await p.setViewportSize({ width: 1400, height: 900 });
        p.on('pageerror', (e) => errors.push(String(e)));
      },
    });
    ({ page } = session);
    await page.locator('[data-testid="sidebar-colors"]').first().click();
    await untilStylePage(page, 'colors', ({ gridRoot }) => gridRoot?.querySelector('[data-testid="card-name"]'));
  });
  after(async () => {
    await session?.close();
  });

  const within = (tag) => page.locator(tag);
  const openCardMenu = async (tag, name) => {
    await within(tag).locator('[data-testid="resource-card"]', { hasText: name }).first().click({ button: 'right' });
    await within(tag).locator('[data-testid="card-menu"]').getByText('Delete', { exact: true }).click();
  };

  test('colours: one a text style uses stays on its card\'s delete; a name of blanks is refused; an added colour shows in its folder', async () => {
    assert.deepEqual(await shownNames(page, 'colors'), ['White', 'Black', 'Selected', 'Active']);
    await openCardMenu('qmw-colors', 'Black');
    assert.deepEqual(await takeAlert(page), { title: '', message: IN_USE });
    assert.ok(await inStylePage(page, 'colors', ({ ps }) => Object.values(ps.getRepositoryState().colors.items).some((c) => c.name === 'Black')));

    await within('qmw-colors').locator('[data-testid="group-action"]').first().click();
    const dialog = within('qmw-colors').locator('[data-testid="add-color-dialog"]');
    await dialog.locator('tsln-input[data-field-name="name"] input').fill('   ');
    await dialog.getByText('Add Color', { exact: true }).last().click();
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Color name cannot be empty.' });
    await dialog.locator('tsln-input[data-field-name="name"] input').fill('Sea');
    await dialog.getByText('Add Color', { exact: true }).last().click();
    await untilStylePage(page, 'colors', ({ gridRoot }) => [...gridRoot.querySelectorAll('[data-testid="card-name"]')].some((n) => n.textContent === 'Sea'));
    const sea = await inStylePage(page, 'colors', ({ ps }) => Object.values(ps.getRepositoryState().colors.items).find((c) => c.name === 'Sea'));
    assert.match(sea.hex, /^#[0-9a-fA-F]{6}$/);
    // the detail panel shows the RGB value of the selected colour
    await within('qmw-colors').locator('[data-testid="resource-card"]', { hasText: 'Black' }).first().click();
    await untilStylePage(page, 'colors', ({ root }) => root.querySelector('[data-testid="detail-name"]')?.textContent === 'Black');
    assert.match(await inStylePage(page, 'colors', ({ root }) => root.querySelector('qmw-detail-view').shadowRoot.textContent), /RGB Value\s*rgb\(0, 0, 0\)/);
    assert.deepEqual(errors, []);
  });

  test('text styles: one made with "Add new color" and "Add new font" previews in that font', async () => {
    await within('qmw-colors').locator('[data-testid="resource-type-textStyles"]').click();
    await untilStylePage(page, 'textStyles', ({ gridRoot }) => gridRoot?.querySelector('[data-testid="card-name"]'));
    await within('qmw-text-styles').locator('[data-testid="group-action"]').first().click();
    const dialog = within('qmw-text-styles').locator('[data-testid="text-style-dialog"]');
    await dialog.locator('tsln-input[data-field-name="name"] input').fill('Quill Title');

    await dialog.locator('tsln-select[data-field-name="fontColor"] [data-testid="select-button"]').click();
    await dialog.locator('tsln-select[data-field-name="fontColor"] [data-testid="select-add-option"]').click();
    const colorDialog = within('qmw-text-styles').locator('[data-testid="add-new-color-dialog"]');
    await colorDialog.locator('tsln-input[data-field-name="name"] input').fill('Ink');
    await colorDialog.getByText('Add Color', { exact: true }).last().click();
    await untilStylePage(page, 'textStyles', ({ ps }) => Object.values(ps.getRepositoryState().colors.items).some((c) => c.name === 'Ink'));
    await dialog.locator('tsln-select[data-field-name="fontColor"] [data-testid="select-button"]').click();
    await dialog.locator('tsln-select[data-field-name="fontColor"]').getByText('Ink', { exact: true }).click();

    await dialog.locator('tsln-select[data-field-name="fontStyle"] [data-testid="select-button"]').click();
    await dialog.locator('tsln-select[data-field-name="fontStyle"] [data-testid="select-add-option"]').click();
    const fontDialog = within('qmw-text-styles').locator('[data-testid="add-new-font-dialog"]');
    const chooser = page.waitForEvent('filechooser');
    await fontDialog.locator('[data-testid="font-drop-zone"] [data-testid="drop-zone"]').click();
    await (await chooser).setFiles(path.join(FIXTURES, 'quill.ttf'));
    await fontDialog.locator('[data-testid="font-selected"]', { hasText: 'Font selected: quill' }).waitFor();
    await fontDialog.getByText('Add Font', { exact: true }).last().click();
    await untilStylePage(page, 'textStyles', ({ ps }) => Object.values(ps.getRepositoryState().fonts.items).some((f) => f.fontFamily === 'quill'));
    await dialog.locator('tsln-select[data-field-name="fontStyle"] [data-testid="select-button"]').click();
    await dialog.locator('tsln-select[data-field-name="fontStyle"]').getByText('quill', { exact: true }).click();
    await dialog.getByText('Add Text Style', { exact: true }).last().click();

    await untilStylePage(page, 'textStyles', ({ gridRoot }) => {
      const card = [...gridRoot.querySelectorAll('[data-testid="resource-card"]')].find((c) => c.textContent.includes('Quill Title'));
      return card?.querySelector('qmw-font-preview')?.getAttribute('data-preview-status') === 'ready';
    });
    const shown = await inStylePage(page, 'textStyles', ({ gridRoot, ps }) => {
      const card = [...gridRoot.querySelectorAll('[data-testid="resource-card"]')].find((c) => c.textContent.includes('Quill Title'));
      const text = card.querySelector('qmw-font-preview').shadowRoot.querySelector('.text');
      const style = Object.values(ps.getRepositoryState().textStyles.items).find((s) => s.name === 'Quill Title');
      return {
        family: getComputedStyle(text).fontFamily, color: getComputedStyle(text).color, loaded: document.fonts.check('16px "quill"'),
        style: { strokeWidth: style.strokeWidth, hasStroke: Object.hasOwn(style, 'strokeColorId'), hasTags: Object.hasOwn(style, 'tagIds'), previewText: text.textContent },
      };
    });
    assert.match(shown.family, /^"?quill"?/);
    assert.equal(shown.loaded, true);
    assert.equal(shown.color, 'rgb(255, 0, 0)');
    assert.deepEqual(shown.style, { strokeWidth: 0, hasStroke: false, hasTags: false, previewText: 'Quill Title' });
    assert.deepEqual(errors, []);
  });

  test('text styles: editing away the outline colour stores thickness 0 and no outline colour, also after a reload', async () => {
    await within('qmw-text-styles').locator('[data-testid="resource-card"]', { hasText: 'Default Hover Yellow' }).first().dblclick();
    const dialog = within('qmw-text-styles').locator('[data-testid="text-style-dialog"]');
    await dialog.getByText('Edit Text Style', { exact: true }).waitFor();
    await dialog.locator('tsln-select[data-field-name="strokeColor"] [data-testid="select-clear-button"]').click();
    await dialog.getByText('Update Text Style', { exact: true }).last().click();
    const stored = () => inStylePage(page, 'textStyles', ({ ps }) => {
      const s = Object.values(ps.getRepositoryState().textStyles.items).find((i) => i.name === 'Default Hover Yellow');
      return { strokeWidth: s.strokeWidth, hasStroke: Object.hasOwn(s, 'strokeColorId'), fontSize: s.fontSize };
    });
    await untilStylePage(page, 'textStyles', ({ ps }) => !Object.hasOwn(Object.values(ps.getRepositoryState().textStyles.items).find((i) => i.name === 'Default Hover Yellow'), 'strokeColorId'));
    assert.deepEqual(await stored(), { strokeWidth: 0, hasStroke: false, fontSize: 24 });
    await page.reload();
    await untilStylePage(page, 'textStyles', ({ gridRoot }) => gridRoot?.querySelector('[data-testid="card-name"]'));
    assert.deepEqual(await stored(), { strokeWidth: 0, hasStroke: false, fontSize: 24 });
  });

  test('text styles: from the grid a style a layout uses stays, an unused one goes, and the last one stays', async () => {
    await openCardMenu('qmw-text-styles', 'Dialogue Content');
    assert.deepEqual(await takeAlert(page), { title: '', message: IN_USE });
    await openCardMenu('qmw-text-styles', 'Quill Title');
    await untilStylePage(page, 'textStyles', ({ ps }) => !Object.values(ps.getRepositoryState().textStyles.items).some((s) => s.name === 'Quill Title'));
    // without layouts, every style but one can go; the last one stays
    const left = await inStylePage(page, 'textStyles', async ({ ps }) => {
      const layouts = Object.entries(ps.getRepositoryState().layouts.items).filter(([, l]) => l.type !== 'folder' && !l.parentId).map(([id]) => id);
      const all = Object.keys(ps.getRepositoryState().layouts.items);
      const gone = await ps.deleteLayoutItem({ layoutIds: all });
      const styles = Object.entries(ps.getRepositoryState().textStyles.items).filter(([, s]) => s.type === 'textStyle').map(([id]) => id);
      const deleted = await ps.deleteTextStyles({ textStyleIds: styles.slice(1) });
      return { layouts: layouts.length, gone: gone?.valid !== false, deleted: deleted?.valid !== false, last: ps.getRepositoryState().textStyles.items[styles[0]].name };
    });
    assert.deepEqual([left.gone, left.deleted], [true, true], JSON.stringify(left));
    await untilStylePage(page, 'textStyles', ({ gridRoot }) => gridRoot.querySelectorAll('[data-testid="resource-card"]').length === 1);
    await openCardMenu('qmw-text-styles', left.last);
    assert.deepEqual(await takeAlert(page), { title: '', message: 'At least one text style must remain.' });
    assert.deepEqual(await shownNames(page, 'textStyles'), [left.last]);
  });

  test('variables: a name taken in one folder is refused in another; a variable a line sets cannot be deleted from the row menu', async () => {
    const url = new URL(page.url());
    url.pathname = '/project/variables';
    await page.goto(url.toString());
    await untilStylePage(page, 'variables', ({ gridRoot }) => gridRoot?.querySelector('[data-testid="group"]'));
    const extra = await inStylePage(page, 'variables', async ({ ps }) => {
      const r = await ps.createVariable({ variableId: 'extraFolder', data: { type: 'folder', name: 'Extra' }, parentId: null, position: 'last' });
      return r?.valid === false ? r : 'extraFolder';
    });
    assert.equal(extra, 'extraFolder');
    await untilStylePage(page, 'variables', ({ gridRoot }) => gridRoot.querySelectorAll('[data-testid="group"]').length === 2);
    const view = within('qmw-variables');
    const dialog = view.locator('[data-testid="variable-dialog"]');
    await view.locator('[data-testid="group"]').first().locator('[data-testid="group-action"]').click();
    await dialog.locator('tsln-input[data-field-name="name"] input').fill('Mood');
    await dialog.getByText('Add Variable', { exact: true }).last().click();
    await untilStylePage(page, 'variables', ({ gridRoot }) => [...gridRoot.querySelectorAll('[data-testid="variable-name"]')].some((n) => n.textContent === 'Mood'));
    const mood = await inStylePage(page, 'variables', ({ ps }) => Object.entries(ps.getRepositoryState().variables.items).find(([, v]) => v.name === 'Mood'));
    assert.deepEqual({ ...mood[1], id: undefined, parentId: undefined }, {
      id: undefined, parentId: undefined, type: 'variable', name: 'Mood', description: '', scope: 'context', variableType: 'string', default: '', value: '',
    });

    await view.locator('[data-testid="group"]', { hasText: 'Extra' }).locator('[data-testid="group-tile"]').click();
    await dialog.locator('tsln-input[data-field-name="name"] input').fill('Mood');
    await dialog.getByText('Add Variable', { exact: true }).last().click();
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Variable name must be unique.' });
    assert.equal(await dialog.locator('tsln-input[data-field-name="name"] input').inputValue(), 'Mood');
    await dialog.locator('tsln-input[data-field-name="name"] input').fill('Weather');
    await dialog.getByText('Add Variable', { exact: true }).last().click();
    await untilStylePage(page, 'variables', ({ ps }) => {
      const { items, tree } = ps.getRepositoryState().variables;
      return tree.find((n) => n.id === 'extraFolder')?.children.some((c) => items[c.id]?.name === 'Weather');
    });

    // an enum: values through the popover, a repeated one refused, the default's removal takes the first left
    await view.locator('[data-testid="group"]').first().locator('[data-testid="group-action"]').click();
    await dialog.locator('tsln-input[data-field-name="name"] input').fill('Season');
    await dialog.locator('tsln-checkbox[data-field-name="isEnum"] label').click();
    await dialog.locator('[data-testid="enum-values"]', { hasText: 'No values yet' }).waitFor();
    const addValue = async (value) => {
      await dialog.locator('[data-testid="enum-add"]').click();
      const popover = view.locator('[data-testid="enum-value-popover"]');
      await popover.locator('tsln-input[data-field-name="value"] input').fill(value);
      await popover.locator('tsln-button').click();
    };
    await addValue('spring');
    await dialog.locator('[data-testid="enum-chip"]', { hasText: 'spring' }).waitFor();
    await addValue('spring');
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Enum value must be unique.' });
    await page.keyboard.press('Escape');
    await addValue('summer');
    await dialog.locator('[data-testid="enum-chip"]', { hasText: 'summer' }).waitFor();
    await dialog.locator('[data-testid="enum-chip"]', { hasText: 'spring' }).click({ button: 'right' });
    await view.locator('[data-testid="enum-value-menu"]').getByText('Remove', { exact: true }).click();
    await untilStylePage(page, 'variables', ({ gridRoot }) => [...gridRoot.querySelectorAll('[data-testid="enum-chip"]')].map((c) => c.textContent).join() === 'summer');
    await dialog.getByText('Add Variable', { exact: true }).last().click();
    await untilStylePage(page, 'variables', ({ ps }) => Object.values(ps.getRepositoryState().variables.items).some((v) => v.name === 'Season'));
    const season = await inStylePage(page, 'variables', ({ ps }) => {
      const v = Object.values(ps.getRepositoryState().variables.items).find((i) => i.name === 'Season');
      return [v.isEnum, v.enumValues, v.default, v.value];
    });
    assert.deepEqual(season, [true, ['summer'], 'summer', 'summer']);

    const line = await inStylePage(page, 'variables', async ({ ps }, variableId) => {
      await ps.setActiveSceneId(ps.getState().story.initialSceneId);
      const lineId = Object.keys(ps.getState().lines)[0];
      const r = await ps.updateLineActions({ lineId, data: { updateVariable: { id: 'uv1', operations: [{ variableId, op: 'set', value: 'calm' }] } } });
      return r?.valid !== false;
    }, mood[0]);
    assert.equal(line, true);
    await view.locator('[data-testid="variable-row"]', { hasText: 'Mood' }).click({ button: 'right' });
    await view.locator('[data-testid="row-menu"]').getByText('Delete', { exact: true }).click();
    assert.deepEqual(await takeAlert(page), { title: '', message: IN_USE });
    assert.ok(await inStylePage(page, 'variables', ({ ps }, id) => Boolean(ps.getRepositoryState().variables.items[id]), mood[0]));
    await view.locator('[data-testid="variable-row"]', { hasText: 'Weather' }).click({ button: 'right' });
    await view.locator('[data-testid="row-menu"]').getByText('Delete', { exact: true }).click();
    await untilStylePage(page, 'variables', ({ ps }) => !Object.values(ps.getRepositoryState().variables.items).some((v) => v.name === 'Weather'));
    assert.deepEqual(errors, []);
  });
});

describe('the spritesheet preview on a fixture page', () => {
  let pages;
  let browser;
  let page;
  const errors = [];
  // a 40 × 10 sheet of four 10 × 10 frames: red, green, blue, yellow
  const COLOURS = [[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 0]];
  const sheet = `data:image/png;base64,${Buffer.from(makePng(40, 10, (x) => [...COLOURS[Math.floor(x / 10)], 255])).toString('base64')}`;
  const frame = (x, extra = {}) => ({ frame: { x, y: 0, w: 10, h: 10 }, rotated: false, trimmed: false, spriteSourceSize: { x: 0, y: 0, w: 10, h: 10 }, sourceSize: { w: 10, h: 10 }, ...extra });
  const atlas = { frames: { f0: frame(0), f1: frame(10), f2: frame(20), f3: frame(30) }, meta: { scale: '1' } };
  before(async () => {
    pages = await buildFixturePages({ 'resource-views': 'tests/e2e/fixtures/resourceViews/resource-views.js' }, { ui: true });
    browser = await launchChromium();
    page = browser.page;
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.clock.install({ time: 0 });
    await page.goto(pages.url('resource-views'));
    await page.waitForFunction(() => document.body.dataset.ready === 'true');
    await page.clock.pauseAt(10_000);
  });
  after(async () => {
    await browser?.close();
    await pages?.close();
  });

  // test-only probes: mount a preview, read its status and the colour of a canvas pixel
  const mount = (props) => page.evaluate((p) => {
    for (const old of document.querySelectorAll('qmw-spritesheet-preview')) old.remove();
    window.preview = window.rv.mount('qmw-spritesheet-preview', p);
    return window.preview.shadowRoot.querySelector('[data-preview-status]').dataset.previewStatus;
  }, props);
  const status = () => page.evaluate(() => window.preview.shadowRoot.querySelector('[data-preview-status]').dataset.previewStatus);
  const waitStatus = (want) => page.waitForFunction((w) => window.preview.shadowRoot.querySelector('[data-preview-status]').dataset.previewStatus === w, want, { polling: 20 });
  const pixel = (fx = 0.5, fy = 0.5) => page.evaluate(([a, b]) => {
    const canvas = window.preview.shadowRoot.querySelector('canvas');
    const [r, g, bl] = canvas.getContext('2d').getImageData(Math.floor(canvas.width * a), Math.floor(canvas.height * b), 1, 1).data;
    return [r, g, bl];
  }, [fx, fy]);
  const colourIndex = async (fx, fy) => {
    const got = await pixel(fx, fy);
    const at = COLOURS.findIndex((c) => c.every((v, i) => Math.abs(v - got[i]) < 8));
    return at >= 0 ? at : got.every((v) => v < 8) ? 'black' : got.join();
  };

  test('a looping clip {frames [2, 0, 1], fps 10} steps every 100 ms; paused holds the first frame until it is released', async () => {
    assert.equal(await mount({ src: sheet, atlas, animation: { frames: [2, 0, 1], fps: 10, loop: true }, w: '120', h: '120' }), 'loading');
    await waitStatus('ready');
    const seen = [await colourIndex()];
    await page.clock.runFor(20);
    seen.push(await colourIndex());
    // animation frames come every 16 ms: steps of 120 ms land past each 100 ms boundary
    for (let i = 0; i < 3; i++) {
      await page.clock.runFor(120);
      seen.push(await colourIndex());
    }
    assert.deepEqual(seen, [2, 2, 0, 1, 2]);

    assert.equal(await mount({ src: sheet, atlas, animation: { frames: [3, 1], fps: 10 }, paused: true, w: '120', h: '120' }), 'loading');
    await waitStatus('ready');
    await page.clock.runFor(500);
    const held = [await colourIndex(), await page.evaluate(() => window.preview.store.getState().animationFrameId)];
    await page.evaluate(() => { window.preview.paused = false; });
    await page.clock.runFor(20);
    const started = await colourIndex();
    await page.clock.runFor(120);
    assert.deepEqual([...held, started, await colourIndex()], [3, undefined, 3, 1]);
    assert.deepEqual(errors, []);
  });

  test('a trimmed frame is drawn at its scaled source offset inside the fitted box', async () => {
    // one yellow 10 × 10 frame at 60, 60 inside a 100 × 100 source
    const trimmed = { frames: { t: frame(30, { trimmed: true, spriteSourceSize: { x: 60, y: 60, w: 10, h: 10 }, sourceSize: { w: 100, h: 100 } }) }, meta: {} };
    await mount({ src: sheet, atlas: trimmed, animation: { frames: [0], fps: 24 }, w: '232', h: '232' });
    await waitStatus('ready');
    const { width } = await page.evaluate(() => ({ width: window.preview.shadowRoot.querySelector('canvas').width }));
    const scale = (width - 32) / 100;
    const at = (source) => (16 + source * scale) / width;
    assert.deepEqual([await colourIndex(at(65), at(65)), await colourIndex(0.5, 0.5), await colourIndex(at(55), at(65))], [3, 'black', 'black']);
  });

  test('visual-test mode draws the first frame only; the statuses "empty", "error" and "ready" from a project file', async () => {
    await page.evaluate(() => { window.TSLN_VT_RESET_APP_STATE = true; });
    await mount({ src: sheet, atlas, animation: { frames: [1, 2, 3], fps: 30, loop: true }, w: '120', h: '120' });
    await waitStatus('ready');
    await page.clock.runFor(400);
    assert.deepEqual([await colourIndex(), await page.evaluate(() => window.preview.store.getState().animationFrameId)], [1, undefined]);
    await page.evaluate(() => { delete window.TSLN_VT_RESET_APP_STATE; });

    const label = () => page.evaluate(() => window.preview.shadowRoot.querySelector('[data-testid="preview-empty"]')?.textContent ?? null);
    assert.equal(await mount({ atlas }), 'empty');
    assert.equal(await label(), 'No Preview');
    assert.equal(await mount({ emptyLabel: '' }), 'empty');
    assert.equal(await label(), null);
    await mount({ src: 'data:image/png;base64,AAAA' });
    await waitStatus('error');
    assert.equal(await page.evaluate(() => window.preview.shadowRoot.querySelector('.error')?.textContent), 'Failed to load preview');
    // a project file (the fixture serves a 1 × 1 picture): the whole image is drawn without an atlas
    await mount({ fileId: 'sheet-file' });
    await waitStatus('ready');
    assert.ok(await page.evaluate(() => window.rv.fileRequests.includes('sheet-file')));
    assert.equal(await status(), 'ready');
    assert.deepEqual(errors, []);
  });
});

describe('the characters, character sprites and spritesheets pages in the editor', () => {
  let session;
  let page;
  const errors = [];
  before(async () => {
    session = await openEditorProject({
      prefix: 'qz-characters', name: 'Cast',
      onPage: async (p) => {
        await p.setViewportSize({ width: 1400, height: 900 });
        p.on('pageerror', (e) => errors.push(String(e)));
      },
    });
    ({ page } = session);
  });
  after(async () => {
    await session?.close();
  });

  const open = async (route, tag, extra = '') => {
    await page.goto(`${session.host.origin}${route}?p=${session.projectId}${extra}`);
    await page.waitForFunction((t) => document.querySelector('qmw-app')?.shadowRoot?.querySelector(t)?.shadowRoot
      ?.querySelector('qmw-characters-resources-view, qmw-media-resources-view')?.shadowRoot?.querySelector('[data-testid="group"]'), tag, { timeout: 30000 });
  };
  // test-only probes into a page: its element, its root and the page's projectService
  const inPage = (tag, fn, arg) => page.evaluate(({ tag: t, src, arg: a }) => {
    const el = document.querySelector('qmw-app').shadowRoot.querySelector(t);
    // eslint-disable-next-line no-new-func -- test-only probe
    return new Function('probe', 'arg', `return (${src})(probe, arg);`)({ el, root: el.shadowRoot, ps: el.deps.projectService }, a);
  }, { tag, src: fn.toString(), arg });
  const until = (fn, arg, timeout = 30000) => page.waitForFunction(fn, arg, { timeout, polling: 50 });
  const characterNamed = (name) => page.evaluate((n) => {
    const ps = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-characters, qmw-character-sprites').deps.projectService;
    const [id, item] = Object.entries(ps.getRepositoryState().characters.items).find(([, i]) => i.name === n) ?? [];
    return id ? { id, item } : undefined;
  }, name);

  test('a character added to "Default" with a cropped 200 × 200 avatar, one sprite folder "Default Sprites" and no groups', async () => {
    await open('/project/characters', 'qmw-characters');
    await page.locator('qmw-characters [data-testid="group-action"]').first().click();
    await page.locator('qmw-characters #addForm tsln-input[data-field-name="name"] input').first().fill('  ');
    await page.locator('qmw-characters #addForm tsln-button').filter({ hasText: 'Add Character' }).first().click();
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Character name is required.' });
    await page.locator('qmw-characters #addForm tsln-input[data-field-name="name"] input').first().fill('Mira');
    // a picture smaller than 64 × 64 is refused by the picker, a tall one is cropped square
    let chooser = page.waitForEvent('filechooser');
    await page.locator('qmw-characters [data-testid="avatar-slot"]').first().click();
    await (await chooser).setFiles({ name: 'tiny.png', mimeType: 'image/png', buffer: makePng(40, 40) });
    assert.equal((await takeAlert(page)).title, 'Error');
    chooser = page.waitForEvent('filechooser');
    await page.locator('qmw-characters [data-testid="avatar-slot"]').first().click();
    await (await chooser).setFiles({ name: 'mira.png', mimeType: 'image/png', buffer: makePng(200, 300, (x, y) => [y < 150 ? 250 : 10, 80, 80, 255]) });
    const confirm = page.locator('qmw-characters [data-testid="crop-confirm"]').first();
    await until(() => {
      const b = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-characters').shadowRoot.querySelector('qmw-square-image-crop-dialog')
        ?.shadowRoot?.querySelector('[data-testid="crop-confirm"]');
      return b && !b.hasAttribute('disabled');
    });
    await confirm.click();
    await until(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-characters').store.getState().avatarFileId);
    await page.locator('qmw-characters #addForm tsln-button').filter({ hasText: 'Add Character' }).first().click();
    await until(() => {
      const el = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-characters');
      return !el.store.getState().isDialogOpen && Object.values(el.deps.projectService.getRepositoryState().characters.items).some((i) => i.name === 'Mira');
    });
    const { id, item } = await characterNamed('Mira');
    const got = await inPage('qmw-characters', async ({ ps, el }, fileId) => {
      const { url } = await ps.getFileContent(fileId);
      const img = new Image();
      img.src = url;
      await img.decode();
      return { size: [img.naturalWidth, img.naturalHeight], dialogOpen: el.store.getState().isDialogOpen };
    }, item.fileId);
    assert.deepEqual(got, { size: [200, 200], dialogOpen: false });
    assert.deepEqual(Object.values(item.sprites.items).map((s) => [s.type, s.name]), [['folder', 'Default Sprites']]);
    assert.equal(item.spriteGroups, undefined);
    assert.equal(await inPage('qmw-characters', ({ ps }, cid) => ps.getRepositoryState().characters.tree[0].children.some((n) => n.id === cid), id), true);
    assert.deepEqual(errors, []);
  });

  test('three sprites into "Default Sprites" from the sprites page (a .gif beside them is ignored), then back', async () => {
    const { id } = await characterNamed('Mira');
    await page.locator('qmw-characters [data-testid="resource-card"]', { hasText: 'Mira' }).first().locator('[data-testid="sprites-button"]').click();
    await until((cid) => location.pathname === '/project/character-sprites' && new URLSearchParams(location.search).get('characterId') === cid, id);
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-character-sprites')?.shadowRoot
      ?.querySelector('[data-testid="sprites-grid"]')?.shadowRoot?.querySelector('[data-testid="group"]'), undefined, { timeout: 30000 });
    const png = [...makePng(30, 40)];
    const seen = await inPage('qmw-character-sprites', async ({ root }, bytes) => {
      const gridRoot = root.querySelector('[data-testid="sprites-grid"]').shadowRoot;
      const names = new Set();
      let watching = true;
      const watch = () => {
        for (const c of gridRoot.querySelectorAll('[data-testid="card-processing"]')) names.add(c.closest('[data-testid="resource-card"]').querySelector('[data-testid="card-name"]').textContent);
        if (watching) requestAnimationFrame(watch);
      };
      watch();
      const files = ['smile.png', 'frown.png', 'wink.png'].map((n) => new File([new Uint8Array(bytes)], n, { type: 'image/png' }));
      files.push(new File([new Uint8Array(bytes)], 'moving.gif', { type: 'image/gif' }));
      const dt = new DataTransfer();
      for (const f of files) dt.items.add(f);
      const group = gridRoot.querySelector('[data-testid="group"]');
      for (const type of ['dragenter', 'dragover', 'drop']) group.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true, composed: true }));
      const el = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-character-sprites');
      for (let i = 0; i < 400; i++) {
        const state = el.store.getState();
        if (state.pendingUploads.length === 0 && Object.values(state.data.items).filter((s) => s.type === 'image').length === 3) break;
        await new Promise((r) => setTimeout(r, 50));
      }
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      watching = false;
      return { placeholders: [...names].sort(), cards: [...gridRoot.querySelectorAll('[data-testid="card-name"]')].map((n) => n.textContent) };
    }, png);
    assert.deepEqual(seen.placeholders, ['frown', 'smile', 'wink']);
    assert.deepEqual(seen.cards, ['smile', 'frown', 'wink']);
    const { item } = await characterNamed('Mira');
    const folder = item.sprites.tree[0];
    assert.deepEqual(folder.children.map((n) => item.sprites.items[n.id].name), ['smile', 'frown', 'wink']);
    assert.equal(await inPage('qmw-character-sprites', ({ root }) => root.querySelector('[data-testid="sprites-grid"]').navTitle), 'Mira');
    await page.locator('qmw-character-sprites [data-testid="back-button"]').first().click();
    await until((p) => location.pathname === '/project/characters' && new URLSearchParams(location.search).get('p') === p, session.projectId);

    // a character id that names no character: an alert and an empty grid
    await page.goto(`${session.host.origin}/project/character-sprites?p=${session.projectId}&characterId=nobody`);
    assert.deepEqual(await takeAlert(page, 'Error'), { title: 'Error', message: 'Character not found.' });
    assert.equal(await inPage('qmw-character-sprites', ({ root }) => root.querySelector('[data-testid="sprites-grid"]').shadowRoot.querySelectorAll('[data-testid="group"]').length), 0);
    assert.deepEqual(errors, []);
  });

  test('a sprite group used by a line of a scene that is not open cannot be removed; a group without tags is refused', async () => {
    await open('/project/characters', 'qmw-characters');
    const { id, item } = await characterNamed('Mira');
    const spriteId = item.sprites.tree[0].children[0].id;
    // setup through projectService: a sprite tag, a group on it and a Prologue line that shows the group
    const setup = await inPage('qmw-characters', async ({ ps }, { cid, sid }) => {
      const tagId = 'tagSmile0001';
      await ps.createTag({ scopeKey: `characterSprites:${cid}`, tagId, data: { type: 'tag', name: 'Smile' } });
      await ps.updateCharacter({ characterId: cid, data: { spriteGroups: [{ id: 'groupFace001', name: 'Face', tags: [tagId] }] } });
      const scenes = ps.getRepositoryState().scenes.items;
      const prologue = Object.keys(scenes).find((k) => scenes[k].name === 'Prologue');
      await ps.setActiveSceneId(prologue);
      const lineId = Object.keys(ps.getState().lines).find((l) => ps.getState().lines[l].sceneId === prologue) ?? Object.keys(ps.getState().lines)[0];
      const written = await ps.updateLineActions({ lineId, data: { character: { items: [{ id: cid, sprites: [{ id: 'groupFace001', resourceId: sid }] }] } } });
      await ps.clearActiveSceneId();
      return { prologue, written: written?.valid !== false };
    }, { cid: id, sid: spriteId });
    assert.equal(setup.written, true);
    await open('/project/characters', 'qmw-characters');
    const linesInState = await inPage('qmw-characters', ({ ps }, sceneId) => Object.keys(ps.getRepositoryState().scenes.items[sceneId].sections?.items ?? {})
      .some((s) => Object.keys(ps.getRepositoryState().scenes.items[sceneId].sections.items[s].lines?.items ?? {}).length > 0), setup.prologue);
    await page.locator('qmw-characters [data-testid="resource-card"]', { hasText: 'Mira' }).first().click();
    await page.locator('qmw-characters [data-testid="detail-header"]').first().click();
    const card = page.locator('qmw-characters [data-testid="edit-group-card"]').first();
    await card.click({ button: 'right' });
    await page.locator('qmw-characters #groupMenu').getByText('Remove', { exact: true }).first().click();
    assert.deepEqual(await takeAlert(page), {
      title: 'Warning', message: 'Sprite group "Face" is used in scene "Prologue", section "Section 1" and can\'t be removed. Remove it from those lines first.',
    });
    assert.deepEqual(await inPage('qmw-characters', ({ el }) => el.store.getState().editSpriteGroups.map((g) => g.name)), ['Face']);

    await page.locator('qmw-characters [data-testid="add-group"]').first().click();
    await page.locator('qmw-characters #spriteGroupForm tsln-input[data-field-name="name"] input').first().fill('Eyes');
    await page.locator('qmw-characters #spriteGroupForm tsln-button').filter({ hasText: 'Add Group' }).first().click();
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Sprite group 1 must have at least one tag.' });
    // the edit form saves what the dialog holds: the kept group and a new description
    await inPage('qmw-characters', ({ el }) => el.shadowRoot.querySelector('#spriteGroupDialog').dispatchEvent(new CustomEvent('close')));
    await until(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-characters').store.getState().isSpriteGroupDialogOpen === false);
    await page.locator('qmw-characters #editForm tsln-textarea[data-field-name="description"] textarea').first().fill('The lighthouse keeper');
    await page.locator('qmw-characters #editForm tsln-button').filter({ hasText: 'Update Character' }).first().click();
    await until(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-characters').store.getState().isEditDialogOpen === false);
    const updated = (await characterNamed('Mira')).item;
    assert.deepEqual([updated.description, updated.spriteGroups], ['The lighthouse keeper', [{ id: 'groupFace001', name: 'Face', tags: ['tagSmile0001'] }]]);

    // the line shows one of Mira's sprites: Mira cannot be deleted
    await page.reload();
    await open('/project/characters', 'qmw-characters');
    await page.locator('qmw-characters [data-testid="resource-card"]', { hasText: 'Mira' }).first().click({ button: 'right' });
    await page.locator('qmw-characters [data-testid="characters-list"] [data-testid="card-menu"]').getByText('Delete', { exact: true }).first().click();
    assert.deepEqual(await takeAlert(page), { title: '', message: 'Cannot delete resource, it is currently in use.' });
    assert.ok(await characterNamed('Mira'));
    assert.deepEqual(errors, []);
    // the repository's own state did not hold the Prologue lines the search found
    assert.equal(linesInState, false);
  });

  test('sheet.png and its atlas dropped on the spritesheets page, a clip rate of 12.5 saved; everything kept after a reload', async () => {
    await open('/project/spritesheets', 'qmw-spritesheets');
    const sheet = [...makePng(64, 16, (x) => [x < 16 ? 255 : 0, x >= 16 && x < 32 ? 255 : 0, x >= 32 ? 255 : 0, 255])];
    const frames = Object.fromEntries([0, 1, 2, 3].map((i) => [`walk ${i}`, { frame: { x: i * 16, y: 0, w: 16, h: 16 }, rotated: false, trimmed: false,
      spriteSourceSize: { x: 0, y: 0, w: 16, h: 16 }, sourceSize: { w: 16, h: 16 } }]));
    const atlas = JSON.stringify({ frames, meta: { size: { w: 64, h: 16 }, frameTags: [{ name: 'walk', from: 0, to: 3, direction: 'pingpong' }, { name: 'idle', from: 0, to: 0 }] } });
    const drop = (files) => inPage('qmw-spritesheets', ({ root }, list) => {
      const group = root.querySelector('[data-testid="spritesheets-grid"]').shadowRoot.querySelector('[data-testid="group"]');
      const dt = new DataTransfer();
      for (const f of list) dt.items.add(new File([typeof f.body === 'string' ? f.body : new Uint8Array(f.body)], f.name, { type: f.type }));
      for (const type of ['dragenter', 'dragover', 'drop']) group.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true, composed: true }));
    }, files);
    await drop([{ name: 'a.png', body: sheet, type: 'image/png' }, { name: 'b.png', body: sheet, type: 'image/png' }]);
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Spritesheet import requires exactly one PNG image and one spritesheet JSON file.' });
    await drop([{ name: 'sheet.png', body: sheet, type: 'image/png' }, { name: 'sheet.json', body: '{"frames": [', type: 'application/json' }]);
    assert.deepEqual(await takeAlert(page), { title: 'Error', message: 'Spritesheet JSON is invalid.' });
    await drop([{ name: 'sheet.png', body: sheet, type: 'image/png' }, { name: 'sheet.json', body: atlas, type: 'application/json' }]);
    await until(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-spritesheets').store.getState().isDialogOpen);
    const clip = page.locator('qmw-spritesheets [data-testid="spritesheet-dialog"] [data-testid="clip-button"]').first();
    assert.match(await clip.innerText(), /walk\s+Loop\s+6 frames • 24 fps/);
    assert.equal(await page.locator('qmw-spritesheets #spritesheetForm tsln-input[data-field-name="name"] input').first().inputValue(), 'sheet');
    await until(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-spritesheets').shadowRoot
      .querySelector('[data-testid="dialog-preview"]')?.shadowRoot?.querySelector('[data-preview-status]')?.dataset.previewStatus === 'ready');
    // a click picks the clip the preview plays
    await page.locator('qmw-spritesheets [data-testid="spritesheet-dialog"] [data-testid="clip-button"]', { hasText: 'idle' }).first().click();
    await until(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-spritesheets').shadowRoot
      .querySelector('[data-testid="spritesheet-dialog"] [data-clip-name="idle"]')?.classList.contains('selected'));
    await clip.dblclick();
    const fps = page.locator('qmw-spritesheets #clipFpsForm tsln-input-number[data-field-name="fps"] input').first();
    // the number field clamps 0 up to its minimum 0.1, so an emptied field is what reaches the page's own check
    await fps.fill('');
    await page.locator('qmw-spritesheets #clipFpsForm tsln-button').filter({ hasText: 'Update FPS' }).first().click();
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Clip FPS must be greater than 0.' });
    await fps.fill('12.5');
    await page.locator('qmw-spritesheets #clipFpsForm tsln-button').filter({ hasText: 'Update FPS' }).first().click();
    await until(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-spritesheets').store.getState().isClipFpsDialogOpen === false);
    assert.match(await clip.innerText(), /6 frames • 12.5 fps/);
    await page.locator('qmw-spritesheets #spritesheetForm tsln-button').filter({ hasText: 'Add Spritesheet' }).first().click();
    await until(() => Object.values(document.querySelector('qmw-app').shadowRoot.querySelector('qmw-spritesheets').deps.projectService.getRepositoryState().spritesheets.items)
      .some((i) => i.type === 'spritesheet'));

    await page.reload();
    await open('/project/spritesheets', 'qmw-spritesheets');
    const saved = await inPage('qmw-spritesheets', ({ ps }) => {
      const [id, item] = Object.entries(ps.getRepositoryState().spritesheets.items).find(([, i]) => i.type === 'spritesheet');
      return { id, name: item.name, animations: item.animations, frames: Object.keys(item.jsonData.frames), sizes: [item.sheetWidth, item.sheetHeight, item.width, item.height, item.frameCount] };
    });
    assert.deepEqual(saved.animations, { walk: { frames: [0, 1, 2, 3, 2, 1], fps: 12.5, loop: true }, idle: { frames: [0], fps: 24, loop: true } });
    assert.deepEqual([saved.name, saved.frames, saved.sizes], ['sheet', ['walk 0', 'walk 1', 'walk 2', 'walk 3'], [64, 16, 16, 16, 4]]);
    await page.locator('qmw-spritesheets [data-testid="resource-card"]', { hasText: 'sheet' }).first().click();
    await until(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-spritesheets').shadowRoot
      .querySelector('[data-testid="detail-preview"]')?.shadowRoot?.querySelector('[data-preview-status]')?.dataset.previewStatus === 'ready');
    assert.match(await page.locator('qmw-spritesheets [data-testid="spritesheets-detail"] [data-testid="clip-button"]').first().innerText(), /12\.5 fps/);

    // the character, its avatar, sprites and group are all still there
    await open('/project/characters', 'qmw-characters');
    const { item } = await characterNamed('Mira');
    assert.ok(item.fileId);
    assert.equal(Object.values(item.sprites.items).filter((s) => s.type === 'image').length, 3);
    assert.deepEqual(item.spriteGroups.map((g) => g.name), ['Face']);
    assert.deepEqual(errors, []);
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
  // The particle texture: a small drop, as ~180 drops of a 1920 × 1080 backdrop keep software WebGL busy for minutes.
  const addDropImage = () => inPreviewPage(page, TRANSFORMS, async ({ ps }, bytes) => {
    const stored = await ps.storeFile({ file: new File([new Uint8Array(bytes)], 'raindrop.png', { type: 'image/png' }) });
    const id = 'raindropImage1';
    const r = await ps.createImage({ imageId: id, data: { type: 'image', name: 'Raindrop', fileId: stored.fileId, width: 4, height: 16 },
      fileRecords: stored.fileRecords, parentId: ps.getRepositoryState().images.tree[0].id, position: 'last' });
    return r?.valid === false ? JSON.stringify(r) : { id, name: 'Raindrop' };
  }, [...makePng(4, 16, () => [170, 200, 255, 255])]);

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
    // a parent's re-render reports the open again on a later frame, with the props of then:
    // a pick made before that report is still the one OK takes
    const pickedAfterLateReport = async (id, lateReport) => {
      await page.locator('qmw-transforms [data-testid="preview-background"]').first().click();
      await chooseImage(id);
      if (lateReport) {
        await page.evaluate((original) => {
          const picker = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-transforms').shadowRoot.querySelector('qmw-image-picker-dialog');
          const f = picker[Symbol.for('tslnElementFields')];
          f.handlers.handleOnUpdate(f.updateDeps(), { oldProps: { open: false }, newProps: { open: true, selectedImageId: original } });
        }, a.id);
      }
      await page.locator('qmw-transforms [data-testid="image-picker-ok"]').first().click();
      await page.waitForFunction(() => !document.querySelector('qmw-app').shadowRoot.querySelector('qmw-transforms').store.getState().imageSelectorDialog.open);
      return (await state(TRANSFORMS)).dialogPreviewBackgroundImageId;
    };
    assert.equal(await pickedAfterLateReport(b.id, true), b.id);
    assert.equal(await pickedAfterLateReport(a.id, false), a.id);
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
    const texture = await addDropImage();
    assert.equal(texture.id, 'raindropImage1');
    await open('particles', PARTICLES, 'particles-grid');
    await page.locator('[data-testid="particles-grid"] [data-testid="group-action"]').first().evaluate((el) => el.click());
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').shadowRoot
      .querySelector('[data-testid="particle-canvas"] canvas'));
    const form = 'qmw-particles tsln-form#particleForm';
    await page.locator(`${form} tsln-button`).filter({ hasText: 'Next' }).first().evaluate((el) => el.click());
    assert.deepEqual(await takeAlert(page), { title: 'Warning', message: 'Particle texture image is required.' });
    await pickNow(form, 'textureImageId', texture.name);
    await pickNow(form, 'presetId', 'Rain');
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').store.getState().dialogFormValues.name === 'Rain');
    assert.equal((await state(PARTICLES)).dialogFormValues.textureImageId, texture.id);
    await page.locator(`${form} tsln-button`).filter({ hasText: 'Next' }).first().evaluate((el) => el.click());
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').store.getState().dialogStep === 'editor');
    await fillNow(form, 'name', 'Drizzle');
    // the Emission tab's form opens with the preset's values; its rate is changed
    await page.locator('qmw-particles [data-testid="particle-tab-emission"]').first().evaluate((el) => el.click());
    const rate = page.locator(`${form} [data-field-name="emissionRate"] input`).first();
    await rate.waitFor({ timeout: 120000 });
    assert.equal(await rate.inputValue(), '220');
    await fillNow(form, 'emissionRate', '45');
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').store.getState().dialogFormValues.emissionRate === 45);
    await page.locator(`${form} tsln-button`).filter({ hasText: 'Add Particle' }).first().evaluate((el) => el.click());
    await page.waitForFunction(() => Object.values(document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').deps.projectService
      .getRepositoryState().particles.items).some((p) => p.name === 'Drizzle'), undefined, { timeout: 180000 });
    const [particleId, made] = await inPreviewPage(page, PARTICLES, ({ ps }) => Object.entries(ps.getRepositoryState().particles.items).find(([, p]) => p.name === 'Drizzle'));
    assert.deepEqual([made.name, made.modules.emission.rate, made.modules.appearance.texture, made.seed, made.width], ['Drizzle', 45, texture.id, 20260409, 1920]);
    const thumbnail = decodeJpeg(await fileBytes(page, PARTICLES, made.thumbnailFileId));
    assert.deepEqual([thumbnail.width, thumbnail.height], [400, 225]);
    await page.waitForFunction((fileId) => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').shadowRoot
      .querySelector('[data-testid="particles-grid"]').shadowRoot.querySelector(`qmw-file-image[file-id="${fileId}"]`), made.thumbnailFileId);

    // the saved effect is selected: its detail panel runs it on the one renderer
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-particles').shadowRoot
      .querySelector('[data-testid="detail-preview"] canvas'), undefined, { timeout: 180000 });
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

describe('the animations page and the animation editor in the editor, with the real graphics service', () => {
  let session;
  let page;
  let bridge;
  const errors = [];
  before(async () => {
    session = await openEditorProject({
      prefix: 'qz-animations', name: 'Animations',
      onPage: async (p) => {
        p.setDefaultTimeout(120000);
        await p.setViewportSize({ width: 1400, height: 900 });
        p.on('pageerror', (e) => errors.push(String(e)));
      },
    });
    ({ page } = session);
    bridge = startBridgeStdio({ grant: [path.dirname(session.projectPath)] });
  });
  after(async () => {
    await bridge?.close();
    await session?.close();
  });

  const APP = () => document.querySelector('qmw-app').shadowRoot;
  const EDITOR = 'qmw-animation-editor';
  const PAGE = 'qmw-animations';
  const db = () => `sqlite:${path.join(session.projectPath, 'project.db')}`;
  async function animationCommands() {
    await bridge.invoke('plugin:sql|load', { db: db() });
    const rows = await bridge.invoke('plugin:sql|select', { db: db(), query: "SELECT type FROM local_drafts WHERE type LIKE 'animation.%' ORDER BY draft_clock", values: [] });
    return rows.map((r) => r.type);
  }
  const editorState = () => inPreviewPage(page, EDITOR, ({ el }) => el.store.getState());
  const untilEditor = (fn, arg) => page.waitForFunction(({ src, a }) => {
    const el = document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-animation-editor');
    // eslint-disable-next-line no-new-func -- test-only probe
    return el?.store && new Function('el', 'a', `return (${src})(el, a);`)(el, a);
  }, { src: fn.toString(), a: arg });
  const animationNamed = (name) => inPreviewPage(page, PAGE, ({ ps }, n) => {
    const items = ps.getRepositoryState().animations.items;
    const id = Object.keys(items).find((k) => items[k].name === n);
    return id ? { id, item: items[id] } : undefined;
  }, name);
  async function openAnimationsPage() {
    await page.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-project')?.deps);
    await page.evaluate(() => {
      const { appService } = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-project').deps;
      appService.navigate('/project/animations', appService.getPayload());
    });
    await page.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-animations')?.shadowRoot
      ?.querySelector('[data-testid="animations-grid"]')?.shadowRoot?.querySelector('[data-testid="group"]'));
  }
  async function openEditorOn(name) {
    const { id } = await animationNamed(name);
    await page.locator(`qmw-animations [data-testid="animations-grid"] [data-testid="resource-card"][data-item-id="${id}"]`).first().dblclick();
    await untilEditor((el, i) => el.store.getState().editItemId === i && el.store.getState().ready && el.shadowRoot.querySelector('[data-testid="animation-canvas"] canvas'), id);
    return id;
  }
  const button = (scope, label) => page.locator(`${scope} tsln-button`).filter({ hasText: label }).first();

  test('"Add Animation", alpha with a 500 ms keyframe, Back: the card\'s alpha track, "500ms" in the detail, one create then updates in the log', async () => {
    await openAnimationsPage();
    const before = await animationCommands();
    await page.locator('qmw-animations [data-testid="animations-grid"] [data-testid="group-action"]').first().click();
    const add = 'qmw-animations tsln-form#addForm';
    await page.locator(`${add} [data-field-name="name"] input`).first().fill('Pop');
    await button(add, 'Continue').click();
    await untilEditor((el) => el.store.getState().editMode && el.store.getState().ready);
    assert.equal(new URL(page.url()).pathname, '/project/animation-editor');

    // the property
    await page.locator('qmw-animation-editor [data-testid="add-property"]').first().click();
    const form = 'qmw-animation-editor tsln-form#popoverForm';
    await button(form, 'Add Property').click();
    await untilEditor((el) => el.store.getState().tweenBySection.update.alpha && el.store.getState().popover.mode === 'none');
    // a keyframe of 500 ms through the track's insertion target
    const track = page.locator('qmw-animation-editor [data-testid="updateTimeline"] [data-testid="timeline-track"]').first();
    await track.hover({ position: { x: 40, y: 12 } });
    await track.click({ position: { x: 40, y: 12 } });
    await untilEditor((el) => el.store.getState().popover.mode === 'addKeyframe');
    const duration = page.locator(`${form} [data-field-name="duration"] input`).first();
    await duration.fill('500');
    await duration.press('Tab');
    await button(form, 'Add Keyframe').click();
    await untilEditor((el) => el.store.getState().tweenBySection.update.alpha.keyframes.length === 1);
    assert.deepEqual((await editorState()).tweenBySection.update.alpha.keyframes, [{ duration: 500, value: 0, easing: 'linear', relative: false }]);

    await page.locator('qmw-animation-editor [data-testid="back-button"]').first().click();
    await page.waitForFunction(() => location.pathname === '/project/animations' && !new URLSearchParams(location.search).has('an'));
    const { id, item } = await animationNamed('Pop');
    assert.deepEqual(item.animation, { type: 'update', tween: { alpha: { keyframes: [{ duration: 500, value: 0, easing: 'linear', relative: false }] } } });
    const cardTrack = page.locator(`qmw-animations [data-testid="resource-card"][data-item-id="${id}"] [data-testid="property-name"]`);
    await cardTrack.first().waitFor();
    assert.deepEqual(await cardTrack.allTextContents(), ['alpha']);
    await page.locator(`qmw-animations [data-testid="resource-card"][data-item-id="${id}"]`).first().click();
    await page.waitForFunction(() => /Duration\s*500ms/.test(document.querySelector('qmw-app').shadowRoot.querySelector('qmw-animations').shadowRoot
      .querySelector('qmw-detail-view')?.shadowRoot?.textContent ?? ''));
    // the detail preview shows once primed
    await page.waitForFunction(() => document.querySelector('qmw-app').shadowRoot.querySelector('qmw-animations').store.getState().animationPreviewVisible === true);

    const commands = (await animationCommands()).slice(before.length);
    assert.equal(commands[0], 'animation.create');
    assert.ok(commands.length >= 2 && commands.slice(1).every((c) => c === 'animation.update'), commands.join(', '));
    assert.deepEqual(errors, []);
  });

  test('scrubbing prepares once after an edit, then only seeks; Play under the clock reaches the end; leaving during Play stops the frames', async () => {
    await openEditorOn('Pop');
    await page.evaluate(() => {
      const gs = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-animation-editor').deps.graphicsService;
      window.__gsCalls = { render: 0, time: 0, destroy: 0 };
      for (const [name, key] of [['render', 'render'], ['setAnimationTime', 'time'], ['destroy', 'destroy']]) {
        const original = gs[name];
        gs[`__${name}`] = original;
        gs[name] = (...a) => { window.__gsCalls[key] += 1; return original.apply(gs, a); };
      }
    });
    const calls = () => page.evaluate(() => ({ ...window.__gsCalls }));
    const ruler = page.locator('qmw-animation-editor [data-testid="updateTimeline"] [data-testid="timeline-ruler"]').first();
    const box = await ruler.boundingBox();
    const hoverAt = async (fraction) => page.mouse.move(box.x + box.width * fraction, box.y + box.height / 2);
    await hoverAt(0.2);
    await untilEditor((el) => el.store.getState().previewPreparedVersion === el.store.getState().previewRenderVersion);
    const prepared = await calls();
    assert.equal(prepared.render, 3, 'an empty, the reset and the render state, once');
    for (const f of [0.4, 0.6, 0.8]) await hoverAt(f);
    await untilEditor((el) => el.store.getState().previewPlayheadTimeMs === 400);
    const seeking = await calls();
    assert.equal(seeking.render, prepared.render, 'hovering again draws nothing new');
    assert.ok(seeking.time >= prepared.time + 3, `seeks: ${seeking.time - prepared.time}`);
    await page.mouse.move(5, 5);

    // Play under the clock: the playhead shows, then reaches 500 ms and hides
    await page.clock.install();
    await page.clock.pauseAt(new Date('2031-01-01T00:00:00Z'));
    try {
      await page.locator('qmw-animation-editor [data-testid="play-button"]').first().click();
      let seen = false;
      for (let i = 0; i < 200; i += 1) {
        await page.clock.runFor(50);
        const s = await editorState();
        if (s.previewPlayheadVisible) seen = true;
        if (seen && !s.previewPlayheadVisible) break;
      }
      const done = await editorState();
      assert.ok(seen, 'the playhead was shown');
      assert.deepEqual([done.previewPlayheadVisible, done.previewPlaybackFrameId, done.previewPlaybackMode], [false, undefined, 'auto']);

      // Play again and leave while it runs
      await page.locator('qmw-animation-editor [data-testid="play-button"]').first().click();
      for (let i = 0; i < 200 && !(await editorState()).previewPlayheadVisible; i += 1) await page.clock.runFor(20);
      await page.evaluate(() => {
        window.__leftEditor = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-animation-editor');
      });
      await page.locator('qmw-animation-editor [data-testid="back-button"]').first().click();
      await page.waitForFunction(() => !document.querySelector('qmw-app').shadowRoot.querySelector('qmw-animation-editor'));
      const left = await page.evaluate(() => window.__leftEditor.store.getState());
      await page.clock.runFor(200);
      const later = await page.evaluate(() => window.__leftEditor.store.getState());
      assert.deepEqual([left.previewPlaybackFrameId, left.previewPlaybackRequestId, left.previewPlayheadVisible], [undefined, undefined, false]);
      assert.equal(later.previewPlayheadTimeMs, left.previewPlayheadTimeMs, 'no frame moves the playhead of the page that is gone');
      assert.ok((await calls()).destroy >= 1, 'the runtime was destroyed');
    } finally {
      await page.clock.resume();
      await page.evaluate(() => {
        const gs = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-animations').deps.graphicsService;
        for (const name of ['render', 'setAnimationTime', 'destroy']) gs[name] = gs[`__${name}`];
      });
    }
    await page.waitForFunction(() => location.pathname === '/project/animations');
    assert.deepEqual(errors, []);
  });

  test('a transition: "Add Mask" then Cancel writes nothing; a preview slot and "Save" store the preview and toast', async () => {
    await page.waitForFunction(() => document.querySelector('qmw-app')?.shadowRoot?.querySelector('qmw-animations')?.shadowRoot
      ?.querySelector('[data-testid="animations-grid"]')?.shadowRoot?.querySelector('[data-testid="resource-card"]'));
    const id = await openEditorOn('Fade 1s');
    const before = await animationCommands();
    await page.locator('qmw-animation-editor [data-testid="add-mask"]').first().click();
    await untilEditor((el) => el.store.getState().popover.mode === 'addMask' && el.store.getState().pendingTransitionMask);
    await button('qmw-animation-editor tsln-form#maskForm', 'Cancel').click();
    await untilEditor((el) => el.store.getState().popover.mode === 'none' && !el.store.getState().pendingTransitionMask);
    assert.deepEqual(await animationCommands(), before, 'nothing was written');
    assert.equal((await editorState()).transitionMask, undefined);

    // the background slot through the image selector, then "Save"
    const images = await inPreviewPage(page, EDITOR, ({ ps }) => Object.entries(ps.getRepositoryState().images.items).filter(([, i]) => i.type === 'image').map(([k]) => k));
    await page.locator('qmw-animation-editor [data-testid="preview-background"]').first().click();
    await page.locator(`qmw-animation-editor qmw-image-picker-dialog qmw-image-selector [data-image-id="${images[0]}"]`).first().click();
    await page.locator('qmw-animation-editor [data-testid="image-picker-ok"]').first().click();
    await untilEditor((el, i) => el.store.getState().previewImages.background.imageId === i && !el.store.getState().imageSelectorDialog.open, images[0]);
    // an incoming image makes the subject a sprite in the render state and a rect in the reset state: Play still runs to its end
    await page.locator('qmw-animation-editor [data-testid="preview-incoming"]').first().click();
    await page.locator(`qmw-animation-editor qmw-image-picker-dialog qmw-image-selector [data-image-id="${images[1]}"]`).first().click();
    await page.locator('qmw-animation-editor [data-testid="image-picker-ok"]').first().click();
    await untilEditor((el, i) => el.store.getState().previewImages.incoming.imageId === i && !el.store.getState().imageSelectorDialog.open, images[1]);
    await page.evaluate(() => {
      const el = document.querySelector('qmw-app').shadowRoot.querySelector('qmw-animation-editor');
      const set = el.store.setPlayhead;
      window.__sawPlayhead = false;
      el.store.setPlayhead = (arg) => { if (arg?.visible === true) window.__sawPlayhead = true; return set(arg); };
    });
    await page.locator('qmw-animation-editor [data-testid="play-button"]').first().click();
    await untilEditor((el) => window.__sawPlayhead && !el.store.getState().previewPlayheadVisible && el.store.getState().previewPlaybackFrameId === undefined);
    await page.locator('qmw-animation-editor [data-testid="save-preview"]').first().click();
    await page.waitForFunction(() => [...document.querySelector('tsln-global-ui').shadowRoot.querySelectorAll('.toast .message')].some((n) => n.textContent === 'Animation preview saved.'));
    const { item } = await inPreviewPage(page, EDITOR, ({ ps }, i) => ({ item: ps.getRepositoryState().animations.items[i] }), id);
    assert.deepEqual(item.preview, { background: { imageId: images[0] }, outgoing: {}, incoming: { imageId: images[1] } });
    assert.deepEqual(Object.keys(item.animation), ['type', 'prev', 'next']);
    assert.deepEqual(errors, []);
  });
});
