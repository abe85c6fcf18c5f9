// The player's namespace, stage size, saved-thumbnail preload and the
// renderer facade that answers which keys it loaded.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createLoadedAssetFacade, preloadSavedThumbnails, requireStageSize, resolvePlayerNamespace } from './playerData.js';

test('saves live under the project namespace, else under the page path', () => {
  const cases = [
    [{ project: { namespace: 'tale' } }, { pathname: '/games/a/' }, 'tale'],
    [{ project: { namespace: '' } }, { pathname: '/games/a/' }, 'bundle:/games/a/'],
    [{ project: { namespace: 5 } }, { pathname: '/games/b/index.html' }, 'bundle:/games/b/index.html'],
    [{}, { pathname: '' }, 'bundle:/'],
    [undefined, undefined, 'bundle:/'],
    [null, { get pathname() { throw new Error('no access'); } }, 'bundle:/'],
  ];
  for (const [meta, location, want] of cases) assert.equal(resolvePlayerNamespace(meta, location), want, JSON.stringify(meta));
});

test('the stage size must be finite and positive on both sides', () => {
  const W = 'Bundle projectData.screen.width is required and must be a positive number.';
  const H = 'Bundle projectData.screen.height is required and must be a positive number.';
  const cases = [
    [{ width: 1280, height: 720 }, { width: 1280, height: 720 }],
    [{ width: '640', height: '360' }, { width: 640, height: 360 }],
    [{ width: 0, height: 720 }, W],
    [{ width: -1, height: 720 }, W],
    [{ width: 'wide', height: 720 }, W],
    [{ width: Infinity, height: 720 }, W],
    [{ height: 720 }, W],
    [{ width: 1280, height: 0 }, H],
    [{ width: 1280, height: null }, H],
    [undefined, W],
  ];
  for (const [screen, want] of cases) {
    if (typeof want === 'string') assert.throws(() => requireStageSize(screen), { message: want }, JSON.stringify(screen));
    else assert.deepEqual(requireStageSize(screen), want);
  }
});

/** A renderer whose loadAssets fails for the keys it is told to. */
function loader(failing = []) {
  const calls = [];
  return {
    calls,
    canvas: 'the canvas',
    loadAssets: async (map) => {
      calls.push(map);
      if (Object.keys(map).some((k) => failing.includes(k))) throw new Error('undecodable');
      return [];
    },
  };
}

test('saved thumbnails: distinct data URLs once each, typed from the URL, failures counted', async () => {
  const png = 'data:image/png;base64,AAAA';
  const bare = 'data:,x';
  const bad = 'data:image/webp;base64,!!';
  const renderer = loader([bad]);
  const graphics = createLoadedAssetFacade(renderer);
  await graphics.loadAssets({ 'already.png': {} });
  const slots = {
    1: { image: png }, 2: { thumbnailImage: png }, 3: { image: bare }, 4: { image: 'https://x/y.png' },
    5: { image: null, thumbnailImage: bad }, 6: { image: bad }, 7: null, 8: { thumbnailImage: 'already.png' },
  };
  assert.deepEqual(await preloadSavedThumbnails(graphics, slots), { attempted: 3, failed: 1 });
  assert.deepEqual(renderer.calls.slice(1), [
    { [png]: { source: 'url', url: png, type: 'image/png' } },
    { [bare]: { source: 'url', url: bare, type: 'image/jpeg' } },
    { [bad]: { source: 'url', url: bad, type: 'image/webp' } },
  ]);
  assert.equal(graphics.hasLoadedAsset(png), true);
  assert.equal(graphics.hasLoadedAsset(bad), false, 'a failed load is not remembered');
  assert.equal(graphics.canvas, 'the canvas');
  // a second start-up pass finds them loaded
  assert.deepEqual(await preloadSavedThumbnails(graphics, { 1: { image: png } }), { attempted: 0, failed: 0 });
  assert.deepEqual(await preloadSavedThumbnails(graphics, undefined), { attempted: 0, failed: 0 });
});
