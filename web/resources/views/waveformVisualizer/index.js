// qmw-waveform-visualizer: a sound's waveform, read from its waveform data
// file through projectService and drawn by the library's waveform element.
import view from './waveformVisualizer.view.yaml';
import { sanitizeWaveformData, sizeText } from './waveformData.js';

export const schema = {
  componentName: 'qmw-waveform-visualizer',
  propsSchema: {
    type: 'object',
    properties: { waveformDataFileId: { type: 'string' }, w: { type: 'string', default: '250' }, h: { type: 'string', default: '150' } },
  },
};
export { view };

export const createInitialState = () => ({ data: null, requested: 0 });
export const selectViewData = ({ state, props }) => ({
  w: sizeText(props.w, '250'), h: sizeText(props.h, '150'), data: state.data, hasData: state.data !== null,
});
export const setData = ({ state }, { data }) => { state.data = data; };
export const nextRequest = ({ state }) => { state.requested += 1; };
export const store = Object.freeze({ createInitialState, selectViewData, setData, nextRequest });

async function load(deps) {
  const id = deps.props.waveformDataFileId;
  if (typeof id !== 'string' || id === '') return;
  deps.store.nextRequest();
  const ticket = deps.store.getState().requested;
  let data = null;
  try {
    data = sanitizeWaveformData(await deps.projectService?.downloadMetadata?.(id));
  } catch {
    data = null;
  }
  // A newer id may have been asked for meanwhile; only the latest answer is drawn.
  if (deps.store.getState().requested !== ticket) return;
  deps.store.setData({ data });
  deps.render();
}

export const handlers = Object.freeze({
  handleAfterMount(deps) {
    deps.render();
    load(deps);
  },
  handleOnUpdate(deps) {
    deps.render();
    load(deps);
  },
});
