import { test } from 'node:test';
import assert from 'node:assert/strict';
import { THUMBNAIL_STAGES, saveParticleThumbnail } from './particleThumbnail.js';
import { PARTICLE_PRESETS } from './particleRules.js';

const images = { items: { 'img-a': { type: 'image', fileId: 'file-a', name: 'A' } }, tree: [] };
const particle = () => {
  const p = PARTICLE_PRESETS({ width: 640, height: 360 }).snow;
  p.modules.appearance.texture = 'img-a';
  return p;
};

// Stand-ins for the preview helper and the services; `breaks` names the stage made to fail.
function harness(breaks) {
  const stored = [];
  const alerts = [];
  const logs = [];
  const loaded = [];
  const preview = {
    prepare: async () => { if (breaks === 'runtime') throw new Error('no WebGL'); return { target: 'dialog' }; },
    loadFiles: async (assets) => { if (breaks === 'assets') throw new Error('404'); loaded.push(...assets.map((a) => a.url)); },
    render: () => { if (breaks === 'render') throw new Error('bad state'); },
    thumbnail: async () => (breaks === 'capture' ? undefined : breaks === 'convert' ? 'blob:nope' : 'data:image/jpeg;base64,/9g='),
  };
  const deps = {
    preview: breaks === 'canvas' ? undefined : preview,
    container: {},
    projectService: {
      storeFile: async (f) => {
        if (breaks === 'store') throw new Error('disk full');
        stored.push(f.file.name);
        return { fileId: 'file-th', fileRecords: [{ id: 'file-th' }] };
      },
    },
    appService: { showAlert: async (a) => alerts.push(a) },
    logger: { error: (...a) => logs.push(a[0]) },
  };
  return { deps, stored, alerts, logs, loaded };
}

test('a thumbnail made and stored: the texture resolved to its file and loaded', async () => {
  const h = harness();
  const got = await saveParticleThumbnail(h.deps, { particle: particle(), images });
  assert.deepEqual([got, h.stored, h.loaded, h.alerts], [{ ok: true, fileId: 'file-th', fileRecords: [{ id: 'file-th' }] }, ['particle-thumbnail.jpg'], ['file-a'], []]);
});

test('every stage made to fail gives its own text and stores nothing', async () => {
  const failing = THUMBNAIL_STAGES.filter((s) => !['resolve', 'state'].includes(s.stage));
  for (const { stage, message } of failing) {
    const h = harness(stage);
    const got = await saveParticleThumbnail(h.deps, { particle: particle(), images });
    assert.deepEqual(got, { ok: false, stage, message }, stage);
    assert.deepEqual(h.alerts, [{ message, title: 'Error' }], stage);
    assert.deepEqual(h.logs, [`[particles] ${message}`], stage);
    assert.deepEqual(h.stored, [], stage);
  }
  // data preparation: a particle without a size
  const h = harness();
  const got = await saveParticleThumbnail(h.deps, { particle: { ...particle(), width: 'wide' }, images });
  assert.equal(got.message, 'Failed to save particle thumbnail: particle data preparation failed.');
  assert.deepEqual(h.stored, []);
  assert.equal(new Set(THUMBNAIL_STAGES.map((s) => s.message)).size, 9);
});
