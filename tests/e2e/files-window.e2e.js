// Bringing files into a project in the real window: a project folder picked in
// the dialog (test hooks answer it) whose long name holds quotes, "%27",
// spaces and unicode; an image, a sound, a video and a font with such names
// uploaded; records, thumbnails and URLs checked against the disk; a write to
// a folder never picked is refused.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { tempDir } from './lib/host.js';
import { openWindow, runInPage } from './lib/webkit.js';
import { buildHostTestPages } from './lib/fixtures.js';
import { filePart, makePng, mediaFixture } from './lib/mediaFixtures.js';

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');
const AWKWARD = `Märchen "Erzählung" l'été %27 ${'lange Reise '.repeat(8).trim()} 物語`;

let pages;
let root;
let picked;
let win;
before(async () => {
  pages = await buildHostTestPages({ files: 'tests/e2e/fixtures/files/files-page.js' });
  root = tempDir('qz-files-window-');
  picked = path.join(root.dir, AWKWARD);
  mkdirSync(picked);
  win = await openWindow({ args: [...pages.hostArgs, '--test-dialog-answer', picked] });
  const d = win.driver;
  await d.manage().setTimeouts({ script: 120000 });
  await d.get(`quillmere://localhost${pages.path('files')}`);
  await d.wait(async () => (await d.executeScript('return document.body && document.body.dataset.ready')) === 'true', 60000);
});
after(async () => {
  await win?.close();
  await pages?.remove();
  root?.remove();
});

const inPage = (body, ...args) => runInPage(win.driver, body, ...args);

test('the real window stores an upload of each kind in a picked folder and reads it back', { timeout: 120000 }, async () => {
  const files = [
    filePart(makePng(800, 200, (x) => [x % 256, 128, 255 - (x % 256), 255]), `Bild "1" %27 ${'x'.repeat(40)} ü.png`, 'image/png'),
    filePart(mediaFixture('tone.mp3'), `Ton "leise" %27 é.mp3`, 'audio/mpeg'),
    filePart(mediaFixture('bars.mp4'), `Film "1" %27 ☂.mp4`, 'video/mp4'),
    filePart(mediaFixture('quill.ttf'), `9 "Quill" [x] %27.ttf`, 'font/ttf'),
  ];
  const got = await inPage(`
    const [files] = args;
    const folder = await window.createFilePicker().openFolderPicker({ title: 'Project folder' });
    const probe = await window.probe({ mp3: files[1].bytes, ogg: args[1] });
    const service = window.serviceFor(folder);
    const results = await service.uploadFiles(files.map(window.fileOf));
    const show = (src) => new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve(img.naturalWidth + 'x' + img.naturalHeight);
      img.onerror = () => resolve('error');
      img.src = src;
    });
    const read = async (url) => window.sha256Hex(new Uint8Array(await (await fetch(url)).arrayBuffer()));
    const urls = [];
    for (const r of results) {
      const { url } = await service.getFileContent(r.fileId);
      urls.push({ url, sha: await read(url).catch((e) => 'fetch failed: ' + e) });
    }
    const thumbs = [];
    for (const r of results) if (r.thumbnailFileId) thumbs.push(await show((await service.getFileContent(r.thumbnailFileId)).url));
    const font = results.find((r) => r.type === 'font');
    return { folder, probe, results: window.plain(results), urls, thumbs, image: await show(results[0].downloadUrl),
      fontLoaded: window.familyRenders(args[2]),
      faces: [...document.fonts].filter((f) => f.family.includes('Quill')).length,
      fontAgain: await service.loadFontFile({ fontName: font.fontName, fileId: font.fileId }),
      empty: await service.uploadFiles([new File([], 'silence.mp3', { type: 'audio/mpeg' })]).then(() => 'stored', (e) => e.message) };
  `, files, [...mediaFixture('tone.ogg')], '"9 \\"Quill\\" [x] %27"');
  console.log('# webkitgtk media', JSON.stringify(got.probe));
  assert.equal(got.folder, picked);
  assert.deepEqual(got.results.map((r) => r.type), ['image', 'audio', 'video', 'font']);
  for (const [i, r] of got.results.entries()) {
    for (const record of r.fileRecords) {
      const bytes = readFileSync(path.join(picked, 'files', record.id));
      assert.deepEqual([record.sha256, record.size], [sha(bytes), bytes.length], r.file.name);
    }
    assert.equal(got.urls[i].url, r.downloadUrl);
    assert.equal(got.urls[i].url, `asset://localhost/${encodeURIComponent(path.join(picked, 'files', r.fileId))}`);
    assert.equal(got.urls[i].sha, r.fileRecord.sha256, `${r.file.name} read back over its URL`);
  }
  const [image, sound, video, font] = got.results;
  assert.equal(image.displayName, files[0].name.slice(0, -4));
  assert.deepEqual([image.thumbnailData.width, image.thumbnailData.height], [320, 80]);
  assert.equal(image.fileRecords[1].mimeType, image.thumbnailData.format, 'the thumbnail names the format it was written in');
  assert.equal(image.thumbnailData.format, image.thumbnailData.blob.blobType);
  assert.equal(got.image, '800x200');
  const waveform = JSON.parse(readFileSync(path.join(picked, 'files', sound.waveformDataFileId), 'utf8'));
  assert.ok(waveform.amplitudes.length > 0 && waveform.amplitudes.every((a) => Number.isInteger(a) && a >= 0 && a <= 255));
  assert.deepEqual(video.dimensions, { width: 160, height: 90 });
  assert.ok(video.thumbnailFileId, 'the video got a thumbnail');
  assert.deepEqual(got.thumbs, ['320x80', '160x90']);
  assert.equal(font.fontName, '9 "Quill" [x] %27');
  assert.equal(font.fileRecords[0].mimeType, 'font/ttf');
  assert.equal(got.fontLoaded, true);
  assert.deepEqual(got.fontAgain, { success: true });
  assert.equal(got.faces, 1, 'loading the stored font again reuses the face');
  assert.equal(got.empty, 'Failed to decode audio file: No audio data', 'an empty sound fails instead of hanging the upload');
});

test('the real window refuses a write to a folder never picked and makes no record', async () => {
  const never = path.join(root.dir, 'never picked');
  const got = await inPage(`
    const [folder] = args;
    const service = window.serviceFor(folder);
    return service.storeFileForProject({ projectPath: folder, file: new File(['x'], 'x.txt') }).then(() => 'stored', (e) => String(e && e.message || e));
  `, never);
  assert.match(got, /forbidden path/);
  assert.equal(existsSync(never), false);
});
