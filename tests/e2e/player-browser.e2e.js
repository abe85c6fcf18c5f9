// Browser-only code of the engine and the player, run for real in one headless
// Chromium page: the IndexedDB persistence adapter and the canvas image services.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { PNG } from 'pngjs';
import { launchBrowser } from './lib/browser.js';
import { buildFixturePages } from './lib/fixtures.js';

let browser;
let pages;
let page;

before(async () => {
  pages = await buildFixturePages({ player: 'tests/e2e/fixtures/player-browser/page.js' });
  browser = await launchBrowser();
  page = await browser.newPage();
  await page.goto(pages.url('player'));
  await page.waitForFunction(() => window.__ready === true);
});

after(async () => {
  await browser?.close();
  await pages?.close();
});

test('IndexedDB persistence: new namespace, saves, scoped updates with the viewed merge, refused updates, clear', async () => {
  const r = await page.evaluate(async () => {
    const { createIndexedDbPersistence } = window.__fx;
    const p = createIndexedDbPersistence({ namespace: ' game ' });
    const other = createIndexedDbPersistence({ namespace: 'other' });
    const out = { fresh: await p.load() };
    await p.saveSlots({ 1: { slotId: 1, savedAt: 5 } });
    await p.saveGlobalDeviceVariables({ volume: 3 });
    await p.saveGlobalAccountVariables({ name: 'Ann' });
    await p.saveGlobalRuntime({ muteAll: true });
    await other.saveSlots({ 9: {} });
    const viewed = (sections, resources = []) => ({ scope: 'account', path: 'viewedRegistry', op: 'markViewed', value: { sections, resources } });
    await p.applyScopedDataUpdates([
      { scope: 'device', path: 'variables.volume', op: 'set', value: 4 },
      { scope: 'account', path: 'variables.seen', op: 'set', value: true },
      viewed([{ sectionId: 's', lineId: 'l1' }, { sectionId: 'full' }, ''], ['r', '']),
      viewed([{ sectionId: 's', lineId: 'l2' }, { sectionId: 'full', lineId: 'x' }], ['r', 'q']),
    ]);
    out.updated = await p.load();
    const refusals = [];
    const attempt = async (fn) => {
      try { await fn(); refusals.push('resolved'); } catch (e) { refusals.push(e.message); }
    };
    await attempt(() => p.applyScopedDataUpdates([{ scope: 'device', path: 'variables.volume', op: 'set', value: 9 }, { scope: 'context', path: 'variables.b', op: 'set' }]));
    await attempt(() => p.applyScopedDataUpdates('x'));
    // A value IndexedDB cannot store aborts the transaction: the record stays as it was.
    await attempt(() => p.saveSlots({ 2: { bad: () => 1 } }));
    out.refusals = refusals;
    out.afterRefusals = await p.load();
    out.other = (await other.load()).saveSlots;
    await p.clear();
    out.cleared = await p.load();
    out.otherAfterClear = (await other.load()).saveSlots;
    const raw = await new Promise((resolve, reject) => {
      const req = indexedDB.open('quill-engine', 1);
      req.onsuccess = () => {
        const get = req.result.transaction('projectPersistence').objectStore('projectPersistence').get('other');
        get.onsuccess = () => resolve(get.result);
        get.onerror = () => reject(get.error);
      };
      req.onerror = () => reject(req.error);
    });
    out.rawOther = raw;
    // An object store that the database lacks fails every operation with the browser's error.
    const lacking = createIndexedDbPersistence({ namespace: 'n', objectStoreName: 'missing' });
    await lacking.load().then(() => { out.lacking = 'resolved'; }, (e) => { out.lacking = e.name; });
    const messages = [];
    for (const make of [() => createIndexedDbPersistence({ namespace: '  ' }), () => createIndexedDbPersistence({ namespace: 'n', indexedDB: null })]) {
      try { make(); } catch (e) { messages.push(e.message); }
    }
    out.messages = messages;
    return out;
  });
  const empty = { saveSlots: {}, globalDeviceVariables: {}, globalAccountVariables: {}, globalRuntime: {}, accountViewedRegistry: {} };
  assert.deepEqual(r.fresh, empty);
  assert.deepEqual(r.updated, {
    saveSlots: { 1: { slotId: 1, savedAt: 5 } },
    globalDeviceVariables: { volume: 4 },
    globalAccountVariables: { name: 'Ann', seen: true },
    globalRuntime: { muteAll: true },
    accountViewedRegistry: { sections: [{ sectionId: 's', lastLineId: 'l2' }, { sectionId: 'full' }], resources: [{ resourceId: 'r' }, { resourceId: 'q' }] },
  });
  assert.equal(r.refusals[0], 'Unsupported applyScopedDataUpdates scope "context" at updates[1].');
  assert.equal(r.refusals[1], 'applyScopedDataUpdates requires an updates array.');
  assert.notEqual(r.refusals[2], 'resolved');
  assert.deepEqual(r.afterRefusals, r.updated, 'a refused update writes nothing');
  assert.deepEqual(r.other, { 9: {} });
  assert.deepEqual(r.cleared, empty);
  assert.deepEqual(r.otherAfterClear, { 9: {} }, 'clear removes only its own namespace');
  assert.deepEqual(r.rawOther, { namespace: 'other', version: 1, ...empty, saveSlots: { 9: {} } });
  assert.equal(r.lacking, 'NotFoundError');
  assert.deepEqual(r.messages, ['createIndexedDbPersistence requires a non-empty namespace.', 'IndexedDB is not available in this environment.']);
});

test('browser image services: decode, PNG encode, blob URLs of rebuilt images, and their failures', async () => {
  const png = new PNG({ width: 2, height: 1 });
  png.data = Buffer.from([255, 0, 0, 255, 0, 0, 255, 128]);
  const atlasBytes = [...PNG.sync.write(png)];
  const r = await page.evaluate(async (bytes) => {
    const { createBrowserImageApi, rebuildDicedImage } = window.__fx;
    const api = createBrowserImageApi();
    const atlas = new Uint8Array(bytes);
    const out = {};
    const decoded = await api.decodeImage(atlas, 'image/png');
    out.decoded = { width: decoded.width, height: decoded.height, pixels: [...decoded.pixels] };
    // Without createImageBitmap the image element decodes it.
    const viaElement = await createBrowserImageApi({ document, Image, URL, ImageData }).decodeImage(atlas, '');
    out.viaElement = [viaElement.width, viaElement.height, [...viaElement.pixels]];
    const blob = await api.encodePng(new Uint8ClampedArray([1, 2, 3, 255, 4, 5, 6, 255]), 2, 1);
    const again = await api.decodeImage(new Uint8Array(await blob.arrayBuffer()), blob.type);
    out.encoded = { type: blob.type, pixels: [...again.pixels] };
    const offscreen = await createBrowserImageApi({ OffscreenCanvas, ImageData, createImageBitmap: (b) => createImageBitmap(b) }).encodePng(new Uint8ClampedArray(4), 1, 1);
    out.offscreenType = offscreen.type;
    // A diced image over the atlas: the right half (the translucent blue texel).
    const asset = { atlasId: 'a', width: 1, height: 1, vertices: [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }, { x: 0, y: 1 }],
      uvs: [{ u: 0.5, v: 0 }, { u: 1, v: 0 }, { u: 1, v: 1 }, { u: 0.5, v: 1 }], indices: [0, 1, 2, 0, 2, 3] };
    const rebuilt = await rebuildDicedImage({ asset, atlases: { a: { buffer: atlas, mime: 'image/png' } }, atlasCache: new Map() });
    const fetched = await fetch(rebuilt.url).then((res) => res.blob());
    const rebuiltPixels = await api.decodeImage(new Uint8Array(await fetched.arrayBuffer()), fetched.type);
    out.rebuilt = { prefix: rebuilt.url.slice(0, 5), type: rebuilt.type, size: rebuilt.size, blobType: fetched.type, pixels: [...rebuiltPixels.pixels] };
    const failures = [];
    const fail = async (fn) => {
      try { await fn(); failures.push('resolved'); } catch (e) { failures.push(e.message); }
    };
    const garbage = new Uint8Array([1, 2, 3]);
    await fail(() => createBrowserImageApi({ document, Image, URL, ImageData }).decodeImage(garbage, 'image/png'));
    await fail(() => createBrowserImageApi({ document, URL, ImageData }).decodeImage(atlas, 'image/png'));
    await fail(() => createBrowserImageApi({ createImageBitmap: (b) => createImageBitmap(b) }).decodeImage(atlas, 'image/png'));
    const noContext = { createElement: () => ({ getContext: () => null }) };
    await fail(() => createBrowserImageApi({ document: noContext, ImageData }).encodePng(new Uint8ClampedArray(4), 1, 1));
    const canvasOf = () => Object.assign(document.createElement('canvas'), { width: 1, height: 1 });
    const noBlob = { createElement: () => { const c = canvasOf(); c.toBlob = (cb) => cb(null); return c; } };
    await fail(() => createBrowserImageApi({ document: noBlob, ImageData }).encodePng(new Uint8ClampedArray(4), 1, 1));
    await fail(() => rebuildDicedImage({ asset, atlases: {}, atlasCache: new Map() }));
    out.failures = failures;
    out.garbageBitmap = await api.decodeImage(garbage, 'image/png').then(() => 'resolved', (e) => e.name);
    return out;
  }, atlasBytes);
  assert.deepEqual(r.decoded, { width: 2, height: 1, pixels: [255, 0, 0, 255, 0, 0, 255, 128] });
  assert.deepEqual(r.viaElement, [2, 1, [255, 0, 0, 255, 0, 0, 255, 128]]);
  assert.deepEqual(r.encoded, { type: 'image/png', pixels: [1, 2, 3, 255, 4, 5, 6, 255] });
  assert.equal(r.offscreenType, 'image/png');
  assert.deepEqual(r.rebuilt, { prefix: 'blob:', type: 'image/png', size: 4, blobType: 'image/png', pixels: [0, 0, 255, 128] });
  assert.deepEqual(r.failures, [
    'Failed to decode atlas image.',
    'Image decoding APIs are unavailable.',
    'Canvas APIs are unavailable for diced image reconstruction.',
    'Failed to acquire a 2D canvas context.',
    'Failed to encode diced image as PNG.',
    'Missing diced atlas payload: a',
  ]);
  assert.equal(r.garbageBitmap, 'InvalidStateError');
});
