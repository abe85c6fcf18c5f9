// The editor's one sound player on Web Audio: one context, one gain node, one
// decoded file and one source at a time, so loading another file replaces the
// sound and only one plays in the whole editor. A 100 ms timer reports the
// position from the context clock and ends playback 0.1 s before the end
// (decoded lengths round up, so the last frames may never be reached).

const TICK_MS = 100;
const END_MARGIN_S = 0.1;
const EVENTS = ['loaded', 'error', 'play', 'pause', 'timeupdate', 'ended'];

/**
 * @param {{ AudioContext?: typeof AudioContext, fetch?: typeof fetch, setInterval?: typeof setInterval,
 *   clearInterval?: typeof clearInterval, logger?: Console }} [options]
 */
export function createAudioService(options = {}) {
  const Context = options.AudioContext ?? globalThis.AudioContext ?? globalThis.webkitAudioContext;
  const load = options.fetch ?? ((...a) => globalThis.fetch(...a));
  const every = options.setInterval ?? ((fn, ms) => setInterval(fn, ms));
  const stopEvery = options.clearInterval ?? ((t) => clearInterval(t));
  const logger = options.logger ?? console;

  const listeners = new Map(EVENTS.map((e) => [e, new Set()]));
  let context = null;
  let gain = null;
  let buffer = null;
  let source = null;
  let playing = false;
  let position = 0;
  let startedAt = 0;
  let timer = null;
  let volume = 1;

  const emit = (event, value) => {
    for (const fn of [...(listeners.get(event) ?? [])]) {
      try {
        fn(value);
      } catch (err) {
        logger.error(`Error in event listener for ${event}:`, err);
      }
    }
  };
  const duration = () => buffer?.duration ?? 0;
  const clamp = (s) => Math.min(Math.max(Number(s) || 0, 0), duration());
  const now = () => clamp(context.currentTime - startedAt);

  function init() {
    if (context) return;
    if (!Context) throw Object.assign(new Error('Web Audio is not available.'), { code: 'audio_unavailable' });
    context = new Context();
    gain = context.createGain();
    gain.gain.value = volume;
    gain.connect(context.destination);
  }

  function halt() {
    if (timer !== null) {
      stopEvery(timer);
      timer = null;
    }
    if (source) {
      source.onended = null;
      try {
        source.stop();
      } catch { /* never started */ }
      source.disconnect();
      source = null;
    }
  }

  function startAt(offset) {
    const node = context.createBufferSource();
    node.buffer = buffer;
    node.connect(gain);
    node.onended = () => {
      if (node === source && playing) finish();
    };
    source = node;
    startedAt = context.currentTime - offset;
    node.start(0, offset);
  }

  function stop() {
    if (!playing && position === 0) return;
    halt();
    playing = false;
    position = 0;
    emit('pause');
  }

  function finish() {
    stop();
    emit('ended');
  }

  function tick() {
    if (!playing) return;
    position = now();
    emit('timeupdate', position);
    if (position >= duration() - END_MARGIN_S) finish();
  }

  return {
    init,
    cleanup() {
      halt();
      playing = false;
      position = 0;
      buffer = null;
      const ctx = context;
      context = null;
      gain = null;
      return ctx?.close?.().catch(() => {});
    },
    async loadAudio(url) {
      try {
        init();
        const response = await load(url);
        if (!response.ok) throw Object.assign(new Error(`Failed to fetch audio: ${response.status}`), { code: 'audio_fetch_failed' });
        const decoded = await context.decodeAudioData(await response.arrayBuffer());
        if (playing) stop();
        else halt();
        buffer = decoded;
        position = 0;
        emit('loaded', { duration: decoded.duration });
        return decoded;
      } catch (err) {
        emit('error', err);
        throw err;
      }
    },
    async play(offset) {
      if (!buffer || playing) return;
      playing = true;
      if (context.state === 'suspended') await context.resume();
      if (!playing || !buffer) return; // paused or replaced while resuming
      position = clamp(offset ?? position);
      startAt(position);
      timer = every(tick, TICK_MS);
      emit('play');
    },
    pause() {
      if (!playing) return;
      position = source ? now() : position;
      halt();
      playing = false;
      emit('pause');
    },
    stop,
    seek(seconds) {
      if (!buffer) return;
      position = clamp(seconds);
      if (playing && source) {
        halt();
        startAt(position);
        timer = every(tick, TICK_MS);
      }
      emit('timeupdate', position);
    },
    setVolume(value) {
      volume = Math.min(Math.max(Number(value) || 0, 0), 1);
      if (gain) gain.gain.value = volume;
    },
    getCurrentTime: () => (playing && source ? now() : position),
    getDuration: duration,
    isPlaying: () => playing,
    isLoaded: () => buffer !== null,
    getVolume: () => volume,
    on(event, listener) {
      if (typeof listener === 'function') listeners.get(event)?.add(listener);
    },
    off(event, listener) {
      listeners.get(event)?.delete(listener);
    },
  };
}
