// The resource grid views and the keyframe timeline in headless Chromium on a
// fixture page (stand-in services for file contents): drops with a real
// DataTransfer, progressive rendering under Playwright's clock, the tag
// filter popover, zoom, the catalog and characters views and the timeline.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium } from './lib/chromium.js';
import { buildFixturePages } from './lib/fixtures.js';
import { filePart, makePng } from './lib/mediaFixtures.js';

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

  /** A fresh page; `clock` installs Playwright's clock first and pauses it. */
  async function open({ clock = false } = {}) {
    if (clock) await page.clock.install({ time: 0 });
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
