// qmw-drag-drop-bar: a one-line drop strip for image files; like the drop
// zone it emits "file-selected" with the files it keeps.
import view from './dragDropBar.view.yaml';
import { dropHandlers, acceptAttribute, IMAGE_FILE_TYPES } from '../dragDrop/dropFiles.js';

export const schema = {
  componentName: 'qmw-drag-drop-bar',
  propsSchema: {
    type: 'object',
    properties: {
      uploadText: { type: 'string', default: 'Drop images here or click to choose' },
    },
  },
  events: { 'file-selected': { type: 'object' } },
};

export const createInitialState = () => ({ isDragOver: false });
export const selectViewData = ({ state, props }) => ({
  over: state.isDragOver ? 'over' : 'idle',
  uploadText: typeof props.uploadText === 'string' && props.uploadText !== '' ? props.uploadText : 'Drop images here or click to choose',
  accept: acceptAttribute(IMAGE_FILE_TYPES),
});
export const setDragOver = ({ state }, { over }) => { state.isDragOver = over; };

export const store = Object.freeze({ createInitialState, selectViewData, setDragOver });
export const handlers = Object.freeze(dropHandlers(() => IMAGE_FILE_TYPES));
export { view };
