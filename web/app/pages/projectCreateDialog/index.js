// qmw-project-create-dialog: the body of the create dialog: the form, the
// icon picked and cropped to a square, and the folder picked in the host's
// dialog. The projects page validates and reads it through its methods.
import view from './projectCreateDialog.view.yaml';
import { RESOLUTION_PRESET_CUSTOM, getResolutionPresetFields } from '../../../project/model/resolution.js';
import { CREATE_PROJECT_FORM, createDefaultValues, normalisePlatform } from './createForm.js';
import { submitOnce } from '../../../framework/component/submitOnce.js';

export const schema = {
  componentName: 'qmw-project-create-dialog',
  propsSchema: {
    type: 'object',
    properties: {
      platform: { type: 'string' },
      defaultValues: { type: 'object' },
    },
  },
  methods: {
    type: 'object',
    properties: {
      validate: { description: 'validates the form and the folder; returns valid and errors' },
      getValues: { description: 'the default values overlaid with the form values, the folder and the icon file' },
    },
  },
};
export { view };

export const store = Object.freeze({
  createInitialState: ({ props }) => ({
    formKey: 0,
    values: createDefaultValues(props.defaultValues),
    projectPath: '',
    pathError: '',
    iconFile: null,
    iconPreviewUrl: '',
    cropFile: null,
    isCropDialogOpen: false,
  }),
  selectViewData: ({ state, props }) => ({
    ...state,
    formKey: `${state.formKey}-${state.values.resolution ?? ''}`,
    form: CREATE_PROJECT_FORM,
    context: { platform: normalisePlatform(props.platform) },
  }),
  mergeValues: ({ state }, { values }) => { state.values = { ...state.values, ...values }; },
  rebuildForm: ({ state }) => { state.formKey += 1; },
  resetFromProps: ({ state, props }) => {
    state.values = createDefaultValues(props.defaultValues);
    state.iconFile = null;
    state.iconPreviewUrl = '';
  },
  setProjectPath: ({ state }, { path }) => {
    state.projectPath = path;
    state.pathError = '';
  },
  setPathError: ({ state }, { message }) => { state.pathError = message; },
  openCrop: ({ state }, { file }) => {
    state.cropFile = file;
    state.isCropDialogOpen = true;
  },
  closeCrop: ({ state }) => {
    state.isCropDialogOpen = false;
    state.cropFile = null;
  },
  setIcon: ({ state }, { file, url }) => {
    state.iconFile = file;
    state.iconPreviewUrl = url;
  },
});

const formOf = (el) => el.refIds?.form ?? el.shadowRoot?.querySelector('tsln-form');

export const methods = {
  validate() {
    const form = formOf(this);
    const result = form && typeof form.validate === 'function' ? form.validate() : { valid: false, errors: { form: 'Form is not ready.' } };
    const errors = { ...(result?.errors ?? {}) };
    let valid = Boolean(result?.valid);
    const state = this.store.getState();
    if (normalisePlatform(this.props.platform) !== 'web' && !state.projectPath) {
      errors.projectPath = 'Project location is required.';
      valid = false;
      this.store.setPathError({ message: errors.projectPath });
      this.render();
    }
    return { valid, errors };
  },
  getValues() {
    const state = this.store.getState();
    const form = formOf(this);
    const formValues = form && typeof form.getValues === 'function' ? form.getValues() : {};
    return { ...state.values, ...formValues, projectPath: state.projectPath, iconFile: state.iconFile };
  },
};

// The preview URL belongs to this element: released when replaced or unmounted.
function releasePreview(deps) {
  const url = deps.store.getState().iconPreviewUrl;
  if (url) URL.revokeObjectURL(url);
}

function handleBeforeMount(deps) {
  return () => releasePreview(deps);
}

function handleOnUpdate(deps, { changedProp }) {
  if (changedProp === 'platform' || changedProp === 'defaultValues') {
    releasePreview(deps);
    deps.store.resetFromProps();
  }
  deps.render();
}

function handleFormChange(deps, { _event }) {
  const detail = _event?.detail ?? {};
  if (!detail.name) return;
  const before = deps.store.getState().values.resolution;
  deps.store.mergeValues({ values: { [detail.name]: detail.value } });
  if (detail.name === 'resolution' && detail.value !== before) {
    if (detail.value !== RESOLUTION_PRESET_CUSTOM) deps.store.mergeValues({ values: getResolutionPresetFields(detail.value) });
    deps.store.mergeValues({ values: detail.values ?? {} });
    deps.store.mergeValues({ values: { resolution: detail.value } });
    deps.render();
  }
}

async function handleIconClick(deps) {
  let file;
  try {
    file = await deps.appService.pickFiles({ accept: 'image/*', validations: [{ type: 'image-min-size', minWidth: 64, minHeight: 64 }] });
  } catch (err) {
    console.error('Failed to select project icon:', err);
    deps.appService.showAlert({ title: 'Error', message: 'Failed to select project icon.' });
    return;
  }
  if (!file) return;
  deps.store.openCrop({ file });
  deps.render();
}

function handleCropConfirm(deps) {
  return submitOnce(deps, 'crop', () => useCroppedIcon(deps));
}

async function useCroppedIcon(deps) {
  const dialog = deps.refs.cropDialog;
  try {
    const cropped = await dialog.getCroppedFile();
    releasePreview(deps);
    deps.store.setIcon({ file: cropped, url: URL.createObjectURL(cropped) });
    deps.store.closeCrop();
  } catch (err) {
    console.error('Failed to crop project icon:', err);
    deps.appService.showAlert({ title: 'Error', message: 'Failed to crop project icon.' });
  }
  deps.render();
}

function handleCropClose(deps, { _event }) {
  // The crop dialog's own overlays close inside it; only its own close counts.
  if (_event?.target !== deps.refs.cropDialog) return;
  deps.store.closeCrop();
  deps.render();
}

async function handleBrowseClick(deps) {
  try {
    const path = await deps.appService.openFolderPicker({ title: 'Select Project Location' });
    if (!path) return;
    deps.store.setProjectPath({ path });
  } catch (err) {
    console.error('Failed to select project location:', err);
    deps.appService.showAlert({ title: 'Error', message: 'Failed to select project location.' });
  }
  deps.render();
}

/** Enter submits: a focused button is clicked, a text area keeps its newline, else the page's "submit" button. */
function handleKeyDown(deps, { _event: e }) {
  if (e.key !== 'Enter' || e.shiftKey || e.isComposing) return;
  const path = e.composedPath();
  if (path.some((n) => n.localName === 'textarea' || n.localName === 'tsln-textarea')) return;
  const button = path.find((n) => n.localName === 'tsln-button' || n.localName === 'button');
  e.preventDefault();
  if (button) {
    button.click();
    return;
  }
  const host = e.currentTarget?.getRootNode?.()?.host;
  host?.getRootNode?.()?.querySelector?.('[data-action-id="submit"]')?.click();
}

export const handlers = Object.freeze({
  handleBeforeMount, handleOnUpdate, handleFormChange, handleIconClick, handleCropConfirm, handleCropClose, handleBrowseClick, handleKeyDown,
});
