// The real window shows an image of a project folder through both routes:
// the loopback media server and the "project-file" scheme.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import { openWindow, waitForProjectsPage, callHost } from './lib/webkit.js';

let win;
let dir;
let picture;
before(async () => {
  // A project folder with a 3 x 2 picture: the left column red, the rest blue.
  dir = mkdtempSync(join(tmpdir(), 'qz-media-e2e-'));
  mkdirSync(join(dir, 'Proj ect #1', 'files'), { recursive: true });
  writeFileSync(join(dir, 'Proj ect #1', 'project.db'), '');
  const png = new PNG({ width: 3, height: 2 });
  for (let y = 0; y < 2; y++) {
    for (let x = 0; x < 3; x++) {
      const i = (y * 3 + x) * 4;
      png.data.set(x === 0 ? [255, 0, 0, 255] : [0, 0, 255, 255], i);
    }
  }
  picture = join(dir, 'Proj ect #1', 'files', 'bild ä?.png');
  writeFileSync(picture, PNG.sync.write(png));

  win = await openWindow();
  const d = win.driver;
  await waitForProjectsPage(d);
});
after(async () => {
  await win?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// Loads the URL into an <img>, draws it and reads two pixels back.
async function show(url) {
  return win.driver.executeAsyncScript(`
    const [url, done] = arguments;
    const img = new Image();
    img.crossOrigin = 'anonymous';
    img.onload = () => {
      const c = document.createElement('canvas');
      c.width = img.naturalWidth;
      c.height = img.naturalHeight;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      done({ w: img.naturalWidth, h: img.naturalHeight,
             left: [...g.getImageData(0, 1, 1, 1).data], right: [...g.getImageData(2, 0, 1, 1).data] });
    };
    img.onerror = () => done({ error: 'load failed' });
    document.body.appendChild(img);
    img.src = url;`, url);
}

test('an image of a project folder through the media server and the project-file scheme', async () => {
  const origin = await callHost(win.driver, 'get_project_media_server_origin');
  assert.match(origin, /^http:\/\/127\.0\.0\.1:\d+$/);
  const query = `?path=${encodeURIComponent(picture)}`;
  for (const url of [`${origin}/pixi-asset.png${query}`, `project-file://localhost/pixi-asset.png${query}`]) {
    const r = await show(url);
    assert.deepEqual(r, { w: 3, h: 2, left: [255, 0, 0, 255], right: [0, 0, 255, 255] }, url);
  }
});

test('files outside a project are refused on both routes', async () => {
  const outside = join(dir, 'outside.png');
  writeFileSync(outside, PNG.sync.write(new PNG({ width: 1, height: 1 })));
  const origin = await callHost(win.driver, 'get_project_media_server_origin');
  const query = `?path=${encodeURIComponent(outside)}`;
  for (const url of [`${origin}/pixi-asset.png${query}`, `project-file://localhost/pixi-asset.png${query}`]) {
    const r = await win.driver.executeAsyncScript(`
      const [url, done] = arguments;
      fetch(url).then(async (res) => done({ status: res.status, text: await res.text() }),
                      (e) => done({ error: String(e) }));`, url);
    assert.deepEqual(r, { status: 400, text: 'Unsupported file path' }, url);
  }
});
