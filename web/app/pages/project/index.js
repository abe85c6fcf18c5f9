// qmw-project: the open project's name, description, icon and resolution,
// and the dialog that edits the first three.
import view from './project.view.yaml';
import { DEFAULT_PROJECT_RESOLUTION, formatResolutionLabel, requireProjectResolution } from '../../../project/model/resolution.js';
import { PROJECT_LOGO_PLACEHOLDER } from '../shellTables.js';
import { setSubmitting, submitOnce } from '../../../framework/component/submitOnce.js';

export const schema = { componentName: 'qmw-project' };
export { view };

export const EDIT_PROJECT_FORM = Object.freeze({
  title: 'Edit Project',
  fields: [
    { name: 'name', type: 'input-text', label: 'Project Name', required: true },
    { name: 'description', type: 'input-textarea', label: 'Description' },
    { type: 'slot', slot: 'project-icon-edit', label: 'Project Icon' },
  ],
  actions: { buttons: [{ id: 'submit', variant: 'pr', label: 'Save Changes' }] },
});

/** The detail view's rows; the page fills each slot itself. */
export const PROJECT_DETAIL_FIELDS = Object.freeze([
  { type: 'slot', slot: 'project-name' },
  { type: 'slot', slot: 'project-icon' },
  { type: 'slot', slot: 'project-description' },
  { type: 'slot', slot: 'project-resolution', label: 'Resolution' },
].map((f) => Object.freeze(f)));

export const NOT_LISTED_MESSAGE = 'This project is not in the local projects list.';

export const store = Object.freeze({
  createInitialState: () => ({
    project: { name: '', description: '', iconFileId: null, resolution: { ...DEFAULT_PROJECT_RESOLUTION }, source: 'local' },
    iconUrl: '',
    isEditDialogOpen: false,
    isEditIconCropDialogOpen: false,
    editFormKey: 0,
    editDefaultValues: { name: '', description: '' },
    editIconFileId: null,
    editIconPreviewUrl: '',
    editIconCropFile: null,
    submitting: {},
  }),
  selectViewData: ({ state }) => ({
    ...state,
    isCloud: state.project.source === 'cloud',
    iconSrc: state.iconUrl || PROJECT_LOGO_PLACEHOLDER,
    resolutionLabel: formatResolutionLabel(state.project.resolution),
    editForm: EDIT_PROJECT_FORM,
    detailFields: PROJECT_DETAIL_FIELDS,
    editIconSrc: state.editIconPreviewUrl || (state.editIconFileId && state.editIconFileId === state.project.iconFileId ? state.iconUrl : ''),
  }),
  setSource: ({ state }, { source }) => { state.project.source = source === 'cloud' ? 'cloud' : 'local'; },
  mergeProject: ({ state }, { project }) => { state.project = { ...state.project, ...project }; },
  setIconUrl: ({ state }, { url }) => { state.iconUrl = url || ''; },
  openEditDialog: ({ state }) => {
    state.isEditDialogOpen = true;
    state.editFormKey += 1;
    state.editDefaultValues = { name: state.project.name ?? '', description: state.project.description ?? '' };
    state.editIconFileId = state.project.iconFileId ?? null;
    state.editIconPreviewUrl = '';
  },
  closeEditDialog: ({ state }) => { state.isEditDialogOpen = false; },
  setSubmitting,
  openCrop: ({ state }, { file }) => {
    state.editIconCropFile = file;
    state.isEditIconCropDialogOpen = true;
  },
  closeCrop: ({ state }) => {
    state.isEditIconCropDialogOpen = false;
    state.editIconCropFile = null;
  },
  setEditIcon: ({ state }, { fileId, previewUrl }) => {
    state.editIconFileId = fileId;
    state.editIconPreviewUrl = previewUrl;
  },
});

const alert = (deps, message, title = 'Error') => deps.appService.showAlert({ title, message });

function releasePreview(deps) {
  const url = deps.store.getState().editIconPreviewUrl;
  if (url) URL.revokeObjectURL(url);
}

async function showIconOfEntry(deps) {
  const entry = await deps.appService.refreshCurrentProjectEntry();
  deps.store.setIconUrl({ url: entry?.iconUrl });
  return entry;
}

function handleBeforeMount(deps) {
  deps.store.setSource({ source: deps.appService.getCurrentProjectEntry?.()?.source });
  return () => releasePreview(deps);
}

async function handleAfterMount(deps) {
  const { projectService, store: s } = deps;
  try {
    const repository = await projectService.ensureRepository();
    const info = await projectService.getCurrentProjectInfo();
    const resolution = requireProjectResolution(repository?.getState?.()?.project?.resolution ?? projectService.getRepositoryState?.()?.project?.resolution);
    s.mergeProject({ project: { name: info?.name ?? '', description: info?.description ?? '', iconFileId: info?.iconFileId ?? null, resolution } });
    deps.render();
    await showIconOfEntry(deps);
  } catch (err) {
    console.error('Failed to load the project:', err);
    alert(deps, err?.message || String(err));
  }
  deps.render();
}

function handleEditButtonClick(deps) {
  deps.store.openEditDialog();
  deps.render();
}

function handleEditDialogClose(deps, { _event }) {
  if (_event?.target !== deps.refs.editDialog) return;
  releasePreview(deps);
  deps.store.closeEditDialog();
  deps.render();
}

async function handleEditDialogIconClick(deps) {
  let file;
  try {
    file = await deps.appService.pickFiles({ accept: 'image/*', validations: [{ type: 'image-min-size', minWidth: 64, minHeight: 64 }] });
  } catch (err) {
    console.error('Failed to select project icon:', err);
    alert(deps, 'Failed to select project icon.');
    return;
  }
  if (!file) return;
  deps.store.openCrop({ file });
  deps.render();
}

function handleEditIconCropDialogConfirm(deps) {
  return submitOnce(deps, 'crop', () => useCroppedIcon(deps));
}

async function useCroppedIcon(deps) {
  let cropped;
  try {
    cropped = await deps.refs.cropDialog.getCroppedFile();
  } catch (err) {
    console.error('Failed to crop project icon:', err);
    alert(deps, 'Failed to crop project icon.');
    return;
  }
  let fileId;
  try {
    const [result] = await deps.projectService.uploadFiles([cropped], { skipImageThumbnail: true });
    fileId = result?.fileId;
  } catch (err) {
    console.error('Failed to upload project icon:', err);
  }
  if (!fileId) {
    alert(deps, 'Failed to upload project icon.');
    return;
  }
  releasePreview(deps);
  deps.store.setEditIcon({ fileId, previewUrl: URL.createObjectURL(cropped) });
  deps.store.closeCrop();
  deps.render();
}

function handleEditIconCropDialogClose(deps, { _event }) {
  if (_event?.target !== deps.refs.cropDialog) return;
  deps.store.closeCrop();
  deps.render();
}

function handleEditFormAction(deps, { _event }) {
  const { actionId, values = {} } = _event?.detail ?? {};
  if (actionId !== 'submit') return undefined;
  return submitOnce(deps, 'editDialog', () => saveProjectEdit(deps, values));
}

async function saveProjectEdit(deps, values) {
  const { appService, projectService, store: s, subject } = deps;
  const name = typeof values.name === 'string' ? values.name.trim() : '';
  if (!name) {
    alert(deps, 'Project name is required.', 'Warning');
    return;
  }
  // An entry that is not a listed local project has nowhere to keep the edit: say so, keep the dialog.
  const entry = appService.getCurrentProjectEntry?.();
  if (!entry?.id || entry.source !== 'local') {
    alert(deps, NOT_LISTED_MESSAGE, 'Warning');
    return;
  }
  try {
    const updated = await projectService.updateCurrentProjectInfo({
      name, description: values.description ?? '', iconFileId: s.getState().editIconFileId ?? null,
    });
    s.mergeProject({ project: { name: updated?.name ?? name, description: updated?.description ?? '', iconFileId: updated?.iconFileId ?? null } });
    releasePreview(deps);
    s.closeEditDialog();
    deps.render();
    await showIconOfEntry(deps);
    subject.dispatch('project-image-update');
  } catch (err) {
    console.error('Failed to update the project:', err);
    alert(deps, err?.message || 'Failed to update the project.');
  }
  deps.render();
}

function handleBackToProjects(deps) {
  deps.appService.navigate('/projects');
}

export const handlers = Object.freeze({
  handleBeforeMount,
  handleAfterMount,
  handleEditButtonClick,
  handleEditDialogClose,
  handleEditFormAction,
  handleEditDialogIconClick,
  handleEditIconCropDialogConfirm,
  handleEditIconCropDialogClose,
  handleBackToProjects,
});
