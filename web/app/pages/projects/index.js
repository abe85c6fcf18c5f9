// qmw-projects: the start page. Lists the projects known to this
// installation; creates one in an empty folder, imports a project folder,
// removes entries (never the folder) and opens a project.
import view from './projects.view.yaml';
import {
  getProjectCompatibilityMessage, getProjectOpenErrorMessage, isProjectCompatibilityError,
} from '../../../project/metadata/compatibility.js';
import { projectsStore, resolveCreateResolution } from './projectsStore.js';
import { authSession } from '../../../collab/accountSession.js';
import { submitOnce } from '../../../framework/component/submitOnce.js';

export const schema = { componentName: 'qmw-projects' };
export { view };
export const store = projectsStore;

const messageOf = (err, fallback) => (typeof err === 'string' && err ? err : err?.message || fallback);
const alertError = (deps, message) => deps.appService.showAlert({ title: 'Error', message });
const alertWarning = (deps, message) => deps.appService.showAlert({ title: 'Warning', message });

async function loadProjects(deps) {
  const { appService, store: s, render } = deps;
  try {
    s.setProjects({ projects: await appService.loadAllProjects() });
  } catch (err) {
    s.setLoaded();
    alertError(deps, messageOf(err, 'Failed to load projects.'));
  }
  render();
}

function handleBeforeMount(deps) {
  const platform = deps.appService.getPlatform?.();
  if (platform) deps.store.setPlatform({ platform });
}

// The account part of the page stays hidden (`showCloudProjects`), so the
// user is only read, and a failure to read it leaves the list alone.
async function loadSignedInUser(deps) {
  const auth = deps.authSession ?? authSession;
  try {
    deps.store.setSignedInUser({ user: await auth.getSignedInUser(deps.appService) });
  } catch (err) {
    console.error('Failed to read the signed-in user:', messageOf(err, 'unknown error'));
  }
}

function handleAfterMount(deps) {
  loadSignedInUser(deps);
  loadProjects(deps);
}

const rowIndex = (event) => Number(event?.currentTarget?.dataset?.index);

async function handleProjectsClick(deps, { _event }) {
  const { appService, projectService, store: s } = deps;
  const project = s.getState().projects[rowIndex(_event)];
  if (!project?.id) {
    alertError(deps, 'This project entry is invalid. Remove it from the list and import the project again.');
    return;
  }
  try {
    await projectService.ensureProjectCompatibleById(project.id);
  } catch (err) {
    if (isProjectCompatibilityError(err)) {
      await appService.showAlert({ title: 'Incompatible Project', message: getProjectCompatibilityMessage(err), status: 'error' });
    } else {
      alertError(deps, getProjectOpenErrorMessage(err));
    }
    return;
  }
  appService.setCurrentProjectEntry(project);
  appService.navigate('/project', { p: project.id });
}

function handleProjectContextMenu(deps, { _event }) {
  const { projects } = deps.store.getState();
  const index = rowIndex(_event);
  const rowId = _event?.currentTarget?.dataset?.projectId || '';
  const row = projects[index];
  const projectId = row?.id || rowId;
  const projectPath = (projectId && projects.find((p) => p.id === projectId)?.projectPath) || row?.projectPath || '';
  if (!projectId && !projectPath) {
    alertError(deps, 'This project entry is invalid. Refresh the projects page and try again.');
    return;
  }
  deps.store.openDropdownMenu({ x: _event.clientX, y: _event.clientY, projectId, projectPath });
  deps.render();
}

function handleDropdownMenuClickItem(deps, { _event }) {
  const value = _event?.detail?.item?.value;
  const { targetProjectId, targetProjectPath } = deps.store.getState().dropdownMenu;
  deps.store.closeDropdownMenu();
  if (value === 'delete') deps.store.openDeleteDialog({ projectId: targetProjectId, projectPath: targetProjectPath });
  deps.render();
}

function handleDropdownMenuClose(deps) {
  deps.store.closeDropdownMenu();
  deps.render();
}

function handleDeleteDialogConfirm(deps) {
  return submitOnce(deps, 'deleteDialog', () => removeProject(deps));
}

async function removeProject(deps) {
  const { appService, projectService, store: s } = deps;
  const { projectId, projectPath } = s.getState().deleteDialog;
  try {
    if (projectId) await projectService.releaseProjectRuntime(projectId);
    if (projectId) await appService.removeProjectEntry(projectId);
    else await appService.removeProjectEntryByPath(projectPath);
    s.removeProject({ projectId, projectPath });
  } catch (err) {
    console.error('Failed to remove project:', err);
    alertError(deps, 'Failed to remove project. Please try again.');
  } finally {
    s.closeDeleteDialog();
    deps.render();
  }
}

function closeDeleteDialog(deps) {
  deps.store.closeDeleteDialog();
  deps.render();
}

function handleCreateButtonClick(deps) {
  deps.store.openCreateDialog({ defaultValues: {} });
  deps.render();
}

function closeCreateDialog(deps) {
  deps.store.closeCreateDialog();
  deps.render();
}

// Dialogs inside the create dialog (the icon crop) send their own "close".
const ownClose = (refName, close) => (deps, payload) => {
  if (payload?._event && payload._event.target !== deps.refs[refName]) return;
  close(deps);
};

function handleCreateDialogSubmit(deps) {
  return submitOnce(deps, 'createDialog', () => createProject(deps));
}

async function createProject(deps) {
  const { appService, store: s } = deps;
  const body = deps.refs.createDialogBody;
  if (!body || typeof body.validate !== 'function' || typeof body.getValues !== 'function') {
    alertError(deps, 'Create project dialog is not ready.');
    return;
  }
  if (!body.validate().valid) return;
  const values = body.getValues();
  const { name, description, iconFile, template = 'default', projectPath } = values;
  // "_TEST_FILE_PERMISSIONS_" is an ordinary name: no developer page ships.
  if (typeof name !== 'string' || name.trim() === '') {
    alertWarning(deps, 'Project Name is required.');
    return;
  }
  if (s.getState().platform !== 'web' && !projectPath) {
    alertWarning(deps, 'Project Location is required.');
    return;
  }
  const size = resolveCreateResolution(values);
  if (!size.resolution) {
    alertWarning(deps, size.message);
    return;
  }
  try {
    const project = await appService.createNewProject({
      name, description: description ?? '', iconFile, projectPath, template: template || 'default', projectResolution: size.resolution,
    });
    s.upsertProject({ project });
    s.closeCreateDialog();
  } catch (err) {
    console.error('Failed to create project:', err);
    alertError(deps, messageOf(err, 'Failed to create project. Please check the selected folder and try again.'));
  }
  deps.render();
}

async function handleOpenButtonClick(deps) {
  const { appService } = deps;
  if (deps.store.getState().platform === 'web') return;
  try {
    const folder = await appService.openFolderPicker({ title: 'Select Existing Project Folder' });
    if (!folder) return;
    const entry = await appService.openExistingProject(folder);
    await loadProjects(deps);
    appService.showToast({ message: `Project "${entry?.name ?? ''}" imported.` });
  } catch (err) {
    console.error('Failed to import project:', err);
    alertError(deps, messageOf(err, 'Failed to import project. Please select a valid project folder.'));
  }
}

export const handlers = Object.freeze({
  handleBeforeMount,
  handleAfterMount,
  handleProjectsClick,
  handleProjectContextMenu,
  handleDropdownMenuClickItem,
  handleDropdownMenuClose,
  handleDeleteDialogConfirm,
  handleDeleteDialogCancel: closeDeleteDialog,
  handleDeleteDialogClose: ownClose('deleteDialog', closeDeleteDialog),
  handleCreateButtonClick,
  handleCreateDialogSubmit,
  handleCreateDialogCancel: closeCreateDialog,
  handleCreateDialogClose: ownClose('createDialog', closeCreateDialog),
  handleOpenButtonClick,
});
