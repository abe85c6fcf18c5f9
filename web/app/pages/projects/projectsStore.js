// The projects page's store: the list, its menu and dialogs, and the checks
// of the create form's resolution. Pure, so it runs under node.
import { resolutionFromPresetForm } from '../../../project/model/resolution.js';
import { PROJECT_LOGO_PLACEHOLDER } from '../shellTables.js';
import { setSubmitting } from '../../../framework/component/submitOnce.js';

export const REMOVE_MENU_ITEMS = Object.freeze([Object.freeze({ label: 'Remove', value: 'delete' })]);

const closedMenu = () => ({ isOpen: false, x: 0, y: 0, targetScope: 'local', targetProjectId: '', targetProjectPath: '', items: [] });

export const createProjectsState = () => ({
  localTitle: 'Projects',
  createButtonText: 'Create',
  openButtonText: 'Import',
  projects: [],
  isLoaded: false,
  platform: 'hostkit',
  isTouchMode: false,
  showCloudProjects: false,
  signedInUser: null,
  dropdownMenu: closedMenu(),
  deleteDialog: { isOpen: false, projectId: '', projectPath: '', projectName: '' },
  createDialog: { isOpen: false, formKey: 0, defaultValues: {} },
  submitting: {},
});

/** The remove dialog's question. */
export function removeMessage(projectName) {
  const named = projectName ? `"${projectName}"` : 'this project';
  return `Are you sure you want to remove ${named} from the list? The project folder will still remain on disk. Delete the folder yourself if you want to permanently remove the project files.`;
}

/** The size the create form asks for, or the message that refuses it. */
export function resolveCreateResolution({ resolution, resolutionWidth, resolutionHeight }) {
  const size = resolutionFromPresetForm({ preset: resolution, width: resolutionWidth, height: resolutionHeight });
  if (size) return { resolution: size };
  const missing = (v) => v === undefined || v === null || v === '';
  if (missing(resolutionWidth)) return { message: 'Resolution Width is required.' };
  if (missing(resolutionHeight)) return { message: 'Resolution Height is required.' };
  return { message: 'Resolution Width and Height must be positive integers.' };
}

const sameProject = (p, { projectId, projectPath }) => (projectId ? p.id === projectId : p.projectPath === projectPath);

export const projectsStore = Object.freeze({
  createInitialState: createProjectsState,
  selectViewData: ({ state }) => ({
    ...state,
    loadedText: state.isLoaded ? 'true' : 'false',
    showImport: state.platform !== 'web',
    hasProjects: state.projects.length > 0,
    projectRows: state.projects.map((p, index) => ({
      index: String(index),
      id: p.id ?? '',
      name: p.name ?? '',
      projectPath: p.projectPath ?? '',
      iconSrc: p.iconUrl || PROJECT_LOGO_PLACEHOLDER,
    })),
    deleteDialogMessage: removeMessage(state.deleteDialog.projectName),
  }),
  setPlatform: ({ state }, { platform }) => { state.platform = platform; },
  setSignedInUser: ({ state }, { user }) => { state.signedInUser = user ?? null; },
  setProjects: ({ state }, { projects }) => {
    state.projects = Array.isArray(projects) ? projects : [];
    state.isLoaded = true;
  },
  setLoaded: ({ state }) => { state.isLoaded = true; },
  upsertProject: ({ state }, { project }) => {
    if (!project) return;
    const at = project.id ? state.projects.findIndex((p) => p.id === project.id) : -1;
    if (at >= 0) state.projects[at] = project;
    else state.projects.push(project);
  },
  removeProject: ({ state }, target) => { state.projects = state.projects.filter((p) => !sameProject(p, target)); },
  openDropdownMenu: ({ state }, { x, y, projectId, projectPath }) => {
    state.dropdownMenu = { ...closedMenu(), isOpen: true, x, y, targetProjectId: projectId, targetProjectPath: projectPath, items: REMOVE_MENU_ITEMS };
  },
  closeDropdownMenu: ({ state }) => { state.dropdownMenu = closedMenu(); },
  openDeleteDialog: ({ state }, { projectId, projectPath }) => {
    const project = state.projects.find((p) => sameProject(p, { projectId, projectPath }));
    state.deleteDialog = { isOpen: true, projectId, projectPath, projectName: project?.name ?? '' };
  },
  closeDeleteDialog: ({ state }) => { state.deleteDialog = { isOpen: false, projectId: '', projectPath: '', projectName: '' }; },
  openCreateDialog: ({ state }, { defaultValues = {} }) => {
    state.createDialog = { isOpen: true, formKey: state.createDialog.formKey + 1, defaultValues };
  },
  setSubmitting,
  closeCreateDialog: ({ state }) => { state.createDialog.isOpen = false; },
});
