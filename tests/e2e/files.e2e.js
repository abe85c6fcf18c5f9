// Bringing files into a project in headless Chromium, on a page the host
// serves itself (--serve-test --test-pages) with a project folder granted:
// thumbnails and crops, stored waveforms, video thumbnails of a picture and of
// black, uploads that stop at a broken file, and stored files read back over
// their URLs with the digests node computes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { openHostPage } from './lib/fixtureSession.js';
import { filePart, makePng, makeWav, mediaFixture } from './lib/mediaFixtures.js';

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

let session;
let granted;
let projectPath;
let host;
let page;
const warnings = [];
before(async () => {
  session = await openHostPage({
    name: 'files', entry: 'tests/e2e/fixtures/files/files-page.js', prefix: 'qz-files-granted',
    prepare: (dir) => {
      projectPath = path.join(dir, 'Tale "one" %27 #1? ü');
      mkdirSync(projectPath);
    },
    onPage: (p) => p.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); }),
  });
  ({ granted, host, page } = session);
});
after(async () => {
  await session?.close();
});

const storedFiles = () => readdirSync(path.join(projectPath, 'files'));
const storedBytes = (id) => readFileSync(path.join(projectPath, 'files', id));

test('engine probe: encoders and decoders of this Chromium', async () => {
  const found = await page.evaluate((s) => window.probe(s), { mp3: [...mediaFixture('tone.mp3')], ogg: [...mediaFixture('tone.ogg')] });
  console.log('# chromium media', JSON.stringify(found));
  assert.equal(found.jpegEncode, true);
});

test('image thumbnails fit 320 x 320, name the format really written, and checks read the natural size', async () => {
  const images = {
    wide: makePng(1000, 500), small: makePng(100, 50), needle: makePng(1, 5000), tiny: makePng(50, 50),
    tall: makePng(64, 80), icon: makePng(64, 64),
  };
  const parts = Object.fromEntries(Object.entries(images).map(([k, v]) => [k, filePart(v, `${k}.png`, 'image/png')]));
  const got = await page.evaluate(async (files) => {
    const { media, fileOf, plain } = window;
    const f = Object.fromEntries(Object.entries(files).map(([k, v]) => [k, fileOf(v)]));
    const thumb = async (file, o) => plain(await media.createImageThumbnail(file, o));
    return {
      wide: await thumb(f.wide), small: await thumb(f.small), needle: await thumb(f.needle),
      // No encoder for BMP: the engine answers with a PNG, and the result says so.
      bmp: await thumb(f.small, { preferredFormat: 'image/bmp' }),
      broken: await media.createImageThumbnail(fileOf({ bytes: [1, 2, 3], name: 'x.png', type: 'image/png' })).catch((e) => e.message),
      checks: [
        await media.validateSquareImage(f.tiny), await media.validateSquareImage(f.tall), await media.validateSquareImage(f.icon),
        await media.validateSquareImage(fileOf({ bytes: [1], name: 'x.png', type: 'image/png' })),
        await media.validateImageMinSize(f.small, { minWidth: 200, minHeight: 10 }), await media.validateImageMinSize(f.small),
      ],
      dims: [await media.readImageDimensions(f.needle), await media.readImageDimensions(fileOf({ bytes: [1], name: 'n.png', type: 'image/png' })), await media.readImageDimensions(null)],
    };
  }, parts);
  assert.deepEqual([got.wide.width, got.wide.height, got.small.width, got.small.height, got.needle.width, got.needle.height], [320, 160, 100, 50, 1, 320]);
  assert.equal(got.wide.format, got.wide.blob.blobType);
  assert.ok(got.wide.dataUrl.startsWith(`data:${got.wide.format};base64,`), got.wide.dataUrl);
  assert.deepEqual([got.bmp.format, got.bmp.blob.blobType, got.bmp.dataUrl.slice(0, 22)], ['image/png', 'image/png', 'data:image/png;base64,']);
  assert.equal(got.broken, 'Unable to load image');
  assert.deepEqual(got.checks, [
    { isValid: false, message: 'Image size must be at least 64x64 pixels. Current size: 50x50' },
    { isValid: false, message: 'Image must be square. Current size: 64x80' },
    { isValid: true, message: null },
    { isValid: false, message: 'Unable to read image dimensions' },
    { isValid: false, message: 'Image size must be at least 200x10 pixels. Current size: 100x50' },
    { isValid: true, message: null },
  ]);
  assert.deepEqual(got.dims, [{ width: 1, height: 5000 }, null, null]);
});

test('square crops clamp the source square into the image', async () => {
  // 200 x 100: the left half red, the right half blue, with a green last column.
  const png = makePng(200, 100, (x) => (x === 199 ? [0, 255, 0, 255] : x < 100 ? [255, 0, 0, 255] : [0, 0, 255, 255]));
  const got = await page.evaluate(async (part) => {
    const { media, fileOf, pixelsOf } = window;
    const file = fileOf(part);
    const beyond = await media.cropSquareImage({ file, sourceX: 5000, sourceY: 5000, sourceSize: 40 });
    const scaled = await media.cropSquareImage({ file, sourceX: 150, sourceSize: 50, outputSize: 10 });
    const larger = await media.cropSquareImage({ file, sourceSize: 900 });
    const nameless = await media.cropSquareImage({ file: new Blob([file]), sourceX: 0 });
    return {
      beyond: { name: beyond.name, type: beyond.type, ...(await pixelsOf(beyond, [[0, 5], [38, 39], [39, 0]])) },
      scaled: await pixelsOf(scaled, [[0, 0], [5, 9]]),
      larger: await pixelsOf(larger, [[0, 50], [99, 50]]),
      nameless: nameless.name,
      missing: await media.cropSquareImage({}).catch((e) => e.message),
    };
  }, filePart(png, ' banner.final.png ', 'image/png'));
  assert.deepEqual(got.beyond, { name: 'banner.final.png', type: 'image/png', width: 40, height: 40, points: [[0, 0, 255, 255], [0, 0, 255, 255], [0, 255, 0, 255]] });
  assert.deepEqual(got.scaled, { width: 10, height: 10, points: [[0, 0, 255, 255], [0, 0, 255, 255]] });
  assert.deepEqual(got.larger, { width: 100, height: 100, points: [[255, 0, 0, 255], [255, 0, 0, 255]] });
  assert.equal(got.nameless, 'cropped-image.png');
  assert.equal(got.missing, 'Image file is required.');
});

test('an upload of every kind: records match the stored bytes, thumbnails, waveforms and fonts', async () => {
  const wav = makeWav(Array.from({ length: 4000 }, (_, i) => (i < 2000 ? 0.25 : 1) * Math.sin(i / 3)));
  const list = [
    filePart(makePng(640, 480, (x, y) => [x % 256, y % 256, 90, 255]), 'Scene "1" %27 #?.png', 'image/png'),
    filePart(makePng(20, 20), '.png', ''),
    filePart(mediaFixture('tone.mp3'), 'tone.mp3', 'audio/mpeg'),
    filePart(mediaFixture('tone.ogg'), 'Tone.OGG', ''),
    filePart(wav, 'steps.wav', 'audio/wav'),
    filePart(mediaFixture('bars.mp4'), 'bars.mp4', 'video/mp4'),
    filePart(mediaFixture('black.mp4'), 'black.mp4', 'video/mp4'),
    filePart(mediaFixture('quill.ttf'), '1942 "Quill" [Bold].ttf', ''),
    filePart(Buffer.from('just text\n'), 'notes.txt', 'text/plain'),
  ];
  const got = await page.evaluate(async ({ files, projectPath }) => {
    const service = window.serviceFor(projectPath);
    const results = await service.uploadFiles(files.map(window.fileOf));
    const font = results.find((r) => r.type === 'font');
    const waveform = await service.downloadMetadata(results[2].waveformDataFileId);
    const fetched = await Promise.all(results.map(async (r) => {
      const { url } = await service.getFileContent(r.fileId);
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      return { url, sha: await window.sha256Hex(bytes), same: url === r.downloadUrl };
    }));
    return {
      results: window.plain(results), fetched, waveform: { ...waveform, amplitudes: waveform.amplitudes.length, whole: waveform.amplitudes.every((a) => Number.isInteger(a) && a >= 0 && a <= 255), top: Math.max(...waveform.amplitudes) },
      // The face answers to the name written as a CSS string, as a page's style would name it.
      fontLoaded: window.familyRenders('"1942 \\"Quill\\" [Bold]"'),
      faces: [...document.fonts].filter((f) => f.family.includes('Quill')).length,
      fontReused: await service.loadFontFile({ fontName: font.fontName, fileId: font.fileId }),
    };
  }, { files: list, projectPath });
  const byName = Object.fromEntries(got.results.map((r) => [r.file.name, r]));
  assert.equal(got.results.length, list.length);

  // Every record is the digest, size and type of the bytes on disk.
  for (const r of got.results) {
    for (const record of r.fileRecords) {
      const bytes = storedBytes(record.id);
      assert.deepEqual({ sha256: record.sha256, size: record.size }, { sha256: sha(bytes), size: bytes.length }, r.file.name);
    }
  }
  got.fetched.forEach((f, i) => assert.equal(f.sha, sha(storedBytes(got.results[i].fileId)), `${got.results[i].file.name} over ${f.url}`));
  assert.ok(got.fetched.every((f) => f.same));

  const image = byName['Scene "1" %27 #?.png'];
  assert.equal(image.displayName, 'Scene "1" %27 #?');
  assert.deepEqual(image.dimensions, { width: 640, height: 480 });
  assert.deepEqual([image.thumbnailData.width, image.thumbnailData.height], [320, 240]);
  assert.deepEqual(image.fileRecords.map((r) => r.mimeType), ['image/png', image.thumbnailData.format]);
  assert.equal(image.thumbnailFileId, image.fileRecords[1].id);
  assert.equal(byName['.png'].displayName, '.png', 'a name that is only an extension stays whole');
  assert.equal(byName['.png'].fileRecords[0].mimeType, 'application/octet-stream');

  for (const name of ['tone.mp3', 'Tone.OGG', 'steps.wav']) {
    const sound = byName[name];
    assert.equal(sound.type, 'audio', name);
    assert.equal(sound.fileRecords[1].id, sound.waveformDataFileId);
    assert.equal(sound.fileRecords[1].mimeType, 'application/json');
    const stored = JSON.parse(storedBytes(sound.waveformDataFileId).toString('utf8'));
    assert.ok(storedBytes(sound.waveformDataFileId).toString('utf8').startsWith('{\n  "amplitudes": [\n    '), 'indented by two spaces');
    assert.ok(stored.amplitudes.every((a) => Number.isInteger(a) && a >= 0 && a <= 255) && Math.max(...stored.amplitudes) === 255, name);
    assert.deepEqual([stored.duration, stored.sampleRate, stored.channels], [sound.duration, sound.waveformData.sampleRate, 1], name);
    assert.equal(sound.waveformData.amplitudes.count, stored.amplitudes.length);
  }
  const steps = JSON.parse(storedBytes(byName['steps.wav'].waveformDataFileId).toString('utf8'));
  assert.equal(steps.duration, 0.5);
  const mean = (a) => a.reduce((s, v) => s + v, 0) / a.length;
  const half = steps.amplitudes.length / 2;
  const ratio = mean(steps.amplitudes.slice(0, half)) / mean(steps.amplitudes.slice(half));
  assert.ok(Math.abs(ratio - 0.25) < 0.02, `the quiet half is a quarter as loud: ${ratio}`);
  assert.deepEqual(got.waveform, { ...got.waveform, amplitudes: JSON.parse(storedBytes(byName['tone.mp3'].waveformDataFileId)).amplitudes.length, whole: true, top: 255 });

  const bars = byName['bars.mp4'];
  const black = byName['black.mp4'];
  for (const video of [bars, black]) {
    assert.deepEqual(video.dimensions, { width: 160, height: 90 });
    assert.ok(Math.abs(video.duration - 3) < 0.05, String(video.duration));
    assert.deepEqual([video.thumbnailData.width, video.thumbnailData.height, video.thumbnailData.format], [160, 90, 'image/jpeg']);
    assert.deepEqual(video.fileRecords.map((r) => r.mimeType), ['video/mp4', 'image/jpeg']);
  }
  // From the sample times of a 3 s video at offset 1 s: bars are never low value, so the best-scoring
  // frame wins; black frames all are, and the best of them (the first: they score alike) is used.
  const times = [1, 1.267, 1.533, 1.8, 2.067, 2.333, 2.6];
  assert.ok(times.includes(bars.thumbnailData.selectedTime), String(bars.thumbnailData.selectedTime));
  assert.equal(black.thumbnailData.selectedTime, 1);
  const thumbSize = (v) => storedBytes(v.thumbnailFileId).length;
  assert.ok(thumbSize(bars) > 2 * thumbSize(black), 'the bars picture holds more than black');

  const font = byName['1942 "Quill" [Bold].ttf'];
  assert.equal(font.fontName, '1942 "Quill" [Bold]');
  assert.deepEqual(font.fileRecords.map((r) => r.mimeType), ['font/ttf']);
  assert.ok(font.fontUrl.startsWith('blob:'));
  assert.equal(got.fontLoaded, true, 'a family name CSS would refuse bare still loads');
  assert.deepEqual(got.fontReused, { success: true });
  assert.equal(got.faces, 1, 'loading the stored font again reuses the face');

  const notes = byName['notes.txt'];
  assert.deepEqual([notes.type, notes.fileRecords, notes.fileRecord], ['generic', [], null]);
  assert.equal(storedBytes(notes.fileId).toString(), 'just text\n');
});

test('a broken sound stops the desktop upload; what was stored before it stays', async () => {
  const good = makePng(30, 30, () => [1, 2, 3, 255]);
  const other = makePng(31, 31, () => [4, 5, 6, 255]);
  const before = new Set(storedFiles());
  const got = await page.evaluate(async ({ files, projectPath }) => {
    const service = window.serviceFor(projectPath);
    return service.uploadFiles(files.map(window.fileOf)).then(() => 'resolved', (e) => e.message);
  }, { files: [filePart(good, 'good.png', 'image/png'), filePart(mediaFixture('broken.mp3'), 'broken.mp3', 'audio/mpeg'), filePart(other, 'other.png', 'image/png')], projectPath });
  assert.match(got, /^Failed to decode audio file: ./);
  const added = storedFiles().filter((f) => !before.has(f)).map((f) => sha(storedBytes(f)));
  assert.ok(added.includes(sha(good)), 'the first file stays');
  assert.ok(!added.includes(sha(mediaFixture('broken.mp3'))), 'the broken file is taken back');
  assert.ok(!added.includes(sha(other)), 'the third file is not processed');
});

// Every file of files/ by name with its digest.
const filesSnapshot = () => Object.fromEntries(storedFiles().sort().map((f) => [f, sha(storedBytes(f))]));

test('a failed upload takes back what it wrote, an image bomb is refused from its header, a refused item is discarded; nothing already saved changes', async () => {
  const before = filesSnapshot();
  assert.ok(Object.keys(before).length > 0, 'earlier uploads are on disk');
  const png = makePng(12, 12, () => [9, 8, 7, 255]);
  // a small PNG whose header declares 16000 × 16000: refused from the header, nothing stored
  const bomb = Buffer.from(png);
  bomb.writeUInt32BE(16000, 16);
  bomb.writeUInt32BE(16000, 20);
  const got = await page.evaluate(async ({ broken, notImage, pngAsFont, bomb, good, projectPath }) => {
    const service = window.serviceFor(projectPath);
    const fail = (file) => service.uploadFiles([window.fileOf(file)]).then(() => 'resolved', (e) => e.message);
    const messages = [await fail(broken), await fail(notImage), await fail(pngAsFont), await fail(bomb)];
    // an item the model refuses: its upload is discarded again
    const [refused] = await service.uploadFiles([window.fileOf(good)]);
    await service.discardUpload(refused);
    return { messages, refused: [refused.fileId, refused.thumbnailFileId] };
  }, {
    broken: filePart(mediaFixture('broken.mp3'), 'broken.mp3', 'audio/mpeg'),
    notImage: { bytes: [1, 2, 3], name: 'bad.png', type: 'image/png' },
    pngAsFont: filePart(png, 'title.ttf', 'font/ttf'),
    bomb: filePart(bomb, 'bomb.png', 'image/png'),
    good: filePart(png, 'refused.png', 'image/png'),
    projectPath,
  });
  assert.match(got.messages[0], /^Failed to decode audio file: ./);
  assert.ok(got.messages[1] !== 'resolved', got.messages[1]);
  assert.equal(got.messages[2], 'Invalid font file "title.ttf": it is not a font (its contents are image/png, .png). Choose a TTF, OTF, WOFF or WOFF2 font file.');
  assert.equal(got.messages[3], 'The image "bomb.png" is 16000 × 16000 pixels: images may be at most 16384 pixels on a side and 100 megapixels in all. Scale it down and try again.');
  assert.equal(got.refused.length, 2);
  assert.deepEqual(filesSnapshot(), before);
});

test('skipped thumbnails, unreadable video frames and fonts that are no fonts', async () => {
  warnings.length = 0;
  const got = await page.evaluate(async ({ png, junk, projectPath }) => {
    const service = window.serviceFor(projectPath);
    const [skipped] = await service.uploadFiles([window.fileOf(png)], { skipImageThumbnail: true });
    const [video] = await service.uploadFiles([window.fileOf(junk)]);
    const notFont = await service.uploadFiles([window.fileOf({ bytes: [1, 2, 3, 4, 5, 6, 7, 8], name: 'fake.woff2', type: '' })]).catch((e) => e.message);
    const missing = await service.loadFontFile({ fontName: 'Gone', fileId: 'neverStored1' });
    const [text] = await service.uploadFiles([window.fileOf({ bytes: [110, 111], name: 'no.json', type: 'application/json' })]);
    const metadata = [await service.downloadMetadata('neverStored1'), await service.downloadMetadata(text.fileId), await service.downloadMetadata('../x')];
    return { skipped: window.plain(skipped), video: window.plain(video), notFont, missing, metadata, kind: service.detectFileType(window.fileOf(junk)) };
  }, { png: filePart(makePng(40, 20), 'skip.png', 'image/png'), junk: filePart(Buffer.alloc(600, 7), 'noise.mp4', 'video/mp4'), projectPath });
  assert.equal(got.skipped.fileRecords.length, 1);
  assert.equal(got.skipped.thumbnailFileId, undefined);
  assert.deepEqual(got.skipped.dimensions, { width: 40, height: 20 });
  assert.equal(got.video.thumbnailFileId, undefined);
  assert.equal(got.video.fileRecords.length, 1);
  assert.equal(got.kind, 'video');
  assert.ok(warnings.some((w) => w.startsWith('[videoUpload] thumbnail.failed')), warnings.join('\n'));
  assert.equal(got.notFont, 'Invalid font file "fake.woff2": it could not be read as a font; it may be damaged. Choose a TTF, OTF, WOFF or WOFF2 font file.');
  assert.equal(got.missing.success, false);
  assert.deepEqual(got.metadata, [null, null, null], 'a missing file, text that is no JSON and a bad id give null');
});
