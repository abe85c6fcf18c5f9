// qmw-drag-drop: a drop zone for files of accepted types, also opening the
// system file chooser on click.
import view from './dragDrop.view.yaml';
import { dropHandlers, acceptAttribute } from './dropFiles.js';

export const schema = {
  componentName: 'qmw-drag-drop',
  propsSchema: {
    type: 'object',
    properties: {
      uploadText: { type: 'string' },
      acceptedFileTypes: { type: 'array' },
    },
  },
  events: { 'file-selected': { type: 'object' } },
};

export const createInitialState = () => ({ isDragOver: false });
export const selectViewData = ({ state, props }) => ({
  over: state.isDragOver ? 'over' : 'idle',
  uploadText: typeof props.uploadText === 'string' ? props.uploadText : '',
  accept: acceptAttribute(props.acceptedFileTypes),
});
export const setDragOver = ({ state }, { over }) => { state.isDragOver = over; };

export const store = Object.freeze({ createInitialState, selectViewData, setDragOver });
export const handlers = Object.freeze(dropHandlers((deps) => deps.props.acceptedFileTypes));
export { view };
