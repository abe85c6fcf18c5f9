// Audio of a render: channels and sounds go to the application's audio stage
// when it has `renderGraph`; every other node type (or every node, for a
// stage without it) goes to the audio plug-ins by id. `soundPlugin` plays
// sounds through a stage's direct sounds.

import { createAudioPlugin } from '../core/plugins.js';
import { deepEqual } from '../core/deepEqual.js';
import { validateAudioState } from '../state/audio.js';
import { fail } from '../state/shape.js';

const STAGE_TYPES = ['audio-channel', 'sound'];

/** Fails before anything changes when a node type has no plug-in to play it. */
export function checkAudioPlugins({ app, nodes = [], audioPlugins = [] }) {
  const staged = typeof app?.audioStage?.renderGraph === 'function';
  for (const node of nodes) {
    const type = node?.type;
    if (staged && STAGE_TYPES.includes(type)) continue;
    if (!audioPlugins.some((p) => p.type === type)) fail(`No audio plugin found for type: ${type}`, 'no_audio_plugin');
  }
}

/** Deleted nodes first, then added, then changed ones, each through the plug-in of its type. */
export function diffAudioPlugins({ app, prevNodes, nextNodes, audioPlugins }) {
  const pluginFor = (type) => {
    const plugin = (audioPlugins ?? []).find((p) => p.type === type);
    if (!plugin) fail(`No audio plugin found for type: ${type}`, 'no_audio_plugin');
    return plugin;
  };
  const prev = new Map(prevNodes.map((n) => [n.id, n]));
  const next = new Map(nextNodes.map((n) => [n.id, n]));
  for (const [id, node] of prev) if (!next.has(id)) pluginFor(node.type).delete({ app, element: node });
  for (const [id, node] of next) if (!prev.has(id)) pluginFor(node.type).add({ app, element: node });
  for (const [id, node] of next) {
    const before = prev.get(id);
    if (before && !deepEqual(before, node)) pluginFor(node.type).update({ app, prevElement: before, nextElement: node });
  }
}

/**
 * @param {{app: object, prevAudioTree?: object[], nextAudioTree?: object[], prevAudioEffects?: object[],
 *   nextAudioEffects?: object[], audioPlugins?: object[]}} args
 */
export function renderAudio({ app, prevAudioTree = [], nextAudioTree = [], prevAudioEffects = [], nextAudioEffects = [], audioPlugins = [] }) {
  const prev = validateAudioState(prevAudioTree, prevAudioEffects);
  const next = validateAudioState(nextAudioTree, nextAudioEffects);
  const stage = app?.audioStage;
  if (typeof stage?.renderGraph === 'function') {
    const staged = (list) => list.filter((n) => STAGE_TYPES.includes(n?.type));
    stage.renderGraph({ prevAudio: staged(prevAudioTree), nextAudio: staged(nextAudioTree), prevAudioEffects, nextAudioEffects });
    const others = (list) => list.filter((n) => !STAGE_TYPES.includes(n.type));
    diffAudioPlugins({ app, prevNodes: others(prev.audio), nextNodes: others(next.audio), audioPlugins });
    return;
  }
  diffAudioPlugins({ app, prevNodes: prev.audio, nextNodes: next.audio, audioPlugins });
}

const PENDING = Symbol('quillGraphics.pendingSoundAdds');

function pendingOf(app) {
  if (!app[PENDING]) app[PENDING] = new Map();
  return app[PENDING];
}

/** Cancels every delayed sound add of an application (the renderer is going away). */
export function cancelPendingSoundAdds(app) {
  const pending = app?.[PENDING];
  if (!pending) return;
  for (const timer of pending.values()) clearTimeout(timer);
  pending.clear();
}

const directOf = (element) => ({
  id: element.id, url: element.src, loop: element.loop ?? false,
  volume: Math.min(100, Math.max(0, element.volume ?? 100)) / 100,
});

function cancel(app, id) {
  const pending = pendingOf(app);
  if (!pending.has(id)) return false;
  clearTimeout(pending.get(id));
  pending.delete(id);
  return true;
}

function addLater(app, element) {
  const pending = pendingOf(app);
  pending.set(element.id, setTimeout(() => {
    pending.delete(element.id);
    app.audioStage?.add(directOf(element));
  }, element.startDelayMs));
}

/** Sounds as direct sounds of the stage, for stages without `renderGraph`. */
export const soundPlugin = createAudioPlugin({
  type: 'sound',
  add({ app, element }) {
    cancel(app, element.id);
    if (element.startDelayMs > 0) addLater(app, element);
    else app.audioStage?.add(directOf(element));
  },
  update({ app, nextElement: element }) {
    const stage = app.audioStage;
    if (element.startDelayMs > 0) {
      cancel(app, element.id);
      stage?.remove(element.id);
      addLater(app, element);
      return;
    }
    if (cancel(app, element.id) || !stage?.getById(element.id)) {
      stage?.add(directOf(element));
      return;
    }
    const record = stage.getById(element.id);
    const direct = directOf(element);
    Object.assign(record, { src: direct.url, loop: direct.loop, volume: direct.volume * 100 });
  },
  delete({ app, element }) {
    cancel(app, element.id);
    app.audioStage?.remove(element.id);
  },
});
