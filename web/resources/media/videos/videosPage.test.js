import { test } from 'node:test';
import assert from 'node:assert/strict';
import { bindStore } from '../../../framework/index.js';
import { handlers } from './videosPage.handlers.js';
import { store as videoStore } from './videosPage.store.js';

function deps(getFileContent) {
  const store = bindStore(videoStore);
  store.setItems({ data: { items: { v: { type: 'video', name: 'Bars', fileId: 'file-v', fileType: 'video/mp4' } }, tree: [{ id: 'v' }] } });
  const alerts = [];
  return { alerts, deps: { store, render: () => {}, refs: {}, appService: { showAlert: async (a) => alerts.push([a.title, a.message]) }, projectService: { getFileContent } } };
}

test('the preview dialog opens only with a URL from the file service; without one it stays closed and says why', async () => {
  const cases = [
    ['no URL', async () => ({}), [['Error', 'Could not get the video file URL.']]],
    ['the file service fails', async () => { throw new Error('File not found: file-v'); }, [['Error', 'File not found: file-v']]],
  ];
  for (const [name, getFileContent, alerts] of cases) {
    const d = deps(getFileContent);
    await handlers.handleItemPreview(d.deps, { detail: { itemId: 'v' } });
    assert.deepEqual(d.alerts, alerts, name);
    assert.equal(d.deps.store.getState().videoVisible, false, name);
  }
  for (const [visual, want] of [[false, { autoplay: true, muted: false }], [true, { autoplay: false, muted: true }]]) {
    if (visual) globalThis.TSLN_VT_RESET_APP_STATE = true;
    try {
      const d = deps(async () => ({ url: 'http://127.0.0.1:1/bars.mp4' }));
      await handlers.handleItemPreview(d.deps, { detail: { itemId: 'v' } });
      const s = d.deps.store.getState();
      assert.deepEqual([s.videoVisible, s.isVideoPreviewReady, s.selectedVideo], [true, false, { url: 'http://127.0.0.1:1/bars.mp4', fileType: 'video/mp4', ...want }]);
    } finally {
      delete globalThis.TSLN_VT_RESET_APP_STATE;
    }
  }
});
