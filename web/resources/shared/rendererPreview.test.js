import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SUPERSEDED, createPagePreviews, createRendererPreview, textureTypeOf } from './rendererPreview.js';

// A graphics service that records its calls; the real one needs WebGL and is driven in Chromium.
function recorder() {
  const calls = [];
  const loaded = new Set(['file-known']);
  return {
    calls,
    graphicsService: {
      init: async (o) => { calls.push(['init', o.canvas, o.width, o.height]); },
      attachCanvas: (c) => calls.push(['attach', c]),
      hasLoadedAsset: (k) => loaded.has(k),
      loadAssets: async (map) => { calls.push(['load', map]); },
      render: (s) => calls.push(['render', s]),
    },
    projectService: { getFileContent: async (id) => (id === 'file-gone' ? {} : { url: `blob:${id}`, type: id === 'file-webp' ? 'image/webp' : '' }) },
  };
}

test('the runtime is made again only for another target, container or size, or after forget', async () => {
  const r = recorder();
  const p = createRendererPreview(r);
  const a = {};
  const b = {};
  await p.prepare({ target: 'dialog', container: a, width: 1920, height: 1080 });
  await p.prepare({ target: 'dialog', container: a, width: 1920.2, height: 1080 });
  await p.prepare({ target: 'detail', container: b, width: 1920, height: 1080 });
  await p.prepare({ target: 'detail', container: b, width: 640, height: 360 });
  p.forget();
  await p.prepare({ target: 'detail', container: b, width: 640, height: 360 });
  await p.prepare({ target: 'detail', container: b, width: 640, height: 360, fresh: true });
  assert.deepEqual(r.calls.map(([k, c, w, h]) => (k === 'init' ? [k, c === a ? 'a' : 'b', w, h] : [k])), [
    ['init', 'a', 1920, 1080], ['attach'], ['init', 'b', 1920, 1080], ['init', 'b', 640, 360], ['init', 'b', 640, 360], ['init', 'b', 640, 360],
  ]);
});

test('files load once, typed by the asset, the content, else image/png; a file without content fails', async () => {
  const r = recorder();
  const p = createRendererPreview(r);
  await p.loadFiles([{ url: 'file-known' }, { url: 'file-a', type: 'image/jpeg' }, { url: 'file-webp' }, { url: 'file-b', type: 'audio/mpeg' }, { url: '' }]);
  assert.deepEqual(r.calls, [['load', {
    'file-a': { url: 'blob:file-a', type: 'image/jpeg' }, 'file-webp': { url: 'blob:file-webp', type: 'image/webp' }, 'file-b': { url: 'blob:file-b', type: 'image/png' },
  }]]);
  await assert.rejects(p.loadFiles([{ url: 'file-gone' }]), { code: 'file_missing' });
  assert.deepEqual([textureTypeOf(undefined, undefined), textureTypeOf('', 'image/webp'), textureTypeOf('font/woff2')], ['image/png', 'image/webp', 'image/png']);
});

test('a draw superseded while waiting is dropped; a running one sees that it is stale', async () => {
  const p = createRendererPreview(recorder());
  const ran = [];
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  const first = p.draw(async (current) => {
    ran.push('first');
    await gate;
    return current() ? 'first done' : 'first stopped';
  });
  while (ran.length === 0) await new Promise((r) => setTimeout(r, 0));
  const second = p.draw(async () => { ran.push('second'); return 'second'; });
  const third = p.draw(async () => { ran.push('third'); return 'third'; });
  release();
  assert.deepEqual(await Promise.all([first, second, third]), ['first stopped', SUPERSEDED, 'third']);
  assert.deepEqual(ran, ['first', 'third']);
  // a failed draw does not stop the next
  await assert.rejects(p.draw(async () => { throw new Error('boom'); }));
  assert.equal(await p.draw(async () => 'after'), 'after');
});

test('leaving a page destroys the graphics service when its helper has a runtime, or always; a failure is logged under the label', async () => {
  const cases = [
    // [always, prepared before leaving, forgotten before leaving, destroys]
    [false, false, false, 0], [false, true, false, 1], [false, true, true, 0],
    [true, false, false, 1], [true, true, true, 1],
  ];
  for (const [always, prepared, forgotten, destroys] of cases) {
    const r = recorder();
    let destroyed = 0;
    r.graphicsService.destroy = async () => { destroyed += 1; };
    const previews = createPagePreviews({ label: 'page', always });
    const deps = { ...r, store: {} };
    const p = previews.of(deps);
    if (prepared) await p.prepare({ target: 'detail', container: {}, width: 4, height: 4 });
    if (forgotten) p.forget();
    assert.equal(p.released(), false);
    await previews.leave(deps);
    assert.deepEqual([destroyed, p.released(), p.runtime()], [destroys, true, null], JSON.stringify({ always, prepared, forgotten }));
    assert.notEqual(previews.of(deps), p, 'a page mounted again gets a new helper');
  }

  // a page left before any preview: only `always` destroys; without a graphics service nothing is made
  for (const always of [false, true]) {
    const r = recorder();
    let destroyed = 0;
    r.graphicsService.destroy = async () => { destroyed += 1; };
    await createPagePreviews({ label: 'page', always }).leave({ ...r, store: {} });
    assert.equal(destroyed, always ? 1 : 0);
  }
  const bare = createPagePreviews({ label: 'page', always: true });
  assert.equal(bare.of({ store: {} }), undefined);
  await bare.leave({ store: {} });

  const logged = [];
  const r = recorder();
  r.graphicsService.destroy = async () => { throw new Error('lost context'); };
  const broken = createRendererPreview({ ...r, logger: { error: (...args) => logged.push(args) } });
  await broken.release({ label: 'transforms', always: true });
  assert.deepEqual(logged.map(([message, error]) => [message, error.message]), [['[transforms] Failed to release the preview', 'lost context']]);
});
