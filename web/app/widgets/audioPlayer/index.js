// qmw-audio-player: a bar that plays one project sound over the shared audio
// service: progress line, title, play/pause, times and a close cross.
import view from './audioPlayer.view.yaml';
import { formatTime, clampTime, seekTime, progressPercent } from './audioTime.js';

export const schema = {
  componentName: 'qmw-audio-player',
  propsSchema: {
    type: 'object',
    properties: {
      title: { type: 'string', default: 'Audio Player' },
      fileId: { type: 'string' },
      autoPlay: { type: 'boolean', default: false },
    },
  },
  events: { 'audio-player-close': { type: 'object' } },
};

const isOn = (v) => v !== undefined && v !== null && v !== false && v !== 'false';

export const createInitialState = () => ({ currentTime: 0, duration: 0, isPlaying: false, isLoading: false, inactive: false, loadedFileId: null });

export const selectViewData = ({ state, props }) => ({
  title: typeof props.title === 'string' && props.title !== '' ? props.title : 'Audio Player',
  playIcon: state.isPlaying ? 'pause' : 'play',
  currentText: formatTime(state.currentTime),
  durationText: formatTime(state.duration),
  progress: String(progressPercent(state.currentTime, state.duration)),
  isLoading: state.isLoading,
});

export const setTime = ({ state }, { time }) => { state.currentTime = clampTime(time, state.duration); };
export const setPlaying = ({ state }, { isPlaying }) => { state.isPlaying = isPlaying; };
export const setDuration = ({ state }, { duration }) => { state.duration = Number.isFinite(duration) && duration > 0 ? duration : 0; };
export const setLoading = ({ state }, { isLoading }) => { state.isLoading = isLoading; };
export const setInactive = ({ state }, { inactive }) => { state.inactive = inactive; };
export const setLoadedFileId = ({ state }, { fileId }) => { state.loadedFileId = fileId; };
export const ended = ({ state }) => {
  state.isPlaying = false;
  state.currentTime = 0;
};

export const store = Object.freeze({ createInitialState, selectViewData, setTime, setPlaying, setDuration, setLoading, setInactive, setLoadedFileId, ended });

async function loadFile(deps, fileId) {
  deps.store.setLoading({ isLoading: true });
  deps.store.setLoadedFileId({ fileId });
  deps.render();
  try {
    const { url } = await deps.projectService.getFileContent(fileId);
    if (deps.store.getState().loadedFileId !== fileId) return;
    await deps.audioService.loadAudio(url);
    if (isOn(deps.props.autoPlay)) await deps.audioService.play();
  } catch (err) {
    console.error('Error loading audio:', err);
    deps.store.setLoading({ isLoading: false });
    deps.render();
  }
}

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    const fileId = deps.props.fileId;
    if (fileId === undefined || fileId === null || fileId === '') {
      deps.store.setInactive({ inactive: true });
      deps.appService?.showAlert?.({ message: 'Missing fileId', title: 'Error' });
      return undefined;
    }
    const audio = deps.audioService;
    try {
      audio.init();
    } catch (err) {
      console.error('Audio error:', err);
      deps.store.setInactive({ inactive: true });
      return undefined;
    }
    const on = {
      timeupdate: (t) => { deps.store.setTime({ time: t }); deps.render(); },
      play: () => { deps.store.setPlaying({ isPlaying: true }); deps.render(); },
      pause: () => { deps.store.setPlaying({ isPlaying: false }); deps.render(); },
      ended: () => { deps.store.ended(); deps.render(); },
      loaded: (info) => {
        deps.store.setDuration({ duration: Number(info?.duration ?? audio.getDuration?.()) });
        deps.store.setLoading({ isLoading: false });
        deps.render();
      },
      error: (err) => {
        console.error('Audio error:', err);
        deps.store.setLoading({ isLoading: false });
        deps.render();
      },
    };
    for (const [name, f] of Object.entries(on)) audio.on(name, f);
    return () => {
      for (const [name, f] of Object.entries(on)) audio.off?.(name, f);
      audio.cleanup();
    };
  },
  handleAfterMount(deps) {
    if (!deps.store.getState().inactive) loadFile(deps, String(deps.props.fileId));
  },
  handleOnUpdate(deps, { oldProps, newProps }) {
    const state = deps.store.getState();
    const fileId = deps.props.fileId;
    if (!state.inactive && oldProps?.fileId !== newProps?.fileId && fileId && String(fileId) !== state.loadedFileId) {
      deps.audioService.stop();
      deps.store.ended();
      loadFile(deps, String(fileId));
      return;
    }
    deps.render();
  },
  handlePlayPause(deps) {
    if (deps.store.getState().inactive) return;
    if (deps.audioService.isPlaying()) deps.audioService.pause();
    else deps.audioService.play(deps.store.getState().currentTime);
  },
  handleProgressBarClick(deps, payload) {
    const event = payload._event;
    const box = event.currentTarget.getBoundingClientRect();
    const time = seekTime({ offsetX: event.clientX - box.left, width: box.width, duration: deps.store.getState().duration });
    deps.audioService.seek(time);
    deps.store.setTime({ time });
    deps.render();
  },
  handleClose(deps) {
    deps.audioService.stop();
    deps.dispatchEvent(new CustomEvent('audio-player-close', { detail: {}, bubbles: true, composed: true }));
  },
});

export { view };
