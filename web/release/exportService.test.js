// The release export helpers, the player files (including an editor that
// answers the script's path with its page shell) and the service's hand-off
// to the file adapter.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildBundleInstructions, collectExportFileEntries, createReleaseExportService, exportMimeTypeFor,
  fetchPlayerStaticFiles, isFontMimeType, playerIndexHtml,
} from './exportService.js';

test('export media types: fonts get their canonical type or none, other types pass unchanged', () => {
  const cases = [
    [{ mimeType: 'application/x-font-woff' }, 'font/woff'],
    [{ mimeType: 'application/font-sfnt', assetType: 'image' }, 'font/ttf'],
    [{ mimeType: 'font/woff2' }, 'font/woff2'],
    [{ mimeType: 'font/x-unknown' }, undefined],
    [{ mimeType: 'application/octet-stream', assetType: 'font' }, undefined],
    [{ mimeType: 'ttf', assetType: 'font' }, 'font/ttf'],
    [{ mimeType: 'image/png', assetType: 'image' }, 'image/png'],
    [{ mimeType: 'audio/mpeg' }, 'audio/mpeg'],
    [{ mimeType: '', assetType: 'font' }, undefined],
    [{ assetType: 'image' }, undefined],
    [{ mimeType: 7 }, undefined],
    [undefined, undefined],
  ];
  for (const [input, want] of cases) assert.equal(exportMimeTypeFor(input), want, JSON.stringify(input));
  const fonts = [['font/ttf', true], ['application/font-woff', true], ['application/x-font-otf', true], ['application/json', false], ['image/font', false], [null, false]];
  for (const [value, want] of fonts) assert.equal(isFontMimeType(value), want, String(value));
});

test('file entries: one per id in first-seen order, a later entry only fills a missing type', () => {
  const cases = [
    ['fileId, id and an empty fileId', [{ fileId: 'a' }, { id: 'a', mime: 'image/png' }, { fileId: '' }], [{ id: 'a', mimeType: 'image/png' }]],
    ['the first type stays', [{ id: 'a', mimeType: 'image/png' }, { id: 'a', mimeType: 'image/jpeg' }, { id: 'b' }], [{ id: 'a', mimeType: 'image/png' }, { id: 'b' }]],
    ['fileId wins over id, mimeType over mime', [{ fileId: 'x', id: 'y', mimeType: 'a/b', mime: 'c/d' }], [{ id: 'x', mimeType: 'a/b' }]],
    ['an empty mimeType falls back to mime', [{ id: 'a', mimeType: '', mime: 'c/d' }], [{ id: 'a', mimeType: 'c/d' }]],
    ['a non-string fileId falls back to id', [{ fileId: 3, id: 'z' }], [{ id: 'z' }]],
    ['junk is skipped', [null, 'a', 5, { id: 3 }, {}], []],
    ['no list', undefined, []],
  ];
  for (const [name, input, want] of cases) assert.deepEqual(collectExportFileEntries(input), want, name);
});

test('instructions carry the default bundler name and empty texts when nothing is given', () => {
  const projectData = { screen: { width: 1, height: 1 } };
  assert.deepEqual(buildBundleInstructions({ projectData }), {
    projectData,
    bundleMetadata: { bundler: { appName: 'quillmere-creator-client', appVersion: '' }, project: { namespace: '', name: '' } },
  });
  assert.deepEqual(buildBundleInstructions({ projectData, bundler: { appName: 'x', appVersion: '1.2.3' }, project: { namespace: 'ns', name: 'A <Tale>' } }).bundleMetadata,
    { bundler: { appName: 'x', appVersion: '1.2.3' }, project: { namespace: 'ns', name: 'A <Tale>' } });
});

function answer(status, type, body) {
  return async () => new Response(body, { status, headers: type ? { 'content-type': type } : {} });
}

test('the player script ships only when the editor answers with JavaScript', async () => {
  const cases = [
    ['JavaScript', answer(200, 'text/javascript; charset=utf-8', 'run()'), 'run()'],
    ['application/javascript', answer(200, 'application/javascript', 'run()'), 'run()'],
    ['the page shell for an unknown path', answer(200, 'text/html; charset=utf-8', '<!DOCTYPE html>'), undefined],
    ['no type', answer(200, null, 'run()'), undefined],
    ['not found', answer(404, 'text/javascript', ''), undefined],
  ];
  for (const [name, fetch, want] of cases) {
    const errors = [];
    const files = await fetchPlayerStaticFiles({ fetch, logger: { error: (...a) => errors.push(a) } });
    assert.equal(files.indexHtml, playerIndexHtml, name);
    assert.equal(files.mainJs, want, name);
    assert.equal('mainJs' in files, want !== undefined, name);
    assert.deepEqual(errors, [], name);
  }
  const errors = [];
  const failure = new TypeError('network down');
  const files = await fetchPlayerStaticFiles({ fetch: async () => { throw failure; }, logger: { error: (...a) => errors.push(a) } });
  assert.deepEqual(files, { indexHtml: playerIndexHtml });
  assert.deepEqual(errors, [['Failed to fetch static bundle files:', failure]]);
});

test('the page template: the overlay text, the stage with its default aspect and the player script', () => {
  const cases = [
    /<div id="loading">Loading\.\.\.<\/div>/,
    /<div id="canvas"><\/div>/,
    // both fetches start from the head: the script (a module, run once the page is parsed) and the package
    /<head>[^]*<script type="module" src="\.\/main\.js"><\/script>[^]*<\/head>/,
    /<head>[^]*<link rel="preload" href="\.\/package\.bin" as="fetch" type="application\/octet-stream" crossorigin="anonymous">[^]*<\/head>/,
    /--project-screen-width: 16;/,
    /--project-screen-height: 9;/,
    /#loading\.hidden \{ display: none; \}/,
    /#loading\.ready \{ cursor: pointer; \}/,
  ];
  for (const re of cases) assert.match(playerIndexHtml, re);
});

test('the service hands the whole instructions, the collected entries and the player files to the adapter', async () => {
  const calls = [];
  const fileAdapter = {
    createDistributionZipStreamed: async (args) => { calls.push(['dialog', args]); return '/out/a.zip'; },
    promptDistributionZipPath: async (args) => { calls.push(['prompt', args]); return undefined; },
    createDistributionZipStreamedToPath: async (args) => { calls.push(['path', args]); return 'ignored'; },
  };
  const filePicker = {};
  const getCurrentReference = () => ({ projectPath: '/p' });
  const getFileContent = () => null;
  const service = createReleaseExportService({
    fileAdapter, filePicker, getCurrentReference, getFileContent, fetch: answer(200, 'text/javascript', 'player'),
  });
  const instructions = buildBundleInstructions({ projectData: { screen: { width: 2, height: 1 } } });
  const entries = [{ fileId: 'a' }, { id: 'a', mime: 'image/png' }];
  assert.equal(await service.createDistributionZipStreamed(instructions, entries, 'game'), '/out/a.zip');
  assert.equal(await service.promptDistributionZipPath('game', { title: 'T' }), null);
  assert.equal(await service.createDistributionZipStreamedToPath(instructions, entries, '/out/b.zip'), '/out/b.zip');
  const staticFiles = { indexHtml: playerIndexHtml, mainJs: 'player' };
  const fileEntries = [{ id: 'a', mimeType: 'image/png' }];
  assert.deepEqual(calls, [
    ['dialog', { projectData: instructions, fileEntries, zipName: 'game', options: {}, filePicker, staticFiles, getCurrentReference, getFileContent }],
    ['prompt', { zipName: 'game', options: { title: 'T' }, filePicker }],
    ['path', { projectData: instructions, fileEntries, outputPath: '/out/b.zip', staticFiles, getCurrentReference, getFileContent }],
  ]);
});
