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

export const handlers = Object.freeze({
  handleOnUpdate(deps, { oldProps, newProps }) {
    if (oldProps?.file !== newProps?.file || (isOn(oldProps?.open) && !isOn(newProps?.open))) deps.store.setReady({ isReady: false });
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
