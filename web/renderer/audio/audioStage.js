// The audio stage of a renderer application: turns the difference between
// two validated audio descriptions (channels, sounds, volume transitions)
// into Web Audio graph changes, and plays the direct one-shot sounds that
// interactions request. One AudioContext, made on first use, is shared by
// every stage of the page.

import { AudioAsset } from '../app/audioAsset.js';
import { validateAudioState } from '../state/audio.js';
import { fail } from '../state/shape.js';

export const ROOT_CHANNEL = '__quill_graphics_audio_root__';
export const DIRECT_CHANNEL = '__quill_graphics_audio_direct__';

let sharedContext = null;

/** The page's shared AudioContext, made on first use. */
export function sharedAudioContext() {
  if (sharedContext) return sharedContext;
  if (typeof AudioContext !== 'function') fail('AudioContext is not available in this environment.', 'audio_unavailable');
  sharedContext = new AudioContext();
  return sharedContext;
}

const DIRECT_DEFAULTS = { muted: false, pan: 0, playbackRate: 1, startAt: 0, endAt: null };
const effectiveGain = (node) => (node.muted ? 0 : node.volume / 100);

/** The `volume` phase of the first audio transition that targets `id`. */
export function transitionOf(effects, id, phase) {
  const effect = (effects ?? []).find((e) => e.type === 'audioTransition' && e.targetId === id);
  return effect?.properties?.volume?.[phase];
}

/** Sounds of a validated list by id (channel children included) and channels by id. */
function indexAudio(nodes) {
  const channels = new Map();
  const sounds = new Map();
  for (const node of nodes) {
    if (node.type === 'audio-channel') {
      channels.set(node.id, node);
      for (const child of node.children) sounds.set(child.id, child);
    } else if (node.type === 'sound') sounds.set(node.id, node);
  }
  return { channels, sounds };
}

const silently = (fn) => {
  try {
    fn();
  } catch {
    // stopping or disconnecting twice is harmless
  }
};

/**
 * @param {{getAsset?: (key: string) => AudioBuffer | undefined}} [options]
 */
export function createAudioStage({ getAsset = (key) => AudioAsset.getAsset(key) } = {}) {
  const channels = new Map();
  const instances = new Map();
  const soundKeys = new Map();
  const directSounds = new Map();
  let counter = 0;
  const ctx = () => sharedAudioContext();

  /** Sets or ramps a gain; returns the transition's duration in ms (0 without one). */
  function applyVolume(gainNode, target, transition) {
    const param = gainNode.gain;
    const now = ctx().currentTime;
    const current = param.value;
    param.cancelScheduledValues(now);
    if (!transition) {
      param.setValueAtTime(target, now);
      return 0;
    }
    param.setValueAtTime(transition.from !== undefined ? transition.from / 100 : current, now);
    const to = transition.to !== undefined ? transition.to / 100 : target;
    if (transition.duration > 0) param.linearRampToValueAtTime(to, now + transition.duration / 1000);
    else param.setValueAtTime(to, now);
    return transition.duration;
  }

  function createChannel(id, levels) {
    const context = ctx();
    const gain = context.createGain();
    const panner = typeof context.createStereoPanner === 'function' ? context.createStereoPanner() : null;
    const output = context.destination;
    if (panner) {
      gain.connect(panner);
      panner.connect(output);
      panner.pan.value = levels.pan ?? 0;
    } else gain.connect(output);
    gain.gain.value = 0;
    return { id, gain, panner, volume: levels.volume ?? 100, muted: levels.muted ?? false, pan: levels.pan ?? 0, output, cleanupTimer: null };
  }

  function disposeChannel(node) {
    clearTimeout(node.cleanupTimer);
    node.cleanupTimer = null;
    silently(() => node.gain.disconnect());
    silently(() => node.panner?.disconnect());
  }

  function builtin(id) {
    let node = channels.get(id);
    if (!node) {
      node = createChannel(id, { volume: 100 });
      node.gain.gain.value = 1;
      channels.set(id, node);
    }
    return node;
  }

  function stopInstance(instance, delayMs = 0) {
    clearTimeout(instance.startTimer);
    instance.startTimer = null;
    if (instance.source) silently(() => instance.source.stop(ctx().currentTime + delayMs / 1000));
  }

  function disposeInstance(instance) {
    clearTimeout(instance.cleanupTimer);
    instance.cleanupTimer = null;
    stopInstance(instance, 0);
    silently(() => instance.source?.disconnect());
    silently(() => instance.gain.disconnect());
    silently(() => instance.panner?.disconnect());
    instance.source = null;
  }

  function forget(instance) {
    if (instances.get(instance.key) === instance) instances.delete(instance.key);
  }

  function startInstance(instance) {
    clearTimeout(instance.startTimer);
    instance.startTimer = null;
    const context = ctx();
    if (context.state === 'suspended') context.resume().catch(() => {});
    const play = () => {
      instance.startTimer = null;
      const buffer = getAsset(instance.src);
      if (!buffer) {
        console.warn('AudioStage: asset not found', instance.src);
        return;
      }
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.loop = instance.loop;
      source.playbackRate.value = instance.playbackRate ?? 1;
      source.connect(instance.gain);
      const startAt = instance.startAt ?? 0;
      const endAt = instance.endAt ?? null;
      if (instance.loop && endAt !== null) {
        source.loopStart = startAt;
        source.loopEnd = endAt;
        source.start(0, startAt);
      } else if (endAt !== null) source.start(0, startAt, Math.max(endAt - startAt, 0));
      else source.start(0, startAt);
      source.onended = () => ended(instance, source);
      instance.source = source;
    };
    if (instance.startDelayMs > 0) instance.startTimer = setTimeout(play, instance.startDelayMs);
    else play();
  }

  // A one-shot direct sound that ended is dropped with its record, so
  // interaction sounds do not pile up.
  function ended(instance, source) {
    if (instance.source !== source || instances.get(instance.key) !== instance) return;
    if (!instance.key.startsWith('direct:') || instance.loop) return;
    directSounds.delete(instance.id);
    disposeInstance(instance);
    forget(instance);
  }

  function createInstance(sound, key, channel, transition) {
    const context = ctx();
    const gain = context.createGain();
    const panner = typeof context.createStereoPanner === 'function' ? context.createStereoPanner() : null;
    if (panner) {
      gain.connect(panner);
      panner.connect(channel.gain);
      panner.pan.value = sound.pan ?? 0;
    } else gain.connect(channel.gain);
    gain.gain.value = 0;
    const instance = { ...sound, key, channelNode: channel, gain, panner, source: null, startTimer: null, cleanupTimer: null };
    instances.set(key, instance);
    applyVolume(gain, effectiveGain(sound), transition);
    startInstance(instance);
    return instance;
  }

  function updateInstance(instance, sound, channel, transition) {
    const gainChanged = effectiveGain(instance) !== effectiveGain(sound);
    const delayChanged = instance.startDelayMs !== sound.startDelayMs;
    const panChanged = instance.pan !== sound.pan;
    Object.assign(instance, sound);
    if (channel && channel !== instance.channelNode) {
      const out = instance.panner ?? instance.gain;
      silently(() => out.disconnect());
      out.connect(channel.gain);
      instance.channelNode = channel;
    }
    if (instance.source) {
      instance.source.loop = sound.loop;
      instance.source.playbackRate.value = sound.playbackRate ?? 1;
    }
    if (panChanged && instance.panner) instance.panner.pan.setValueAtTime(sound.pan ?? 0, ctx().currentTime);
    if (gainChanged) applyVolume(instance.gain, effectiveGain(sound), transition);
    if (delayChanged && instance.startTimer) startInstance(instance);
  }

  function channelFor(sound) {
    if (sound.channelId === undefined) return builtin(ROOT_CHANNEL);
    const channel = channels.get(sound.channelId);
    if (!channel) fail(`Input error: sound "${sound.id}" references missing channel.`);
    return channel;
  }

  function startSound(sound, effects) {
    counter += 1;
    const key = `render:${sound.id}:${counter}`;
    soundKeys.set(sound.id, key);
    return createInstance(sound, key, channelFor(sound), transitionOf(effects, sound.id, 'enter'));
  }

  /** Fades out and later disposes an instance; returns the wait in ms. */
  function retire(instance, transition, channelWait) {
    const fade = transition ? applyVolume(instance.gain, instance.gain.gain.value, transition) : 0;
    const wait = Math.max(fade, channelWait);
    stopInstance(instance, wait);
    instance.cleanupTimer = setTimeout(() => {
      instance.cleanupTimer = null;
      disposeInstance(instance);
      forget(instance);
    }, wait);
    return wait;
  }

  function renderGraph({ prevAudio, nextAudio, prevAudioEffects, nextAudioEffects }) {
    const prevState = validateAudioState(prevAudio ?? [], prevAudioEffects ?? []);
    const nextState = validateAudioState(nextAudio ?? [], nextAudioEffects ?? []);
    const prev = indexAudio(prevState.audio);
    const next = indexAudio(nextState.audio);
    const prevEffects = prevState.audioEffects;
    const nextEffects = nextState.audioEffects;
    // no audio on either side: leave the context unmade
    if (prevState.audio.length === 0 && nextState.audio.length === 0 && channels.size === 0) return;
    builtin(ROOT_CHANNEL);

    const channelWaits = new Map();
    for (const id of prev.channels.keys()) {
      if (next.channels.has(id)) continue;
      const node = channels.get(id);
      if (!node) continue;
      const exit = transitionOf(prevEffects, id, 'exit');
      channelWaits.set(id, exit ? applyVolume(node.gain, node.gain.gain.value, exit) : 0);
    }

    for (const [id, channel] of next.channels) {
      const transition = transitionOf(nextEffects, id, prev.channels.has(id) ? 'update' : 'enter');
      const node = channels.get(id);
      if (node && !node.cleanupTimer) {
        const changed = effectiveGain(node) !== effectiveGain(channel);
        if (node.pan !== channel.pan && node.panner) node.panner.pan.setValueAtTime(channel.pan, ctx().currentTime);
        Object.assign(node, { volume: channel.volume, muted: channel.muted, pan: channel.pan });
        if (changed) applyVolume(node.gain, effectiveGain(node), transition);
      } else {
        // a predecessor still fading out is left to its own clean-up timer
        const fresh = createChannel(id, channel);
        channels.set(id, fresh);
        applyVolume(fresh.gain, effectiveGain(fresh), transition);
      }
    }

    const restarted = new Set();
    for (const [id, sound] of prev.sounds) {
      const key = soundKeys.get(id);
      const instance = key ? instances.get(key) : undefined;
      const following = next.sounds.get(id);
      if (following && following.src === sound.src) continue;
      if (instance) {
        const channelWait = sound.channelId !== undefined ? channelWaits.get(sound.channelId) ?? 0 : 0;
        const wait = retire(instance, transitionOf(prevEffects, id, 'exit'), channelWait);
        if (channelWaits.has(sound.channelId)) channelWaits.set(sound.channelId, Math.max(channelWaits.get(sound.channelId), wait));
      }
      soundKeys.delete(id);
      if (following) restarted.add(id);
    }

    for (const [id, sound] of next.sounds) {
      const key = soundKeys.get(id);
      const instance = key ? instances.get(key) : undefined;
      if (!instance || restarted.has(id)) startSound(sound, nextEffects);
      else updateInstance(instance, sound, channelFor(sound), transitionOf(nextEffects, id, 'update'));
    }

    for (const [id, wait] of channelWaits) {
      const node = channels.get(id);
      if (!node) continue;
      node.cleanupTimer = setTimeout(() => {
        node.cleanupTimer = null;
        disposeChannel(node);
        if (channels.get(id) === node) channels.delete(id);
      }, wait);
    }
  }

  function tick() {
    let hasDirect = directSounds.size > 0;
    if (!hasDirect) for (const key of instances.keys()) if (key.startsWith('direct:')) { hasDirect = true; break; }
    if (!hasDirect) return;
    const channel = builtin(DIRECT_CHANNEL);
    for (const [id, entry] of directSounds) {
      const record = { ...DIRECT_DEFAULTS, ...entry };
      const key = `direct:${id}`;
      const instance = instances.get(key);
      if (!instance) createInstance(record, key, channel);
      else if (instance.src !== record.src) {
        disposeInstance(instance);
        forget(instance);
        createInstance(record, key, channel);
      } else updateInstance(instance, record);
    }
    for (const [key, instance] of [...instances]) {
      if (key.startsWith('direct:') && !directSounds.has(instance.id)) {
        disposeInstance(instance);
        forget(instance);
      }
    }
  }

  return {
    add({ id, url, src, loop = false, volume, startDelayMs = 0 }) {
      const percent = Math.min(100, Math.max(0, (typeof volume === 'number' ? volume : 1) * 100));
      const record = { id, type: 'sound', src: url ?? src, loop, volume: percent, startDelayMs };
      directSounds.set(id, record);
      return record;
    },
    remove(id) {
      directSounds.delete(id);
      const instance = instances.get(`direct:${id}`);
      if (instance) {
        disposeInstance(instance);
        forget(instance);
      }
    },
    getById: (id) => directSounds.get(id),
    tick,
    renderGraph,
    _inspect: () => ({ channels, instances, soundKeys, directSounds }),
    destroy() {
      for (const instance of instances.values()) disposeInstance(instance);
      for (const node of channels.values()) disposeChannel(node);
      instances.clear();
      channels.clear();
      soundKeys.clear();
      directSounds.clear();
    },
  };
}
