// qmw-square-image-crop-dialog: a small dialog around the square cropper
// with one confirm button, enabled while the cropper is ready.
import view from './squareImageCropDialog.view.yaml';

export const schema = {
  componentName: 'qmw-square-image-crop-dialog',
  propsSchema: {
    type: 'object',
    properties: {
      open: { type: 'boolean' },
      file: { type: 'object' },
      title: { type: 'string', default: 'Crop Image' },
      description: { type: 'string', default: 'Drag the image and adjust zoom before saving the image.' },
      confirmLabel: { type: 'string', default: 'Use Crop' },
    },
  },
  events: { close: { type: 'object' }, confirm: { type: 'object' } },
  methods: { type: 'object', properties: { getCroppedFile: { description: 'the cropper\'s result' } } },
};

const isOn = (v) => v !== undefined && v !== null && v !== false && v !== 'false';
const textOr = (v, fallback) => (typeof v === 'string' && v !== '' ? v : fallback);

export const createInitialState = () => ({ isReady: false });

export const selectViewData = ({ state, props }) => ({
  open: isOn(props.open),
  file: props.file ?? null,
  title: textOr(props.title, 'Crop Image'),
  description: textOr(props.description, 'Drag the image and adjust zoom before saving the image.'),
  confirmLabel: textOr(props.confirmLabel, 'Use Crop'),
  notReady: !state.isReady,
});

export const setReady = ({ state }, { isReady }) => { state.isReady = isReady; };

export const store = Object.freeze({ createInitialState, selectViewData, setReady });

const outward = (deps, name) => deps.dispatchEvent(new CustomEvent(name, { detail: {}, bubbles: true, composed: true }));

// The file each mounted dialog last took. A parent's re-render reports a prop
// change twice (at once, and again a frame later with the props of then), so
// the ready flag is reset against the props as they are now, not against the
// report's old ones: the late report must not undo the cropper's "ready".
const takenFiles = new WeakMap();

export const handlers = Object.freeze({
  handleBeforeMount(deps) {
    takenFiles.set(deps.store, deps.props.file ?? null);
  },
  handleOnUpdate(deps) {
    const file = deps.props.file ?? null;
    const changed = takenFiles.get(deps.store) !== file;
    takenFiles.set(deps.store, file);
    if (changed || !isOn(deps.props.open)) deps.store.setReady({ isReady: false });
    deps.render();
  },
  handleReadyStateChanged(deps, payload) {
    deps.store.setReady({ isReady: payload._event.detail?.isReady === true });
    deps.render();
  },
  handleDialogClose(deps) {
    deps.store.setReady({ isReady: false });
    deps.render();
    outward(deps, 'close');
  },
  handleConfirm(deps) {
    if (deps.store.getState().isReady) outward(deps, 'confirm');
  },
  getCroppedFile(deps) {
    const cropper = deps.refs.cropper;
    if (!cropper?.getCroppedFile) return Promise.reject(Object.assign(new Error('Image crop is not ready.'), { code: 'crop_not_ready' }));
    return cropper.getCroppedFile();
  },
});

export const methods = Object.freeze({
  getCroppedFile() {
    return this.transformedHandlers.getCroppedFile({});
  },
});

export { view };
