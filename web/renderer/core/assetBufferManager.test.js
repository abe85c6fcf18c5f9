import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createAssetBufferManager } from './assetBufferManager.js';
import { createElementPlugin, parserPluginsOf, tweenPlugin } from './plugins.js';

test('asset buffer manager: URLs kept for images and videos, other entries fetched once', async () => {
  const hits = [];
  const server = createServer((req, res) => {
    hits.push(req.url);
    if (req.url === '/missing') { res.statusCode = 404; res.end(); return; }
    res.end(Buffer.from(req.url));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  try {
    const manager = createAssetBufferManager();
    const objectUrl = URL.createObjectURL(new Blob(['picture bytes'], { type: 'image/png' }));
    await manager.load({
      bg: { url: `${origin}/bg.png`, type: 'image/png' },
      clip: { url: `${origin}/clip.webm`, type: 'video/webm' },
      voice: { url: `${origin}/voice.ogg`, type: 'audio/ogg' },
      font: { url: `${origin}/font.woff2`, type: 'font/woff2' },
      // an object URL may be revoked by its owner: its bytes are kept instead
      blob: { url: objectUrl, type: 'image/png' },
    });
    const map = manager.getBufferMap();
    assert.deepEqual(map.bg, { url: `${origin}/bg.png`, type: 'image/png', source: 'url' });
    assert.deepEqual(map.clip.source, 'url');
    assert.equal(new TextDecoder().decode(map.voice.buffer), '/voice.ogg');
    assert.deepEqual([map.font.type, map.font.source], ['font/woff2', 'buffer']);
    assert.equal(new TextDecoder().decode(map.blob.buffer), 'picture bytes');
    assert.deepEqual(hits.sort(), ['/font.woff2', '/voice.ogg']);
    await manager.load({ voice: { url: `${origin}/other.ogg`, type: 'audio/ogg' } });
    assert.equal(hits.includes('/other.ogg'), false, 'held keys are not loaded again');
    assert.equal(manager.size(), 5);
    await assert.rejects(manager.load({ gone: { url: `${origin}/missing`, type: 'audio/ogg' } }), { code: 'asset_fetch_failed' });
    assert.equal(manager.has('gone'), false);
    manager.clear();
    assert.equal(manager.size(), 0);
  } finally {
    server.close();
  }
});

test('plug-in records are the fields given; the parser list keeps plug-ins with a parser', () => {
  const parse = () => ({});
  const rect = createElementPlugin({ type: 'rect', add() {}, update() {}, delete() {}, parse });
  assert.deepEqual(Object.keys(rect), ['type', 'add', 'update', 'delete', 'parse']);
  assert.deepEqual(tweenPlugin, { type: 'tween' });
  assert.deepEqual(parserPluginsOf([rect, { type: 'legacy' }]), [{ type: 'rect', parse }]);
});
