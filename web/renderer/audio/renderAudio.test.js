import { test } from 'node:test';
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';
import { createAudioStage } from './audioStage.js';
import { cancelPendingSoundAdds, checkAudioPlugins, renderAudio, soundPlugin } from './renderAudio.js';

// direct-sound records need no audio context, so the real stage runs here
const stageApp = () => {
  const stage = createAudioStage();
  return { audioStage: { add: stage.add, remove: stage.remove, getById: stage.getById } };
};

test('renderAudio without renderGraph: sounds through soundPlugin, delayed adds, updates, deletes', async () => {
  const app = stageApp();
  const audio = (list) => list.map((s) => ({ type: 'sound', src: 'a', ...s }));
  const step = (prev, next) => renderAudio({ app, prevAudioTree: audio(prev), nextAudioTree: audio(next), audioPlugins: [soundPlugin] });
  step([], [{ id: 'now', volume: 250 }, { id: 'later', startDelayMs: 30, loop: true }]);
  assert.deepEqual(app.audioStage.getById('now'), { id: 'now', type: 'sound', src: 'a', loop: false, volume: 100, startDelayMs: 0 });
  assert.equal(app.audioStage.getById('later'), undefined);
  await sleep(60);
  assert.equal(app.audioStage.getById('later').loop, true);
  step([{ id: 'now', volume: 250 }, { id: 'later', startDelayMs: 30, loop: true }], [{ id: 'now', src: 'b', volume: 20 }]);
  assert.deepEqual([app.audioStage.getById('now').src, app.audioStage.getById('now').volume, app.audioStage.getById('later')], ['b', 20, undefined]);

  // a delayed add is cancelled by a delete, and by the renderer going away
  step([], [{ id: 'gone', startDelayMs: 20 }]);
  step([{ id: 'gone', startDelayMs: 20 }], []);
  step([], [{ id: 'gone2', startDelayMs: 20 }]);
  cancelPendingSoundAdds(app);
  await sleep(50);
  assert.deepEqual([app.audioStage.getById('gone'), app.audioStage.getById('gone2')], [undefined, undefined]);
});

test('audio plug-ins: missing types fail before anything plays', () => {
  const cases = [
    [{}, [{ id: 'c', type: 'audio-channel' }], 'No audio plugin found for type: audio-channel'],
    [{ audioStage: { renderGraph() {} } }, [{ id: 'c', type: 'audio-channel' }, { id: 'v', type: 'voice' }], 'No audio plugin found for type: voice'],
  ];
  for (const [app, nodes, message] of cases) {
    assert.throws(() => checkAudioPlugins({ app, nodes, audioPlugins: [soundPlugin] }), { message });
  }
  assert.doesNotThrow(() => checkAudioPlugins({ app: { audioStage: { renderGraph() {} } }, nodes: [{ id: 's', type: 'sound' }] }));
});
